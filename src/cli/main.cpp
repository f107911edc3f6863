/*
 * Entry point of the command-line tool. The first argument names a command, which is looked up in
 * the kCommands table; its function is called with the remaining arguments, and its result is the
 * exit code. Commands whose name starts with "print-" get a QGuiApplication, on the offscreen
 * platform unless another one is set, because they measure and draw text. All others get a
 * QCoreApplication. A missing or unknown command prints the usage of every command and exits with
 * 1.
 */
#include "clicommon.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

// The calculation commands.
int runEval(const QStringList& args);
int runTemplate(const QStringList& args);
int runStats(const QStringList& args);
int runDuplicates(const QStringList& args);
int runBirthdays(const QStringList& args);
int runAge(const QStringList& args);

// Printing and barcode fields.
int runPrintList(const QStringList& args);
int runPrintForms(const QStringList& args);
int runBarcodeSetup(const QStringList& args);
int runBarcodeUpdate(const QStringList& args);
int runSheets(const QStringList& args);
int runSheetAdd(const QStringList& args);
int runPrintLabels(const QStringList& args);
int runProfiles(const QStringList& args);

// Memo and picture files, copying a file.
int runAttach(const QStringList& args);
int runDetach(const QStringList& args);
int runExif(const QStringList& args);
int runCopyFile(const QStringList& args);
// Mail and opening links.
int runMail(const QStringList& args);
int runOpenPlan(const QStringList& args);
// Record clipboard, field operations and links.
int runFieldOp(const QStringList& args);
int runCopy(const QStringList& args);
int runPaste(const QStringList& args);
int runLink(const QStringList& args);
// Field definitions, choice lists and input aids.
int runRestructure(const QStringList& args);
int runIban(const QStringList& args);
int runHolidays(const QStringList& args);
int runChoices(const QStringList& args);

namespace {

// One table entry: the exact command name, the function that runs it, and the usage text printed
// after "lumidex-cli ".
struct Command
{
    const char* name;
    int (*run)(const QStringList&);
    const char* usage;
};

// The usage list is printed in this order. Lookup takes the first entry whose name matches
// exactly.
constexpr Command kCommands[] = {
    {"info", runInfo, "info BESTAND"},
    {"dump", runDump, "dump BESTAND [--display]"},
    {"resave", runResave, "resave IN UIT"},
    {"generate", runGenerate, "generate UIT --records N [--seed S] [--sample]"},
    {"validate", runValidate, "validate BESTAND VELD TEKST"},
    {"message", runMessage, "message CODE [EXTRA]"},
    {"new", runNew, "new UIT --basic | --empty | --like BESTAND [--keep-lists] [--force]"},
    {"select", runSelect,
     "select BESTAND --field N --crit TEKST [--method begins|equal|contains|ends] "
     "[--no-wildcards]"},
    {"search", runSearch, "search BESTAND TEKST [--fields N,M] [--whole-words] [--wildcards]"},
    {"sort", runSort,
     "sort BESTAND --field N [--field M ...] [--desc] [--options 0xNNNN] [--out UIT]"},
    {"filter", runFilter, "filter BESTAND --cond TEKST [--field N]"},
    {"eval", runEval, "eval BESTAND [--record ID] [--today JJJJ-MM-DD] [--] FORMULE"},
    {"template", runTemplate, "template BESTAND --record ID [--today JJJJ-MM-DD] TEKST"},
    {"stats", runStats, "stats BESTAND --field N [--ids ID,ID,...]"},
    {"duplicates", runDuplicates,
     "duplicates BESTAND --fields N[,M...] [--keep-one] [--skip-empty]"},
    {"birthdays", runBirthdays,
     "birthdays BESTAND --field N (--days D | --month M) [--today JJJJ-MM-DD]"},
    {"age", runAge, "age --options 0xNN [--today JJJJ-MM-DD] DATUM"},
    {"print-list", runPrintList, "print-list BESTAND UIT.pdf [--ids ID,ID,...] [--profile NAAM]"},
    {"print-forms", runPrintForms, "print-forms BESTAND UIT.pdf [--ids ID,ID,...]"},
    {"barcode-setup", runBarcodeSetup,
     "barcode-setup BESTAND --field N --sources N:OPTS[,M:OPTS...] [--copy never|always|empty] "
     "[--complete] [--lead C] [--qr [--quiet Q] [--encoding E] [--size-mm S]]"},
    {"barcode-update", runBarcodeUpdate, "barcode-update BESTAND --field N"},
    {"sheets", runSheets, "sheets [--sheets BESTAND]"},
    {"sheet-add", runSheetAdd,
     "sheet-add --name NAAM --top MM --side MM --vpitch MM --hpitch MM --height MM --width MM "
     "--rows R --cols C [--sheets BESTAND]"},
    {"print-labels", runPrintLabels,
     "print-labels BESTAND UIT.pdf --sheet ID [--ids ID,ID,...] [--fields N,M,...] [--copies N] "
     "[--collate] [--start RIJ,KOLOM] [--outlines] [--sheets BESTAND]"},
    {"profiles", runProfiles, "profiles BESTAND"},
    {"protect", runProtect, "protect BESTAND --mode 0|1|2|3 [--encrypt] [--field-password]"},
    {"import", runImport,
     "import IN UIT.LX3 [--encoding auto|ansi|utf8|utf16] "
     "[--separator auto|semicolon|tab|comma|aligned|lines] [--header|--no-header]\n"
     "  lumidex-cli import IN --into BESTAND [--map BRON:DOEL,...] [--merge-key N]"},
    {"export", runExport,
     "export BESTAND UIT [--format txt|csv|prn|html|xml] [--preset 1..7] "
     "[--encoding ansi|utf8|unicode] [--ids ID,ID,...]"},
    {"attach", runAttach, "attach BESTAND --record ID --field N PAD"},
    {"detach", runDetach, "detach BESTAND --record ID --field N"},
    {"exif", runExif, "exif PAD"},
    {"copy-file", runCopyFile, "copy-file BESTAND DOELMAP [--mode copy|sync|gather]"},
    {"mail", runMail,
     "mail BESTAND --server HOST --port N [--security none|ssl|tls] [--cafile PEM] [--user U] "
     "--from ADRES --field N --subject TEKST --body-file PAD [--method single|to|bcc] [--max N] "
     "[--ids ID,...] [--attach-field N]"},
    {"open-plan", runOpenPlan, "open-plan BESTAND --record ID --field N"},
    {"copy", runCopy, "copy BESTAND --ids ID,ID,..."},
    {"paste", runPaste, "paste BESTAND [--from KLEMBORD]"},
    {"link", runLink, "link BESTAND --master ID --ids ID,ID,... --fields SLEUTEL,SLEUTEL,..."},
    {"fieldop", runFieldOp,
     "fieldop BESTAND --field N --op OP [--find TEKST --replace TEKST] [--whole-words] "
     "[--match-case] [--no-overflow] [--lower-first] [--ids ID,...]\n"
     "    OP: replace, clear, upper, lower, sentence, words, count, yes, no, number, trim"},
    {"restructure", runRestructure, "restructure BESTAND UIT --spec SPEC.json"},
    {"iban", runIban, "iban TEKST"},
    {"holidays", runHolidays, "holidays JAAR [--rules BESTAND]"},
    {"choices", runChoices, "choices BESTAND --field N"},
};

// Returns 1 so callers can return its result directly as the exit code.
int usage()
{
    std::fprintf(stderr, "Gebruik: lumidex-cli OPDRACHT ...\n");
    for (const Command& c : kCommands)
        std::fprintf(stderr, "  lumidex-cli %s\n", c.usage);
    return 1;
}

// Printing measures and draws text with fonts, which needs the GUI part of Qt (on the
// offscreen platform: no display is used).
bool needsFonts(int argc, char** argv)
{
    // Compares the first six characters, so "print-list", "print-forms" and "print-labels" match,
    // while "profiles" and "sheets" do not.
    return argc > 1 && std::strncmp(argv[1], "print-", 6) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> application;
    if (needsFonts(argc, argv)) {
        // A platform already chosen in QT_QPA_PLATFORM is kept; only an unset or empty value is
        // replaced.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application object lives in main's scope, so it exists for the whole run of the
        // command.
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QStringList args = app.arguments();
    // The first argument is the program itself; after it is removed, the first one left is the
    // command name.
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    // An unknown name gets its own error line before the full usage list.
    reportError(QStringLiteral("Onbekende opdracht: %1").arg(name));
    return usage();
}

#include "clicommon.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

struct Command
{
    const char* name;
    int (*run)(const QStringList&);
    const char* usage;
};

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
    {"protect", runProtect, "protect BESTAND --mode 0|1|2|3 [--encrypt] [--field-password]"},
    {"import", runImport,
     "import IN UIT.LX3 [--encoding auto|ansi|utf8|utf16] "
     "[--separator auto|semicolon|tab|comma|aligned|lines] [--header|--no-header]\n"
     "  lumidex-cli import IN --into BESTAND [--map BRON:DOEL,...] [--merge-key N]"},
    {"export", runExport,
     "export BESTAND UIT [--format txt|csv|prn|html|xml] [--preset 1..7] "
     "[--encoding ansi|utf8|unicode] [--ids ID,ID,...]"},
};

int usage()
{
    std::fprintf(stderr, "Gebruik: lumidex-cli OPDRACHT ...\n");
    for (const Command& c : kCommands)
        std::fprintf(stderr, "  lumidex-cli %s\n", c.usage);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    reportError(QStringLiteral("Onbekende opdracht: %1").arg(name));
    return usage();
}

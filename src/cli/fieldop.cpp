/*
 * Runs one field operation, such as replace, case change, word count or numbering, over a field of
 * an address file, and saves the file when values changed. The --op name is looked up in kOps
 * before the file is opened for writing. The field and the optional record IDs are then resolved,
 * and fieldops::run applies the settings through a RecordEditor. The count of changed values is
 * printed, plus words and characters for a word count.
 */
#include "calcargs.h"
#include "recordargs.h"

#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "exchange/fieldoperations.h"

namespace {

const char kUsage[] =
    "Gebruik: lumidex-cli fieldop BESTAND --field N --op OP [--find TEKST --replace TEKST] "
    "[--whole-words] [--match-case] [--no-overflow] [--lower-first] [--ids ID,...]\n"
    "  OP: replace, clear, upper, lower, sentence, words (hoofdletter per woord), count "
    "(woorden tellen), yes, no, number (oplopend/aflopend), trim";

// Links an --op name to the FieldOperation it selects.
struct OpName
{
    const char* name;
    FieldOperation op;
};

constexpr OpName kOps[] = {
    {"replace", FieldOperation::Replace},   {"clear", FieldOperation::Clear},
    {"upper", FieldOperation::Upper},       {"lower", FieldOperation::Lower},
    {"sentence", FieldOperation::Sentence}, {"words", FieldOperation::Words},
    {"count", FieldOperation::CountWords},  {"yes", FieldOperation::LogicOn},
    {"no", FieldOperation::LogicOff},       {"number", FieldOperation::Counter},
    {"trim", FieldOperation::Trim},
};

} // namespace

int runFieldOp(const QStringList& args)
{
    const CalcArgs a(args,
                     {QStringLiteral("--field"), QStringLiteral("--op"), QStringLiteral("--find"),
                      QStringLiteral("--replace"), QStringLiteral("--ids")},
                     {QStringLiteral("--whole-words"), QStringLiteral("--match-case"),
                      QStringLiteral("--no-overflow"), QStringLiteral("--lower-first")});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--field")) ||
        !a.has(QStringLiteral("--op")))
        return reportError(QString::fromUtf8(kUsage));
    FieldOpSettings s;
    bool known = false;
    // The whole table is scanned; since the names differ, at most one entry matches.
    for (const OpName& o : kOps)
        if (a.value(QStringLiteral("--op")) == QLatin1String(o.name)) {
            s.operation = o.op;
            known = true;
        }
    if (!known)
        return reportError(QString::fromUtf8(kUsage));
    WritableFile target;
    if (!target.open(a.positional[0]))
        return 1;
    AddressFile& file = target.file();
    // fieldNumber returns 0 when the field cannot be resolved, and the command stops with exit 1.
    s.field = fieldNumber(a.value(QStringLiteral("--field")), file);
    if (s.field == 0)
        return 1;
    // --find and --replace are copied for every operation; fieldops::run decides which settings it
    // uses.
    s.find = a.value(QStringLiteral("--find"));
    s.replacement = a.value(QStringLiteral("--replace"));
    s.wholeWords = a.has(QStringLiteral("--whole-words"));
    s.matchCase = a.has(QStringLiteral("--match-case"));
    s.noOverflow = a.has(QStringLiteral("--no-overflow"));
    s.lowerBeforeSentence = a.has(QStringLiteral("--lower-first"));
    // Without --ids, s.indexes is left as it was set up.
    if (a.has(QStringLiteral("--ids")) &&
        !recordIndexesOf(a.value(QStringLiteral("--ids")), file, &s.indexes))
        return 1;
    UndoList undo;
    RecordEditor editor(file, undo, nullptr);
    const FieldOpResult r = fieldops::run(editor, s, nullptr);
    if (!r.ran)
        return reportError(r.message);
    // A run with changed: 0 writes nothing, but its counts are still printed.
    if (r.changed > 0 && !target.save())
        return 1;
    QString out = QStringLiteral("changed: %1\n").arg(r.changed);
    if (s.operation == FieldOperation::CountWords)
        out += QStringLiteral("words: %1\ncharacters: %2\n").arg(r.words).arg(r.characters);
    printOut(out);
    return 0;
}

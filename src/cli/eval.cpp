/*
 * Evaluates a formula against one record of an address file and prints the result: text as it is,
 * a number in raw form, or the fault code and position with exit 1.
 */
#include "calcargs.h"

#include "calc/formulaengine.h"

int runEval(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--record"), QStringLiteral("--today")}, {});
    if (!a.ok || a.positional.size() != 2)
        return reportError(QStringLiteral(
            "Gebruik: lumidex-cli eval BESTAND [--record ID] [--today JJJJ-MM-DD] FORMULE"));
    const CalcFile opened = openForCalc(a);
    if (!opened)
        return 1;
    AddressFile* file = opened.file.get();
    // A negative index means the --record value could not be used.
    const int index = recordIndex(a, *file, false);
    if (index < 0)
        return 1;
    const FormulaEngine engine(*file);
    const FormulaResult r = engine.evaluate(a.positional[1], file->records.RecordAt(index));
    if (r.isText()) {
        printOut(r.text + u'\n');
        return 0;
    }
    if (!r.ok()) {
        printOut(QStringLiteral("error %1 at %2\n").arg(r.fault.code).arg(r.fault.position));
        return 1;
    }
    printOut(FormulaEngine::rawNumber(r.value) + u'\n');
    return 0;
}

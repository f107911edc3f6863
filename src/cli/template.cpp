/*
 * Expands a text template against one record: the record named by "--record" is looked up in the
 * opened file, and the second positional argument is printed after expandTemplate has processed it
 * with a formula engine over that file.
 */
#include "calcargs.h"

#include "calc/formulaengine.h"
#include "calc/texttemplate.h"

int runTemplate(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--record"), QStringLiteral("--today")}, {});
    if (!a.ok || a.positional.size() != 2 || !a.has(QStringLiteral("--record")))
        return reportError(QStringLiteral(
            "Gebruik: lumidex-cli template BESTAND --record ID [--today JJJJ-MM-DD] TEKST"));
    const CalcFile opened = openForCalc(a);
    if (!opened)
        return 1;
    AddressFile* file = opened.file.get();
    const int index = recordIndex(a, *file, true);
    if (index < 0)
        return 1;
    const FormulaEngine engine(*file);
    printOut(expandTemplate(engine, file->records.RecordAt(index), a.positional[1]) + u'\n');
    return 0;
}

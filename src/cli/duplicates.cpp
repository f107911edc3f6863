/*
 * Prints the IDs of the records that selectEqualFields selects for equal values in the given
 * fields, one per line. Each entry of --fields is resolved with fieldNumber, and --keep-one and
 * --skip-empty are passed on as options.
 */
#include "calcargs.h"

#include "calc/equalfields.h"
#include "calc/formulaengine.h"

int runDuplicates(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--fields")},
                     {QStringLiteral("--keep-one"), QStringLiteral("--skip-empty")});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--fields")))
        return reportError(QStringLiteral("Gebruik: lumidex-cli duplicates BESTAND --fields "
                                          "N[,M...] [--keep-one] [--skip-empty]"));
    const auto file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    EqualFieldsOptions options;
    for (const QString& f : a.value(QStringLiteral("--fields")).split(u',')) {
        const int field = fieldNumber(f.trimmed(), *file);
        // fieldNumber returns 0 for a field it cannot resolve, and the command then stops with
        // exit 1.
        if (field == 0)
            return 1;
        options.fields.push_back(field);
    }
    options.deselectOne = a.has(QStringLiteral("--keep-one"));
    options.skipEmpty = a.has(QStringLiteral("--skip-empty"));
    const FormulaEngine engine(*file);
    selectEqualFields(*file, engine, options);
    StdoutBuffer out;
    // The selection flag left on each record is read back, starting at index 1.
    for (int i = 1; i < file->records.count(); ++i) {
        const TGegevens& rec = file->records.RecordAt(i);
        if (rec.GetSelected())
            out.append(QByteArray::number(rec.RecID()) + '\n');
    }
    return 0;
}

/*
 * Prints the statistics of one numeric field over either the records named by "--ids" or, by
 * default, the shown records, one "name: value" line each, with "-" where a figure has no value.
 */
#include "calcargs.h"

#include "calc/formulaengine.h"
#include "calc/statistics.h"

int runStats(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--field"), QStringLiteral("--ids")}, {});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--field")))
        return reportError(
            QStringLiteral("Gebruik: lumidex-cli stats BESTAND --field N [--ids ID,ID,...]"));
    const auto file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    const int field = fieldNumber(a.value(QStringLiteral("--field")), *file);
    // fieldNumber gives 0 after it has reported the problem itself.
    if (field == 0)
        return 1;
    if (!isStatisticsField(*file, field))
        return reportError(QStringLiteral("Geen numerieke velden aanwezig voor berekeningen"));
    std::vector<int> indexes;
    if (a.has(QStringLiteral("--ids"))) {
        // Maps each record ID to its index, skipping index 0; if an ID occurs twice the later
        // index wins.
        QHash<qint32, int> byId;
        for (int i = 1; i < file->records.count(); ++i)
            byId.insert(file->records.RecordAt(i).RecID(), i);
        for (const QString& id : a.value(QStringLiteral("--ids")).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            // A non-number or unknown ID stops the command; -1 is the default for an ID not in the
            // map.
            const int index = byId.value(id.trimmed().toInt(&ok), -1);
            if (!ok || index < 0)
                return reportError(QStringLiteral("Record niet gevonden: %1").arg(id));
            indexes.push_back(index);
        }
    } else {
        indexes = ColumnTotals::recordsOf(*file, TotalsScope::Shown, 0);
    }
    const FormulaEngine engine(*file);
    const StatisticFigures f = fieldFigures(engine, field, false, &indexes);
    // Times only have their sums and extremes.
    const bool time = file->fields.at(field).type() == 34;
    const auto number = [](std::optional<double> v) {
        return v ? FormulaEngine::rawNumber(*v) : QStringLiteral("-");
    };
    // Minimum and maximum are printed only when at least one value was counted.
    const bool any = f.count > 0;
    QString out;
    out += QStringLiteral("count: ") + QString::number(f.count) + u'\n';
    out += QStringLiteral("total: ") + number(f.total) + u'\n';
    out += QStringLiteral("mean: ") + number(f.mean()) + u'\n';
    out += QStringLiteral("min: ") + number(any ? std::optional(f.lowest) : std::nullopt) + u'\n';
    out += QStringLiteral("max: ") + number(any ? std::optional(f.highest) : std::nullopt) + u'\n';
    out += QStringLiteral("sumsq: ") + number(time ? std::nullopt : std::optional(f.sumOfSquares)) +
           u'\n';
    // The spread figures, like the sum of squares, are shown as "-" for a time field.
    const auto second = [&](std::optional<double> v) { return number(time ? std::nullopt : v); };
    out += QStringLiteral("popvar: ") + second(f.populationVariance) + u'\n';
    out += QStringLiteral("popdev: ") + second(f.populationDeviation) + u'\n';
    out += QStringLiteral("samplevar: ") + second(f.sampleVariance) + u'\n';
    out += QStringLiteral("sampledev: ") + second(f.sampleDeviation) + u'\n';
    printOut(out);
    return 0;
}

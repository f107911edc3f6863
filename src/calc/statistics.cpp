/*
 * Computes descriptive statistics over the numeric values of an address file's records and turns
 * them into captioned text. computeFigures derives count, total, extremes, sum of squares and
 * spread from a value list, and statisticOf picks one of those figures by index. ColumnTotals
 * chooses record sets by scope (all, shown, selected or linked to a master) and caches a count,
 * total and extremes for each field key, scope and master until drop removes that scope.
 * fieldFigures collects a field's values for computeFigures, and statisticLines and
 * statisticsClipboardText format the result for the dialog and the clipboard.
 */
#include "statistics.h"

#include "formulaengine.h"

#include "core/addressfile.h"
#include "core/fieldformat.h"

#include <cmath>
#include <limits>

// Works in two passes: the first sums values and squares and tracks the extremes, the second sums
// squared deviations from the mean. For 2, 4, 6: total 12, mean 4, squared deviations 8, so
// population variance 8/3 and sample variance 8/2 = 4. On empty input only the count of 0 is set.
StatisticFigures computeFigures(const std::vector<double>& values)
{
    StatisticFigures f;
    f.count = qint64(values.size());
    if (values.empty())
        return f;
    // Seeding both extremes with the first value keeps them correct for all-negative or
    // all-positive lists.
    f.lowest = values.front();
    f.highest = values.front();
    for (double v : values) {
        f.total += v;
        f.sumOfSquares += v * v;
        f.lowest = std::min(f.lowest, v);
        f.highest = std::max(f.highest, v);
    }
    // With a single value n - 1 would be zero, so the four spread figures stay empty until there
    // are at least two values.
    if (f.count > 1) {
        const double n = double(f.count);
        const double m = f.total / n;
        double s = 0;
        for (double v : values)
            s += (v - m) * (v - m);
        f.populationVariance = s / n;
        f.populationDeviation = std::sqrt(s / n);
        f.sampleDeviation = std::sqrt(s / (n - 1));
        f.sampleVariance = s / (n - 1);
    }
    return f;
}

// Indexes 0 to 9 pick a figure and any other index gives 0; empty spread figures count as 0, and
// the mean falls back to the total when mean() gives none.
double statisticOf(int x, const std::vector<double>& values)
{
    const StatisticFigures f = computeFigures(values);
    switch (x) {
    case 0:
        return double(f.count);
    case 1:
        return f.total;
    case 2:
        return f.mean().value_or(f.total);
    case 3:
        return f.lowest;
    case 4:
        return f.highest;
    case 5:
        return f.sumOfSquares;
    case 6:
        return f.sampleDeviation.value_or(0);
    case 7:
        return f.sampleVariance.value_or(0);
    case 8:
        return f.populationDeviation.value_or(0);
    case 9:
        return f.populationVariance.value_or(0);
    default:
        return 0;
    }
}

// ---- column totals

TotalsScope ColumnTotals::shownScope(const AddressFile& file)
{
    // Index 0 is skipped. One selected record is enough to make the selection win over an active
    // filter.
    for (int i = 1; i < file.records.count(); ++i)
        if (file.records.RecordAt(i).GetSelected())
            return TotalsScope::Selected;
    return file.filter.isOn() ? TotalsScope::Shown : TotalsScope::All;
}

qint32 ColumnTotals::masterOf(const AddressFile& file, const TGegevens& record)
{
    // Finding the link line only refreshes the record's cached link position.
    auto& rec = const_cast<TGegevens&>(record);
    const std::bitset<256> lines = file.fieldTextLines();
    const qint32 id = rec.FindMasterRecID(&lines);
    // Ids of 0 or below become 0, which recordsOf treats as having no master.
    return id > 0 ? id : 0;
}

std::vector<int> ColumnTotals::recordsOf(const AddressFile& file, TotalsScope scope, qint32 master)
{
    std::vector<int> out;
    const RecordList& list = file.records;
    const bool filterOn = file.filter.isOn();
    switch (scope) {
    case TotalsScope::All:
        out.reserve(size_t(list.recordCount()));
        for (int i = 1; i < list.count(); ++i)
            out.push_back(i);
        break;
    case TotalsScope::Selected:
    case TotalsScope::Shown:
        // The grid shows the records in list order, without those the filter hides.
        for (int i = 1; i < list.count(); ++i) {
            const TGegevens& rec = list.RecordAt(i);
            // A record stays in view when either the filter-pass or the filter-linked flag is set.
            if (filterOn && !(rec.attr & (TGegevens::kFilterPass | TGegevens::kFilterLinked)))
                continue;
            if (scope == TotalsScope::Shown || rec.GetSelected())
                out.push_back(i);
        }
        break;
    case TotalsScope::Linked: {
        // Linked scope with master 0 gives an empty list, and otherwise ignores both the filter
        // and the selection.
        if (master == 0)
            break;
        for (int i = 1; i < list.count(); ++i)
            if (masterOf(file, list.RecordAt(i)) == master)
                out.push_back(i);
        break;
    }
    }
    return out;
}

ColumnTotal ColumnTotals::get(const FormulaEngine& engine, int field, TotalsScope scope,
                              qint32 master)
{
    const AddressFile& file = engine.file();
    if (!file.fields.isValid(field))
        return {};
    if (!isStatisticsField(file, field))
        return {};
    // The cache is keyed by the field's key rather than its number, and the master only counts for
    // Linked scope, so the other scopes share one entry per field.
    const Key key{file.fields.at(field).key(), int(scope),
                  scope == TotalsScope::Linked ? master : 0};
    auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd())
        return it.value();
    ColumnTotal t;
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    // Unlike fieldFigures, every listed record is counted, even when fieldNumber reports an error.
    for (int i : recordsOf(file, scope, master)) {
        int error = 0;
        const double v = engine.fieldNumber(file.records.RecordAt(i), field, 0, &error);
        ++t.count;
        t.total += v;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    // With no records the extremes become 0 instead of the sentinel values.
    t.lowest = t.count > 0 ? lowest : 0;
    t.highest = t.count > 0 ? highest : 0;
    m_entries.insert(key, t);
    return t;
}

void ColumnTotals::drop(TotalsScope scope)
{
    // erase returns the next iterator, so the loop advances only when it keeps an entry.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it.key().scope == int(scope) ? m_entries.erase(it) : std::next(it);
}

bool isStatisticsField(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return false;
    // Only the listed type numbers take part in statistics and column totals; all others are
    // refused.
    switch (file.fields.at(field).type()) {
    case 26:
    case 27:
    case 28:
    case 30:
    case 31:
    case 34:
    case 40:
    case 41:
    case 50:
        return true;
    default:
        return false;
    }
}

StatisticFigures fieldFigures(const FormulaEngine& engine, int field, bool selectedOnly,
                              const std::vector<int>* indexes)
{
    const AddressFile& file = engine.file();
    std::vector<int> own;
    // Without a given list, the selected or the shown records are used, never Linked.
    if (!indexes) {
        own = ColumnTotals::recordsOf(file,
                                      selectedOnly ? TotalsScope::Selected : TotalsScope::Shown, 0);
        indexes = &own;
    }
    std::vector<double> values;
    values.reserve(indexes->size());
    for (int i : *indexes) {
        // Indexes from the caller are checked, since they may name positions that are no longer
        // records.
        if (!file.records.isRecord(i))
            continue;
        int error = 0;
        const double v = engine.fieldNumber(file.records.RecordAt(i), field, 0, &error);
        // Values with a conversion error are left out, so the count can be lower than the number
        // of records.
        if (error == 0)
            values.push_back(v);
    }
    return computeFigures(values);
}

QString formattedColumnTotal(const FormulaEngine& engine, int field, TotalsScope scope,
                             qint32 master)
{
    const AddressFile& file = engine.file();
    if (!isStatisticsField(file, field))
        return {};
    const ColumnTotal t = engine.totals().get(engine, field, scope, master);
    return fieldformat::FormatNumber(file, FieldValue::real(t.total), field,
                                     fieldformat::DisplayMode);
}

std::vector<StatisticLine> statisticLines(const AddressFile& file, int field,
                                          const StatisticFigures& f)
{
    // For type 34 the total, mean and extremes are truncated and shown in the field's own format,
    // while the spread figures show "-"; other types use general real formatting with field 0.
    const bool time = file.fields.isValid(field) && file.fields.at(field).type() == 34;
    const auto general = [&](double v) {
        return fieldformat::FormatNumber(file, FieldValue::real(v), 0,
                                         fieldformat::KindFromCaller | fieldformat::RealKind);
    };
    const auto shown = [&](double v) {
        return time ? fieldformat::FormatNumber(file, FieldValue::real(std::trunc(v)), field,
                                                fieldformat::DisplayMode)
                    : general(v);
    };
    const QString none = QStringLiteral("-");
    const QString notYet = QStringLiteral("?");
    const auto second = [&](const std::optional<double>& v) {
        // "?" marks a spread figure that was not computed because there were fewer than two
        // values.
        return time ? none : v ? general(*v) : notYet;
    };
    const std::optional<double> mean = f.mean();
    return {
        {QStringLiteral("Totaal :"), shown(f.total)},
        {QStringLiteral("Aantal :"), QString::number(f.count)},
        {QStringLiteral("Gemiddelde :"), mean ? shown(*mean) : none},
        {QStringLiteral("Laagste waarde :"), shown(f.lowest)},
        {QStringLiteral("Hoogste waarde :"), shown(f.highest)},
        {QStringLiteral("Som van kwadraten :"), time ? none : general(f.sumOfSquares)},
        {QStringLiteral("Populatievariantie :"), second(f.populationVariance)},
        {QStringLiteral("Standaardafwijking populatie :"), second(f.populationDeviation)},
        {QStringLiteral("Standaardafwijking steekproef :"), second(f.sampleDeviation)},
        {QStringLiteral("Steekproefvariantie :"), second(f.sampleVariance)},
    };
}

// Each line becomes caption, space, value and a newline; an empty list gives an empty text.
QString statisticsClipboardText(const std::vector<StatisticLine>& lines)
{
    QString out;
    for (const StatisticLine& l : lines)
        out += l.caption + u' ' + l.value + u'\n';
    return out;
}

#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class AddressFile;
class FormulaEngine;
class TGegevens;

/// The figures over a list of numbers, as the statistics dialog and command show them.
struct StatisticFigures
{
    qint64 count = 0;
    double total = 0;
    double lowest = 0;
    double highest = 0;
    double sumOfSquares = 0;
    /// Computed only for two or more values.
    std::optional<double> populationVariance;
    std::optional<double> populationDeviation;
    std::optional<double> sampleVariance;
    std::optional<double> sampleDeviation;
    /// total / count; nothing without values.
    std::optional<double> mean() const
    {
        return count > 0 ? std::optional<double>(total / double(count)) : std::nullopt;
    }
};

/// Two passes over the values: sums first, then the squared deviations from the mean.
StatisticFigures computeFigures(const std::vector<double>& values);

/// Statistic `x` (0..9) of the formula command "{S" over `values`: 0 count, 1 total, 2 mean
/// (0 without values), 3 lowest, 4 highest, 5 sum of squares, 6 sample deviation, 7 sample
/// variance, 8 population deviation, 9 population variance (0 with fewer than two values).
double statisticOf(int x, const std::vector<double>& values);

/// The records the column totals run over.
enum class TotalsScope : int
{
    All = 0,
    Selected = 1, // the selected records among those shown
    Shown = 2,    // the records passing the filter
    Linked = 4,   // the records linked to one master record
};

struct ColumnTotal
{
    qint64 count = 0;
    double total = 0;
    double lowest = 0;
    double highest = 0;
};

/// Total, lowest and highest of a field over a scope, computed on demand and kept until
/// dropped. Entries are keyed by field key, scope and master record, so no two of them
/// share a key.
class ColumnTotals final
{
public:
    /// The totals of `field` over `scope` (`master`: the master record ID for Linked).
    ColumnTotal get(const FormulaEngine& engine, int field, TotalsScope scope, qint32 master = 0);
    /// The scope of the formula command and the column display: the selected records when
    /// any is selected, else the records passing the filter when it is on, else all.
    static TotalsScope shownScope(const AddressFile& file);
    /// The list indexes of the records of a scope, in grid order.
    static std::vector<int> recordsOf(const AddressFile& file, TotalsScope scope, qint32 master);
    /// The master record ID of `record`, 0 when it has none.
    static qint32 masterOf(const AddressFile& file, const TGegevens& record);
    void drop() { m_entries.clear(); }
    void drop(TotalsScope scope);
    int size() const { return int(m_entries.size()); }

private:
    struct Key
    {
        qint32 fieldKey;
        int scope;
        qint32 master;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed)
    {
        return qHashMulti(seed, k.fieldKey, k.scope, k.master);
    }
    QHash<Key, ColumnTotal> m_entries;
};

/// The figures of the statistics dialog over a field: the values of the records shown (in
/// grid order), only the selected ones when `selectedOnly`, or the records in `indexes`.
StatisticFigures fieldFigures(const FormulaEngine& engine, int field, bool selectedOnly,
                              const std::vector<int>* indexes = nullptr);
/// Whether a field can be used by the statistics dialog (numbers, times, formulas).
bool isStatisticsField(const AddressFile& file, int field);

/// The column total as the field shows its values (cached like `ColumnTotals::get`).
QString formattedColumnTotal(const FormulaEngine& engine, int field, TotalsScope scope,
                             qint32 master = 0);

/// One line of the statistics dialog: its caption ("Totaal :") and its value.
struct StatisticLine
{
    QString caption;
    QString value;
};
/// The figures as the dialog shows them, in its order: numbers in general format; for a
/// "Tijd" field the total, average (whole seconds), lowest and highest as times and the
/// other figures "-"; the average "-" without values; the deviations "?" with fewer than two.
std::vector<StatisticLine> statisticLines(const AddressFile& file, int field,
                                          const StatisticFigures& figures);
/// What "Naar klembord kopiëren" copies: a line per figure, its caption, a blank, its value.
QString statisticsClipboardText(const std::vector<StatisticLine>& lines);

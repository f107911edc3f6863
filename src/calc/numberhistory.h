#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class AddressFile;

/// The number history of a field: per record a dated list of earlier values, kept in the
/// field's second text slot as "value;days" entries separated by tabs, oldest first.
namespace numberhistory {

/// The history bit of a field's fourth option byte (option 5 of "KID").
constexpr int kHistoryOption = 0x02;

struct Entry
{
    QString value;    // as displayed
    double stamp = 0; // date-time as a day number
};

/// The entries of a stored history; none when the first entry has no date-time above 10.
std::vector<Entry> parse(const QString& text);
QString format(const std::vector<Entry>& entries, QChar decimalSeparator);

/// The history options of a field ("KID" options 1..3).
struct Options
{
    int flags = 0;          // 1 with date, 2 numbered, 4 copy all; bits 4..7 trend reference
    int maxItems = 30;      // 5..99
    int minimumMinutes = 3; // 0: 30 seconds; 99: until the end of the day
    int trendReference() const { return (flags >> 4) & 0x0F; }
    static Options read(const AddressFile& file, int field);
};

/// Seconds that must pass before a new entry is kept beside the last one.
int intervalSeconds(int minimumMinutes, const QDateTime& now);

/// The history after the value changed to `value` at `now`. A last entry younger than the
/// interval or with the same value is replaced; a full list loses its oldest entry.
/// `firstStamp` dates the first entry of a record (its last-edit time) when given.
std::vector<Entry> addEntry(std::vector<Entry> entries, const QString& value, const QDateTime& now,
                            const Options& options, std::optional<double> firstStamp = {});

enum class Trend
{
    Level,
    Up,
    SlantingUp,
    SteepUp,
    Down,
    SlantingDown,
    SteepDown,
};
struct TrendResult
{
    Trend trend = Trend::Level;
    double reference = 0;
    double relative = 0; // |d / b|, 0 when b is 0
};
/// Whether `field` keeps a number history (the option bit of "KID" option 5).
bool hasHistory(const AddressFile& file, int field);
/// After the value of `field` in record `index` changed: adds its display value to the
/// record's history (only for a field with the history option). `stampField`, a "Laatst
/// bewerkt" field or 0, dates the first entry of a record.
bool addHistoryEntry(AddressFile& file, int field, int index, int stampField, const QDateTime& now);
/// After the history option of `field` was switched: on, every record with a value other
/// than 0 and no valid history gets a first entry; off, the histories are cleared unless
/// another field keeps its text in the same slot.
void initialiseHistories(AddressFile& file, int field, int stampField, const QDateTime& now);

/// The trend of row `row` of `newestFirst` (the values, newest first) against the reference:
/// 0 the average of the older rows, 1 the oldest value, 2 the previous (older) value.
TrendResult trend(const std::vector<double>& newestFirst, int row, int reference);

} // namespace numberhistory

/*
 * Keeps a per-record list of earlier display values of a field, each with a day-number stamp,
 * stored as text in the field's second slot. parse and format convert between the stored text and
 * entries. Options::read and intervalSeconds decide when a new value replaces the last entry and
 * when the oldest entry is dropped. addHistoryEntry chains parse, addEntry and format for one
 * record. initialiseHistories runs that for every record when the option is switched on, and
 * clears the slots when it is switched off. trend compares one value of a list with a chosen
 * reference.
 */
#include "numberhistory.h"

#include "core/addressfile.h"
#include "core/dosdatetime.h"

#include <cmath>

namespace numberhistory {

namespace {

constexpr int kDefaultMaxItems = 30;
constexpr int kDefaultMinutes = 3;

// A stamp may have been written with a comma as decimal separator. It is read back with a dot, so
// "45000,5" gives 45000.5. Infinite or NaN results count as unreadable.
bool readStamp(QStringView text, double* out)
{
    QString s = text.trimmed().toString();
    s.replace(u',', u'.');
    bool ok = false;
    *out = s.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Whole days from the fixed epoch in the code, plus the elapsed fraction of the day. Noon adds
// 0.5.
double dayNumber(const QDateTime& dt)
{
    return double(QDate(1899, 12, 30).daysTo(dt.date())) +
           double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace

// Each tab-separated item is split at its last ';', so a value may itself contain ';'.
// "12;45000,5" gives value "12" with stamp 45000.5. An item without ';' or with an unreadable
// stamp gets stamp 0.
std::vector<Entry> parse(const QString& text)
{
    std::vector<Entry> out;
    if (text.isEmpty())
        return out;
    for (const QString& item : text.split(u'\t', Qt::SkipEmptyParts)) {
        const qsizetype cut = item.lastIndexOf(u';');
        Entry e;
        e.value = cut >= 0 ? item.left(cut) : item;
        if (cut < 0 || !readStamp(QStringView(item).sliced(cut + 1), &e.stamp))
            e.stamp = 0;
        out.push_back(std::move(e));
    }
    // A first stamp of 10 or less, NaN included, marks the whole text as no history, and the
    // result is empty rather than partial.
    if (out.empty() || !(out.front().stamp > 10))
        return {};
    return out;
}

QString format(const std::vector<Entry>& entries, QChar decimalSeparator)
{
    QStringList items;
    for (const Entry& e : entries) {
        // Fifteen significant digits keep the day fraction to well under a second, and the file's
        // separator matches what parse accepts.
        QString stamp = QString::number(e.stamp, 'g', 15);
        stamp.replace(u'.', decimalSeparator);
        items += e.value + u';' + stamp;
    }
    return items.join(u'\t');
}

Options Options::read(const AddressFile& file, int field)
{
    Options o;
    if (!file.fields.isValid(field))
        return o;
    const qint32 key = file.fields.at(field).key();
    bool ok = false;
    // When the field has no "KID" entry at all, flags stay 0 without reading part 1.
    o.flags = file.options.value(QStringLiteral("KID"), key).isEmpty()
                  ? 0
                  : file.options.part(QStringLiteral("KID"), key, 1).trimmed().toInt();
    const int max = file.options.part(QStringLiteral("KID"), key, 2).trimmed().toInt(&ok);
    // An unreadable maximum gives 30. A readable one is forced into 5..99, so 3 becomes 5 and 150
    // becomes 99.
    o.maxItems = ok ? qBound(5, max, 99) : kDefaultMaxItems;
    const int minutes = file.options.part(QStringLiteral("KID"), key, 3).trimmed().toInt(&ok);
    // A missing or negative minute count falls back to 3.
    o.minimumMinutes = !ok ? kDefaultMinutes : minutes < 0 ? kDefaultMinutes : minutes;
    return o;
}

// Examples: 3 minutes give 180 seconds, and 0 or less gives 30. From 99 upward it gives the
// seconds left in the day, so at 23:00:00 that is 3600. Inside the last minute it falls back to
// 30.
int intervalSeconds(int minimumMinutes, const QDateTime& now)
{
    if (minimumMinutes <= 0)
        return 30;
    if (minimumMinutes < 99)
        return minimumMinutes * 60;
    const int left = 86400 - now.time().msecsSinceStartOfDay() / 1000;
    return left < 60 ? 30 : left;
}

std::vector<Entry> addEntry(std::vector<Entry> entries, const QString& value, const QDateTime& now,
                            const Options& options, std::optional<double> firstStamp)
{
    const double stamp = dayNumber(now);
    if (!entries.empty()) {
        const Entry& last = entries.back();
        // Age of the newest entry in seconds, since stamps are in days.
        const double age = (stamp - last.stamp) * 86400.0;
        // A young or unchanged last entry is removed and the new one takes its place, so the list
        // does not grow. Only a kept last entry can push the list over its maximum. The limit is
        // at least 5 even when options hold less.
        if (age < intervalSeconds(options.minimumMinutes, now) || last.value == value)
            entries.pop_back();
        else if (int(entries.size()) >= qMax(5, options.maxItems))
            entries.erase(entries.begin());
    }
    Entry e;
    e.value = value;
    // firstStamp is used only when the list is empty at this point. That means a record's first
    // entry, or a sole entry that was just replaced, and only when the stamp is above 10.
    e.stamp = entries.empty() && firstStamp && *firstStamp > 10 ? *firstStamp : stamp;
    entries.push_back(std::move(e));
    return entries;
}

bool hasHistory(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return false;
    const qint32 key = file.fields.at(field).key();
    // Part 5 of the field's "KID" entry is read as an integer and tested against the history bit.
    return file.options.part(QStringLiteral("KID"), key, 5).trimmed().toInt() & kHistoryOption;
}

namespace {

// Types 35 and 36 hold a packed integer date-time, converted through wall-clock time to a day
// number. Types 55 and 56 already hold a day number. A zero, invalid or out-of-type value gives no
// stamp, and the entry is then dated now.
std::optional<double> stampOf(const AddressFile& file, const TGegevens& rec, int stampField)
{
    if (!file.fields.isValid(stampField))
        return std::nullopt;
    const FieldValue v = rec.VeldStr(stampField);
    switch (file.fields.at(stampField).type()) {
    case 35:
    case 36: {
        const QDateTime dt = dosdatetime::toWallClock(qint32(v.toInteger()));
        return v.toInteger() && dt.isValid() ? std::optional<double>(dayNumber(dt)) : std::nullopt;
    }
    case 55:
    case 56:
        return v.toReal() > 10 ? std::optional<double>(v.toReal()) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Kinds not listed count as zero, so such values never start a history.
bool isZero(const FieldValue& v)
{
    switch (v.kind()) {
    case FieldValue::Kind::Integer:
    case FieldValue::Kind::Money:
        return v.toInteger() == 0;
    case FieldValue::Kind::Real:
        return v.toReal() == 0;
    case FieldValue::Kind::Text:
        return v.toText().trimmed().isEmpty();
    default:
        return true;
    }
}

} // namespace

// Fails for a field without the history option or a record index that does not exist. Otherwise it
// stores the record's current display value, stamped now or by stampField for a first entry.
bool addHistoryEntry(AddressFile& file, int field, int index, int stampField, const QDateTime& now)
{
    if (!hasHistory(file, field) || !file.records.isRecord(index))
        return false;
    TGegevens& rec = file.records.RecordAt(index);
    const std::vector<Entry> entries =
        addEntry(parse(rec.StrDirectEX(field)), rec.PrintStr(field), now,
                 Options::read(file, field), stampOf(file, rec, stampField));
    rec.SetStrDirectEX(field, format(entries, file.numberFormat.decimalSeparator));
    return true;
}

void initialiseHistories(AddressFile& file, int field, int stampField, const QDateTime& now)
{
    if (!file.fields.isValid(field))
        return;
    if (hasHistory(file, field)) {
        // Records are numbered from 1. Only records with a value and no readable history get a
        // first entry, so existing histories are never reset.
        for (int i = 1; i < file.records.count(); ++i) {
            const TGegevens& rec = file.records.RecordAt(i);
            if (!isZero(rec.VeldStr(field)) && parse(rec.StrDirectEX(field)).empty())
                addHistoryEntry(file, field, i, stampField, now);
        }
        return;
    }
    const int line = file.fields.at(field).textLine();
    if (line == 0)
        return;
    // If another field shares this text line, the slot holds that field's text and is left alone.
    for (int f = 1; f <= file.fieldCount(); ++f)
        if (f != field && file.fields.at(f).textLine() == line)
            return;
    for (int i = 1; i < file.records.count(); ++i)
        if (!file.records.RecordAt(i).StrDirectEX(field).isEmpty())
            file.records.RecordAt(i).SetStrDirectEX(field, QString());
}

TrendResult trend(const std::vector<double>& newestFirst, int row, int reference)
{
    TrendResult r;
    const int n = int(newestFirst.size());
    if (n == 0)
        return r;
    // An out-of-range row is moved to the nearest end of the list.
    row = qBound(0, row, n - 1);
    const double a = newestFirst[size_t(row)];
    double b = a;
    switch (reference) {
    // For {12, 10, 8} at row 0 the reference is the average of the older rows, (10+8)/2 = 9. The
    // change is 3, the relative change 0.333, and the trend SlantingUp. The last row has no older
    // rows, so it is compared with itself and stays Level.
    case 0: {
        double sum = 0;
        int count = 0;
        for (int i = row + 1; i < n; ++i, ++count)
            sum += newestFirst[size_t(i)];
        b = count > 0 ? sum / count : a;
        break;
    }
    case 1:
        b = newestFirst.back();
        break;
    default:
        // Any reference other than 0 or 1 takes the next older value. For the last row there is
        // none, so it compares with itself.
        b = newestFirst[size_t(qMin(row + 1, n - 1))];
        break;
    }
    r.reference = b;
    const double d = a - b;
    // A zero reference gives relative 0. A change above 0.001 is then plain Up, or plain Down
    // below -0.001.
    r.relative = b == 0 ? 0 : std::fabs(d / b);
    // Changes within ±0.001 stay Level whatever the relative size. Above that, more than 50% is
    // steep, more than 0.5% slanting, and anything smaller plain. Reference 1 on {12, 10, 8} gives
    // exactly 0.5, which is still SlantingUp.
    if (d > 0.001)
        r.trend = r.relative > 0.5     ? Trend::SteepUp
                  : r.relative > 0.005 ? Trend::SlantingUp
                                       : Trend::Up;
    else if (d < -0.001)
        r.trend = r.relative > 0.5     ? Trend::SteepDown
                  : r.relative > 0.005 ? Trend::SlantingDown
                                       : Trend::Down;
    return r;
}

} // namespace numberhistory

/*
 * Finds records whose date field has an anniversary near today or in a chosen month, for listing,
 * stepping through the grid and selecting. recordDate turns a record's field into a QDate by the
 * field's type, birthdayDistance measures that date against today under the query, and the three
 * routines that follow apply that test to the list, taking today from the file's clock.
 * selectBirthdays changes the records' selected flags and can re-sort the list.
 */
#include "birthdays.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dateformat.h"
#include "core/dosdatetime.h"
#include "search/sortkey.h"

#include <algorithm>

QDate anniversaryIn(const QDate& birth, int year)
{
    // QDate rejects a day that the month lacks in that year, so only 29 February falls through
    // here: born 2000-02-29, year 2023 gives 2023-03-01.
    const QDate a(year, birth.month(), birth.day());
    return a.isValid() ? a : QDate(year, 3, 1);
}

std::optional<int> birthdayDistance(const QDate& birth, const QDate& today,
                                    const BirthdayQuery& query)
{
    if (!birth.isValid() || !today.isValid())
        return std::nullopt;
    if (query.byMonth) {
        if (birth.month() != query.month)
            return std::nullopt;
        QDate next = anniversaryIn(birth, today.year());
        if (next < today)
            next = anniversaryIn(birth, today.year() + 1);
        return int(today.daysTo(next));
    }
    // Example with today 2024-06-10 and a birth on 1990-06-12: a count of 7 finds the next
    // anniversary 2024-06-12 and returns 2; a count of 1 returns nothing.
    if (query.days >= 0) {
        QDate next = anniversaryIn(birth, today.year());
        if (next < today)
            next = anniversaryIn(birth, today.year() + 1);
        const int d = int(today.daysTo(next));
        return d <= query.days ? std::optional<int>(d) : std::nullopt;
    }
    // Looking back the distance is zero or negative: with a count of -7 and a birth on 5 June, the
    // last anniversary lies five days back, and -5 ≥ -7 returns -5.
    QDate last = anniversaryIn(birth, today.year());
    if (last > today)
        last = anniversaryIn(birth, today.year() - 1);
    const int d = int(today.daysTo(last));
    return d >= query.days ? std::optional<int>(d) : std::nullopt;
}

QDate recordDate(const AddressFile& file, const TGegevens& record, int field)
{
    if (!file.fields.isValid(field))
        return {};
    const int type = file.fields.at(field).type();
    const FieldValue v = record.VeldStr(field);
    // A zero stamp or a non-positive day number counts as no date, and any other field type gives
    // an invalid date, which birthdayDistance turns into no match.
    switch (type) {
    case 33:
        return dateformat::parseStoredDate(v.toText()).date();
    case 35:
    case 36:
        return v.toInteger() ? dosdatetime::toWallClock(qint32(v.toInteger())).date() : QDate();
    case 55:
    case 56:
        return v.toReal() > 0 ? dateformat::fromDayNumber(v.toReal()).date() : QDate();
    default:
        return {};
    }
}

std::vector<int> birthdayMatches(const AddressFile& file, const BirthdayQuery& query)
{
    const QDate today = file.clock().now().date();
    std::vector<std::pair<int, int>> found; // distance, index
    for (int i = 1; i < file.records.count(); ++i) {
        const auto d =
            birthdayDistance(recordDate(file, file.records.RecordAt(i), query.field), today, query);
        if (d)
            found.emplace_back(*d, i); // looking back: the oldest anniversary first
    }
    // Stable, so records at equal distance keep their list order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> out;
    out.reserve(found.size());
    for (const auto& f : found)
        out.push_back(f.second);
    return out;
}

int findBirthdayRow(const AddressFile& file, const BirthdayQuery& query, int currentRow)
{
    const QDate today = file.clock().now().date();
    const RecordList& list = file.records;
    const int last = list.LastRow();
    const auto matches = [&](int row) {
        const int index = list.RowToIndex(row);
        return list.isRecord(index) &&
               birthdayDistance(recordDate(file, list.RecordAt(index), query.field), today, query);
    };
    for (int row = currentRow + 1; row <= last; ++row)
        if (matches(row))
            return row;
    // The second pass ends at currentRow itself, so a match only on the current row is found
    // again; it is skipped when currentRow is 1 or less.
    if (currentRow > 1)
        for (int row = 1; row <= qMin(currentRow, last); ++row)
            if (matches(row))
                return row;
    return 0;
}

int selectBirthdays(AddressFile& file, const BirthdayQuery& query, bool newSelection,
                    bool sortSelection)
{
    if (newSelection)
        for (int i = 1; i < file.records.count(); ++i)
            file.records.RecordAt(i).SetSelected(false);
    // Without newSelection the matches are added to what was already selected, and the count below
    // includes those earlier selections.
    for (int i : birthdayMatches(file, query))
        file.records.RecordAt(i).SetSelected(true);
    int selected = 0;
    for (int i = 1; i < file.records.count(); ++i)
        selected += file.records.RecordAt(i).GetSelected() ? 1 : 0;
    if (sortSelection && selected > 0) {
        sortkey::SortRequest request;
        request.field = query.field;
        request.groupSelected = true;
        const quint16 word = sortkey::optionWord(file);
        // The file's own option word is kept except for its DateOrderMask bits, which are replaced
        // by 0x1000 for this sort.
        request.optionWord = quint16((word & ~sortkey::DateOrderMask) | 0x1000);
        sortkey::sortRecords(file, request);
    }
    return selected;
}

#pragma once

#include "core/holidays.h"

#include <QDate>
#include <optional>
#include <vector>

class AddressFile;
class HolidayCalendar;
class TGegevens;

/// The test of "Verjaardagen": anniversaries within a number of days from today, or in a month.
struct BirthdayQuery
{
    int field = 0;
    bool byMonth = false;
    int days = 7;  // -366..366: a negative count looks back
    int month = 1; // 1..12
};

/// The anniversary of `birth` in `year`; 29 February is 1 March in a common year.
QDate anniversaryIn(const QDate& birth, int year);
/// Days from `today` to the anniversary the query looks at: the next one (on or after today)
/// for a count of 0 or more, the last one (on or before today) for a negative count; nothing
/// when it lies outside the count. Month mode: the days to the next anniversary when the
/// birth month is the chosen month.
std::optional<int> birthdayDistance(const QDate& birth, const QDate& today,
                                    const BirthdayQuery& query);
/// The full date of a record in a date field (stamps give their date), invalid when none.
QDate recordDate(const AddressFile& file, const TGegevens& record, int field);
/// The list indexes of the matching records in the order of their anniversaries from today
/// (records with equal distances in list order).
std::vector<int> birthdayMatches(const AddressFile& file, const BirthdayQuery& query);
/// "Zoek": the first matching grid row after `currentRow`, then from row 1 up to it; 0 when
/// none matches ("Niet gevonden!").
int findBirthdayRow(const AddressFile& file, const BirthdayQuery& query, int currentRow);
/// "Selecteren": selects the matching records (after clearing the selection when
/// `newSelection`); with `sortSelection` the list is sorted on the date field in month-day
/// order with the selected records first. Returns the number of selected records.
int selectBirthdays(AddressFile& file, const BirthdayQuery& query, bool newSelection,
                    bool sortSelection);

/// A holiday calendar without holidays, until the holiday list is read.
class NoHolidays final : public HolidayCalendar
{
public:
    QString holidayName(const QDate&) const override { return {}; }
};

#pragma once

#include "holidays.h"

#include <QStringList>
#include <vector>

/// The holiday list ("feestdagen"): named rules resolved to the days of one year at a time.
class TFeestdagen final : public HolidayCalendar
{
public:
    /// One line of the list resolved for a year: a day, or the error text of its rule.
    struct Day
    {
        QDate date;
        QString name;
        QString error; // "Fout " + the text that could not be read
    };

    /// The name of the holiday file in the data folder.
    static QString FeestdagFile() { return QStringLiteral("feestdagen.cfg"); }
    /// The list used when the file is missing or empty.
    static QStringList defaultList();
    /// Easter Sunday of the Gregorian calendar.
    static QDate easterSunday(int year);

    TFeestdagen() { LoadHoliday({}, true); }
    /// Takes the lines of a holiday file ("name;code", ";" comments). `nieuw` replaces the list,
    /// otherwise the lines are added. Returns false when the default list had to be used.
    bool LoadHoliday(const QStringList& lines, bool nieuw);

    /// Every line of the list for `year`, in list order; rules without a day that year
    /// (29 February) are left out.
    std::vector<Day> resolve(int year) const;
    /// The names of the holidays on `date` joined by ", ", empty when none.
    QString IsFeestdag(const QDate& date) const;
    QString holidayName(const QDate& date) const override { return IsFeestdag(date); }
    /// The days of the month that are holidays.
    QList<int> Holiday(int year, int month) const;

    const QStringList& lines() const { return m_lines; }

private:
    const std::vector<Day>& year(int y) const;

    QStringList m_lines;
    mutable int m_year = 0;
    mutable std::vector<Day> m_days;
};

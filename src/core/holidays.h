#pragma once

#include <QDate>
#include <QString>

/// Names public holidays; the holiday list of the data folder fills it in.
class HolidayCalendar
{
public:
    virtual ~HolidayCalendar() = default;
    /// The name of the holiday on `date`, empty when none.
    virtual QString holidayName(const QDate& date) const = 0;
};

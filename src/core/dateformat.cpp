/*
 * Formats dates by a small token pattern with Dutch names, converts between the stored date text
 * and DateParts, and maps day numbers counted from 30-12-1899 to QDateTime and back. format leaves
 * the reading of the pattern to walkPattern and only turns each token into text. It uses the name
 * tables and the date separator of the NumberFormat for this. The name tables are indexed from 1
 * by QDate's weekday and month numbers, and the built-in formats by number from 0.
 */
#include "dateformat.h"

#include "numberformat.h"

#include <cmath>

namespace dateformat {

namespace {

// Monday comes first, so QDate::dayOfWeek minus one indexes these tables.
const char16_t* const kLongDays[] = {u"maandag", u"dinsdag",  u"woensdag", u"donderdag",
                                     u"vrijdag", u"zaterdag", u"zondag"};
const char16_t* const kShortDays[] = {u"ma", u"di", u"wo", u"do", u"vr", u"za", u"zo"};
const char16_t* const kLongMonths[] = {u"januari",   u"februari", u"maart",    u"april",
                                       u"mei",       u"juni",     u"juli",     u"augustus",
                                       u"september", u"oktober",  u"november", u"december"};
const char16_t* const kShortMonths[] = {u"jan", u"feb", u"mrt", u"apr", u"mei", u"jun",
                                        u"jul", u"aug", u"sep", u"okt", u"nov", u"dec"};

// A quoted slash stays a literal slash, while a bare slash becomes the NumberFormat's date
// separator.
const char* const kBuiltIn[] = {
    "d/m/yyyy",          "dd/mm/yyyy",           "mm/dd/yyyy",
    "yyyy/mm/dd",        "dd mmm yyyy",          "mmm dd yyyy",
    "yyyy mmm dd",       "dd mmmm yyyy",         "mmmm dd yyyy",
    "yyyy mmmm dd",      "ddd d mmm yyyy",       "dddd d mmm yyyy",
    "dddd d mmmm yyyy",  "yyyy\"/\"mm\"/\"dd",   "dddd \"week\" w",
    "dd/mm/yyyy  hh:nn", "yyyy/mm/dd  hh.nn:ss",
};

// Day 0 of the day-number scale, so day 1 is 31-12-1899.
const QDate kDayZero(1899, 12, 30);
// Beyond this many days from 1899 QDate still works but no stored value means a real date.
constexpr double kMaxDays = 2958466.0; // 1-1-10000

// A positive number made of digits only (blanks around allowed), else 0.
int positivePart(QStringView part)
{
    // Any sign, letter or inner blank makes the whole part 0, so "-5", "1a" and "1 2" all read as
    // 0.
    part = part.trimmed();
    if (part.isEmpty())
        return 0;
    int v = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return 0;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

} // namespace

int widenYear(int twoDigitYear)
{
    // Example: 29 becomes 2029 and 30 becomes 1930.
    return twoDigitYear + (twoDigitYear < kCenturyPivot ? 2000 : 1900);
}

DateParts parseStoredDate(QStringView text)
{
    DateParts p;
    // With eight or more characters the parts sit at fixed positions yyyy, mm, dd, and anything
    // after the eighth character is ignored.
    if (text.size() >= 8) {
        p.year = positivePart(text.sliced(0, 4));
        p.month = positivePart(text.sliced(4, 2));
        p.day = positivePart(text.sliced(6, 2));
        return p;
    }
    const QStringView y = text.left(2);
    p.year = positivePart(y);
    // Only a full two-digit year is widened: "050312" gives 2005-03-12. A one-digit year such as
    // "5 " stays 5.
    if (p.year > 0 && y.trimmed().size() == 2)
        p.year = widenYear(p.year);
    if (text.size() > 2)
        p.month = positivePart(text.sliced(2, qMin<qsizetype>(2, text.size() - 2)));
    if (text.size() > 4)
        p.day = positivePart(text.sliced(4, qMin<qsizetype>(2, text.size() - 4)));
    return p;
}

QString toStoredDate(const QDate& date)
{
    // Years outside 1..9999 cannot fill exactly four digits, so they give the empty text. 5 March
    // 2024 gives "20240305".
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return QString::number(date.year()).rightJustified(4, u'0') + twoDigits(date.month()) +
           twoDigits(date.day());
}

QDateTime fromDayNumber(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > kMaxDays)
        return {};
    // The fraction is taken from the absolute value. For -1.25, whole is -1 and ms is 6 hours,
    // giving 29-12-1899 06:00.
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * 86400000.0);
    // Rounding can reach a full day, for example at 0.9999999999 days. The day then moves one
    // further from zero and the time restarts at 0.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += days < 0 ? -1 : 1;
    }
    const QDate d = kDayZero.addDays(qint64(whole));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double toDayNumber(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    const double whole = double(kDayZero.daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Mirrors fromDayNumber: before day zero the time of day is subtracted, so 29-12-1899 06:00
    // gives -1.25.
    return whole < 0 ? whole - fraction : whole + fraction;
}

QString dayName(int dayOfWeek, bool longForm)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QString::fromUtf16((longForm ? kLongDays : kShortDays)[dayOfWeek - 1]);
}

QString monthName(int month, bool longForm)
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16((longForm ? kLongMonths : kShortMonths)[month - 1]);
}

QString builtInFormat(int number)
{
    if (number < 0 || number >= int(std::size(kBuiltIn)))
        return {};
    return QString::fromLatin1(kBuiltIn[number]);
}

QString format(QStringView pattern, const QDateTime& dt, const NumberFormat& nf)
{
    if (!dt.isValid())
        return {};
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    const auto literal = [&out](QStringView text) { out += text; };
    // Always returns true, so the walk covers the whole pattern. walkPattern passes only the seven
    // letters handled here.
    const auto token = [&](char16_t letter, int run, bool afterHour) {
        switch (letter) {
        case u'd':
            // Three letters give the short day name and four or more the long one: ddd on a Monday
            // gives "ma".
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else
                out += dayName(date.dayOfWeek(), run >= 4);
            break;
        case u'm':
            // walkPattern keeps afterHour across literals, so in "hh:mm" the mm token writes
            // minutes rather than the month.
            if (afterHour)
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += twoDigits(date.month());
            else
                out += monthName(date.month(), run >= 4);
            break;
        case u'y':
            // For 2024 this gives "24". The added 100 keeps the remainder in 0..99 for a negative
            // year too.
            if (run <= 2)
                out += twoDigits(((date.year() % 100) + 100) % 100);
            else
                out += QString::number(date.year()).rightJustified(4, u'0');
            break;
        case u'h':
            out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
            break;
        case u'n':
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case u's':
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case u'w':
            out += run == 1 ? QString::number(date.weekNumber()) : twoDigits(date.weekNumber());
            break;
        }
        return true;
    };
    walkPattern(pattern, nf.dateSeparator, literal, token);
    return out;
}

} // namespace dateformat

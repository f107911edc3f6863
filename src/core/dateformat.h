#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

struct NumberFormat;

// Dates as the program writes them: a small token formatter with Dutch day and month names,
// and the readers of the stored date forms (date texts, DOS date-times, day numbers).
namespace dateformat {

/// A date as stored in a date field: the three numbers, each 0 when missing. The parts need
/// not form a valid date (30 February is kept and shown part by part).
struct DateParts
{
    int year = 0;
    int month = 0;
    int day = 0;

    bool isEmpty() const { return year == 0 && month == 0 && day == 0; }
    /// The date, invalid when a part is missing or the parts do not form a date.
    QDate date() const { return QDate(year, month, day); }
    bool isValid() const { return date().isValid(); }
    bool operator==(const DateParts&) const = default;
};

/// Two-digit years 30..99 are 1930..1999, 00..29 are 2000..2029. A fixed window, so that
/// the same text reads as the same date in every year the program runs.
constexpr int kCenturyPivot = 30;
int widenYear(int twoDigitYear);

/// Reads a stored date text: "yyyymmdd", "yymmdd", or a shorter text read as two-character
/// parts year, month, day. A part that is not a positive number is 0.
DateParts parseStoredDate(QStringView text);
/// The stored form "yyyymmdd" of a valid date, empty otherwise.
QString toStoredDate(const QDate& date);

/// Days since 30-12-1899, the fraction being the time of day (also for negative numbers:
/// -1.25 is 29-12-1899 06:00). Invalid for values that are not finite or out of range.
QDateTime fromDayNumber(double days);
double toDayNumber(const QDateTime& dt);

/// Dutch names: dayOfWeek 1 = Monday .. 7 = Sunday as QDate counts, month 1..12; empty out
/// of range. Short forms: "ma", "jan", "mrt", ...
QString dayName(int dayOfWeek, bool longForm);
QString monthName(int month, bool longForm);

/// Walks a date pattern as the formatter reads it: quoted parts, "/" (as `dateSeparator`) and
/// other characters go to `literal`; each run of d, m, y, h, n, s or w goes to `token` as the
/// lower-case letter, the run's length and whether an hour token came just before (then "m"
/// means minutes). `token` returns false to stop the walk.
template <class Literal, class Token>
void walkPattern(QStringView pattern, QChar dateSeparator, Literal&& literal, Token&& token)
{
    bool afterHour = false;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            literal(pattern.sliced(i + 1, stop - i - 1));
            i = end < 0 ? stop : stop + 1;
            continue;
        }
        if (c == u'/') {
            literal(QStringView(&dateSeparator, 1));
            ++i;
            continue;
        }
        const char16_t letter = c.toLower().unicode();
        if (letter != u'd' && letter != u'm' && letter != u'y' && letter != u'h' &&
            letter != u'n' && letter != u's' && letter != u'w') {
            literal(pattern.sliced(i, 1));
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == letter)
            ++run;
        i += run;
        if (!token(letter, run, afterHour))
            return;
        afterHour = letter == u'h';
    }
}

/// Formats `dt` by a date-format text. Tokens (letters in either case): d, dd, ddd, dddd;
/// m, mm, mmm, mmmm (minutes when directly after an hour token); yy, yyyy; h, hh; n, nn;
/// s, ss; w (ISO week number). "/" is the date separator of `nf`, text in double or single
/// quotes is copied as is, any other character too. Time tokens with only a date give 0.
QString format(QStringView pattern, const QDateTime& dt, const NumberFormat& nf);
inline QString format(QStringView pattern, const QDate& date, const NumberFormat& nf)
{
    return format(pattern, QDateTime(date, QTime(0, 0)), nf);
}

/// The built-in date formats by number (0..16); empty for other numbers.
QString builtInFormat(int number);

} // namespace dateformat

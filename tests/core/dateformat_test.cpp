/*
 * Checks the dateformat helpers: pattern formatting under a NumberFormat, Dutch day and month
 * names, reading and writing stored date texts, and converting fractional day numbers to and from
 * QDateTime. The tests are table driven, and each row is named so that a failing case can be found
 * in the output.
 */
#include "core/dateformat.h"
#include "core/numberformat.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output; found by argument-dependent lookup, so it lives where QString does.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The date separator set here is what each unquoted '/' in a pattern prints as.
NumberFormat dutchFormat()
{
    NumberFormat nf;
    nf.decimalSeparator = u',';
    nf.thousandsSeparator = u'.';
    nf.dateSeparator = u'-';
    return nf;
}

TEST(DateFormat, FormatsEachToken)
{
    const NumberFormat nf = dutchFormat();
    // Sunday 5 March 2023, 07:08:09; ISO week 9.
    const QDateTime dt(QDate(2023, 3, 5), QTime(7, 8, 9));
    struct Case
    {
        const char* name;
        const char16_t* pattern;
        const char16_t* expected;
    };
    // m right after an hour token means minutes, quoted text stays literal, and a quote left open
    // runs to the end of the pattern.
    const Case cases[] = {
        {"short_numbers", u"d/m/yy", u"5-3-23"},
        {"padded_numbers", u"dd/mm/yyyy", u"05-03-2023"},
        {"day_names", u"ddd dddd", u"zo zondag"},
        {"month_names", u"mmm mmmm", u"mrt maart"},
        {"time", u"h:n:s hh:nn:ss", u"7:8:9 07:08:09"},
        {"m_after_hour_is_minutes", u"hh:mm", u"07:08"},
        {"upper_case_tokens", u"DD-MM-YYYY", u"05-03-2023"},
        {"quoted_literals", u"yyyy\"/\"mm'/'dd", u"2023/03/05"},
        {"week_number", u"dddd \"week\" w", u"zondag week 9"},
        {"other_characters_stay", u"d.m!", u"5.3!"},
        {"unclosed_quote", u"d \"rest", u"5 rest"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateformat::format(QString::fromUtf16(c.pattern), dt, nf),
                  QString::fromUtf16(c.expected))
            << c.name;

    NumberFormat slash = nf;
    slash.dateSeparator = u'/';
    EXPECT_EQ(dateformat::format(u"dd/mm/yyyy", dt, slash), QStringLiteral("05/03/2023"));
    // An invalid QDateTime formats to an empty string.
    EXPECT_EQ(dateformat::format(u"dd/mm/yyyy", QDateTime(), nf), QString());
}

TEST(DateFormat, DutchNamesForEveryDayAndMonth)
{
    // 2024-01-01 is a Monday; QDate counts Monday = 1.
    const char16_t* longDays[] = {u"maandag", u"dinsdag",  u"woensdag", u"donderdag",
                                  u"vrijdag", u"zaterdag", u"zondag"};
    for (int i = 0; i < 7; ++i) {
        const QDate d = QDate(2024, 1, 1).addDays(i);
        EXPECT_EQ(dateformat::dayName(d.dayOfWeek(), true), QString::fromUtf16(longDays[i]));
        // Short day names are always two letters.
        EXPECT_EQ(dateformat::dayName(d.dayOfWeek(), false).size(), 2);
    }
    EXPECT_EQ(dateformat::monthName(5, false), QStringLiteral("mei"));
    EXPECT_EQ(dateformat::monthName(10, false), QStringLiteral("okt"));
    EXPECT_EQ(dateformat::monthName(12, true), QStringLiteral("december"));
    // Numbers out of range give an empty name.
    EXPECT_EQ(dateformat::monthName(13, true), QString());
    EXPECT_EQ(dateformat::dayName(0, true), QString());
}

TEST(DateFormat, ReadsStoredDateTexts)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        dateformat::DateParts expected;
        bool valid;
    };
    // Eight digits read as yyyymmdd and six as yymmdd, with two-digit years 30 to 99 going to 19xx
    // and 00 to 29 to 20xx. Parts that do not parse stay 0, and an impossible date keeps its parts
    // but is not valid.
    const Case cases[] = {
        {"full", u"19500615", {1950, 6, 15}, true},
        {"impossible_day_kept", u"19500230", {1950, 2, 30}, false},
        {"two_digit_year_last_century", u"500615", {1950, 6, 15}, true},
        {"window_lower_edge", u"300101", {1930, 1, 1}, true},
        {"window_upper_edge", u"291231", {2029, 12, 31}, true},
        {"missing_month", u"1950  15", {1950, 0, 15}, false},
        {"letters_are_no_part", u"1950xx15", {1950, 0, 15}, false},
        {"year_only", u"50", {1950, 0, 0}, false},
        {"empty", u"", {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const dateformat::DateParts p = dateformat::parseStoredDate(QString::fromUtf16(c.text));
        EXPECT_EQ(p, c.expected) << c.name;
        EXPECT_EQ(p.isValid(), c.valid) << c.name;
    }
    // The year is padded to four digits, so 987 gives 0987.
    EXPECT_EQ(dateformat::toStoredDate(QDate(987, 1, 2)), QStringLiteral("09870102"));
    EXPECT_EQ(dateformat::toStoredDate(QDate()), QString());
}

TEST(DateFormat, DayNumbersCountFrom30December1899)
{
    struct Case
    {
        const char* name;
        double days;
        QDateTime expected;
    };
    // The whole part counts days from 30 December 1899 and the fraction gives the time of day. For
    // -1.25 the date steps back to the 29th, yet the .25 still adds six hours forward.
    const Case cases[] = {
        {"day_zero", 0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"noon", 45000.5, QDateTime(QDate(2023, 3, 15), QTime(12, 0))},
        {"negative_keeps_time_forward", -1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {"rounds_to_next_day", 1.9999999999, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateformat::fromDayNumber(c.days), c.expected) << c.name;
        // The reverse conversion is compared with the input rounded to millionths, so 1.9999999999
        // is expected back as 2.
        EXPECT_NEAR(dateformat::toDayNumber(c.expected), std::round(c.days * 1e6) / 1e6, 1e-6)
            << c.name;
    }
    // NaN and a number too large for a date both give an invalid QDateTime.
    EXPECT_FALSE(dateformat::fromDayNumber(std::nan("")).isValid());
    EXPECT_FALSE(dateformat::fromDayNumber(1e12).isValid());
}

} // namespace

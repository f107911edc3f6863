/*
 * Tests how stored field values become display and export text. The fixture pins the number format
 * (comma for decimals, dot for thousands, dash between date parts, "[x]" and "[ ]" as check
 * marks), the clock and a small holiday table, so every expected string is fixed. Each test builds
 * a file with one field per listed type and sets bytes in a field definition. It then compares the
 * output of FormatNumber, PrintStr, StraightStr, the age-text functions or cellInformation against
 * a Dutch string. One test runs the command-line dump with and without --display and checks that
 * the two outputs agree.
 */
#include "clirun.h"
#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "core/fieldformat.h"
#include "core/holidays.h"
#include "recordtestfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ctime>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

// Readable failure output; found by argument-dependent lookup, so it lives where QString does.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using fieldformat::FormatNumber;

// The default "now" for every fixture. The age tests count days from its date, and the holiday
// table names this same day.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0)); // a Sunday in ISO week 24

// Names 25 December in any year and 15 June 2025 only, and returns an empty string for every other
// day. This lets the age texts be checked both with and without a holiday suffix.
class NamedHolidays final : public HolidayCalendar
{
public:
    QString holidayName(const QDate& date) const override
    {
        if (date.month() == 12 && date.day() == 25)
            return QStringLiteral("Eerste Kerstdag");
        if (date == QDate(2025, 6, 15))
            return QStringLiteral("Vaderdag");
        return {};
    }
};

// A file whose number format, clock and holidays are pinned, so no result depends on where
// or when the tests run.
class FieldFormatTest : public ::testing::Test
{
protected:
    // Builds a file with one field per listed type, numbered from 1 in list order, and one record,
    // reading time from m_clock. The file keeps a raw pointer to m_holidays, so it must not
    // outlive the fixture.
    std::unique_ptr<AddressFile> makeFile(std::initializer_list<int> types)
    {
        auto f = makeTestFile(types, 1, &m_clock);
        f->numberFormat.decimalSeparator = u',';
        f->numberFormat.thousandsSeparator = u'.';
        f->numberFormat.dateSeparator = u'-';
        f->numberFormat.checkMarkYes = QStringLiteral("[x]");
        f->numberFormat.checkMarkNo = QStringLiteral("[ ]");
        f->holidays = &m_holidays;
        return f;
    }
    // Moves the shared clock to 09:30 on the given day, so later age texts in the same test count
    // from that day.
    void setToday(const QDate& d) { m_clock.set(QDateTime(d, QTime(9, 30))); }

    FixedClock m_clock{kNow};
    NamedHolidays m_holidays;
};

// Flags2 0x40 groups thousands and 0x80 pads with zeros up to MinDigits. Flags65 0x01 hides a zero
// when the call flags are 1. The call flags 0x05 turn off both grouping and padding.
TEST_F(FieldFormatTest, IntegersGroupPadAndHideZero)
{
    auto f = makeFile({26});
    FieldDef& d = f->fields.at(1);
    struct Case
    {
        const char* name;
        quint8 flags2;
        quint8 minDigits;
        quint8 flags65;
        qint64 value;
        int flags;
        const char16_t* expected;
    };
    // Worked example for zeros_count_separators: 1234 grouped is "1.234", five characters. Padding
    // to 6 adds one zero, giving "01.234", so the separator counts toward MinDigits.
    const Case cases[] = {
        {"plain", 0, 0, 0, -1234567, 1, u"-1234567"},
        {"grouped", 0x40, 0, 0, -1234567, 1, u"-1.234.567"},
        {"below_thousand_not_grouped", 0x40, 0, 0, 999, 1, u"999"},
        {"thousand_grouped", 0x40, 0, 0, 1000, 1, u"1.000"},
        {"leading_zeros", 0x80, 6, 0, 42, 1, u"000042"},
        {"leading_zeros_behind_minus", 0x80, 4, 0, -42, 1, u"-0042"},
        {"zeros_count_separators", 0xC0, 6, 0, 1234, 1, u"01.234"},
        {"no_grouping_flag", 0xC0, 6, 0, 1234, 0x05, u"1234"},
        {"hidden_zero", 0, 0, 0x01, 0, 1, u""},
        {"zero_shown_outside_display", 0, 0, 0x01, 0, 0, u"0"},
    };
    // One field definition is rewritten for every case, so each case sets all three bytes it
    // depends on. Otherwise the bytes left by the previous case would leak into it.
    for (const Case& c : cases) {
        d.setU8(FieldDef::Flags2Off, c.flags2);
        d.setU8(FieldDef::MinDigitsOff, c.minDigits);
        d.setU8(FieldDef::Flags65Off, c.flags65);
        // The third argument picks the field whose definition bytes apply; the last argument holds
        // the call flags.
        EXPECT_EQ(FormatNumber(*f, FieldValue::integer(c.value), 1, c.flags),
                  QString::fromUtf16(c.expected))
            << c.name;
    }
}

// DisplayOff gives the number of decimals, where 0 means as many as needed. Flags1 0x04 pads with
// trailing zeros and Flags2 0x40 groups thousands. The binary value of 1.005 lies a little below
// 1.005, yet 1,01 is expected, so rounding works on the decimal digits the value prints as.
// Grouping starts only above 999.99999999, even when rounding already reaches 1000.
TEST_F(FieldFormatTest, RealsRoundHalfAwayFromZeroOnTheirDigits)
{
    auto f = makeFile({27});
    FieldDef& d = f->fields.at(1);
    struct Case
    {
        const char* name;
        int decimals;
        bool pad;
        bool group;
        double value;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"two_decimals_padded", 2, true, false, 3.0, u"3,00"},
        {"two_decimals_unpadded", 2, false, false, 3.0, u"3"},
        {"unpadded_keeps_needed", 2, false, false, 3.1, u"3,1"},
        {"written_half_rounds_up", 2, true, false, 1.005, u"1,01"},
        {"negative_half_rounds_away", 2, true, false, -1.005, u"-1,01"},
        {"another_binary_half", 2, true, false, 2.675, u"2,68"},
        {"carry_through_nines", 2, true, false, 9.995, u"10,00"},
        {"tiny_negative_is_zero", 2, true, false, -0.004, u"0,00"},
        {"as_many_as_needed", 0, false, false, 0.1 + 0.2, u"0,3"},
        {"exactly_threshold_not_grouped", 0, false, true, 999.99999999, u"999,99999999"},
        {"threshold_rounded_up_not_grouped", 2, true, true, 999.99999999, u"1000,00"},
        {"just_above_threshold_grouped", 2, true, true, 999.999999991, u"1.000,00"},
        {"thousand_grouped", 2, true, true, 1000.0, u"1.000,00"},
        {"large_grouped", 0, false, true, -1234567.25, u"-1.234.567,25"},
        {"too_large_for_decimals", 2, true, false, 1e20, u"1E20"},
        {"tiny_in_exponent_form", 0, false, false, -1.5e-7, u"-1,5E-7"},
    };
    // The last case leaves 0 decimals, no padding and no grouping in place; the padding checks
    // below rely on that state.
    for (const Case& c : cases) {
        d.setU8(FieldDef::DisplayOff, quint8(c.decimals));
        d.setU8(FieldDef::Flags1Off, c.pad ? 0x04 : 0);
        d.setU8(FieldDef::Flags2Off, c.group ? 0x40 : 0);
        EXPECT_EQ(FormatNumber(*f, FieldValue::real(c.value), 1, 1), QString::fromUtf16(c.expected))
            << c.name;
    }
    // Padding never touches a number in exponent form.
    d.setU8(FieldDef::Flags2Off, 0x80);
    // With 0x80 and MinDigits 5, 2.5 becomes "00002,5": only the digits before the comma are
    // counted.
    d.setU8(FieldDef::MinDigitsOff, 5);
    EXPECT_EQ(FormatNumber(*f, FieldValue::real(2e25), 1, 1), QStringLiteral("2E25"));
    EXPECT_EQ(FormatNumber(*f, FieldValue::real(2.5), 1, 1), QStringLiteral("00002,5"));

    // NaN gives an empty text with call flags 1, and "?" once bit 0x80 is added.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FormatNumber(*f, FieldValue::real(nan), 1, 1), QString());
    EXPECT_EQ(FormatNumber(*f, FieldValue::real(nan), 1, 1 | 0x80), QStringLiteral("?"));
}

// Field type 50 shows reals rounded half away from zero, so 2.5 becomes 3 and -2.5 becomes -3. A
// value such as 1e18 is written out in full, not in exponent form.
TEST_F(FieldFormatTest, IntegerKindsRoundRealsHalfAwayFromZero)
{
    // "Double" fields and numbers whose kind the caller gives as integer show whole numbers.
    auto f = makeFile({50});
    const struct
    {
        double value;
        const char16_t* expected;
    } cases[] = {
        {2.5, u"3"}, {-2.5, u"-3"}, {2.4999, u"2"}, {-0.4, u"0"}, {1e18, u"1000000000000000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(*f, FieldValue::real(c.value), 1, 1), QString::fromUtf16(c.expected))
            << c.value;
        // With field 0 no definition applies and the call flags choose the kind. 0x02 with 0x08
        // gives the whole-number result; below, 0x02 with 0x10 keeps 2,5.
        EXPECT_EQ(FormatNumber(*f, FieldValue::real(c.value), 0, 0x02 | 0x08),
                  QString::fromUtf16(c.expected))
            << c.value;
    }
    EXPECT_EQ(FormatNumber(*f, FieldValue::real(2.5), 0, 0x02 | 0x10), QStringLiteral("2,5"));
}

// The raw money amount is in ten-thousandths. For example, 12345000 is 1234,5000, shown as
// "1.234,50". Flags2 0x40 turns on grouping for the field.
TEST_F(FieldFormatTest, MoneyComesExactlyFromTheRawAmount)
{
    auto f = makeFile({28});
    f->fields.at(1).setU8(FieldDef::Flags2Off, 0x40);
    struct Case
    {
        const char* name;
        qint64 raw;
        int flags;
        const char16_t* expected;
    };
    // Worked numbers: 9999999 is 999,9999; it rounds to 1000,00 but stays ungrouped, because the
    // raw amount is below 1000. The most negative qint64 is -922337203685477,5808, and its ",58"
    // follows from rounding off 08. Call flags 0x04 give the stored form, with trailing zeros
    // dropped and no grouping, so 70000 becomes "7".
    const Case cases[] = {
        {"grouped_two_decimals", 12345000, 1, u"1.234,50"},
        {"stored_form_as_needed", 12345000, 0x04, u"1234,5"},
        {"whole_amount_stored_form", 70000, 0x04, u"7"},
        {"half_cent_rounds_up", 50, 1, u"0,01"},
        {"negative_half_cent_rounds_away", -50, 1, u"-0,01"},
        {"below_half_cent", 49, 1, u"0,00"},
        {"below_threshold_not_grouped", 9999999, 1, u"1000,00"},
        {"thousand_grouped", 10000000, 1, u"1.000,00"},
        {"fifteen_digits_exact", 1234567890123456789LL, 1, u"123.456.789.012.345,68"},
        {"fifteen_digits_stored_form", 1234567890123456789LL, 0x04, u"123456789012345,6789"},
        {"most_negative", std::numeric_limits<qint64>::min(), 1, u"-922.337.203.685.477,58"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(*f, FieldValue::money(c.raw), 1, c.flags),
                  QString::fromUtf16(c.expected))
            << c.name;
}

// The time value is in seconds. With Flags1 0x04, 3725 is shown as 1 h 2 min 5 s. Without the flag
// only hours and minutes show, and hours are not capped at 24: 360000 s is "100:00". Call flags 0
// give the raw number.
TEST_F(FieldFormatTest, TimesAndDigitTexts)
{
    auto f = makeFile({34, 32});
    f->fields.at(1).setU8(FieldDef::Flags1Off, 0x04); // seconds form
    EXPECT_EQ(FormatNumber(*f, FieldValue::integer(3725), 1, 1), QStringLiteral("01:02:05"));
    EXPECT_EQ(FormatNumber(*f, FieldValue::integer(-3725), 1, 1), QStringLiteral("-01:02:05"));
    EXPECT_EQ(FormatNumber(*f, FieldValue::integer(3725), 1, 0), QStringLiteral("3725"));
    f->fields.at(1).setU8(FieldDef::Flags1Off, 0);
    EXPECT_EQ(FormatNumber(*f, FieldValue::integer(360000), 1, 1), QStringLiteral("100:00"));

    // A digit text keeps its own characters and only gains zeros in front.
    TGegevens& r = f->records.RecordAt(1);
    // Field 2 has type 32. Zero padding applies only to texts shorter than MinDigits, and a text
    // of blanks is left as it is.
    FieldDef& digits = f->fields.at(2);
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("123")));
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("123"));
    digits.setU8(FieldDef::Flags2Off, 0x80);
    digits.setU8(FieldDef::MinDigitsOff, 6);
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("000123"));
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("0612345678")));
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("0612345678"));
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("  ")));
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("  "));
}

// The types listed here have fixed defaults that show when a field was never set, in the order of
// the unset table. The first seven fields then round-trip both "N" and "J".
TEST_F(FieldFormatTest, LogicFieldsShowTheirDefaultWhenNeverSet)
{
    auto f = makeFile({1, 2, 3, 4, 5, 6, 99, 10});
    TGegevens& r = f->records.RecordAt(1);
    const char16_t* unset[] = {u"N", u"J", u"N", u"J", u"N", u"J", u"N", u"N"};
    for (int field = 1; field <= 8; ++field)
        EXPECT_EQ(r.PrintStr(field), QString::fromUtf16(unset[field - 1])) << field;

    for (int field = 1; field <= 7; ++field) {
        ASSERT_TRUE(r.SetVeldStr(field, QStringLiteral("N"))) << field;
        EXPECT_EQ(r.PrintStr(field), QStringLiteral("N")) << field;
        ASSERT_TRUE(r.SetVeldStr(field, QStringLiteral("J"))) << field;
        EXPECT_EQ(r.PrintStr(field), QStringLiteral("J")) << field;
    }
    // "Show only yes": a no becomes an empty cell.
    ASSERT_TRUE(r.SetVeldStr(3, QStringLiteral("N")));
    // Flags1 0x20 on field 3 shows a stored no as an empty cell.
    f->fields.at(3).setU8(FieldDef::Flags1Off, 0x20);
    EXPECT_EQ(r.PrintStr(3), QString());
    // A memo's state byte reads "J" when any of its low bits is set.
    ASSERT_TRUE(r.SetVeldStr(8, QStringLiteral("2")));
    EXPECT_EQ(r.PrintStr(8), QStringLiteral("J"));
}

// PrintStr with true asks for check marks. They appear only once settings byte 23 has bit 0x40,
// and only for types 5 and 6; type 3 keeps its letters.
TEST_F(FieldFormatTest, CheckBoxesShowCheckMarksOnlyWhenAsked)
{
    auto f = makeFile({5, 6, 3});
    TGegevens& r = f->records.RecordAt(1);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("J")));
    EXPECT_EQ(r.PrintStr(1, true), QStringLiteral("J")); // the file does not ask for them
    f->settings.setU8(23, 0x40);
    EXPECT_EQ(r.PrintStr(1, false), QStringLiteral("J"));
    EXPECT_EQ(r.PrintStr(1, true), QStringLiteral("[x]"));
    EXPECT_EQ(r.PrintStr(2, true), QStringLiteral("[x]")); // on by default
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("N")));
    EXPECT_EQ(r.PrintStr(2, true), QStringLiteral("[ ]"));
    EXPECT_EQ(r.PrintStr(3, true), QStringLiteral("N")); // "Nee/Ja" is no check box
    // The file's own characters win over the program's.
    f->options.SetData(QStringLiteral("ALG"), 0, QStringLiteral("Y\tn"));
    EXPECT_EQ(r.PrintStr(1, true), QStringLiteral("Y"));
    EXPECT_EQ(r.PrintStr(2, true), QStringLiteral("n"));
    EXPECT_EQ(r.StraightStr(2, 3), QStringLiteral("n"));
}

// Flags18 0x01 on a plain text swaps "Last, First" to "First Last"; a text without a comma stays
// as it is. On a type 7 file field, the first line loses its folder part, while the second line, a
// web address, keeps its backslash.
TEST_F(FieldFormatTest, TextsSwapNamePartsAndHideFolders)
{
    auto f = makeFile({0, 7});
    TGegevens& r = f->records.RecordAt(1);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("Jansen, Piet")));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Jansen, Piet"));
    f->fields.at(1).setU8(FieldDef::Flags18Off, 0x01);
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Piet Jansen"));
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("Jansen")));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Jansen"));

    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("C:\\Brieven\\2025\\offerte.doc\r\n"
                                               "https://example.nl/a\\b")));
    f->fields.at(2).setU8(FieldDef::Flags18Off, 0x01);
    f->fields.at(2).setU8(FieldDef::Flags1Off, 0x20); // a file field
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("offerte.doc\r\nhttps://example.nl/a\\b"));
}

// The low bits of DisplayOff choose day-month-year (0), month-day-year (1) or year-month-day (2).
// 0x20 adds a short day name and 0x30 a long one. Flags18 0x01 writes the month as a name, and
// Flags65 0x20 lengthens that name only when 0x01 is also set.
TEST_F(FieldFormatTest, DatesInEveryOrderAndMonthForm)
{
    auto f = makeFile({33});
    TGegevens& r = f->records.RecordAt(1);
    FieldDef& d = f->fields.at(1);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("19500615")));
    struct Case
    {
        const char* name;
        quint8 display; // order, day name
        bool monthName;
        bool longMonth;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"day_month_year", 0, false, false, u"15-06-1950"},
        {"month_day_year", 1, false, false, u"06-15-1950"},
        {"year_month_day", 2, false, false, u"1950-06-15"},
        {"short_month_name", 0, true, false, u"15 jun 1950"},
        {"long_month_name", 2, true, true, u"1950 juni 15"},
        {"long_month_needs_month_name", 0, false, true, u"15-06-1950"},
        {"short_day_name", 0x20, false, false, u"do 15-06-1950"},
        {"long_day_name", 0x30, true, true, u"donderdag 15 juni 1950"},
    };
    for (const Case& c : cases) {
        d.setU8(FieldDef::DisplayOff, c.display);
        d.setU8(FieldDef::Flags18Off, c.monthName ? 0x01 : 0);
        d.setU8(FieldDef::Flags65Off, c.longMonth ? 0x20 : 0);
        EXPECT_EQ(r.PrintStr(1), QString::fromUtf16(c.expected)) << c.name;
    }
    // The field's own format wins; "/" is the program's date separator.
    d.setU8(FieldDef::DisplayOff, 0x20);
    // A "DAT" option stored under the field's key overrides the display bits. The "/" in that
    // format prints as the file's dash, text in double quotes prints as it stands, and w gives the
    // week number.
    f->options.SetData(QStringLiteral("DAT"), d.key(), QStringLiteral("dddd d/m \"week\" w"));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("donderdag 15-6 week 24"));
    ASSERT_TRUE(r.SetVeldStr(1, QString()));
    EXPECT_EQ(r.PrintStr(1), QString());
}

// The age options set here are ignored for an impossible date, and so is the day name from the
// 0x20 bit. Each part prints on its own, two characters wide and padded with blanks. For example,
// 30 February 1950 becomes "30- 2-1950". A month name for month 13 becomes blanks, and a missing
// day stays blank.
TEST_F(FieldFormatTest, ImpossibleDatesAreShownPartByPart)
{
    auto f = makeFile({33});
    TGegevens& r = f->records.RecordAt(1);
    FieldDef& d = f->fields.at(1);
    d.setI32(FieldDef::Value32Off, 0x18); // age in years: not for an impossible date
    d.setU8(FieldDef::Flags1Off, 0x20);
    struct Case
    {
        const char* name;
        const char16_t* stored;
        quint8 order;
        bool monthName;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"30_february", u"19500230", 0, false, u"30- 2-1950"},
        {"30_february_year_first", u"19500230", 2, false, u"1950- 2-30"},
        {"30_february_month_name", u"19500230", 0, true, u"30 feb 1950"},
        {"month_13_as_name_is_blank", u"19501305", 1, true, u"    5 1950"},
        {"missing_day", u"195006  ", 0, false, u"  - 6-1950"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(r.SetVeldStr(1, QString::fromUtf16(c.stored))) << c.name;
        d.setU8(FieldDef::DisplayOff, c.order | 0x20); // a day name needs a real date
        d.setU8(FieldDef::Flags18Off, c.monthName ? 0x01 : 0);
        EXPECT_EQ(r.PrintStr(1), QString::fromUtf16(c.expected)) << c.name;
    }
    // QDate(1950, 2, 30) is invalid, and AgeText returns an empty text for it.
    EXPECT_EQ(fieldformat::AgeText(*f, 1, QDate(1950, 2, 30)), QString());
}

// Type 36 holds a DOS date-time stamp; Flags1 0x04 adds the time after two spaces, and a stored 0
// shows as empty. Type 56 holds a day number, so 45000.75 gives 15 March 2023, with the .75 of a
// day giving 18:00.
TEST_F(FieldFormatTest, DateTimeStampsFromDosAndDayNumbers)
{
    auto f = makeFile({36, 35, 56});
    TGegevens& r = f->records.RecordAt(1);
    const qint32 dos = dosdatetime::fromDateTime(QDateTime(QDate(2025, 7, 17), QTime(18, 29)));
    ASSERT_TRUE(r.SetVeldValue(1, FieldValue::integer(dos)));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("17-07-2025"));
    f->fields.at(1).setU8(FieldDef::Flags1Off, 0x04);
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("17-07-2025  18:29"));
    EXPECT_EQ(r.StraightStr(1, 1), QStringLiteral("17-07-2025  18:29"));
    ASSERT_TRUE(r.SetVeldValue(2, FieldValue::integer(0)));
    EXPECT_EQ(r.PrintStr(2), QString()); // no stamp

    ASSERT_TRUE(r.SetVeldValue(3, FieldValue::real(45000.75)));
    f->fields.at(3).setU8(FieldDef::Flags1Off, 0x04);
    f->fields.at(3).setU8(FieldDef::Flags18Off, 0x01);
    EXPECT_EQ(r.PrintStr(3), QStringLiteral("15 mrt 2023  18:00"));
    // With the age option the stamp shows how long ago it was.
    f->fields.at(1).setU8(FieldDef::Flags1Off, 0x20);
    f->fields.at(1).setI32(FieldDef::Value32Off, 0x41);
    ASSERT_TRUE(r.SetVeldValue(1, FieldValue::integer(dosdatetime::fromDateTime(
                                      QDateTime(QDate(2025, 6, 18), QTime(8, 0))))));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Over 3 dg"));
}

TEST_F(FieldFormatTest, StampInADaylightSavingGapShowsAsStored)
{
    // 02:30 on the last Sunday of March does not exist in Dutch local time; the stored
    // wall-clock value must still show as it is, whatever the machine's zone.
    const QByteArray oldZone = qgetenv("TZ");
    // tzset makes the C library reread TZ after the change. The stamp is built in UTC so its
    // fields stay 02:30 whatever the zone.
    qputenv("TZ", "Europe/Amsterdam");
    tzset();
    auto f = makeFile({36});
    f->fields.at(1).setU8(FieldDef::Flags1Off, 0x04);
    TGegevens& r = f->records.RecordAt(1);
    const qint32 dos =
        dosdatetime::fromDateTime(QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));
    ASSERT_TRUE(r.SetVeldValue(1, FieldValue::integer(dos)));
    // The text is captured and TZ is restored before the check, so later tests see the machine's
    // own zone again.
    const QString shown = r.PrintStr(1);
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    EXPECT_EQ(shown, QStringLiteral("31-03-2024  02:30"));
}

// The option bits that ageTextWithOptions reads: 0x01 days, 0x02 weeks, 0x04 months, 0x08 years,
// 0x10 congratulate on an anniversary, 0x20 week number, 0x40 leave out the holiday name, 0x80 a
// bare number. With 0x80 the last unit asked for is the one returned. For example, 0xC3 over 14
// days gives 2 wk + 0 dg, so the result is "0".
TEST_F(FieldFormatTest, AgeTexts)
{
    auto f = makeFile({});
    struct Case
    {
        const char* name;
        QDate today;
        QDate date;
        int options;
        const char16_t* expected;
    };
    const QDate t = kNow.date();
    // More worked numbers: 15 April 2023 to 15 June 2025 is 26 months, and 1 May to 15 June is 45
    // days, giving 6 wk + 3 dg. From 16 June 1975 the years come to 49, because the 50th birthday
    // falls tomorrow.
    const Case cases[] = {
        {"days_ahead", t, t.addDays(3), 0x41, u"Over 3 dg"},
        {"birthday_congratulated", t, QDate(1975, 6, 15), 0x58, u"50 jr, gefeliciteerd"},
        {"ten_years_exactly", t, QDate(2015, 6, 15), 0x58, u"10 jr, gefeliciteerd"},
        {"no_congratulation_without_option", t, QDate(2015, 6, 15), 0x48, u"10 jr"},
        {"not_an_anniversary", t, QDate(2015, 6, 10), 0x59, u"10 jr + 5 dg"},
        // The last birthday was 29-02-2024, 365 days ago; the next counts as 1 March.
        {"leap_day_birthday_one_day_short", QDate(2025, 2, 28), QDate(2000, 2, 29), 0x59,
         u"24 jr + 365 dg"},
        // A 29 February inside the whole years must not add a day.
        {"leap_day_inside_the_years", QDate(2024, 6, 15), QDate(2023, 6, 10), 0x09, u"1 jr + 5 dg"},
        {"leap_day_birthday_on_1_march", QDate(2025, 3, 1), QDate(2000, 2, 29), 0x59,
         u"25 jr, gefeliciteerd"},
        {"leap_day_in_the_last_part_counts", QDate(2024, 6, 15), QDate(2020, 1, 10), 0x49,
         u"4 jr + 157 dg"},
        {"months_counted_in_real_lengths", t, QDate(2025, 1, 10), 0x47, u"5 mnd + 5 dg"},
        {"years_carried_into_months", t, QDate(2023, 4, 15), 0x44, u"26 mnd"},
        {"weeks_and_days", t, QDate(2025, 5, 1), 0x43, u"6 wk + 3 dg"},
        {"week_number_first", t, t.addDays(3), 0x61, u"week 25 | Over 3 dg"},
        {"week_number_alone", t, t.addDays(3), 0x60, u"week 25"},
        {"holiday_named", t, QDate(2025, 12, 25), 0x01, u"Over 193 dg | Eerste Kerstdag"},
        {"holiday_suppressed", t, QDate(2025, 12, 25), 0x41, u"Over 193 dg"},
        // Today keeps only the smallest unit and always names the holiday.
        {"today_smallest_unit", t, t, 0x4F, u"0 dg | Vaderdag"},
        {"numeric_years", t, QDate(1975, 6, 16), 0xC8, u"49"},
        {"numeric_future_negative", t, QDate(2027, 6, 20), 0xC8, u"-2"},
        {"numeric_last_unit_wins", t, QDate(2025, 6, 1), 0xC3, u"0"},
    };
    for (const Case& c : cases) {
        setToday(c.today);
        EXPECT_EQ(fieldformat::ageTextWithOptions(*f, c.options, c.date),
                  QString::fromUtf16(c.expected))
            << c.name;
    }
    // An invalid (null) date gives an empty text.
    EXPECT_EQ(fieldformat::ageTextWithOptions(*f, 0x08, QDate()), QString());
}

// Flags1 0x20 together with the options in Value32 makes PrintStr show the age instead of the
// date. Moving today one day later drops the congratulation.
TEST_F(FieldFormatTest, DateFieldShowsAgeWhenAsked)
{
    auto f = makeFile({33});
    TGegevens& r = f->records.RecordAt(1);
    FieldDef& d = f->fields.at(1);
    d.setU8(FieldDef::Flags1Off, 0x20);
    d.setI32(FieldDef::Value32Off, 0x58);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("19750615")));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("50 jr, gefeliciteerd"));
    setToday(QDate(2025, 6, 16));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("50 jr"));
    // The plain text stays the date itself, day first.
    EXPECT_EQ(r.StraightStr(1, 1), QStringLiteral("15-06-1975"));
}

// The "K<key>!" option entries map choice numbers to texts, and trailing blanks are cut when
// shown. DisplayOff 0x08|0x04 declares number and hint parts, leaving only the first part. 0x04
// alone keeps two parts. An unknown number, such as 9, shows empty.
TEST_F(FieldFormatTest, ChoiceAndSelectionListsShowTheirTexts)
{
    auto f = makeFile({25, 24});
    TGegevens& r = f->records.RecordAt(1);
    const QString choices = u'K' + QString::number(f->fields.at(1).key()) + u'!';
    f->options.SetData(choices, 1, QStringLiteral("Rood"));
    f->options.SetData(choices, 2, QStringLiteral("Groen  ")); // hidden, still shown
    f->options.SetData(choices, 3, QStringLiteral("Blauw;12;Koele kleur"));
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("2")));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Groen"));
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("3")));
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Blauw;12;Koele kleur")); // no parts declared
    f->fields.at(1).setU8(FieldDef::DisplayOff, 0x08 | 0x04);         // number and hint parts
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Blauw"));
    f->fields.at(1).setU8(FieldDef::DisplayOff, 0x04); // only a hint in part 3
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("Blauw;12"));
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("9")));
    EXPECT_EQ(r.PrintStr(1), QString());

    FieldDef& sel = f->fields.at(2);
    const QString items = u'K' + QString::number(sel.key()) + u'!';
    f->options.SetData(items, 1, QStringLiteral("Sport"));
    f->options.SetData(items, 2, QStringLiteral("Muziek"));
    f->options.SetData(items, 3, QStringLiteral("Boeken"));
    // Value32 holds the number of items. The stored value is a bit set: 5 is bits 0 and 2, which
    // means items 1 and 3.
    sel.setI32(FieldDef::Value32Off, 3);
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("5"))); // choices 1 and 3
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("Sport, Boeken"));
    // A "s"+key entry gives the display order. It is used only when it names as many ids as
    // Value32 holds, which is why "3;1" is ignored.
    f->options.SetData(u's' + items, 0, QStringLiteral("3;2;1"));
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("Boeken, Sport"));
    f->options.SetData(u's' + items, 0, QStringLiteral("3;1")); // count differs: ignored
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("Sport, Boeken"));
    // Flags1 0x02 sorts by text instead. StraightStr with 0x80 joins the parts with U+0003 rather
    // than ", ".
    sel.setU8(FieldDef::Flags1Off, 0x02); // sorted by text
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("Boeken, Sport"));
    EXPECT_EQ(r.StraightStr(2, 1 | 0x80), QStringLiteral("Boeken\u0003Sport"));
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("0")));
    EXPECT_EQ(r.PrintStr(2), QString());
}

// The stored value -1 sets all 64 bits. Each item is 100 characters, so the text stops with the
// item that passes 2000. That item plus a two-character separator keeps the length below 2102.
TEST_F(FieldFormatTest, LongSelectionsAreCutAfter2000Characters)
{
    auto f = makeFile({24});
    const QString items = u'K' + QString::number(f->fields.at(1).key()) + u'!';
    for (int id = 1; id <= 64; ++id)
        f->options.SetData(items, id, QString(100, QChar(u'a' + id % 26)));
    TGegevens& r = f->records.RecordAt(1);
    ASSERT_TRUE(r.SetVeldValue(1, FieldValue::integer(-1))); // all 64 chosen
    const QString text = r.PrintStr(1);
    EXPECT_GT(text.size(), 2000);
    EXPECT_LT(text.size(), 2000 + 102);
}

// Types 40 and 41 show "--" when no "REK" entry exists. Once an entry is stored, the plain text is
// the formula itself.
TEST_F(FieldFormatTest, FormulasWithoutFormulaShowDashes)
{
    auto f = makeFile({40, 41});
    TGegevens& r = f->records.RecordAt(1);
    EXPECT_EQ(r.PrintStr(1), QStringLiteral("--"));
    EXPECT_EQ(r.PrintStr(2), QStringLiteral("--"));
    f->options.SetData(QStringLiteral("REK"), f->fields.at(1).key(), QStringLiteral("{V2}*2"));
    EXPECT_EQ(r.StraightStr(1, 1), QStringLiteral("{V2}*2"));
}

// The StraightStr modes seen here: 1 gives the stored form, with line breaks as U+00FF U+00FE, raw
// logic bytes and time in seconds (01:30 becomes 5400). 2 gives HTML breaks, 4 gives CR LF and
// letters, and 0 gives the display text. 2.125 is exact in binary, so the display "2,13" comes
// from rounding half away from zero.
TEST_F(FieldFormatTest, PlainTextForExport)
{
    auto f = makeFile({7, 4, 34, 28, 27});
    TGegevens& r = f->records.RecordAt(1);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("regel 1\r\nregel 2")));
    EXPECT_EQ(r.StraightStr(1, 1), QStringLiteral("regel 1\u00FF\u00FEregel 2"));
    EXPECT_EQ(r.StraightStr(1, 2), QStringLiteral("regel 1<br>regel 2"));
    EXPECT_EQ(r.StraightStr(1, 4), QStringLiteral("regel 1\r\nregel 2"));
    EXPECT_EQ(r.StraightStr(2, 1), QStringLiteral("0")); // the byte, never set
    EXPECT_EQ(r.StraightStr(2, 4), QStringLiteral("J"));
    ASSERT_TRUE(r.SetVeldStr(3, QStringLiteral("01:30")));
    EXPECT_EQ(r.StraightStr(3, 1), QStringLiteral("5400"));
    ASSERT_TRUE(r.SetVeldValue(4, FieldValue::money(12345000)));
    f->fields.at(4).setU8(FieldDef::Flags2Off, 0x40);
    EXPECT_EQ(r.StraightStr(4, 0), QStringLiteral("1.234,50"));
    EXPECT_EQ(r.StraightStr(4, 1), QStringLiteral("1234,5"));
    f->fields.at(5).setU8(FieldDef::DisplayOff, 2);
    ASSERT_TRUE(r.SetVeldValue(5, FieldValue::real(2.125)));
    EXPECT_EQ(r.StraightStr(5, 0), QStringLiteral("2,13"));
    EXPECT_EQ(r.StraightStr(5, 1), QStringLiteral("2,125"));
    // Field number 255 stands for the record id in both plain and display text.
    EXPECT_EQ(r.StraightStr(255, 1), QString::number(r.RecID()));
    EXPECT_EQ(r.PrintStr(255), QString::number(r.RecID()));
}

// The sample is dumped twice, once with --display. The field list must be the same, every display
// value must be a string, and each eight-character date must come back as day-month-year.
TEST(DumpDisplay, EveryValueIsItsDisplayText)
{
    const QString sample = QStringLiteral(LUMIDEX_SOURCE_DIR "/data/Voorbeeld.LX3");
    const CliRun plain = runCli({QStringLiteral("dump"), sample});
    const CliRun shown = runCli({QStringLiteral("dump"), sample, QStringLiteral("--display")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.constData();
    ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
    const QJsonObject a = QJsonDocument::fromJson(plain.out).object();
    const QJsonObject b = QJsonDocument::fromJson(shown.out).object();
    EXPECT_EQ(a.value(QStringLiteral("fields")), b.value(QStringLiteral("fields")));
    const QJsonArray ra = a.value(QStringLiteral("records")).toArray();
    const QJsonArray rb = b.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(ra.size(), rb.size());
    ASSERT_FALSE(ra.isEmpty());
    const QJsonArray fields = a.value(QStringLiteral("fields")).toArray();
    for (qsizetype i = 0; i < ra.size(); ++i) {
        const QJsonObject va = ra[i].toObject().value(QStringLiteral("values")).toObject();
        const QJsonObject vb = rb[i].toObject().value(QStringLiteral("values")).toObject();
        ASSERT_EQ(va.keys(), vb.keys());
        for (const QString& key : vb.keys()) {
            ASSERT_TRUE(vb.value(key).isString()) << key.toStdString();
            // Date fields turn "yyyymmdd" around into day-month-year.
            if (fields[key.toInt() - 1].toObject().value(QStringLiteral("type")).toInt() == 33) {
                const QString stored = va.value(key).toString();
                if (stored.size() == 8) {
                    EXPECT_EQ(vb.value(key).toString(),
                              stored.mid(6, 2) + u'-' + stored.mid(4, 2) + u'-' + stored.left(4));
                }
            }
        }
    }
}

} // namespace

namespace {

// For a date field with the age option, the cell information gives the long date, then " | ", then
// the age. An impossible date gives "Ongeldige datum" instead.
TEST_F(FieldFormatTest, CellInformationTellsWhatTheCellTextDoesNot)
{
    auto f = makeFile({33, 0, 99, 36});
    TGegevens& r = f->records.RecordAt(1);
    f->fields.at(1).setI32(FieldDef::Value32Off, 0x18); // the age in years
    const QString age = fieldformat::AgeText(*f, 1, QDate(1993, 4, 8));
    ASSERT_FALSE(age.isEmpty());
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("19930408")));
    EXPECT_EQ(fieldformat::cellInformation(r, 1),
              QStringLiteral("donderdag 8 april 1993 | ") + age);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("19500230")));
    EXPECT_EQ(fieldformat::cellInformation(r, 1), QStringLiteral("Ongeldige datum"));

    // A plain text tells only the record's state.
    EXPECT_EQ(fieldformat::cellInformation(r, 2), QString());
    r.attr |= TGegevens::kHasMasterLink;
    EXPECT_EQ(fieldformat::cellInformation(r, 2), QStringLiteral("Gekoppeld Record"));
    r.attr = (r.attr & ~TGegevens::kHasMasterLink) | TGegevens::kIsMaster;
    EXPECT_EQ(fieldformat::cellInformation(r, 2), QStringLiteral("Hoofdrecord koppeling"));
    // Field 3 has type 99. Setting it to "J" makes the record read-only, and that text wins while
    // kIsMaster is still set.
    ASSERT_TRUE(r.SetVeldStr(3, QStringLiteral("J")));
    EXPECT_EQ(fieldformat::cellInformation(r, 2), QStringLiteral("Record = Alleen Lezen"));
}

} // namespace

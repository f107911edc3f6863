/*
 * Tests checkInput, which checks text typed into a field of a record file and returns an
 * InputCheck. It holds an error code, the text as it would be stored, and a message with text,
 * title, delay and an optional check box. It also tests CheckUnique and ValidateNumber, which put
 * their message to an asker; ScriptedAsker replays queued answers and records every message it was
 * given. makeTestFile builds a file from a list of field type codes, one per field numbered from
 * 1, plus a record count, and reads the date from the fixed clock. Field settings are then changed
 * byte by byte through FieldDef offsets.
 */
#include "core/addressfile.h"
#include "core/clock.h"
#include "recordtestfile.h"
#include "core/validation.h"

#include <gtest/gtest.h>

namespace {

// Fixing the clock pins how two-digit years resolve: "50" becomes 1950 and "24" becomes 2024.
const FixedClock kClock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));

TEST(Validation, TypedTextByType)
{
    // Fields: 1 logic, 2 integer 1..100, 3 real, 4 money (6 digits), 5 date (d-m-y),
    // 6 date (y-m-d), 7 time, 8 time with seconds, 9 postcode, 10 digits, 11 lower-case text,
    // 12 integer with range 0..0, 13 old J/N.
    auto f = makeTestFile({3, 26, 27, 28, 33, 33, 34, 34, 37, 32, 15, 26, 1}, 1, &kClock);
    // For the integer field, Value32Off and Value36Off hold the range 1..100, while on the money
    // field Value32Off holds the digit limit 6. Fields 5 and 6 share a type, so only DisplayOff 2
    // gives field 6 its year-month-day order. Fields 7 and 8 share a type, so only flag 0x04 gives
    // field 8 its seconds.
    f->fields.at(2).setI32(FieldDef::Value32Off, 1);
    f->fields.at(2).setI32(FieldDef::Value36Off, 100);
    f->fields.at(4).setI32(FieldDef::Value32Off, 6);
    f->fields.at(6).setU8(FieldDef::DisplayOff, 2);
    f->fields.at(8).setU8(FieldDef::Flags1Off, 0x04);
    struct Case
    {
        const char* name;
        int field;
        const char16_t* input;
        InputError error;
        const char16_t* stored;
    };
    // Traced results: "j" becomes "J" and "129" passes while "300" fails. Empty input counts as 0
    // and so falls outside 1..100, and a 0..0 range sets no bound. The dot in "1.234,5" is
    // dropped. "1234567,5" has seven digits before the comma against a limit of 6. Dates are
    // stored as yyyymmdd, "1430" becomes "14:30", and the postcode gets upper-case letters and a
    // space.
    const Case cases[] = {
        {"logic_yes", 1, u"j", InputError::None, u"J"},
        {"logic_byte", 1, u"129", InputError::None, u"129"},
        {"logic_too_big", 1, u"300", InputError::InvalidLogic, nullptr},
        {"logic_word", 1, u"misschien", InputError::InvalidLogic, nullptr},
        {"old_logic_number", 13, u"1", InputError::InvalidLogic, nullptr},
        {"in_range", 2, u"100", InputError::None, u"100"},
        {"below_range", 2, u"0", InputError::OutOfRange, nullptr},
        {"above_range", 2, u"101", InputError::OutOfRange, nullptr},
        {"empty_counts_as_zero", 2, u"", InputError::OutOfRange, nullptr},
        {"not_whole", 2, u"5,5", InputError::NotANumber, nullptr},
        {"range_zero_zero_is_no_range", 12, u"-123456", InputError::None, u"-123456"},
        {"real", 3, u"1.234,5", InputError::None, u"1234,5"},
        {"real_inf", 3, u"inf", InputError::NotANumber, nullptr},
        {"money", 4, u"-123456,78", InputError::None, u"-123456,78"},
        {"money_too_many_digits", 4, u"1234567,5", InputError::TooManyDigits, nullptr},
        {"money_letters", 4, u"12a", InputError::NotANumber, nullptr},
        {"date_dmy", 5, u"1-3-1950", InputError::None, u"19500301"},
        {"date_two_digit_year", 5, u"010350", InputError::None, u"19500301"},
        {"date_recent_two_digits", 5, u"1/3/24", InputError::None, u"20240301"},
        {"date_29_feb_leap", 5, u"29-02-2024", InputError::None, u"20240229"},
        {"date_30_feb", 5, u"30-02-1950", InputError::InvalidDateDayMonthYear, nullptr},
        {"date_ymd", 6, u"1950-03-01", InputError::None, u"19500301"},
        {"date_ymd_wrong_order", 6, u"01-03-1950", InputError::InvalidDateYearMonthDay, nullptr},
        {"time", 7, u"9:5", InputError::None, u"09:05"},
        {"time_digits", 7, u"1430", InputError::None, u"14:30"},
        {"time_bad", 7, u"25:00", InputError::InvalidTime, nullptr},
        {"time_seconds", 8, u"9:05:07", InputError::None, u"09:05:07"},
        {"postcode", 9, u"1234ab", InputError::None, u"1234 AB"},
        {"postcode_bad", 9, u"0123 AB", InputError::InvalidPostcode, nullptr},
        {"digits", 10, u"020-1234567", InputError::None, u"020-1234567"},
        {"digits_letters", 10, u"020-abc", InputError::InvalidDigits, nullptr},
        {"lower_case_text", 11, u"Jan@Voorbeeld.NL", InputError::None, u"jan@voorbeeld.nl"},
    };
    // Where no stored text is expected, the error must come with a message.
    for (const Case& c : cases) {
        const InputCheck check = checkInput(*f, c.field, QString::fromUtf16(c.input));
        EXPECT_EQ(check.error, c.error) << c.name;
        if (c.stored)
            EXPECT_EQ(check.text, QString::fromUtf16(c.stored)) << c.name;
        else
            EXPECT_FALSE(check.message.text.isEmpty()) << c.name;
    }
}

TEST(Validation, MessagesAreTheProgramsOwn)
{
    // Using the type codes above, field 1 is an integer, field 2 a date (d-m-y) and field 3 a
    // real.
    auto f = makeTestFile({26, 33, 27}, 1, &kClock);
    f->fields.at(1).setI32(FieldDef::Value32Off, 1);
    f->fields.at(1).setI32(FieldDef::Value36Off, 100);
    const InputCheck range = checkInput(*f, 1, QStringLiteral("0"));
    // The range message names both bounds and stays up for 15000 ms.
    EXPECT_EQ(range.message.text, QStringLiteral("Waarde valt buiten bereik !\n\r(Bereik is 1 t/m 100)"));
    EXPECT_EQ(range.message.title, QStringLiteral("Getallen, bewerken…"));
    EXPECT_EQ(range.message.delayMs, 15000);
    EXPECT_EQ(checkInput(*f, 1, QStringLiteral("x")).message.text,
              QStringLiteral("Ongeldig (geheel) getal of valt buiten bereik."));
    EXPECT_EQ(checkInput(*f, 3, QStringLiteral("x")).message.text,
              QStringLiteral("Ongeldig (Reëel) getal of valt buiten bereik."));
    EXPECT_EQ(checkInput(*f, 2, QStringLiteral("31-04-2000")).message.text,
              QStringLiteral("Ongeldige datum! Datum opmaak is dag-maand-jaar"));
    // The file has only three fields, so field 9 is unknown.
    EXPECT_EQ(checkInput(*f, 9, QStringLiteral("1")).error, InputError::UnknownField);
}

TEST(Validation, UniqueValuesAskAndCanLeadToTheOtherRecord)
{
    // Two fields and three records; flag 0x02 on both fields turns on the uniqueness check.
    auto f = makeTestFile({0, 26}, 3, &kClock);
    for (int field : {1, 2})
        f->fields.at(field).setU8(FieldDef::Flags1Off, 0x02);
    f->records.RecordAt(2).SetVeldStr(1, QStringLiteral("Jansen"));
    f->records.RecordAt(2).SetVeldStr(2, QStringLiteral("7"));
    // The "&" in the name is left out of the messages, which show "Naam".
    f->setFieldName(1, QStringLiteral("&Naam"));

    // Record 1 tries the value record 2 already holds, so it is asked about, with a check box
    // offering to go to record 2.
    const InputCheck dup = checkInput(*f, 1, QStringLiteral("Jansen"), &f->records.RecordAt(1));
    EXPECT_EQ(dup.error, InputError::NotUnique);
    EXPECT_EQ(dup.message.text,
              QStringLiteral("Waarde \"Jansen\" in veld \"Naam\" is niet uniek !\r\rDeze waarde accepteren ?"));
    EXPECT_EQ(dup.message.title, QStringLiteral("Bewerken Naam"));
    EXPECT_EQ(dup.message.checkBoxText, QStringLiteral("Naar Record met bestaande waarde"));
    // The record that holds the value may keep it.
    EXPECT_TRUE(checkInput(*f, 1, QStringLiteral("Jansen"), &f->records.RecordAt(2)).ok());
    // The comparison keeps case, so "jansen" differs from "Jansen".
    EXPECT_TRUE(checkInput(*f, 1, QStringLiteral("jansen"), &f->records.RecordAt(1)).ok());

    // Each answer holds a result and the check box state. No refuses the value and leaves other at
    // -1; Yes with the box ticked accepts it and sets other to record 2.
    ScriptedAsker asker({{MessageResult::No, false, -1}, {MessageResult::Yes, true, -1}});
    int other = 0;
    EXPECT_FALSE(CheckUnique(f->records.RecordAt(1), QStringLiteral("7"), 2, &asker, &other));
    EXPECT_EQ(other, -1);
    EXPECT_TRUE(CheckUnique(f->records.RecordAt(1), QStringLiteral("7"), 2, &asker, &other));
    EXPECT_EQ(other, 2);
    EXPECT_EQ(asker.asked().size(), 2);
    // Hidden by the filter: no check box, and no jump.
    f->filter.FilterAttr = TFilterAttr::kOn;
    asker.push({MessageResult::Yes, true, -1});
    EXPECT_TRUE(CheckUnique(f->records.RecordAt(1), QStringLiteral("7"), 2, &asker, &other));
    EXPECT_EQ(other, -1);
    EXPECT_TRUE(asker.asked().last().checkBoxText.isEmpty());
    // Without someone to ask, nothing is checked.
    EXPECT_TRUE(CheckUnique(f->records.RecordAt(1), QStringLiteral("7"), 2, nullptr));
}

TEST(Validation, ValidateNumberReportsAndRefuses)
{
    // The money field allows 3 digits, so "1234,5" with four digits is refused and reported once;
    // "-123,45" fits. Field 2 lets "geen getal" through without a check.
    auto f = makeTestFile({28, 0}, 1, &kClock);
    f->fields.at(1).setI32(FieldDef::Value32Off, 3);
    ScriptedAsker report;
    EXPECT_FALSE(ValidateNumber(f->records.RecordAt(1), QStringLiteral("1234,5"), 1, &report, true));
    ASSERT_EQ(report.asked().size(), 1);
    EXPECT_EQ(report.asked()[0].text, QStringLiteral("Getal (Geld) bevat teveel cijfers."));
    EXPECT_TRUE(ValidateNumber(f->records.RecordAt(1), QStringLiteral("-123,45"), 1, &report, true));
    EXPECT_TRUE(ValidateNumber(f->records.RecordAt(1), QStringLiteral("geen getal"), 2, &report, true));
}

} // namespace

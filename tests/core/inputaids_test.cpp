/*
 * Checks four input aids. IBAN checking uses a country table whose rows give a country code, IBAN
 * length and name. Holiday rule codes are resolved to dates per year. Choice lists are kept in
 * record fields, either as bit masks or as single IDs. Input-mask helpers handle stored values and
 * field length. The ChoiceLists fixture gives each test a fresh AddressFile with fields 1 and 2
 * keyed 1 and 2, and a test that needs another layout calls SetUp again to replace that file.
 */
#include "core/feestdagen.h"
#include "core/ibanvalidatie.h"
#include "core/inputmask.h"
#include "core/keuzeveld.h"

#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

// Each row is a country code, the IBAN length for it and the name used in hints; the cases below
// rely on NL being 18 and BE 16 characters long.
const QStringList kTable{QStringLiteral("NL 18 Nederland"), QStringLiteral("BE 16 België"),
                         QStringLiteral("DE 22 Duitsland")};

TEST(Iban, error_bits_per_fault)
{
    const TIBANValidatie check(kTable);
    // bits is the OR of the fault flags ValidateIBAN must return, and 0 means accepted. Blanks,
    // dashes, underscores and lower case are tolerated, but a dot counts as an illegal character.
    struct Case
    {
        const char* name;
        const char* iban;
        int bits;
    } cases[] = {
        {"valid", "NL91ABNA0417164300", 0},
        {"spaces_and_dashes", "nl91 abna-0417_1643 00", 0},
        {"belgian", "BE68 5390 0754 7034", 0},
        {"illegal_character", "NL91ABNA04171643.0", TIBANValidatie::IllegalCharacters},
        {"unknown_country", "XX91ABNA0417164300",
         TIBANValidatie::UnknownCountry | TIBANValidatie::WrongCheckDigits},
        {"wrong_length", "NL91ABNA041716430",
         TIBANValidatie::WrongLength | TIBANValidatie::WrongCheckDigits},
        {"wrong_check_digits", "NL92ABNA0417164300", TIBANValidatie::WrongCheckDigits},
        {"swapped_digits", "NL91ABNA0417164030", TIBANValidatie::WrongCheckDigits},
    };
    // Faults add up: an unknown country or a wrong length also breaks the check digits, so those
    // cases expect two bits together, while two swapped digits are caught only by the check
    // digits.
    for (const Case& c : cases)
        EXPECT_EQ(check.ValidateIBAN(QString::fromUtf8(c.iban)), c.bits) << c.name;
}

TEST(Iban, messages_and_hint)
{
    const TIBANValidatie check(kTable);
    // Starts at -1 so the test sees StrValidateIBAN overwrite it with 0 for a valid number.
    int error = -1;
    // A valid number yields a hint naming the country from the table, ended by a carriage return.
    EXPECT_EQ(check.StrValidateIBAN(QStringLiteral("BE68539007547034"), error),
              QStringLiteral("BE = België\r"));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(check.StrValidateIBAN(QStringLiteral("NL92ABNA0417164300"), error),
              QStringLiteral("IBAN controlegetal of Reknr. incorrect!"));
    // The third argument true selects the short message, which leaves out the account number.
    EXPECT_EQ(check.StrValidateIBAN(QStringLiteral("NL92ABNA0417164300"), error, true),
              QStringLiteral("IBAN incorrect!"));
}

TEST(Iban, without_table_check_digits_still_count)
{
    // With no country table only the check digits can be tested; TableMissing is set on both
    // results here, and accepted() still passes it when it is the only bit.
    const TIBANValidatie check(std::nullopt);
    int error = 0;
    const QString message = check.StrValidateIBAN(QStringLiteral("NL91ABNA0417164300"), error);
    EXPECT_EQ(error, TIBANValidatie::TableMissing);
    EXPECT_TRUE(TIBANValidatie::accepted(error));
    EXPECT_TRUE(message.contains(QStringLiteral("\"IBANchkData.csv\" ontbreekt!")));
    const int bad = check.ValidateIBAN(QStringLiteral("NL92ABNA0417164300"));
    // Once a real fault bit joins TableMissing, accepted() refuses the result.
    EXPECT_FALSE(TIBANValidatie::accepted(bad));
    EXPECT_EQ(bad, TIBANValidatie::TableMissing | TIBANValidatie::WrongCheckDigits);
}

TEST(Holidays, easter_by_the_gregorian_computus)
{
    // The years cover March and April Easters, including the earliest and latest possible dates
    // (22 March 1818, 25 April 2038) and the century year 2000.
    const std::pair<int, QDate> cases[] = {
        {2024, QDate(2024, 3, 31)}, {2025, QDate(2025, 4, 20)}, {1981, QDate(1981, 4, 19)},
        {2049, QDate(2049, 4, 18)}, {2000, QDate(2000, 4, 23)}, {1818, QDate(1818, 3, 22)},
        {2038, QDate(2038, 4, 25)},
    };
    for (const auto& [year, date] : cases)
        EXPECT_EQ(TFeestdagen::easterSunday(year), date) << year;
}

TEST(Holidays, rule_codes)
{
    // A case with a valid day expects that date, a case with an error text expects one entry
    // carrying it, and a case with neither expects no entry at all.
    struct Case
    {
        const char* name;
        const char* code;
        int year;
        QDate day; // invalid: no day that year
        const char* error;
    } cases[] = {
        {"fixed", "2512", 2025, QDate(2025, 12, 25), ""},
        {"easter_monday", "#pasen+1", 2025, QDate(2025, 4, 21), ""},
        {"whit_sunday", "#pasen+49", 2024, QDate(2024, 5, 19), ""},
        {"good_friday", "#PASEN-2", 2024, QDate(2024, 3, 29), ""},
        {"two_digit_offset", "#pasen39", 2025, QDate(2025, 5, 29), ""},
        {"one_digit_is_no_offset", "#pasen1", 2025, {}, "Fout 1"},
        {"back_when_sunday", "2704-!zo", 2025, QDate(2025, 4, 26), ""},
        {"stays_when_not_sunday", "2704-!zo", 2024, QDate(2024, 4, 27), ""},
        {"forward_to_weekday", "0105+*ma", 2024, QDate(2024, 5, 6), ""},
        {"third_tuesday", "#3xdi09", 2024, QDate(2024, 9, 17), ""},
        {"fifth_falls_back_to_last", "#5xma02", 2024, QDate(2024, 2, 26), ""},
        {"fifth_exists", "#5xvr03", 2024, QDate(2024, 3, 29), ""},
        {"three_modifiers", "2512+1+!za-*vr", 2021, QDate(2021, 12, 24), ""},
        {"leap_day_absent", "2902", 2025, {}, ""},
        {"garbage", "kerst", 2025, {}, "Fout kerst"},
        {"bad_after_modifiers", "0101+1+1+1+1", 2025, {}, "Fout +1"},
        {"no_such_day", "3102", 2025, {}, "Fout 3102"},
    };
    // Rule codes used here: ddmm for a fixed day; #pasen with a signed or two-digit offset from
    // Easter; -!zo to step back one day only on a Sunday; +*ma to move forward to a Monday;
    // #NxDDmm for the Nth weekday of month mm, falling back to the last one; and at most three
    // chained modifiers. Example: 2512+1+!za-*vr in 2021 goes from 25 to 26 December, a Sunday, so
    // !za changes nothing and -*vr moves back to Friday 24 December.
    for (const Case& c : cases) {
        // A fresh list per case keeps rules from earlier cases out of resolve.
        TFeestdagen list;
        // Each input line is a name and a rule code separated by ';'.
        list.LoadHoliday({QStringLiteral("X;") + QString::fromUtf8(c.code)}, true);
        const std::vector<TFeestdagen::Day> days = list.resolve(c.year);
        if (c.day.isValid()) {
            ASSERT_EQ(days.size(), 1u) << c.name;
            EXPECT_EQ(days[0].date, c.day) << c.name;
            EXPECT_TRUE(days[0].error.isEmpty()) << c.name;
        } else if (*c.error) {
            ASSERT_EQ(days.size(), 1u) << c.name;
            EXPECT_EQ(days[0].error, QString::fromUtf8(c.error)) << c.name;
        } else {
            // 29 February in a non-leap year gives no entry and no error, unlike 31 February.
            EXPECT_TRUE(days.empty()) << c.name;
        }
    }
}

TEST(Holidays, default_list_and_names_per_day)
{
    TFeestdagen list;
    // An empty input makes LoadHoliday return false and fall back to defaultList(), which names
    // Easter 2025 and Christmas but has nothing on 26 December.
    EXPECT_FALSE(list.LoadHoliday({}, true));
    EXPECT_EQ(list.lines(), TFeestdagen::defaultList());
    EXPECT_EQ(list.IsFeestdag(QDate(2025, 4, 20)), u"Pasen");
    EXPECT_EQ(list.IsFeestdag(QDate(2025, 12, 25)), u"Kerst");
    EXPECT_EQ(list.IsFeestdag(QDate(2025, 12, 26)), u"");
    // The line starting with ';' gives no holiday on 2 February, and two names on one date are
    // both kept.
    EXPECT_TRUE(list.LoadHoliday({QStringLiteral("A;0101"), QStringLiteral(";x;0202"),
                                  QStringLiteral("B;0101"), QStringLiteral("C;1501")},
                                 true));
    // holidayName joins all names for a date with a comma and blank, in load order.
    EXPECT_EQ(list.holidayName(QDate(2026, 1, 1)), u"A, B");
    // Holiday lists the days of the month that have a holiday, each day once even though two rules
    // hit 1 January.
    EXPECT_EQ(list.Holiday(2026, 1), (QList<int>{1, 15}));
    EXPECT_EQ(list.IsFeestdag(QDate(2026, 2, 2)), u"");
}

class ChoiceLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = makeTestFile({24, 25}, 3);
        file->fields.at(1).setKey(1);
        file->fields.at(2).setKey(2);
    }
    // The width is in bytes and only takes effect after applyLayout; the record buffer must then
    // be reset to the new record size.
    void setWidth(int width) { file->fields.at(1).setWidth(quint8(width)); }
    std::unique_ptr<AddressFile> file;
};

TEST_F(ChoiceLists, masks_use_64_bits_and_refuse_beyond_the_width)
{
    // IDmask(n) is bit n-1 of a 64-bit word, and 0 for any ID outside 1 to 64.
    EXPECT_EQ(TKeuzeveld::IDmask(1), 1ULL);
    EXPECT_EQ(TKeuzeveld::IDmask(33), 1ULL << 32);
    EXPECT_EQ(TKeuzeveld::IDmask(64), 1ULL << 63);
    EXPECT_EQ(TKeuzeveld::IDmask(0), 0ULL);
    EXPECT_EQ(TKeuzeveld::IDmask(65), 0ULL);
    // A field of width bytes holds width*8 choices: 4 gives 32 and 8 gives 64.
    for (int width : {4, 8}) {
        // Calling SetUp again gives each width a new file, and the layout and record buffer are
        // then rebuilt in that order.
        SetUp();
        setWidth(width);
        file->applyLayout();
        file->records.reset(file->recordSize());
        const int rec = file->records.AddRecord();
        TKeuzeveld list(*file, 1, true);
        const int limit = width == 4 ? 32 : 64;
        for (int i = 1; i <= limit; ++i) {
            int id = 0;
            ASSERT_TRUE(list.AddKeuze(QStringLiteral("c%1").arg(i), id)) << width << ' ' << i;
            EXPECT_EQ(id, i);
        }
        int id = 0;
        // With every bit in use AddKeuze refuses a new choice, and it also refuses an explicitly
        // requested ID one past the limit.
        EXPECT_FALSE(list.AddKeuze(QStringLiteral("te veel"), id)) << width;
        id = limit + 1;
        EXPECT_FALSE(list.AddKeuze(QStringLiteral("geen bit"), id)) << width;
        EXPECT_EQ(list.NVelden(), limit);
        // The highest choice survives a round trip through the stored value.
        const quint64 mask = TKeuzeveld::IDmask(limit) | TKeuzeveld::IDmask(1);
        ASSERT_TRUE(file->records.RecordAt(rec).SetVeldStr(1, QString::number(qint64(mask))));
        EXPECT_EQ(quint64(file->records.RecordAt(rec).VeldStr(1).toInteger()), mask) << width;
        // PrintKeuze lists the names of the set bits in ID order, joined by a comma and blank.
        EXPECT_EQ(list.PrintKeuze(qint64(mask)), QStringLiteral("c1, c%1").arg(limit));
    }
}

TEST_F(ChoiceLists, remove_clears_exactly_the_records_that_had_it)
{
    // Field 1 holds a bit mask of choices and field 2 a single choice ID as a plain number, so the
    // same removal treats their records differently.
    TKeuzeveld sel(*file, 1, true);
    TKeuzeveld one(*file, 2, true);
    for (const char* t : {"rood", "groen", "blauw", "geel", "wit"}) {
        int id = 0;
        ASSERT_TRUE(sel.AddKeuze(QString::fromUtf8(t), id));
        id = 0;
        ASSERT_TRUE(one.AddKeuze(QString::fromUtf8(t), id));
    }
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("5")); // choices 1 and 3
    // Value 2 is bit 1 alone, which is choice 2, so this record does not hold choice 3.
    file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("2"));
    file->records.RecordAt(1).SetVeldStr(2, QStringLiteral("2"));
    file->records.RecordAt(2).SetVeldStr(2, QStringLiteral("3"));
    EXPECT_EQ(sel.PrintKeuze(5), u"rood, blauw");
    // RemoveKeuze returns how many records it changed: only record 1 loses bit 3, and its value
    // goes from 5 to 1.
    EXPECT_EQ(sel.RemoveKeuze(3), 1);
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(1).toInteger(), 1);
    EXPECT_EQ(file->records.RecordAt(2).VeldStr(1).toInteger(), 2);
    // In field 2 record 1 holds ID 2 and is cleared to 0, while record 2 holds ID 3 and keeps it.
    EXPECT_EQ(one.RemoveKeuze(2), 1);
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(2).toInteger(), 0);
    EXPECT_EQ(file->records.RecordAt(2).VeldStr(2).toInteger(), 3);
    // The freed number is given again first.
    EXPECT_EQ(one.RemoveKeuze(4), 0);
    int id = 0;
    ASSERT_TRUE(one.AddKeuze(QStringLiteral("zwart"), id));
    EXPECT_EQ(id, 2);
}

TEST_F(ChoiceLists, hidden_choices_and_display_order)
{
    TKeuzeveld list(*file, 2, true);
    int a = 0, b = 0, c = 0;
    // Text after ';' becomes a second data column, and the third argument true adds the choice as
    // hidden.
    ASSERT_TRUE(list.AddKeuze(QStringLiteral("Appel;3"), a));
    ASSERT_TRUE(list.AddKeuze(QStringLiteral("Peer;4"), b, true));
    ASSERT_TRUE(list.AddKeuze(QStringLiteral("Banaan"), c, true));
    // Hidden choices are stored with two blanks after the name, ahead of any second column.
    EXPECT_EQ(file->options.value(list.VeldID(), b), u"Peer  ;4");
    EXPECT_EQ(file->options.value(list.VeldID(), c), u"Banaan  ");
    EXPECT_TRUE(list.isHidden(b));
    EXPECT_FALSE(list.isHidden(a));
    // After CheckTweede_Hint, ReadData(id, 1) gives the name without the blanks and ReadData(id,
    // 2) gives the second column.
    list.CheckTweede_Hint();
    EXPECT_EQ(list.ReadData(b, 1), u"Peer");
    EXPECT_EQ(list.ReadData(b, 2), u"4");
    // A hidden choice still prints for a record that has it.
    EXPECT_EQ(list.PrintKeuze(b), u"Peer");

    // SaveVolgorde sets the order in which choices() returns the entries.
    list.SaveVolgorde({c, a, b});
    std::vector<int> ids;
    for (const auto& ch : list.choices())
        ids.push_back(ch.id);
    EXPECT_EQ(ids, (std::vector<int>{c, a, b}));
    // An order that does not match the count is ignored.
    file->options.SetData(u's' + list.VeldID(), 0, QStringLiteral("3;1"));
    EXPECT_EQ(list.displayOrder(), (QList<int>{1, 2, 3}));
    // A sorted list goes by text.
    file->fields.at(2).setU8(FieldDef::Flags1Off, 0x02);
    EXPECT_EQ(list.displayOrder(), (QList<int>{1, 3, 2}));
}

} // namespace

namespace {

TEST(InputMask, literals_are_stored_only_when_the_mask_says_so)
{
    // A second mask section of 0 drops literals from the stored value and 1 keeps them; escaped
    // characters such as \0\6 are literals and are dropped too.
    const QString iban = QStringLiteral(">LL99 LLLL 9999 9999 99;0;_[IBAN]");
    EXPECT_EQ(inputmask::valueFromEdit(iban, QStringLiteral("NL91 ABNA 0417 1643 00")),
              QStringLiteral("NL91ABNA0417164300"));
    EXPECT_EQ(inputmask::valueFromEdit(QStringLiteral("0000 >LL;1;_"), QStringLiteral("1234 AB")),
              QStringLiteral("1234 AB"));
    EXPECT_EQ(inputmask::valueFromEdit(QStringLiteral("\\0\\6-00000000;0;_"),
                                       QStringLiteral("06-12345678")),
              QStringLiteral("12345678"));
}

TEST(InputMask, longer_than_the_field_is_warned_about)
{
    // The mask's measured length, 7 for 0000 >LL, is compared with the field length, so a
    // 5-character field is 2 short; [IBAN] adds nothing, so >LL99 needs 4 against 3.
    EXPECT_EQ(inputmask::lengthWarning(QStringLiteral("0000 >LL;1;_"), 7), QString());
    EXPECT_EQ(inputmask::lengthWarning(QStringLiteral("0000 >LL;1;_"), 5),
              QStringLiteral("Veldlengte 2 karakters te kort voor dit invoermasker!"));
    EXPECT_EQ(inputmask::lengthWarning(QStringLiteral(">LL99[IBAN]"), 3),
              QStringLiteral("Veldlengte 1 karakters te kort voor dit invoermasker!"));
}

} // namespace

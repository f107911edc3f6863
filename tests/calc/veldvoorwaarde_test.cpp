/*
 * Tests field rules (TVeldVoorwaarde) in three ways. It checks how a rule is packed into a
 * PrintItem, how RuleEvaluator::test judges it against a record by field kind, and what
 * VoorwaardeOpmaak does with a holding rule in each mode. RuleFixture builds a six-field file with
 * a fixed clock, one named holiday, two filled records and an empty third. Every test adds its
 * rules through add() before it builds the RuleEvaluator. The callbacks onLabel, onHeaderText and
 * storeValue record what the evaluator reports.
 */
#include "calc/veldvoorwaarde.h"

#include "core/clock.h"
#include "core/holidays.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

// Fields: 1 text, 2 yes/no, 3 date, 4 integer, 5 yes/no, 6 money.
enum : int
{
    Name = 1,
    Active = 2,
    Born = 3,
    Count = 4,
    Flag = 5,
    Amount = 6,
};

// Names a holiday only on 25 December 2024, which is the birth date stored in record 1, and
// returns an empty string for every other day.
class OneHoliday final : public HolidayCalendar
{
public:
    QString holidayName(const QDate& date) const override
    {
        return date == QDate(2024, 12, 25) ? QStringLiteral("Kerstmis") : QString();
    }
};

struct RuleFixture
{
    // Today is 15 March 2024, 10:00. Day-count rules measure from this date, so record 2, born 1
    // March 2024, is 14 days old.
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    OneHoliday holidays;
    // The list gives one type code per field, in the order of the enum above, and three records
    // are made.
    std::unique_ptr<AddressFile> file = makeTestFile({0, 3, 33, 26, 3, 28}, 3, &clock);

    RuleFixture()
    {
        file->holidays = &holidays;
        TGegevens& a = file->records.RecordAt(1);
        a.SetVeldStr(Name, QStringLiteral("Jansen"));
        a.SetVeldStr(Active, QStringLiteral("J"));
        a.SetVeldStr(Born, QStringLiteral("20241225"));
        a.SetVeldStr(Count, QStringLiteral("12"));
        a.SetVeldStr(Flag, QStringLiteral("N"));
        TGegevens& b = file->records.RecordAt(2);
        b.SetVeldStr(Name, QStringLiteral("de Vries"));
        b.SetVeldStr(Active, QStringLiteral("N"));
        b.SetVeldStr(Born, QStringLiteral("20240301"));
        b.SetVeldStr(Count, QStringLiteral("3"));
        b.SetVeldStr(Flag, QStringLiteral("N"));
    }
    // Rules are stored in the order they are added, and the first rule that holds decides the
    // look.
    void add(const TVeldVoorwaarde& r) { file->printItems.push_back(r.write()); }
    QString value(int index, int field) const
    {
        return file->records.RecordAt(index).PrintStr(field);
    }
};

TVeldVoorwaarde rule(int source, quint32 op, const QString& v1, const QString& v2 = {})
{
    TVeldVoorwaarde r;
    r.source = source;
    r.op = op;
    r.value1 = v1;
    r.value2 = v2;
    r.flags = TVeldVoorwaarde::kBackground;
    r.background = 0x0000FF;
    return r;
}

} // namespace

TEST(Voorwaarde, the_codec_keeps_every_value_at_its_offset)
{
    // Each value is written at a fixed byte offset and reads back equal. Flags 0x10 | 0x08 | (3 <<
    // 5) make 0x78 at byte 2, and the bytes at 20 and 51 equal the lengths of value1 (8
    // characters) and value2 (1).
    TVeldVoorwaarde r = rule(Born, 9, QStringLiteral("20240088"), QStringLiteral("x"));
    r.target = 191;
    r.flags = 0x10 | 0x08 | (3 << 5);
    r.style = 0x21;
    r.optionNumber = 7;
    r.textColour = 0x123456;
    const PrintItem item = r.write();
    EXPECT_EQ(item.u8(0), Born);
    EXPECT_EQ(item.u8(1), 191);
    EXPECT_EQ(item.u8(2), 0x78);
    EXPECT_EQ(item.u8(3), 0x21);
    EXPECT_EQ(item.u32(4), 9u);
    EXPECT_EQ(item.i32(8), 7);
    EXPECT_EQ(item.i32(12), 0x0000FF);
    EXPECT_EQ(item.i32(16), 0x123456);
    EXPECT_EQ(item.u8(20), 8);
    EXPECT_EQ(item.u8(51), 1);
    EXPECT_EQ(TVeldVoorwaarde::read(item), r);
    // The choice sits in the flag bits from bit 5 up, so the 3 << 5 above reads back as 3.
    EXPECT_EQ(r.choice(), 3);
}

TEST(Voorwaarde, tests_by_kind)
{
    struct Case
    {
        const char* name;
        TVeldVoorwaarde r;
        int record;
        std::optional<bool> verdict;
    };
    const auto caseless = [](TVeldVoorwaarde r) {
        r.flags |= TVeldVoorwaarde::kIgnoreCase;
        return r;
    };
    // Day counts run from 15 March 2024, and record 2 is 14 days old. It therefore equals 14, is
    // older than 10, is not younger than 10, and lies between 10 and 20 given in either order.
    // Record 3 has no values, so date and day rules give no verdict. Record 4 lies past the three
    // records and is taken as the totals row.
    const Case cases[] = {
        {"text_equal_is_exact", rule(Name, 0, QStringLiteral("jansen")), 1, false},
        {"text_equal_ignoring_case", caseless(rule(Name, 0, QStringLiteral("jansen"))), 1, true},
        {"text_starts_with", rule(Name, 2, QStringLiteral("de ")), 2, true},
        {"text_does_not_start_with", rule(Name, 3, QStringLiteral("de ")), 1, true},
        {"text_contains", rule(Name, 4, QStringLiteral("ns")), 1, true},
        {"text_does_not_contain", rule(Name, 5, QStringLiteral("ns")), 1, false},
        {"text_filter_condition", rule(Name, 6, QStringLiteral("JAN*")), 1, true},
        {"logic_on", rule(Active, 0, {}), 1, true},
        {"logic_off", rule(Active, 1, {}), 2, true},
        {"logic_on_fails_for_no", rule(Active, 0, {}), 2, false},
        {"date_holiday_88", rule(Born, 0, QStringLiteral("00000088")), 1, true},
        {"date_not_a_holiday_88", rule(Born, 0, QStringLiteral("00000088")), 2, false},
        {"date_day_00_matches_the_month", rule(Born, 0, QStringLiteral("20240300")), 2, true},
        {"date_day_00_other_month", rule(Born, 0, QStringLiteral("20240400")), 2, false},
        {"date_after", rule(Born, 2, QStringLiteral("20240601")), 1, true},
        {"date_before", rule(Born, 3, QStringLiteral("20240601")), 1, false},
        {"date_between_either_order",
         rule(Born, 4, QStringLiteral("20240331"), QStringLiteral("20240201")), 2, true},
        {"date_not_between", rule(Born, 5, QStringLiteral("20240331"), QStringLiteral("20240201")),
         2, false},
        {"date_today_99", rule(Born, 1, QStringLiteral("99999999")), 2, true},
        {"days_equal", rule(Born, 6, QStringLiteral("14")), 2, true},
        {"days_older", rule(Born, 7, QStringLiteral("10")), 2, true},
        {"days_younger", rule(Born, 8, QStringLiteral("10")), 2, false},
        {"days_between", rule(Born, 9, QStringLiteral("20"), QStringLiteral("10")), 2, true},
        {"days_empty_gives_no_verdict", rule(Born, 6, QString()), 2, std::nullopt},
        {"date_without_value_gives_no_verdict", rule(Born, 0, QStringLiteral("20240300")), 3,
         std::nullopt},
        {"number_greater", rule(Count, 2, QStringLiteral("10")), 1, true},
        {"number_smaller_or_equal", rule(Count, 5, QStringLiteral("3")), 2, true},
        {"number_between", rule(Count, 6, QStringLiteral("20"), QStringLiteral("10")), 1, true},
        {"number_outside", rule(Count, 7, QStringLiteral("20"), QStringLiteral("10")), 2, true},
        {"number_against_text_compares_text", rule(Count, 3, QStringLiteral("x")), 1, true},
        {"number_text_range_never_holds", rule(Count, 6, QStringLiteral("a")), 1, false},
        {"totals_only_rule_not_in_records", rule(Amount, 0, QStringLiteral("000")), 1, false},
        {"totals_only_rule_in_totals_row", rule(Amount, 0, QStringLiteral("000")), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleFixture fx;
        RuleEvaluator ev(*fx.file);
        EXPECT_EQ(ev.test(c.r, c.record), c.verdict);
    }
    RuleFixture fx;
    RuleEvaluator ev(*fx.file);
    const QString id = QString::number(fx.file->records.RecordAt(2).RecID());
    // Source 0 compares against the record ID instead of a field value.
    EXPECT_EQ(ev.test(rule(0, 0, id), 2), true) << "the record ID";
    EXPECT_EQ(ev.test(rule(0, 0, id), 1), false);
}

TEST(Voorwaarde, day_counts_typed_with_a_unit)
{
    // Worked: 2W gives 14 (2 × 7), 3M gives 91, 1J gives 30 and 2y gives 60. A bare number passes
    // through unchanged, and so does text without a leading number.
    const std::pair<const char*, const char*> cases[] = {
        {"2W", "14"}, {"3M", "91"}, {"1J", "30"}, {"2y", "60"}, {"12", "12"}, {"xW", "xW"},
    };
    for (const auto& [typed, days] : cases)
        EXPECT_EQ(voorwaarde::dayCountText(QString::fromLatin1(typed)), QString::fromLatin1(days))
            << typed;
}

// The evaluator by mode, target kind, verdict and choice.
TEST(Voorwaarde, evaluator_modes_by_target_kind_verdict_and_choice)
{
    // Holds what a case expects after one run. The defaults are no look, no callbacks, field 5
    // left at "N" and the record unselected.
    struct Effect
    {
        bool look = false;      // a look was filled
        int label = -1;         // choice passed to the edit screen (-1: none)
        int header = -1;        // choice passed to the header text
        const char* flag = "N"; // field 5 afterwards
        bool selected = false;  // record selected
    };
    struct Case
    {
        const char* name;
        int mode;
        int target;
        int choice;
        int record; // 1: "Jansen" (the test holds), 2: not
        int field;
        Effect effect;
    };
    // Worked: in edit mode a hide choice reports 2 when the test holds and 1 when it fails, while
    // the normal choice reports 1 and 0. Logic cases leave field 5 alone when the evaluated field
    // is the target itself.
    const Case cases[] = {
        {"grid_on_source_holds", 0, 0, 0, 1, Name, {true}},
        {"grid_on_source_fails", 0, 0, 0, 2, Name, {}},
        {"grid_other_column_untouched", 0, 0, 0, 1, Count, {}},
        {"print_holds", 4, 0, 0, 1, Name, {true}},
        {"edit_other_field_hide_holds", 2, Count, 2, 1, Name, {false, 2}},
        {"edit_other_field_hide_fails_shows", 2, Count, 2, 2, Name, {false, 1}},
        {"edit_other_field_normal_holds_shows", 2, Count, 0, 1, Name, {false, 1}},
        {"edit_other_field_normal_fails", 2, Count, 0, 2, Name, {false, 0}},
        {"edit_free_label_show_fails_hides", 2, 131, 1, 2, Name, {false, 2}},
        {"edit_logic_target_hide", 2, Flag, 5, 1, Name, {false, 2}},
        {"edit_logic_target_set_is_not_visibility", 2, Flag, 1, 1, Name, {}},
        {"logic_set_on_holds", 3, Flag, 1, 1, Active, {false, -1, -1, "J"}},
        {"logic_set_on_fails", 3, Flag, 1, 2, Active, {false, -1, -1, "N"}},
        {"logic_toggle_always_acts", 3, Flag, 3, 2, Active, {false, -1, -1, "J"}},
        {"logic_none", 3, Flag, 0, 1, Active, {}},
        {"logic_not_on_the_evaluated_field", 3, Flag, 1, 1, Flag, {}},
        {"header_hide_holds", 1, 191, 2, 1, Name, {false, -1, 2}},
        {"header_hide_fails_shows", 1, 191, 2, 2, Name, {false, -1, 1}},
        {"header_format_holds", 1, 190, 0, 1, Name, {false, -1, 1}},
        {"select_holds", 1, 0, 0, 1, Name, {false, -1, -1, "N", true}},
        {"select_fails", 1, 0, 0, 2, Name, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleFixture fx;
        // The rule matches record 1 only; its target and choice come from the case.
        TVeldVoorwaarde r = rule(Name, 0, QStringLiteral("Jansen"));
        r.target = c.target;
        r.setChoice(c.choice);
        r.flags |= TVeldVoorwaarde::kSelectRecord;
        r.style = TVeldVoorwaarde::kBold;
        fx.add(r);
        RuleEvaluator ev(*fx.file);
        int label = -1, header = -1;
        // Records the choice passed for the edit screen; the target it names must be the rule's
        // own.
        ev.onLabel = [&](int target, int choice, int) {
            EXPECT_EQ(target, c.target);
            label = choice;
        };
        // Only the header panel listens for header texts (and then selects nothing).
        if (c.target >= TVeldVoorwaarde::kHeaderLeft)
            ev.onHeaderText = [&](int choice, int) { header = choice; };
        CellLook look;
        ev.VoorwaardeOpmaak(c.record, c.field, c.mode, &look);
        EXPECT_EQ(look.applied, c.effect.look);
        if (c.effect.look) {
            EXPECT_EQ(look.background, 0x0000FF);
            EXPECT_EQ(look.style, TVeldVoorwaarde::kBold);
            EXPECT_EQ(look.textColour, -1) << "the rule sets no text colour";
        }
        EXPECT_EQ(label, c.effect.label);
        EXPECT_EQ(header, c.effect.header);
        // Among these cases only logic mode changes field 5, and the toggle choice acts even when
        // the test fails.
        EXPECT_EQ(fx.value(c.record, Flag), QString::fromLatin1(c.effect.flag));
        EXPECT_EQ(fx.file->records.RecordAt(c.record).GetSelected(), c.effect.selected);
    }
}

TEST(Voorwaarde, the_first_rule_that_holds_decides_the_look)
{
    RuleFixture fx;
    // Record 1 (12) passes both "greater than 10" and "greater than 1" and takes the first rule's
    // background. Record 2 (3) fails the first and takes the second rule's 0x00FF00.
    TVeldVoorwaarde first = rule(Count, 2, QStringLiteral("10"));
    TVeldVoorwaarde second = rule(Count, 2, QStringLiteral("1"));
    second.background = 0x00FF00;
    fx.add(first);
    fx.add(second);
    RuleEvaluator ev(*fx.file);
    CellLook a, b;
    ev.VoorwaardeOpmaak(1, Count, RuleEvaluator::Grid, &a);
    ev.VoorwaardeOpmaak(2, Count, RuleEvaluator::Grid, &b);
    EXPECT_EQ(a.background, 0x0000FF);
    EXPECT_EQ(b.background, 0x00FF00);
    // Count, the source of both rules, reports rules; Name, with none, does not.
    EXPECT_TRUE(ev.columnHasRules(Count));
    EXPECT_FALSE(ev.columnHasRules(Name));
}

TEST(Voorwaarde, a_toggling_rule_acts_once_when_storing_evaluates_again)
{
    RuleFixture fx;
    // The rule holds while field 2 is "J", as in record 1, and toggles field 5 from its "N".
    TVeldVoorwaarde r = rule(Active, 0, {});
    r.target = Flag;
    r.setChoice(3); // "Zet Aan/Uit"
    fx.add(r);
    RuleEvaluator ev(*fx.file);
    int stores = 0;
    // The edit path stores the value and, the yes/no field having changed, runs the logic
    // rules again, as the grid and the edit screen do.
    ev.storeValue = [&](int index, int field, const QString& value) {
        ++stores;
        fx.file->records.RecordAt(index).SetVeldStr(field, value);
        ev.VoorwaardeOpmaak(index, field, RuleEvaluator::Logic);
        return true;
    };
    ev.VoorwaardeOpmaak(1, Active, RuleEvaluator::Logic);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(fx.value(1, Flag), u"J");
}

TEST(Voorwaarde, rules_on_fields_that_no_longer_exist_are_skipped)
{
    RuleFixture fx;
    // The file has six fields, so source 9 and target 40 point past them. Neither rule may change
    // the look or mark Name as having rules.
    TVeldVoorwaarde gone = rule(9, 0, QStringLiteral("Jansen")); // source beyond the fields
    gone.target = Name;
    TVeldVoorwaarde goneTarget = rule(Name, 0, QStringLiteral("Jansen"));
    goneTarget.target = 40;
    goneTarget.flags |= TVeldVoorwaarde::kAllFields;
    fx.add(gone);
    fx.add(goneTarget);
    RuleEvaluator ev(*fx.file);
    CellLook look;
    EXPECT_FALSE(ev.VoorwaardeOpmaak(1, Name, RuleEvaluator::Grid, &look));
    EXPECT_FALSE(look.applied);
    EXPECT_FALSE(ev.columnHasRules(Name));
}

TEST(Voorwaarde, a_long_filter_condition_lives_in_its_option)
{
    RuleFixture fx;
    TVeldVoorwaarde r = rule(Name, 6, {});
    r.optionNumber = 3;
    // With an option number, the condition text comes from option "VVO" number 3 rather than from
    // value1. "DE*" matches "de Vries" in record 2 but not "Jansen", so the filter condition
    // ignores case, as "JAN*" did above.
    fx.file->options.SetData(QStringLiteral("VVO"), 3, QStringLiteral("DE*"));
    fx.add(r);
    RuleEvaluator ev(*fx.file);
    EXPECT_EQ(ev.test(r, 2), true);
    EXPECT_EQ(ev.test(r, 1), false);
    // clearRules removes both the stored rules and the option text they used.
    voorwaarde::clearRules(*fx.file);
    EXPECT_TRUE(fx.file->printItems.empty());
    EXPECT_TRUE(fx.file->options.value(QStringLiteral("VVO"), 3).isEmpty());
}

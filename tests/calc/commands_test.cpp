/*
 * Checks what FormulaEngine computes for each field type and formula code, how formula fields are
 * shown by their result type, recursion between formula fields, and that sorting, filter
 * conditions and query selections use computed values. Each test builds a CalcFixture whose clock
 * is pinned at 15 March 2024 10:30, so date, time and age codes give fixed numbers.
 */
#include "calcfixture.h"

#include "search/filtercondition.h"
#include "search/selection.h"
#include "search/sortkey.h"

#include <gtest/gtest.h>

namespace {

// Day number counted from 30 December 1899, the scale the engine's date results are compared on;
// for example day(1899, 12, 31) is 1.
double day(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

TEST(FormulaCommands, field_values_by_type)
{
    CalcFixture fx;
    fx.set(1, QStringLiteral("-5"));
    // A decimal comma is read: "2,5" is 2.5.
    fx.set(2, QStringLiteral("2,5"));
    fx.set(3, QStringLiteral("12,34"));
    fx.set(4, QStringLiteral("20140315"));
    // Worked: 01:30 is 90 minutes, 5400 seconds, the expected value of {V5}.
    fx.set(5, QStringLiteral("01:30"));
    fx.set(6, QStringLiteral("J"));
    // Notable cases: {T} at 10:30 is 37800 seconds; {N;31;2;2023} lets 31 February run on to 3
    // March; on 2,4,4,4,5,5,7,9 the mean is 5, the squares add to 232 and 232/8 − 25 = 4 is the
    // population variance.
    const struct
    {
        const char* name;
        const char* formula;
        double expected;
    } cases[] = {
        {"integer", "{V1}", -5},
        {"real", "{V2}", 2.5},
        {"money", "{V3}", 12.34},
        {"date_as_day_number", "{V4}", day(2014, 3, 15)},
        {"time_as_seconds", "{V5}", 5400},
        {"yes_is_one", "{V6}", 1},
        {"today", "{D}", day(2024, 3, 15)},
        {"time_now", "{T}", 37800},
        {"age_in_years", "{L4}", 10},
        {"birthday_today", "{G4}", day(2014, 3, 15)},
        {"date_from_parts_overflows_month", "{N;31;2;2023}", day(2023, 3, 3)},
        {"date_from_parts_comma", "{N,1;1;2000}", day(2000, 1, 1)},
        {"day_of_week", "{A3,{V4}}", 6},
        {"iso_week", "{A4;{V4}}", 11},
        {"year", "{A7,{V4}}", 2014},
        {"age_of_value", "{A8,{V4}}", 10},
        {"date_info_of_nothing", "{A1,0}", 0},
        {"lines_of_empty_text", "{R7}", 0},
        {"statistic_average", "{S2;2;4;4;4;5;5;7;9}", 5},
        {"statistic_population_variance", "{S9;2;4;4;4;5;5;7;9}", 4},
        {"statistic_population_deviation", "{S8;2;4;4;4;5;5;7;9}", 2},
        {"statistic_sum_of_squares", "{S5;2;4;4;4;5;5;7;9}", 232},
        {"statistic_count_without_zeros", "{S0,0;0;1;0;2}", 2},
        {"average_of_no_values", "{S2,0;0;0}", 0},
        {"deviation_needs_two_values", "{S6;5}", 0},
        {"compare_equal", "{C;{V1};-5;1;2;3}", 1},
        {"compare_smaller", "{C;{V1};7;1;2;3}", 2},
        {"compare_greater", "{C;{V1};-9;1;2;3}", 3},
        {"compare_greater_without_rg", "{C;{V1};-9;1;2}", 2},
        {"compare_default_results", "{C;{V1};0}", -1},
        {"compare_time_against_text", "{C;{V5};\"1:30\";1;2}", 1},
        {"compare_formula_result", "{C;{V1}*2;-10;{V1}*3;0}", -15},
        {"compare_wildcard_text", "{C;\"ABCD\";A*;1;2}", 1},
    };
    for (const auto& c : cases) {
        const FormulaResult r = fx.eval(QString::fromUtf8(c.formula));
        // The fault code and position are printed so a failing case shows why it was not read.
        EXPECT_TRUE(r.ok()) << c.name << " fault " << r.fault.code << " at " << r.fault.position;
        EXPECT_NEAR(r.value, c.expected, 1e-9) << c.name;
    }
    // These match sample statistics of the same eight values: (232 − 8·25)/7 = 32/7 ≈ 4.57143, and
    // its root ≈ 2.13809.
    EXPECT_NEAR(fx.eval(QStringLiteral("{S6;2;4;4;4;5;5;7;9}")).value, 2.13809, 1e-5);
    EXPECT_NEAR(fx.eval(QStringLiteral("{S7;2;4;4;4;5;5;7;9}")).value, 4.57143, 1e-5);
    // A trailing newline adds no line: both texts count 2.
    fx.set(7, QStringLiteral("een\ntwee\n"));
    EXPECT_EQ(fx.eval(QStringLiteral("{R7}")).value, 2);
    fx.set(7, QStringLiteral("een\ntwee"));
    EXPECT_EQ(fx.eval(QStringLiteral("{R7}")).value, 2);
}

TEST(FormulaCommands, birthday_is_minus_one_on_other_days)
{
    CalcFixture fx;
    fx.set(4, QStringLiteral("20140316"));
    // {G4} gives the birthday's day number only on the exact day; one day before or after gives
    // -1.
    EXPECT_EQ(fx.eval(QStringLiteral("{G4}")).value, -1);
    fx.set(4, QStringLiteral("20140314"));
    EXPECT_EQ(fx.eval(QStringLiteral("{G4}")).value, -1);
    // A date in the future has a negative age.
    fx.set(4, QStringLiteral("20300315"));
    // 2030-03-15 lies six years after the pinned today.
    EXPECT_EQ(fx.eval(QStringLiteral("{L4}")).value, -6);
}

TEST(FormulaCommands, other_record_and_column_statistics)
{
    // Field 1 holds 10, 20 and 30 in records 1 to 3.
    CalcFixture fx(3);
    for (int i = 1; i <= 3; ++i)
        fx.set(1, QString::number(i * 10), i);
    const qint32 third = fx.rec(3).RecID();
    // The formula runs on record 1, but {I<id>;...} evaluates its inner part on the record with
    // that ID: 30 * 2 = 60.
    EXPECT_EQ(fx.eval(QStringLiteral("{I%1;{V1}*2}").arg(third)).value, 60);
    EXPECT_EQ(fx.eval(QStringLiteral("{C%1;{V1};30;1;2}").arg(third)).value, 1);
    // Over the whole column 10, 20, 30 the four codes give 60, 20, 10 and 30: total, mean, minimum
    // and maximum.
    EXPECT_EQ(fx.eval(QStringLiteral("{S1;{V1}}")).value, 60);
    EXPECT_EQ(fx.eval(QStringLiteral("{S2;{V1}}")).value, 20);
    EXPECT_EQ(fx.eval(QStringLiteral("{S3;{V1}}")).value, 10);
    EXPECT_EQ(fx.eval(QStringLiteral("{S4;{V1}}")).value, 30);
    // The selection limits the column; ",3" ignores it.
    fx.rec(2).SetSelected(true);
    fx.rec(3).SetSelected(true);
    // The totals are dropped after the selection changes, so the next column statistic is computed
    // anew.
    fx.engine->totals().drop();
    // Only records 2 and 3 are selected: 20 + 30 = 50.
    EXPECT_EQ(fx.eval(QStringLiteral("{S1;{V1}}")).value, 50);
    EXPECT_EQ(fx.eval(QStringLiteral("{S1,3;{V1}}")).value, 60);
}

TEST(FormulaFields, display_by_result_type_and_faults)
{
    CalcFixture fx;
    // A formula field without formula text shows "--".
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("--"));
    fx.setFormula(8, QStringLiteral("3-5"));
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("-2"));
    // Sets part 5 of field 8's KID option to 1, after which the result -2 shows as 2.
    fx.file->options.SetPart(QStringLiteral("KID"), 8, QStringLiteral("1"), 5);
    fx.engine->reset(); // settings of formula fields are read once
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("2"));
    fx.setFormula(8, QStringLiteral("7/2"));
    fx.file->fields.at(8).setI32(FieldDef::Value32Off, 0); // integer: truncated
    // 7/2 is 3.5: truncated to 3, rounded to 4.
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("3"));
    fx.file->fields.at(8).setI32(FieldDef::Value32Off, 1); // rounded
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("4"));
    fx.file->fields.at(8).setI32(FieldDef::Value32Off, 3); // real, general format
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("3,5"));
    fx.file->fields.at(8).setI32(FieldDef::Value32Off, 2); // money
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("3,50"));
    fx.setFormula(8, QStringLiteral("1234567,25"));
    fx.file->fields.at(8).setU8(FieldDef::Flags2Off, 0x40); // thousands separators
    // With the 0x40 flag, dots group thousands and the comma stays the decimal sign.
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("1.234.567,25"));
    fx.setFormula(8, QStringLiteral("2-2"));
    fx.file->fields.at(8).setU8(FieldDef::Flags65Off, 0x01); // nothing for 0
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QString());
    fx.file->fields.at(8).setU8(FieldDef::Flags65Off, 0);
    fx.setFormula(8, QStringLiteral("5400"));
    fx.file->fields.at(8).setI32(FieldDef::Value32Off, 4); // time
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("01:30"));
    fx.setFormula(8, QStringLiteral("{N;1;2;2024}"));
    fx.file->fields.at(8).setI32(FieldDef::Value32Off, 7949); // date
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("01-02-2024"));

    // A value the result type cannot show is fault 157 in test mode.
    fx.setFormula(8, QStringLiteral("10^12"));
    // 10^12 does not fit the result type: test mode shows "Fout;" with position 0, normal display
    // shows nothing.
    EXPECT_EQ(fx.engine->display(fx.rec(), 8, FormulaEngine::TestMode), QStringLiteral("Fout;0"));
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QString());

    fx.setFormula(8, QStringLiteral("1+5/0"));
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("."));
    // Division by zero shows "." normally, "0" when 0 is passed as the third argument, and
    // "Fout;0" in test mode.
    EXPECT_EQ(fx.engine->display(fx.rec(), 8, 0), QStringLiteral("0"));
    EXPECT_EQ(fx.engine->display(fx.rec(), 8, FormulaEngine::TestMode), QStringLiteral("Fout;0"));
    fx.setFormula(8, QStringLiteral("1+(2"));
    // In test mode the number after "Fout;" is the fault position, here 2, the unclosed "(".
    EXPECT_EQ(fx.engine->display(fx.rec(), 8, FormulaEngine::TestMode), QStringLiteral("Fout;2"));

    // A text result keeps field codes that are filled in when shown, so {V1} becomes 7; field 1 is
    // set after the formula without a reset.
    fx.setFormula(8, QStringLiteral("{C;1;1;\"gelijk {V1}\";\"anders\"}"));
    fx.set(1, QStringLiteral("7"));
    EXPECT_EQ(fx.engine->display(fx.rec(), 8), QStringLiteral("gelijk 7"));
}

TEST(FormulaFields, a_field_that_reaches_itself_is_recursive)
{
    CalcFixture fx;
    fx.setFormula(8, QStringLiteral("{V10}+1"));
    fx.setFormula(10, QStringLiteral("{V8}*2"));
    // Field 8 reads 10 and 10 reads 8: fieldResult reports kRecursive instead of evaluating
    // without end.
    EXPECT_EQ(fx.engine->fieldResult(fx.rec(), 8).fault.code, formula::kRecursive);
    fx.setFormula(10, QStringLiteral("{V1}*2"));
    fx.set(1, QStringLiteral("4"));
    const FormulaResult r = fx.engine->fieldResult(fx.rec(), 8);
    EXPECT_TRUE(r.ok());
    // Once field 10 reads field 1 instead: 4 * 2 + 1 = 9.
    EXPECT_EQ(r.value, 9);
    // A local formula is the record's own text.
    fx.rec().SetStrDirectEX(9, QStringLiteral("{V8}*10"));
    // Field 9 takes its formula from the record's own text: 9 * 10 = 90.
    EXPECT_EQ(fx.engine->display(fx.rec(), 9), QStringLiteral("90"));
}

} // namespace

namespace {

TEST(FormulaFields, sort_on_computed_values)
{
    // Field 1 holds 10, -3, 2, 100 and field 8 doubles them.
    CalcFixture fx(4);
    const int values[] = {10, -3, 2, 100};
    for (int i = 1; i <= 4; ++i)
        fx.set(1, QString::number(values[i - 1]), i);
    fx.setFormula(8, QStringLiteral("{V1}*2"));
    sortkey::SortRequest r;
    r.field = 8;
    r.optionWord = sortkey::kDefaultOptionWord;
    r.followUps = std::vector<sortkey::FollowUp>{};
    r.formulas = fx.engine.get();
    // The engine is passed in r.formulas so field 8 can be computed; the doubled order -6, 4, 20,
    // 200 is checked through field 1.
    ASSERT_TRUE(sortkey::sortRecords(*fx.file, r));
    std::vector<qint64> sorted;
    for (int i = 1; i <= 4; ++i)
        sorted.push_back(fx.rec(i).VeldStr(1).toInteger());
    EXPECT_EQ(sorted, (std::vector<qint64>{-3, 2, 10, 100}));
}

TEST(FormulaFields, filter_terms_use_the_engine)
{
    CalcFixture fx(3);
    for (int i = 1; i <= 3; ++i)
        fx.set(1, QString::number(i), i);
    // Field 1 passes where it equals the bracketed formula's value.
    const std::vector<bool> expected = {false, true, false};
    // Only record 2 holds 2, the value of 1+1.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(filter::testCondition(*fx.file, QStringLiteral("=[1+1]"), i, 1, fx.engine.get()),
                  expected[size_t(i - 1)])
            << i;
    // An unbalanced bracket inside the term fails the parse with the round-bracket message.
    const filter::ConditionParse bad =
        filter::ConditionParse::read(*fx.file, QStringLiteral("=[1+(2]"), 1, fx.engine.get());
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(bad.message.startsWith(QStringLiteral("Aantal open/sluiten haakjes ()")))
        << bad.message.toStdString();
}

} // namespace

namespace {

TEST(FormulaFields, query_selection_compares_computed_values)
{
    CalcFixture fx(3);
    for (int i = 1; i <= 3; ++i)
        fx.set(1, QString::number(i), i);
    fx.setFormula(8, QStringLiteral("{V1}*7"));
    QueryCriteria criteria;
    criteria.setText(8, QStringLiteral("14"));
    QueryOptions options;
    options.setNewSelection(true);
    options.setMethod(SearchMethod::Equal);
    Selection selection;
    selection.setFormulas(fx.engine.get());
    // Criterion 14 on field 8 ({V1}*7) fits only record 2, since 2 * 7 = 14; matches holds record
    // indexes.
    const SelectionResult r = selection.run(*fx.file, criteria, options, SelectionMode::Select);
    EXPECT_EQ(r.matches, (std::vector<int>{2}));
}

} // namespace

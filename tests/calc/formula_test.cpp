/*
 * Tests reading and evaluating formula text: operator precedence and edge results, choice fields
 * counted by their numbers, fault codes with their positions, bracket messages, reuse of a read
 * program for the same text, quoted text and codes that hide operators, and the editor's test
 * button.
 */
#include "calcfixture.h"

#include "calc/formula.h"
#include "calc/formulatest.h"
#include "core/keuzeveld.h"

#include <gtest/gtest.h>

namespace {

// One case: a name for failure output, the formula text and the exact expected value.
struct NumberCase
{
    const char* name;
    const char* formula;
    double expected;
};

// Precedence, associativity, unary minus and every operator on zero and negative operands.
const NumberCase kNumbers[] = {
    {"precedence_mul", "2+3*4", 14},
    {"precedence_power", "2*3^2", 18},
    {"group", "(2+3)*4", 20},
    {"mixed", "10-2*3+1", 5},
    {"left_assoc_minus", "10-4-3", 3},
    {"left_assoc_div", "64/4/2", 8},
    {"left_assoc_power", "2^3^2", 64},
    {"power_then_div", "18/3^2/2", 1},
    {"unary_minus_binds_operand", "-2^2", 4},
    {"unary_minus_after_operator", "2*-3", -6},
    {"unary_minus_minus", "2--3", 5},
    {"unary_minus_group", "-(2+3)*2", -10},
    {"integer_div", "7:2", 3},
    {"integer_div_negative", "-7:2", -3},
    {"fraction", "7M2", 0.5},
    {"fraction_negative", "-7M2", -0.5},
    {"remainder", "7R2", 1},
    {"remainder_negative", "-7R2", -1},
    {"remainder_by_zero", "5R0", 0},
    {"root", "8W3", 2},
    {"root_of_zero", "0W2", 0},
    {"power_zero", "0^0", 1},
    {"power_negative_exponent", "2^-1", 0.5},
    {"zero_plus", "0+0", 0},
    {"negative_times_negative", "-2*-3", 6},
    {"decimal_comma", "2,5*2", 5},
    {"decimal_point", "2.5*2", 5},
    {"blanks", " 2 + 3 ", 5},
    {"lower_case_operator", "7m2", 0.5},
    {"pi", "{PI}", 3.14159265358979323846},
};

TEST(Formula, numbers)
{
    CalcFixture fx;
    // Notable: ^ is left-associative, so 2^3^2 is (2^3)^2 = 64, and unary minus binds its operand
    // before ^, so -2^2 is 4.
    for (const NumberCase& c : kNumbers) {
        const FormulaResult r = fx.eval(QString::fromUtf8(c.formula));
        EXPECT_TRUE(r.ok()) << c.name << " fault " << r.fault.code;
        // EXPECT_DOUBLE_EQ allows only a few units of last place, so each result, {PI} included,
        // must be exact.
        EXPECT_DOUBLE_EQ(r.value, c.expected) << c.name;
    }
}

// Choices count by the number of their second part (a selection by the sum), else by their
// text read as a number.
TEST(Formula, choices_count_by_their_numbers)
{
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0))};
    // Three choice fields and one record; each list gets its own choices and stored value below.
    auto file = makeTestFile({25, 24, 25}, 1, &clock);
    const struct
    {
        int field;
        QStringList texts;
        qint64 value;
    } lists[] = {
        {1, {"Klein;1", "Groot;10"}, 2},
        {2, {"A;2", "B;3;hint", "C  ;4"}, 0x7},
        {3, {"7", "Acht"}, 1},
    };
    for (const auto& l : lists) {
        file->fields.at(l.field).setKey(l.field);
        TKeuzeveld list(*file, l.field, true);
        for (const QString& text : l.texts) {
            int id = 0;
            ASSERT_TRUE(list.AddKeuze(text, id));
        }
        list.CheckTweede_Hint();
        // Worked: field 1 stores 2 and counts 10 (20 / 2), the number of "Groot;10"; field 2
        // stores 0x7, all three choices, giving 2+3+4 = 9; field 3 stores 1 and counts its text
        // "7" (8 − 1).
        file->records.RecordAt(1).SetVeldValue(l.field, FieldValue::integer(l.value));
    }
    FormulaEngine engine(*file);
    const struct
    {
        const char* formula;
        double expected;
    } cases[] = {{"{V1}*2", 20}, {"{V2}", 9}, {"{V3}+1", 8}};
    for (const auto& c : cases) {
        const FormulaResult r =
            engine.evaluate(QString::fromUtf8(c.formula), file->records.RecordAt(1));
        EXPECT_TRUE(r.ok()) << c.formula;
        EXPECT_DOUBLE_EQ(r.value, c.expected) << c.formula;
    }
}

// One case: the expected fault code and the position where it is reported.
struct FaultCase
{
    const char* name;
    const char* formula;
    int code;
    int position;
};

const FaultCase kFaults[] = {
    {"division_by_zero", "5/0", 151, 3},
    {"integer_division_by_zero", "1+5:0", 151, 5},
    {"fraction_by_zero", "5M0", 151, 3},
    {"root_of_negative", "-8W3", 151, 4},
    {"root_zero_degree", "8W0", 151, 3},
    {"power_overflow", "10^400", 151, 6},
    {"missing_operand", "2+", 150, 2},
    {"empty", "", 150, 0},
    {"letters", "2+ABC", 150, 2},
    {"double_minus", "--2", 150, 1},
    {"operator_after_operand", "2(3)", 152, 1},
    {"unknown_operator", "2X3", 152, 1},
    {"bad_code_letter", "1+{Q1}", 153, 3},
    {"bad_pi", "{PX}", 153, 1},
    {"copy_code_in_formula", "{K1,1,2}", 153, 1},
    {"no_such_field", "{V99}", 154, 5},
    {"unclosed_group", "(2+3", 155, 0},
    {"stray_close", "2+3)", 155, 3},
    {"unclosed_brace", "2+{V1", 155, 2},
    {"text_field", "{V7}+1", 156, 4},
    {"invalid_date", "{V4}", 159, 4},
    {"bad_reference", "{I999;{V1}}", 6, 11},
    {"date_info_selector", "{A12,{D}}", 6, 9},
    {"deep_nesting", nullptr, 150, 64},
};

TEST(Formula, faults_with_position)
{
    CalcFixture fx;
    // 31 February makes {V4} the invalid-date fault 159.
    fx.set(4, QStringLiteral("20230231")); // 31 February
    // Arithmetic faults are reported at the end of the right operand: 3 for "5/0", 5 for "1+5:0".
    for (const FaultCase& c : kFaults) {
        const QString text = c.formula ? QString::fromUtf8(c.formula)
                                       : QString(100000, u'(') + u'1' + QString(100000, u')');
        const FormulaResult r = fx.eval(text);
        EXPECT_EQ(r.fault.code, c.code) << c.name;
        EXPECT_EQ(r.fault.position, c.position) << c.name;
    }
}

TEST(Formula, bracket_messages_name_the_bracket)
{
    using formula::Bracket;
    // The third member chooses which bracket the message names.
    EXPECT_EQ(formula::faultMessage({155, 0, Bracket::Round}),
              QStringLiteral("Aantal open/sluiten haakjes () klopt niet!"));
    EXPECT_EQ(formula::faultMessage({155, 0, Bracket::Brace}),
              QStringLiteral("Aantal open/sluiten accolades {} klopt niet!"));
    EXPECT_EQ(formula::faultMessage({151, 0, Bracket::None}), QStringLiteral("Deling door nul"));
}

TEST(Formula, read_once_per_text)
{
    CalcFixture fx(3);
    const auto a = fx.engine->program(QStringLiteral("{V1}*2"));
    const auto b = fx.engine->program(QStringLiteral("{V1}*2"));
    // The same text yields the same program object, so it is read only once.
    EXPECT_EQ(a.get(), b.get());
}

TEST(Formula, operators_inside_codes_and_quotes_do_not_count)
{
    CalcFixture fx;
    fx.set(7, QStringLiteral("A-B"));
    // The "-" inside the quoted text and the "," inside braces are not operators.
    EXPECT_EQ(fx.eval(QStringLiteral("{C;{V7};\"A-B\";1;2}")).value, 1);
    // The "," inside braces separates arguments: 6 + (0 + 1) = 7, plus 1 is 8.
    EXPECT_EQ(fx.eval(QStringLiteral("{S1;2*3;{V1}+1}+1")).value, 8);
    fx.set(7, QStringLiteral("}-{"));
    // The braces inside quotes do not open or close a code: the comparison gives 1, times 3.
    EXPECT_EQ(fx.eval(QStringLiteral("{C;{V7};\"}-{\";1;2}*3")).value, 3);
}

} // namespace

namespace {

TEST(FormulaEditor, test_button)
{
    CalcFixture fx;
    // Result type 3, shown in the display test as a real in general format, so 7/2 reads "3,5".
    fx.file->fields.at(8).setI32(FieldDef::Value32Off, 3);
    const FormulaTestResult ok = testFormula(*fx.engine, QStringLiteral("7/2"), fx.rec(), 8);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, QStringLiteral("Resultaat = 3,5"));
    const FormulaTestResult bad = testFormula(*fx.engine, QStringLiteral("1+(2*3"), fx.rec(), 8);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message, QStringLiteral("Aantal open/sluiten haakjes () klopt niet!"));
    // cursor points at the unclosed "(" at index 2.
    EXPECT_EQ(bad.cursor, 2);
    fx.set(4, QStringLiteral("20230231"));
    // An invalid date still reports the result 0 within its message.
    EXPECT_EQ(testFormula(*fx.engine, QStringLiteral("{V4}"), fx.rec(), 8).message,
              QStringLiteral("Ongeldige datum (Resultaat = 0)"));
    EXPECT_TRUE(formulaHasBlanks(QStringLiteral("1 + 2")));
    EXPECT_FALSE(formulaHasBlanks(QStringLiteral("1+2")));
}

} // namespace

/*
 * Tests expandTemplate, which fills {V…} and {K…} codes from the record and works out [ … ]
 * formulas. Unknown, unusable or unclosed codes are left as text, and inserted values are never
 * scanned again.
 */
#include "calcfixture.h"

#include "calc/texttemplate.h"

#include <gtest/gtest.h>

namespace {

TEST(Template, codes_and_flags)
{
    CalcFixture fx;
    fx.set(1, QStringLiteral("42"));
    fx.set(2, QStringLiteral("1,5"));
    fx.set(7, QStringLiteral("Jan de Vries"));
    fx.set(4, QStringLiteral("20140315"));
    // Worked: [2*3,4] is 6,8 rounded to 7, and [{V2}*2] is 1,5 × 2 = 3. An empty {V5} drops one of
    // its two surrounding blanks.
    const struct
    {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"field", "Nr {V1}.", "Nr 42."},
        {"copy_from_start", "{K7,1,3}", "Jan"},
        {"copy_last", "{K7,-1,5}", "Vries"},
        {"copy_unusable_position_stays", "{K7,0,3}", "{K7,0,3}"},
        {"no_blanks", "{V7!}", "JandeVries"},
        {"comma_to_point", "{V2.}", "1.5"},
        {"formula_as_integer", "[2*3,4]", "7"},
        {"formula_as_field", "[{V2}*2]", "3"},
        {"formula_as_date_field", "[{V4}+1]", "16-03-2014"},
        {"today_as_date", "[{D}]", "15-03-2024"},
        {"time", "[{T}]", "10:30:00"},
        {"fault_is_dot", "[1/0]", "."},
        {"empty_value_takes_its_blank", "a {V5} b", "a b"},
        {"unknown_field_stays", "{V99}", "{V99}"},
        {"unclosed_bracket_stays", "[1+1", "[1+1"},
        {"far_brace_stays", "{V1                                                    }",
         "{V1                                                    }"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandTemplate(*fx.engine, fx.rec(), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(Template, inserted_values_are_never_read_again)
{
    CalcFixture fx;
    // A value that holds codes, including one that names itself.
    fx.set(7, QStringLiteral("{V7} [1+1] {V1} {K7,1,2}"));
    fx.set(1, QStringLiteral("5"));
    // Only the template's own {V1} becomes 5; field 7's codes, {V7} included, come out as stored.
    EXPECT_EQ(expandTemplate(*fx.engine, fx.rec(), QStringLiteral("<{V7}> {V1}")),
              QStringLiteral("<{V7} [1+1] {V1} {K7,1,2}> 5"));
    // A formula field whose text result holds a code is inserted as it is too.
    fx.setFormula(8, QStringLiteral("{C;1;1;\"{V1}\"}"));
    EXPECT_EQ(expandTemplate(*fx.engine, fx.rec(), QStringLiteral("{V8}")), QStringLiteral("5"));
    // {V7!} strips field 7's blanks but leaves its codes unread.
    EXPECT_EQ(expandTemplate(*fx.engine, fx.rec(), QStringLiteral("{V8} {V7!}")),
              QStringLiteral("5 {V7}[1+1]{V1}{K7,1,2}"));
}

TEST(Template, many_unclosed_brackets_and_braces)
{
    CalcFixture fx;
    // chopped(4) removes the trailing {V1}, so only its value 3 takes its place after the
    // unmatched run.
    const QString text = QString(200000, u'[') + QString(200000, u'{') + QStringLiteral("{V1}");
    fx.set(1, QStringLiteral("3"));
    EXPECT_EQ(expandTemplate(*fx.engine, fx.rec(), text), text.chopped(4) + u'3');
}

} // namespace

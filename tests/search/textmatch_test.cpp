/*
 * Checks the textmatch functions against tables of expected results: Match, which compares a
 * criterion with a value under an integer mode and a wildcard flag, and the helpers for accent
 * folding, upper-casing and reading numbers. Each table is a plain array of MatchCase rows handed
 * to runCases, which calls Match once per row. The expected values fix the contract: 0 means no
 * match, a positive number means a match, and in mode 3 that number is the one-based position
 * where the match begins.
 */
#include "search/textmatch.h"

#include <gtest/gtest.h>

namespace {

using textmatch::Match;

// One table row; expected is the exact integer Match must return, so a match reported at the wrong
// position fails too.
struct MatchCase
{
    const char* name;
    const char16_t* criterion;
    const char16_t* value;
    // Modes used here: 0 whole value, 1 starts with, 2 ends with, 3 contains, 7 to 10 ordered
    // comparisons; an unlisted mode such as 5 gives 0.
    int mode;
    // When false, ? and * are plain characters and the criteria ***, **# and **% lose their
    // special meaning.
    bool wildcards;
    int expected;
};

void runCases(const MatchCase* begin, const MatchCase* end)
{
    // EXPECT_EQ rather than ASSERT lets every row run, and the streamed name tells which row
    // failed.
    for (const MatchCase* c = begin; c != end; ++c)
        EXPECT_EQ(Match(QStringView(c->criterion), QStringView(c->value), c->mode, c->wildcards),
                  c->expected)
            << c->name;
}

TEST(TextMatch, PlainModes)
{
    // Mode 0 compares by value when both sides read as numbers, so 1,50 equals 1.5 and -0 equals
    // 0; 1 against 1A is compared as text and fails. Mode 3 gives 3 for HA in JOHAN because H is
    // the third letter.
    const MatchCase cases[] = {
        {"equal", u"JOHAN", u"JOHAN", 0, true, 1},
        {"equal_is_whole_value", u"JOHAN", u"JOHANNA", 0, true, 0},
        {"equal_numbers_by_value", u"1,50", u"1.5", 0, true, 1},
        {"equal_number_against_text", u"1", u"1A", 0, true, 0},
        {"equal_signed_zero", u"-0", u"0", 0, false, 1},
        {"starts", u"AN", u"ANNA", 1, true, 1},
        {"starts_not", u"AN", u"JOHAN", 1, true, 0},
        {"ends", u"AN", u"JOHAN", 2, true, 1},
        {"ends_longer_than_value", u"XJOHAN", u"JOHAN", 2, true, 0},
        {"contains_gives_position", u"HA", u"JOHAN", 3, true, 3},
        {"contains_absent", u"HAN", u"HAAN", 3, true, 0},
        {"contains_empty_criterion", u"", u"", 3, true, 1},
        {"unknown_mode", u"A", u"A", 5, true, 0},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(TextMatch, QuestionMarks)
{
    // A ? stands for exactly one character, so mode 0 needs equal lengths; in mode 3 the pattern
    // slides along the value and H?N first fits at position 3.
    const MatchCase cases[] = {
        {"equal_one_character", u"J?HAN", u"JOHAN", 0, true, 1},
        {"equal_needs_same_length", u"J?HA", u"JOHAN", 0, true, 0},
        {"starts", u"J?H", u"JOHAN", 1, true, 1},
        {"ends_aligned_at_end", u"H?N", u"JOHAN", 2, true, 1},
        {"contains_slides", u"H?N", u"JOHAN", 3, true, 3},
        {"contains_none_fits", u"H?X", u"JOHAN", 3, true, 0},
        {"literal_without_wildcards", u"J?HAN", u"JOHAN", 0, false, 0},
        {"literal_question_mark", u"WAT?", u"WAT?", 0, false, 1},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(TextMatch, Stars)
{
    // parts_do_not_overlap: AB*BC needs AB and then BC after it, four characters, so ABC fails
    // even though both parts occur sharing the B. In AARDVARK the first R sits at position 3 with
    // an A after it at 6, hence 3.
    const MatchCase cases[] = {
        // One inner star: a pattern anchored at both ends in mode 0, parts in order in mode 3.
        {"equal_anchors_both_ends", u"A*D", u"ALFRED", 0, true, 1},
        {"equal_wrong_end", u"A*D", u"AARDVARK", 0, true, 0},
        {"contains_parts_in_order", u"A*D", u"AARDVARK", 3, true, 1},
        {"contains_position_of_first_part", u"R*A", u"AARDVARK", 3, true, 3},
        {"contains_order_matters", u"D*A", u"ALFRED", 3, true, 0},
        {"starts_with_pattern", u"J*H", u"JOHAN", 1, true, 1},
        {"ends_with_pattern", u"O*N", u"JOHAN", 2, true, 1},
        {"leading_star_equal_is_ends", u"*SON", u"JANSON", 0, true, 1},
        {"leading_star_equal_not_ends", u"*SON", u"SONJA", 0, true, 0},
        {"trailing_star_equal_is_starts", u"JAN*", u"JANSON", 0, true, 1},
        {"star_alone_matches_empty", u"*", u"", 0, true, 1},
        {"parts_do_not_overlap", u"AB*BC", u"ABC", 0, true, 0},
        {"end_part_not_reused", u"A*B*B", u"AB", 0, true, 0},
        {"star_with_question_mark", u"J?*N", u"JOHAN", 0, true, 1},
        {"star_literal_without_wildcards", u"A*D", u"A*D", 0, false, 1},
        {"no_pattern_without_wildcards", u"A*D", u"ALFRED", 0, false, 0},
        // Three or more stars: every part in order, the first and last anchored in mode 0.
        {"many_in_order", u"A*B*C*D", u"AXBXCXD", 0, true, 1},
        {"many_out_of_order", u"A*B*C*D", u"AXCXBXD", 0, true, 0},
        {"many_last_part_anchored", u"A*B*C*D", u"AXBXCXDX", 0, true, 0},
        {"many_first_fit_leaves_room", u"A*BC*C", u"ABCBC", 0, true, 1},
        {"many_contains", u"B*C*D", u"XXBXCXDXX", 3, true, 3},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(TextMatch, SpecialCriteria)
{
    // *** matches only the empty value; **# matches when the value does not begin with a capital,
    // empty included; **% also fails on a leading digit.
    const MatchCase cases[] = {
        {"empty_value", u"***", u"", 0, true, 1},
        {"empty_value_not", u"***", u"X", 0, true, 0},
        {"empty_literal_without_wildcards", u"***", u"", 0, false, 0},
        {"not_a_capital", u"**#", u"abc", 0, true, 1},
        {"not_a_capital_digit", u"**#", u"1A", 0, true, 1},
        {"not_a_capital_empty", u"**#", u"", 0, true, 1},
        {"not_a_capital_is_capital", u"**#", u"Abc", 0, true, 0},
        {"not_capital_or_digit", u"**%", u"-a", 0, true, 1},
        {"not_capital_or_digit_digit", u"**%", u"1a", 0, true, 0},
        {"not_capital_or_digit_capital", u"**%", u"Z", 0, true, 0},
    };
    runCases(std::begin(cases), std::end(cases));
}

// The modes of the condition language compare the whole criterion; splitting at stars there
// used to yield nonsense modes (7|1 is 7, 10|1 is 11) and wrong answers.
TEST(TextMatch, ComparisonModesCompareTheWholeCriterion)
{
    // Numbers compare by value, so 9 is below 10, and texts by character code; 9 against A is not
    // greater-or-equal. Stars and question marks stay plain characters here even with wildcards
    // on, so *A sorts below B.
    const MatchCase cases[] = {
        {"less_numbers_by_value", u"10", u"9", 7, true, 1},
        {"greater_numbers_by_value", u"10", u"9", 8, true, 0},
        {"less_texts_by_code", u"B", u"A", 7, true, 1},
        {"less_or_equal_numbers", u"5", u"5,0", 9, true, 1},
        {"greater_or_equal_text_vs_number", u"A", u"9", 10, true, 0},
        {"star_is_a_character_ge", u"M*", u"Z", 10, true, 1},
        {"star_is_a_character_lt", u"M*", u"M", 7, true, 1},
        {"star_value_equals_criterion", u"M*", u"M*", 9, true, 1},
        {"leading_star_kept", u"*A", u"B", 8, true, 1},
        {"question_mark_kept", u"A?", u"AB", 9, true, 0},
    };
    runCases(std::begin(cases), std::end(cases));
}

// A pattern with many stars against a long value that almost matches: a backtracking
// matcher takes exponential time here, the ordered first-fit scan one pass per part.
TEST(TextMatch, ManyStarsOnLongValue)
{
    const QString value = QString(20000, u'A');
    QString missing;
    for (int i = 0; i < 300; ++i)
        missing += QStringLiteral("A*");
    // present is 300 copies of A* followed by A, which the 20000 A's fit in every mode; missing
    // ends in B, which the value lacks, so every mode must return 0.
    const QString present = missing + QStringLiteral("A");
    missing += QStringLiteral("B");
    for (int mode : {0, 1, 2, 3}) {
        EXPECT_EQ(Match(missing, value, mode, true), 0) << mode;
        EXPECT_GT(Match(present, value, mode, true), 0) << mode;
    }
    // A sits at position 5001 and B at 10002, so mode 3 reports 5001, where the first part fits.
    const QString spread = QString(5000, u'X') + u'A' + QString(5000, u'X') + u'B';
    EXPECT_EQ(Match(QStringLiteral("*A*?*B"), spread, 0, true), 1);
    EXPECT_EQ(Match(QStringLiteral("A*?*B"), spread, 3, true), 5001);
}

TEST(TextMatch, AccentFoldingTable)
{
    // ª and every letter from À to ÿ; Ì..Ï, Ý and õ are not in the table.
    QString in = QStringLiteral("\u00AA");
    // The loop variable is char16_t, which can hold 0x100, so the condition c <= 0xFF ends the
    // loop.
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        in += QChar(c);
    // Capitals fold to capitals and small letters to small letters; letters without an entry are
    // returned unchanged.
    const QString expected = QStringLiteral("a"
                                            "AAAAAAACEEEE\u00CC\u00CD\u00CE\u00CF"
                                            "\u00D0NOOOOO\u00D7OUUUU\u00DD\u00DE\u00DF"
                                            "aaaaaaaceeeeiiii"
                                            "\u00F0nooo\u00F5o\u00F7ouuuuy\u00FEy");
    EXPECT_EQ(textmatch::foldAccents(in), expected);
    EXPECT_EQ(textmatch::foldAccents(u"Café Zoë"), QStringLiteral("Cafe Zoe"));
    EXPECT_EQ(textmatch::foldedLetter(u'\u0160'), QChar(u'\u0160')); // outside Latin-1

    EXPECT_TRUE(textmatch::hasAccents(u"Café"));
    EXPECT_TRUE(textmatch::hasAccents(u"\u00AA"));
    EXPECT_FALSE(textmatch::hasAccents(u"Cafe"));
    EXPECT_FALSE(textmatch::hasAccents(u"\u00F5\u00CC")); // not folded, so not accents here
}

TEST(TextMatch, UpperCasings)
{
    // Sort keys: only a..z and ä, ö, ü.
    EXPECT_EQ(textmatch::upper(u"abc xyz \u00E4\u00F6\u00FC \u00E9\u00E0\u00DF 1-?"),
              QStringLiteral("ABC XYZ \u00C4\u00D6\u00DC \u00E9\u00E0\u00DF 1-?"));
    // Searching: every letter with a single capital, and never a change in length.
    const QString s = textmatch::upperForSearch(u"caf\u00E9 \u00DF\u00FF");
    // ÿ becomes Ÿ at U+0178 and ß stays one character, so the result has the same length as the
    // input.
    EXPECT_EQ(s, QStringLiteral("CAF\u00C9 \u00DF\u0178"));
}

TEST(TextMatch, ReadsAsNumber)
{
    struct Case
    {
        const char16_t* text;
        bool number;
        double value;
    };
    // Accepted forms take an optional sign, digits and at most one point or comma with a digit on
    // some side; spaces, exponents, hex, inf, nan, repeated separators or signs and non-ASCII
    // digits are rejected.
    const Case cases[] = {
        {u"12", true, 12},    {u"-1,5", true, -1.5},  {u"+3.25", true, 3.25},
        {u",5", true, 0.5},   {u"7.", true, 7},       {u"007", true, 7},
        {u"", false, 0},      {u"-", false, 0},       {u",", false, 0},
        {u"inf", false, 0},   {u"nan", false, 0},     {u"0x10", false, 0},
        {u" 1", false, 0},    {u"1 ", false, 0},      {u"1e5", false, 0},
        {u"1,2,3", false, 0}, {u"1.000,5", false, 0}, {u"--1", false, 0},
        {u"1-", false, 0},    {u"\u0661", false, 0}, // Arabic-Indic digit one
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Starting at -99 means a value left unset by a successful call shows up in the value
        // check.
        double v = -99;
        EXPECT_EQ(textmatch::readsAsNumber(text, &v), c.number) << text.toStdString();
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value) << text.toStdString();
        }
    }
}

} // namespace

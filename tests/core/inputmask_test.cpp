/*
 * Checks how the program's stored input masks become Qt QLineEdit masks, plus the helpers that
 * read the blank character and the [IBAN] marker, tell whether literals are saved, and measure the
 * length a mask takes. One case table drives both toQtMask and savesLiterals, and further tests
 * cover locale separators and length.
 */
#include "core/inputmask.h"

#include <gtest/gtest.h>

namespace {

// stored is the program's own mask syntax, qt is the Qt mask expected from it, and savesLiterals
// says whether the stored value keeps literal characters.
struct MaskCase
{
    const char* name;
    const char* stored;
    const char* qt;
    bool savesLiterals;
};

// The masks the program sets itself, then masks as users write them.
const MaskCase kMaskCases[] = {
    {"date_day_first", R"(!99\-99\-9999)", "00-00-0000;_", true},
    {"date_year_first", R"(!9999\-99\-99)", "0000-00-00;_", true},
    {"time_with_seconds", R"(!99\:99\:99)", R"(00:00:00;_)", true},
    {"time", R"(!99\:99)", R"(00:00;_)", true},
    {"postcode", "!9999 ll", "0000 aa;_", true},
    {"required_digits_and_letters", "0000 LL;0;_", "9999 AA;_", false},
    {"case_switches", ">L<lll<>ccc", ">A<aaa!xxx;_", true},
    {"alphanumeric_and_any", "AaCc", "NnXx;_", true},
    {"sign_and_digits", "#999", "#000;_", true},
    {"blank_character", "00/00;1; ", "99/99; ", true},
    {"separators", "00:00 00/00", "99:99 99/99;_", true},
    {"qt_letters_are_literals", "NX-Hh-Bb-Dd", R"(\N\X-\H\h-\B\b-\D\d;_)", true},
    {"qt_brackets_are_literals", "{00}", R"(\{99\};_)", true},
    {"escaped_mask_characters", R"(\0\9\L\A\!\>\#)", R"(\0\9L\A\!\>\#;_)", true},
    {"underscore_is_a_blank", "00_00", "99 99;_", true},
    {"iban_marker_removed", "[IBAN]>LL00 AAAA 0000 0000 00", ">AA99 NNNN 9999 9999 99;_", true},
    {"quoted_segment_removed", R"(>LL[" tekst "]00)", ">AA99;_", true},
    {"literal_semicolon_dropped", R"(00\;00;0)", "9999;_", false},
    {"trailing_backslash_ignored", "00\\", "99;_", true},
    {"empty", "", "", true},
    // Nothing to type into: no mask rather than a box that takes nothing.
    {"only_directives", "!>", "", true},
};

TEST(InputMask, translates_stored_masks_into_qt_masks)
{
    // Stored 0 and L become Qt 9 and A (required) and stored 9 and l become Qt 0 and a (optional).
    // A leading ! is dropped, <> becomes Qt's !, _ becomes a blank, Qt mask letters meant as
    // literals are escaped, and ;_ is appended unless nothing is left to type into.
    for (const MaskCase& c : kMaskCases) {
        SCOPED_TRACE(c.name);
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(inputmask::toQtMask(stored).toStdString(), std::string(c.qt));
        EXPECT_EQ(inputmask::savesLiterals(stored), c.savesLiterals);
    }
}

TEST(InputMask, separators_can_follow_the_locale)
{
    // The extra arguments replace the date and the time separator.
    EXPECT_EQ(inputmask::toQtMask(QStringLiteral("00/00/0000"), u'-').toStdString(),
              "99-99-9999;_");
    // A separator that is itself a Qt mask character stays a literal.
    EXPECT_EQ(inputmask::toQtMask(QStringLiteral("00:00"), u'/', u'h').toStdString(),
              R"(99\h99;_)");
}

TEST(InputMask, blank_character_and_markers)
{
    EXPECT_EQ(inputmask::blankChar(QStringLiteral("!99\\:99")), u'_');
    EXPECT_EQ(inputmask::blankChar(QStringLiteral("00;1;*")), u'*');
    EXPECT_TRUE(inputmask::hasIbanCheck(QStringLiteral(">LL00[IBAN]")));
    EXPECT_FALSE(inputmask::hasIbanCheck(QStringLiteral(">LL00")));
}

TEST(InputMask, measured_length_leaves_out_directives_and_markers)
{
    struct
    {
        const char* name;
        const char* stored;
        int length;
    } cases[] = {
        {"date", R"(!99\-99\-9999)", 10},
        {"postcode", "!9999 ll", 7},
        {"sections_not_counted", "0000 LL;0;_", 7},
        {"iban", "[IBAN]>LL00 AAAA 0000 0000 00", 22},
        {"quoted_segment", R"(>LL[" tekst "]00)", 4},
        {"case_switches", "<>LL<ll", 4},
    };
    // Only positions the user sees count: directives such as ! < >, escape backslashes, sections
    // after ';', [IBAN] and quoted [" "] segments are left out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inputmask::measuredLength(QString::fromUtf8(c.stored)), c.length);
    }
}

} // namespace

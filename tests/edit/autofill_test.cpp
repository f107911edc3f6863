#include "edit/autofill.h"

#include "core/addressfile.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPostcode = 1;
constexpr int kPlace = 2;

// Field 2 is filled from records whose field 1 starts with the same three characters.
std::unique_ptr<AddressFile> postcodeFile()
{
    auto f = makeTestFile({0, 0}, 4);
    FieldDef& place = f->fields.at(kPlace);
    place.setU8(FieldDef::AutoFillFieldOff, kPostcode);
    place.setU8(FieldDef::AutoFillOptionsOff, autofill::kFirstChars);
    place.setU8(FieldDef::AutoFillCharsOff, 3);
    f->records.RecordAt(1).SetVeldStr(kPostcode, QStringLiteral("1234 AB"));
    f->records.RecordAt(1).SetVeldStr(kPlace, QStringLiteral("Utrecht"));
    f->records.RecordAt(3).SetVeldStr(kPlace, QStringLiteral("Eigen"));
    return f;
}

TEST(AutoFill, a_typed_activation_value_fills_an_empty_target_with_undo)
{
    auto f = postcodeFile();
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    const int before = undo.steps();
    const EditOutcome out = editor.commitText(2, kPostcode, QStringLiteral("123 xy"));
    EXPECT_EQ(out.autoFilled, 1);
    EXPECT_EQ(f->records.RecordAt(2).PrintStr(kPlace), QStringLiteral("Utrecht"));
    // A target that has a value keeps it; another start of the postcode finds nothing.
    (void)editor.commitText(3, kPostcode, QStringLiteral("1239"));
    EXPECT_EQ(f->records.RecordAt(3).PrintStr(kPlace), QStringLiteral("Eigen"));
    (void)editor.commitText(4, kPostcode, QStringLiteral("9999"));
    EXPECT_EQ(f->records.RecordAt(4).PrintStr(kPlace), QString());
    // The fill went through the edit path: it has its own undo step.
    EXPECT_GE(undo.steps(), before + 2);
}

TEST(AutoFill, options_change_what_qualifies)
{
    auto f = postcodeFile();
    f->records.RecordAt(3).SetVeldStr(kPostcode, QStringLiteral("1234 ZZ"));
    FieldDef& place = f->fields.at(kPlace);
    // Whole values must match: "1234 AB" is not "1234 ab" with the same case asked.
    place.setU8(FieldDef::AutoFillOptionsOff, autofill::kSameCase);
    f->records.RecordAt(2).SetVeldStr(kPostcode, QStringLiteral("1234 ab"));
    EXPECT_FALSE(autofill::valueFor(*f, 2, kPlace).has_value());
    place.setU8(FieldDef::AutoFillOptionsOff, 0);
    EXPECT_EQ(autofill::valueFor(*f, 2, kPlace), QStringLiteral("Utrecht"));
    // From the bottom up the later record wins.
    place.setU8(FieldDef::AutoFillOptionsOff, autofill::kFirstChars | autofill::kBottomUp);
    EXPECT_EQ(autofill::valueFor(*f, 2, kPlace), QStringLiteral("Eigen"));
    // Overwrite fills a target that has a value.
    place.setU8(FieldDef::AutoFillOptionsOff, autofill::kFirstChars);
    EXPECT_FALSE(autofill::valueFor(*f, 3, kPlace).has_value());
    place.setU8(FieldDef::AutoFillOptionsOff, autofill::kFirstChars | autofill::kOverwrite);
    EXPECT_EQ(autofill::valueFor(*f, 3, kPlace), QStringLiteral("Utrecht"));
    // Copying the activation value itself.
    place.setU8(FieldDef::AutoFillOptionsOff, autofill::kCopyActivation);
    EXPECT_EQ(autofill::valueFor(*f, 2, kPlace), QStringLiteral("1234 ab"));
}

TEST(AutoFill, all_existing_records_at_once)
{
    auto f = postcodeFile();
    f->records.RecordAt(2).SetVeldStr(kPostcode, QStringLiteral("1234 CD"));
    f->records.RecordAt(4).SetVeldStr(kPostcode, QStringLiteral("1230 EF"));
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    EXPECT_EQ(autofill::runAll(editor, kPlace), 2);
    EXPECT_EQ(f->records.RecordAt(2).PrintStr(kPlace), QStringLiteral("Utrecht"));
    EXPECT_EQ(f->records.RecordAt(4).PrintStr(kPlace), QStringLiteral("Utrecht"));
    EXPECT_EQ(f->records.RecordAt(3).PrintStr(kPlace), QStringLiteral("Eigen"));
}

} // namespace

/*
 * Tests the field controls that makeFieldControl, makeFreeLabel and makeBevel build for the edit
 * screen, query form, placement mode and grid. TestHost plays the screen. It owns the file, undo
 * list, asker and record editor, gives the controls their parent page and shown record index, and
 * records each committed (record, field) pair. Each test builds a small file with makeTestFile,
 * shapes field definitions through their byte offsets, and checks the control kind, layout and
 * limits. It also checks that a commit goes through the editor with undo and change marks, or is
 * refused without side effects.
 */
#include "ui/editcontrols.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "recordtestfile.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

/// A screen for the controls: one page, the record shown, the commits it heard.
class TestHost final : public EditHost
{
public:
    // The editor is built from file, undo and asker, so those members must stay declared before
    // it.
    explicit TestHost(std::unique_ptr<AddressFile> f)
        : file(std::move(f)), editor(*file, undo, &asker)
    {
        page.resize(800, 600);
    }

    AddressFile* hostFile() const override { return file.get(); }
    // The interface returns non-const pointers from const methods, hence the casts on these
    // members.
    RecordEditor* hostEditor() const override { return const_cast<RecordEditor*>(&editor); }
    MessageAsker* hostAsker() const override { return const_cast<ScriptedAsker*>(&asker); }
    QWidget* parentFor(int) override { return &page; }
    int shownIndex() const override { return shown; }
    void valueCommitted(int recordIndex, int field) override
    {
        commits.push_back({recordIndex, field});
    }
    void controlFocused(int) override {}

    std::unique_ptr<AddressFile> file;
    UndoList undo;
    ScriptedAsker asker;
    RecordEditor editor;
    QWidget page;
    // The record index controls work on; query-form tests set it to 0, edit tests use 1.
    int shown = 1;
    // Each entry is a (record index, field) pair, in commit order.
    std::vector<std::pair<int, int>> commits;
};

// makeFieldControl returns a raw pointer that the test then owns; the unique_ptr deletes it at the
// end of the test.
std::unique_ptr<TMyComponent> control(TestHost& host, int field, int mode)
{
    return std::unique_ptr<TMyComponent>(makeFieldControl(host, field, mode));
}

// Starts at record 1, leaving record 0 alone, and clears every change mark so a test can see
// whether a commit sets one.
void clearChangeMarks(AddressFile& file)
{
    for (int i = 1; i < file.records.count(); ++i)
        file.records.RecordAt(i).attr &= ~TGegevens::kChanged;
}

TEST(EditControls, ControlKindFollowsTheFieldTypeAndMode)
{
    struct Case
    {
        const char* name;
        int type;
        quint8 flags1;
        int lines;
        int mode;
        TMy_Ctrls kind;
    };
    using K = TMy_Ctrls;
    const int edit = editmode::kEdit, query = editmode::kQuery, grid = editmode::kGrid;
    // The type number, Flags1 bits, line count (stored at Value32Off) and mode together choose the
    // kind. A standard field with 1 line is a masked edit and with 3 lines a memo; a picture is a
    // button unless flag 0x04 shows it inline.
    const std::vector<Case> cases = {
        {"klikbox", 5, 0, 0, edit, K::My_CheckBox},
        {"klikbox_query", 6, 0, 0, query, K::My_CheckBox},
        {"record_read_only", 99, 0, 0, edit, K::My_CheckBox},
        {"groot_tekstveld", 7, 0, 0, edit, K::My_Memo},
        {"standaard_one_line", 0, 0, 1, edit, K::My_MaskEdit},
        {"standaard_three_lines", 0, 0, 3, edit, K::My_Memo},
        {"barcode_two_lines", 38, 0, 2, query, K::My_Memo},
        {"memo", 10, 0, 0, edit, K::My_Button},
        {"memo_query", 10, 0, 0, query, K::My_MaskEdit},
        {"picture_button", 11, 0, 0, edit, K::My_Button},
        {"picture_inline", 11, 0x04, 0, edit, K::My_Graph},
        {"picture_query", 11, 0x04, 0, query, K::My_MaskEdit},
        {"selectielijst", 24, 0, 0, query, K::My_CheckList},
        {"keuzelijst", 25, 0, 0, edit, K::My_Combo},
        {"whole_number", 26, 0, 0, edit, K::My_SpinEdit},
        {"whole_number_plain_edit", 26, 0x08, 0, query, K::My_MaskEdit},
        {"whole_number_in_grid", 26, 0, 0, grid, K::My_MaskEdit},
        {"datum", 33, 0, 0, edit, K::My_MaskEdit},
        {"geld", 28, 0, 0, query, K::My_MaskEdit},
    };
    for (const Case& c : cases) {
        auto file = makeTestFile({c.type}, 1);
        FieldDef& d = file->fields.at(1);
        d.setU8(FieldDef::Flags1Off, c.flags1);
        // A line count of 0 leaves Value32Off at its default.
        if (c.lines > 0)
            d.setI32(FieldDef::Value32Off, c.lines);
        TestHost host(std::move(file));
        auto ctl = control(host, 1, c.mode);
        ASSERT_NE(ctl, nullptr) << c.name;
        EXPECT_EQ(int(ctl->isType()), int(c.kind)) << c.name;
        EXPECT_EQ(ctl->mode(), c.mode) << c.name;
        ASSERT_NE(ctl->instance(), nullptr) << c.name;
        // Grid editors are not checked for a parent; the other modes must sit on the host's page.
        if (c.mode != grid) {
            EXPECT_EQ(ctl->instance()->parentWidget(), &host.page) << c.name;
        }
    }
    TestHost none(makeTestFile({0}, 1));
    // The file has only field 1, so asking for field 2 yields null rather than a control.
    EXPECT_EQ(makeFieldControl(none, 2, editmode::kEdit), nullptr) << "no such field";
}

TEST(EditControls, MaskedEditTakesCaseAndLengthFromTheType)
{
    struct Case
    {
        const char* name;
        int type;
        quint8 flags1;
        qint32 value32;
        const char* typed;
        const char* shown;
        int maxLength;
    };
    // For money, Value32Off 5 gives a length of 5 + 4 = 9, while 0 falls back to 11. A counter
    // with 7 still gets 4, and a yes/no field takes one letter, upper-cased.
    const std::vector<Case> cases = {
        {"standaard", 0, 0, 0, "Jan de Vries", "Jan de Vries", 20},
        {"lower_case_variant", 15, 0, 0, "Jan@Example.NL", "jan@example.nl", 20},
        {"upper_case_variant", 64, 0, 0, "utrecht", "UTRECHT", 20},
        {"yes_no_one_upper_letter", 3, 0, 0, "j", "J", 1},
        {"money_digits_plus_four", 28, 0, 5, "12", "12", 9},
        {"money_digits_out_of_range", 28, 0, 0, "12", "12", 11},
        {"counter_at_least_four", 30, 0, 7, "7", "7", 4},
        {"barcode_upper_with_flag", 38, 0x20, 0, "ab12", "AB12", 20},
        {"barcode_as_typed", 38, 0, 0, "ab12", "ab12", 20},
    };
    for (const Case& c : cases) {
        auto file = makeTestFile({c.type}, 1);
        file->fields.at(1).setU8(FieldDef::Flags1Off, c.flags1);
        file->fields.at(1).setI32(FieldDef::Value32Off, c.value32);
        TestHost host(std::move(file));
        auto ctl = control(host, 1, editmode::kQuery);
        auto* edit = qobject_cast<QLineEdit*>(ctl->instance());
        ASSERT_NE(edit, nullptr) << c.name;
        // Cleared first so the typed text alone decides what is shown and whether the case
        // conversion applies.
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(str(edit->text()), c.shown) << c.name;
        EXPECT_EQ(edit->maxLength(), c.maxLength) << c.name;
    }
}

TEST(EditControls, CaptionSitsWhereThePositionSays)
{
    auto file = makeTestFile({0}, 1);
    // The "&" is not shown, so the caption width below is measured on "Naam :" without it.
    file->setFieldName(1, QStringLiteral("&Naam :"));
    FieldDef& d = file->fields.at(1);
    d.setU16(FieldDef::PosXOff, 200);
    d.setU16(FieldDef::PosYOff, 100);
    TestHost host(std::move(file));
    auto ctl = control(host, 1, editmode::kEdit);
    auto* edit = qobject_cast<QLineEdit*>(ctl->instance());
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(ctl->caption(), nullptr);
    const QRect r = edit->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(200, 100));
    const QFontMetrics fm(ctl->caption()->font());
    const int w = fm.horizontalAdvance(QStringLiteral("Naam :"));
    const int h = fm.height();

    struct Case
    {
        const char* name;
        TTekstPositie position;
        QPoint at;
    };
    // The offsets are those the control applies. Left puts the caption w + 4 pixels before the
    // edit and 3 down; top puts it h + 2 above; right puts it 3 past the edit's right edge; below
    // puts it 2 under the edit.
    const std::vector<Case> cases = {
        {"left", TTekstPositie::haLeft, QPoint(r.left() - w - 4, r.top() + 3)},
        {"top", TTekstPositie::haTop, QPoint(r.left(), r.top() - h - 2)},
        {"right", TTekstPositie::haRight, QPoint(r.left() + r.width() + 3, r.top() + 3)},
        {"below", TTekstPositie::haBelow, QPoint(r.left(), r.top() + r.height() + 2)},
    };
    for (const Case& c : cases) {
        ctl->SetTekstPositie(c.position);
        EXPECT_EQ(ctl->caption()->pos(), c.at) << c.name;
        EXPECT_FALSE(ctl->caption()->isHidden()) << c.name;
        EXPECT_TRUE(edit->placeholderText().isEmpty()) << c.name;
        // Each change is written back into the field definition's caption position byte.
        EXPECT_EQ(host.file->fields.at(1).u8(FieldDef::CaptionPosOff), int(c.position))
            << c.name << ": stored back";
    }
    ctl->SetTekstPositie(TTekstPositie::haNone);
    EXPECT_TRUE(ctl->caption()->isHidden());
    // With no caption position, the caption is hidden and the name, without the "&", appears as
    // the edit's placeholder.
    EXPECT_EQ(str(edit->placeholderText()), "Naam :") << "the name as grey placeholder";

    // Moving keeps the caption beside the control.
    ctl->SetTekstPositie(TTekstPositie::haRight);
    ctl->SetTopLeft(300, 50);
    // At x 300 the right caption moves with the control: x is 300 + width + 3 and y is 50 + 3.
    EXPECT_EQ(ctl->caption()->pos(), QPoint(300 + r.width() + 3, 53));
}

TEST(EditControls, MovingSnapsToTheGridAndKeepsALeftCaptionOnScreen)
{
    struct Case
    {
        const char* name;
        int x, y, dx, dy, grid;
        TTekstPositie position;
        int wantX, wantY; // -1: the caption's width + 4
    };
    using P = TTekstPositie;
    // Positions snap to the nearest multiple of the grid, and exactly half rounds down. With grid
    // 5, 103 goes to 105 and 108 to 110; with grid 4, 106 goes to 104. With grid 7, an unmoved y
    // of 100 still snaps to 98, and 104 goes to 105.
    const std::vector<Case> cases = {
        {"rounds_down", 100, 100, 2, 1, 5, P::haTop, 100, 100},
        {"rounds_up", 100, 100, 3, 8, 5, P::haTop, 105, 110},
        {"half_rounds_down", 100, 100, 2, 6, 4, P::haTop, 100, 104},
        {"odd_grid_past_half_rounds_up", 100, 100, 4, 0, 7, P::haTop, 105, 98},
        {"grid_below_two_does_not_snap", 100, 100, 3, 1, 1, P::haTop, 103, 101},
        {"x_not_below_zero", 10, 100, -40, 0, 5, P::haTop, 0, 100},
        {"y_at_least_one", 100, 10, 0, -40, 5, P::haTop, 100, 1},
        {"left_caption_stays_on_screen", 150, 100, -140, 0, 5, P::haLeft, -1, 100},
        {"left_caption_already_clear", 300, 100, -10, 0, 5, P::haLeft, 290, 100},
    };
    for (const Case& c : cases) {
        auto file = makeTestFile({0}, 1);
        file->setFieldName(1, QStringLiteral("Woonplaats"));
        file->fields.at(1).setU16(FieldDef::PosXOff, quint16(c.x));
        file->fields.at(1).setU16(FieldDef::PosYOff, quint16(c.y));
        file->fields.at(1).setU8(FieldDef::CaptionPosOff, quint8(c.position));
        TestHost host(std::move(file));
        auto ctl = control(host, 1, editmode::kPlacement);
        ctl->SetDeltaMove(c.dx, c.dy, c.grid);
        const int captionWidth =
            QFontMetrics(ctl->caption()->font()).horizontalAdvance(QStringLiteral("Woonplaats"));
        // −1 in the table stands for the caption-dependent x, which is only known once the font is
        // measured.
        const int wantX = c.wantX < 0 ? captionWidth + 4 : c.wantX;
        EXPECT_EQ(ctl->GetXpos(), wantX) << c.name;
        EXPECT_EQ(ctl->GetYpos(), c.wantY) << c.name;
        EXPECT_EQ(ctl->instance()->pos(), QPoint(wantX, c.wantY)) << c.name;
        if (c.position == P::haLeft) {
            EXPECT_GE(ctl->caption()->x(), 0) << c.name;
        }
    }
}

TEST(EditControls, InvalidDateIsRefusedAndTheStoredDateReturns)
{
    auto file = makeTestFile({33}, 2);
    TestHost host(std::move(file));
    // The date is stored in year-month-day form, which the check on "20210315" below relies on.
    ASSERT_TRUE(host.editor.commitText(1, 1, QStringLiteral("15-03-2021")).stored);
    clearChangeMarks(*host.file);
    const int undoBefore = int(host.undo.lines().size());
    auto ctl = control(host, 1, editmode::kEdit);
    auto* edit = qobject_cast<QLineEdit*>(ctl->instance());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(str(edit->text()), "15-03-2021");

    edit->setText(QStringLiteral("31-02-2021"));
    // 31 February fails validation. MyOnExit returns false and asks one question, and the record,
    // change mark, undo list and commits stay as before.
    EXPECT_FALSE(ctl->MyOnExit());
    ASSERT_EQ(host.asker.asked().size(), 1);
    EXPECT_EQ(str(host.asker.asked().first().text),
              "Ongeldige datum! Datum opmaak is dag-maand-jaar");
    EXPECT_EQ(str(edit->text()), "15-03-2021") << "the stored value is shown again";
    EXPECT_EQ(str(host.file->records.RecordAt(1).VeldStr(1).toText()), "20210315");
    EXPECT_FALSE(host.file->records.RecordAt(1).attr & TGegevens::kChanged);
    EXPECT_EQ(int(host.undo.lines().size()), undoBefore);
    EXPECT_TRUE(host.commits.empty());

    // Leaving the control again without typing stores nothing and asks nothing.
    EXPECT_TRUE(ctl->MyOnExit());
    EXPECT_EQ(host.asker.asked().size(), 1);
}

TEST(EditControls, ValidValueCommitsThroughTheEditPathWithUndo)
{
    auto file = makeTestFile({0, 33}, 2);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Jan"));
    clearChangeMarks(*file);
    TestHost host(std::move(file));
    auto name = control(host, 1, editmode::kEdit);
    auto* edit = qobject_cast<QLineEdit*>(name->instance());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(str(edit->text()), "Jan");

    edit->setText(QStringLiteral("Piet"));
    EXPECT_TRUE(name->MyOnExit());
    const TGegevens& rec = host.file->records.RecordAt(1);
    EXPECT_EQ(str(rec.PrintStr(1)), "Piet");
    EXPECT_TRUE(rec.attr & TGegevens::kChanged);
    EXPECT_FALSE(host.undo.isEmpty()) << "the change is in the undo list";
    ASSERT_EQ(host.commits.size(), 1u);
    // The pair is (record 1, field 1), the record the host shows and the control's field.
    EXPECT_EQ(host.commits[0], std::make_pair(1, 1));
    EXPECT_EQ(str(host.file->records.RecordAt(2).PrintStr(1)), "") << "other records untouched";

    // A date typed in the mask is stored in its stored form.
    auto date = control(host, 2, editmode::kEdit);
    auto* dateEdit = qobject_cast<QLineEdit*>(date->instance());
    dateEdit->setText(QStringLiteral("01-12-1999"));
    EXPECT_TRUE(date->MyOnExit());
    // The typed day-month-year date is stored as 19991201 but still shown in the mask as typed.
    EXPECT_EQ(str(rec.VeldStr(2).toText()), "19991201");
    EXPECT_EQ(str(dateEdit->text()), "01-12-1999");
}

TEST(EditControls, ReadOnlyFieldsGetTheirHintsAndNoKeyboardStop)
{
    auto file = makeTestFile({0, 0, 0}, 1);
    // Flag 0x20 in Flags2 makes the field read-only. The control then takes focus only by click,
    // so tabbing skips it.
    file->fields.at(1).setU8(FieldDef::Flags2Off, 0x20);
    // A global field keeps StrongFocus and stays a tab stop, with its own hint.
    file->fields.at(2).setU8(FieldDef::Flags3Off, FieldDef::kGlobalBit);
    TestHost host(std::move(file));
    auto readOnly = control(host, 1, editmode::kEdit);
    EXPECT_EQ(str(readOnly->hintText()), "Alleen lezen\u00A0|");
    EXPECT_TRUE(readOnly->IsReadOnly());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(readOnly->instance())->isReadOnly());
    EXPECT_EQ(readOnly->instance()->focusPolicy(), Qt::ClickFocus);

    auto global = control(host, 2, editmode::kEdit);
    EXPECT_EQ(str(global->hintText()), "Algemeen veld\u00A0|");
    EXPECT_EQ(global->instance()->focusPolicy(), Qt::StrongFocus);

    auto queried = control(host, 1, editmode::kQuery);
    // On the query form even the read-only field accepts typing, since criteria may be entered for
    // any field.
    EXPECT_FALSE(queried->IsReadOnly()) << "criteria may be typed for any field";
}

TEST(EditControls, QueryFormMemoAndPictureAreYesNoEdits)
{
    auto file = makeTestFile({10, 11}, 1);
    file->setFieldName(1, QStringLiteral("Notities"));
    file->setFieldName(2, QStringLiteral("Foto"));
    TestHost host(std::move(file));
    // Record 0 is shown, as on the query form.
    host.shown = 0;
    auto memo = control(host, 1, editmode::kQuery);
    auto picture = control(host, 2, editmode::kQuery);
    // On the query form, memo and picture fields become one-letter edits asking whether the field
    // holds data.
    EXPECT_EQ(str(memo->hintText()), "Notities (Memo) bevat gegevens (J/N)|");
    EXPECT_EQ(str(picture->hintText()), "Foto (Grafisch) bevat afbeelding (J/N)|");
    EXPECT_EQ(memo->TekstPositie(), TTekstPositie::haLeft);
    auto* edit = qobject_cast<QLineEdit*>(memo->instance());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 1);
    EXPECT_EQ(str(edit->text()), "") << "no criterion yet";
}

TEST(EditControls, QueryCheckBoxStartsGreyAndOnlyACheckedOrClearedBoxIsACriterion)
{
    auto file = makeTestFile({5}, 2);
    TestHost host(std::move(file));
    host.shown = 0;
    auto ctl = control(host, 1, editmode::kQuery);
    auto* box = qobject_cast<QCheckBox*>(ctl->instance());
    ASSERT_NE(box, nullptr);
    // Bit 0x80 of Flags1 marks that the field takes part in the query.
    const auto criterion = [&] { return (host.file->fields.at(1).flags1() & 0x80) != 0; };
    EXPECT_TRUE(box->isTristate());
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(criterion());

    box->setCheckState(Qt::Checked);
    EXPECT_TRUE(criterion());
    // Criteria are written to record 0, the shown record: 1 for checked, 0 for cleared and −1 for
    // no criterion.
    EXPECT_EQ(host.file->records.RecordAt(0).LogicValue(1), 1);

    box->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(criterion()) << "a cleared box asks for \"N\"";
    EXPECT_EQ(host.file->records.RecordAt(0).LogicValue(1), 0);

    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(criterion());
    EXPECT_EQ(host.file->records.RecordAt(0).LogicValue(1), -1);
    EXPECT_TRUE(host.undo.isEmpty()) << "criteria are not undone";

    // On the edit screen the box has two states and stores the record's value.
    host.shown = 1;
    auto edit = control(host, 1, editmode::kEdit);
    auto* editBox = qobject_cast<QCheckBox*>(edit->instance());
    EXPECT_FALSE(editBox->isTristate());
    editBox->setCheckState(Qt::Checked);
    EXPECT_EQ(host.file->records.RecordAt(1).LogicValue(1), 1);
}

TEST(EditControls, NumberBoxRange)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case
    {
        const char* name;
        qint32 lo, hi;
        int mode;
        int wantMin, wantMax;
    };
    // Equal or inverted limits mean no limit at all. A negative lower limit is kept, while a
    // positive one, or any limit on the query form, starts at 0.
    const std::vector<Case> cases = {
        {"zero_zero_has_no_limits", 0, 0, editmode::kEdit, kMin, kMax},
        {"negative_start", -10, 10, editmode::kEdit, -10, 10},
        {"positive_start_from_zero", 5, 50, editmode::kEdit, 0, 50},
        {"query_starts_at_zero", -10, 10, editmode::kQuery, 0, 10},
        {"upside_down_has_no_limits", 10, 5, editmode::kEdit, kMin, kMax},
    };
    for (const Case& c : cases) {
        auto file = makeTestFile({26}, 1);
        file->fields.at(1).setI32(FieldDef::Value32Off, c.lo);
        file->fields.at(1).setI32(FieldDef::Value36Off, c.hi);
        TestHost host(std::move(file));
        host.shown = c.mode == editmode::kQuery ? 0 : 1;
        auto ctl = control(host, 1, c.mode);
        auto* box = qobject_cast<QSpinBox*>(ctl->instance());
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->minimum(), c.wantMin) << c.name;
        EXPECT_EQ(box->maximum(), c.wantMax) << c.name;
    }

    // Without limits a large number typed is stored as it is.
    auto file = makeTestFile({26}, 1);
    TestHost host(std::move(file));
    auto ctl = control(host, 1, editmode::kEdit);
    auto* box = qobject_cast<QSpinBox*>(ctl->instance());
    box->selectAll();
    // The spin box stores while typing, so the value is in the record without MyOnExit.
    QTest::keyClicks(box, QStringLiteral("-123456"));
    EXPECT_EQ(host.file->records.RecordAt(1).VeldStr(1).toInteger(), -123456);
}

TEST(EditControls, ChoiceListPicksTheTypedItem)
{
    auto file = makeTestFile({25}, 1);
    const qint32 key = file->fields.at(1).key();
    // Choices live in the option store under "K", the field key and "!", numbered from 1.
    const QString tag = QStringLiteral("K%1!").arg(key);
    file->options.SetData(tag, 1, QStringLiteral("Rood"));
    file->options.SetData(tag, 2, QStringLiteral("Groen"));
    file->options.SetData(tag, 3, QStringLiteral("Blauw"));
    file->options.SetData(tag, 4, QStringLiteral("Verborgen  "));
    // With this setting the fourth stored choice is not offered, so the combo holds the empty item
    // and three colours.
    file->fields.at(1).setI32(FieldDef::Value32Off, 4);
    TestHost host(std::move(file));
    auto ctl = control(host, 1, editmode::kEdit);
    auto* combo = qobject_cast<QComboBox*>(ctl->instance());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 4) << "empty item first, the hidden choice left out";
    EXPECT_EQ(str(combo->itemText(0)), "");
    EXPECT_EQ(str(combo->itemText(1)), "Rood");

    struct Case
    {
        const char* typed;
        qint64 stored;
    };
    // Typing matches without regard to case and not only at the start: "au" starts no item but
    // picks Blauw, the only one containing it. Empty or unmatched text stores 0.
    const std::vector<Case> cases = {{"groen", 2}, {"au", 3}, {"", 0}, {"xyz", 0}};
    for (const Case& c : cases) {
        combo->setEditText(QString::fromUtf8(c.typed));
        ctl->MyOnExit();
        EXPECT_EQ(host.file->records.RecordAt(1).VeldStr(1).toInteger(), c.stored) << c.typed;
    }

    // A sorted list is offered in alphabetical order.
    host.file->fields.at(1).setU8(FieldDef::Flags1Off, 0x02);
    auto sorted = control(host, 1, editmode::kEdit);
    auto* sortedCombo = qobject_cast<QComboBox*>(sorted->instance());
    EXPECT_EQ(str(sortedCombo->itemText(1)), "Blauw");
    EXPECT_EQ(str(sortedCombo->itemText(3)), "Rood");
}

TEST(EditControls, EnterBreaksANonEmptyLineOfAMultiLineField)
{
    auto file = makeTestFile({7, 7}, 1);
    // Field 1 allows 4 lines and field 2 only 1, which decides whether Enter adds a line.
    file->fields.at(1).setI32(FieldDef::Value32Off, 4);
    file->fields.at(2).setI32(FieldDef::Value32Off, 1);
    TestHost host(std::move(file));
    auto multi = control(host, 1, editmode::kEdit);
    auto* memo = qobject_cast<QPlainTextEdit*>(multi->instance());
    ASSERT_NE(memo, nullptr);
    QTest::keyClicks(memo, QStringLiteral("Straat 1"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("Utrecht"));
    EXPECT_EQ(str(memo->toPlainText()), "Straat 1\nUtrecht");
    QTest::keyClick(memo, Qt::Key_Return);
    // The first Return after "Utrecht" starts an empty line; the second, on that empty line, adds
    // nothing more.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(str(memo->toPlainText()), "Straat 1\nUtrecht\n") << "an empty line moves on";

    auto single = control(host, 2, editmode::kEdit);
    auto* one = qobject_cast<QPlainTextEdit*>(single->instance());
    QTest::keyClicks(one, QStringLiteral("Tekst"));
    QTest::keyClick(one, Qt::Key_Return);
    // A one-line field ignores Return, so the text stays on one line.
    EXPECT_EQ(str(one->toPlainText()), "Tekst");

    multi->MyOnExit();
    // The stored text uses CR/LF line breaks and must begin with the two lines typed.
    EXPECT_EQ(str(host.file->records.RecordAt(1).PrintStr(1)).find("Straat 1\r\nUtrecht"), 0u);
}

TEST(EditControls, FreeLabelsAndShapesComeFromTheOptionStore)
{
    auto file = makeTestFile({0}, 1);
    // Free labels are tab-separated entries under "FLB" and shapes under "BVL". The checks below
    // show which values become the size, position, boldness, link and text.
    file->options.SetData(
        QStringLiteral("FLB"), 1,
        QStringLiteral("12\tclRed\t\t40\t60\t0\t0\t1\t9\twww.example.nl\tWelkom"));
    file->options.SetData(QStringLiteral("FLB"), 2,
                          QStringLiteral("2\tclBlack\t\t10\t10\t0\t0\t0\t2\tAlleen zoeken"));
    file->options.SetData(QStringLiteral("BVL"), 3,
                          QStringLiteral("2\t15\t200\t300\t2\t0\t1\tAdres"));
    TestHost host(std::move(file));

    std::unique_ptr<TMyFreeLabel> label(makeFreeLabel(host, 1, editmode::kEdit));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(str(label->text()), "Welkom");
    EXPECT_EQ(str(label->link()), "www.example.nl");
    EXPECT_EQ(str(label->hintText()), "Open: www.example.nl");
    EXPECT_EQ(label->instance()->pos(), QPoint(40, 60));
    EXPECT_EQ(label->instance()->font().pointSize(), 12);
    EXPECT_TRUE(label->instance()->font().bold());
    EXPECT_EQ(str(label->listName()), "[LBL] Welkom");
    QSignalSpy clicked(label.get(), &TMyComponent::linkActivated);
    QTest::mouseClick(label->instance(), Qt::LeftButton);
    ASSERT_EQ(clicked.size(), 1);

    // Entry 2 is shown on the query form only, so the edit screen gets null.
    EXPECT_EQ(makeFreeLabel(host, 2, editmode::kEdit), nullptr) << "query form only";
    std::unique_ptr<TMyFreeLabel> queryLabel(makeFreeLabel(host, 2, editmode::kQuery));
    ASSERT_NE(queryLabel, nullptr);
    // Its size value of 2 is below 3, so the default 8 is used.
    EXPECT_EQ(queryLabel->instance()->font().pointSize(), 8) << "a size below 3 reads as 8";
    EXPECT_EQ(makeFreeLabel(host, 5, editmode::kEdit), nullptr) << "no entry";

    std::unique_ptr<TMyBevel> line(makeBevel(host, 3, editmode::kEdit));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->shape(), TMyBevel::HorizontalLine);
    EXPECT_EQ(str(line->listName()), "[—] H-Lijn (3)");
    // Moving 15 by 7 gives 22, which snaps to 20 on grid 5; Save writes it back into the second
    // tab-separated value.
    line->SetDeltaMove(7, 0, 5);
    line->Save();
    EXPECT_EQ(str(host.file->options.value(QStringLiteral("BVL"), 3)),
              "2\t20\t200\t300\t2\t0\t1\tAdres");
}

TEST(EditControls, GridEditsATextCellInPlace)
{
    auto file = makeTestFile({0, 0}, 3);
    for (int f = 1; f <= 2; ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("Jan"));
    clearChangeMarks(*file);
    UndoList undo;
    ScriptedAsker asker;
    RecordEditor editor(*file, undo, &asker);
    RecordGrid grid;
    grid.resize(600, 400);
    grid.setFile(file.get());
    // Model row 1, column 1 shows record 2, field 1, the pair recordEdited reports below.
    grid.view()->setCurrentIndex(grid.model()->index(1, 1));
    QSignalSpy edited(&grid, &RecordGrid::recordEdited);

    QTest::keyClick(grid.view(), Qt::Key_F6);
    // F6 opens a cell editor only once the grid has an editor and asker to commit through.
    EXPECT_EQ(grid.cellEditor(), nullptr) << "no edit path, no editing";

    grid.setEditor(&editor, &asker);
    QTest::keyClick(grid.view(), Qt::Key_F6);
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->mode(), editmode::kGrid);
    auto* edit = qobject_cast<QLineEdit*>(grid.cellEditor()->instance());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(str(edit->text()), "Jan");
    edit->setText(QStringLiteral("Piet"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(grid.cellEditor(), nullptr) << "Enter ends the edit";
    EXPECT_EQ(str(file->records.RecordAt(2).PrintStr(1)), "Piet");
    EXPECT_EQ(str(grid.model()->index(1, 1).data().toString()), "Piet");
    ASSERT_EQ(edited.size(), 1);
    // The signal carries the record index first, then the field.
    EXPECT_EQ(edited.first().at(0).toInt(), 2);
    EXPECT_EQ(edited.first().at(1).toInt(), 1);
    EXPECT_FALSE(undo.isEmpty());

    // Esc cancels what was typed.
    QTest::keyClick(grid.view(), Qt::Key_F6);
    ASSERT_NE(grid.cellEditor(), nullptr);
    qobject_cast<QLineEdit*>(grid.cellEditor()->instance())->setText(QStringLiteral("Klaas"));
    QTest::keyClick(grid.cellEditor()->instance(), Qt::Key_Escape);
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(str(file->records.RecordAt(2).PrintStr(1)), "Piet");

    // Moving to another cell stores what was typed.
    QTest::keyClick(grid.view(), Qt::Key_F6);
    ASSERT_NE(grid.cellEditor(), nullptr);
    qobject_cast<QLineEdit*>(grid.cellEditor()->instance())->setText(QStringLiteral("Kees"));
    // Moving the current cell ends the edit and commits it, so the typed text is stored and a
    // second recordEdited follows.
    grid.view()->setCurrentIndex(grid.model()->index(2, 2));
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(str(file->records.RecordAt(2).PrintStr(1)), "Kees");
    EXPECT_EQ(edited.size(), 2);
}

} // namespace

TEST(EditControls, CalendarStoresThePickedDateThroughTheEditPath)
{
    auto file = makeTestFile({33, 33}, 2);
    // Flags1 0x02 asks for unique values in this date field, and record 2 is then given the date
    // that is picked first.
    file->fields.at(1).setU8(FieldDef::Flags1Off, 0x02); // unique values
    TestHost host(std::move(file));
    ASSERT_TRUE(host.editor.commitText(2, 1, QStringLiteral("15-03-2021")).stored);
    // Clears the undo entry from that setup so the checks below see only the control's own
    // commits.
    host.undo.clear();
    auto ctl = control(host, 1, editmode::kEdit);
    auto* date = qobject_cast<TMyMaskEdit*>(ctl.get());
    ASSERT_NE(date, nullptr);
    ASSERT_NE(date->linkButton(), nullptr);
    EXPECT_EQ(str(date->linkButton()->text()), "Open Kalender");

    // A date another record has, answered No, is refused and never stored.
    date->ActivateLink();
    QCalendarWidget* calendar = date->calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    // Queues a No for the uniqueness question that picking a date held by another record raises.
    host.asker.push({MessageResult::No, false, -1});
    Q_EMIT calendar->clicked(QDate(2021, 3, 15));
    EXPECT_EQ(host.asker.asked().size(), 1) << "the uniqueness question";
    EXPECT_TRUE(host.file->records.RecordAt(1).VeldLeeg(1, 0));
    EXPECT_TRUE(host.undo.isEmpty());
    EXPECT_TRUE(host.commits.empty());
    // The edit is left blank; only the mask's dashes and blanks remain after removing them.
    EXPECT_TRUE(date->edit()->text().trimmed().remove(u'-').isEmpty());
    EXPECT_FALSE(calendar->isVisible()) << "picking closes the pop-up";

    // A free date is stored with its undo entry; a double click opens the calendar too.
    QTest::mouseDClick(date->edit(), Qt::LeftButton);
    calendar = date->calendar();
    ASSERT_NE(calendar, nullptr);
    // activated stores the date just as clicked does. The free date commits with undo, and the
    // edit shows it in day-month-year form.
    Q_EMIT calendar->activated(QDate(2022, 1, 2));
    EXPECT_EQ(str(host.file->records.RecordAt(1).VeldStr(1).toText()), "20220102");
    EXPECT_EQ(str(date->edit()->text()), "02-01-2022");
    EXPECT_FALSE(host.undo.isEmpty());
    ASSERT_EQ(host.commits.size(), 1u);

    // The calendar starts on the date shown; a read-only field has no working button.
    date->ActivateLink();
    ASSERT_NE(date->calendar(), nullptr);
    // The calendar opens on the date currently shown, not on today.
    EXPECT_EQ(date->calendar()->selectedDate(), QDate(2022, 1, 2));
    date->calendar()->close();
    date->SetReadOnly(true);
    EXPECT_FALSE(date->linkButton()->isEnabled());
}

TEST(EditControls, TimeButtonFillsTheCurrentTime)
{
    // A fixed clock makes the current time known, so the stored text can be checked exactly.
    FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(14, 5, 9)));
    auto file = makeTestFile({34, 34}, 1, &clock);
    // Only field 1 has flag 0x08 and so gets the button; field 2 of the same type has none.
    file->fields.at(1).setU8(FieldDef::Flags1Off, 0x08); // current-time button
    TestHost host(std::move(file));
    auto plain = control(host, 2, editmode::kEdit);
    EXPECT_EQ(static_cast<TMyMaskEdit*>(plain.get())->linkButton(), nullptr);
    auto ctl = control(host, 1, editmode::kEdit);
    auto* time = static_cast<TMyMaskEdit*>(ctl.get());
    ASSERT_NE(time->linkButton(), nullptr);
    EXPECT_EQ(str(time->linkButton()->text()), "Vul Huidige Tijd in");
    time->linkButton()->trigger();
    // The seconds are dropped: 14:05:09 fills as "14:05", committed with undo like typed input.
    EXPECT_EQ(str(host.file->records.RecordAt(1).PrintStr(1)), "14:05");
    EXPECT_EQ(str(time->edit()->text()), "14:05");
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_FALSE(host.undo.isEmpty());
}

/*
 * Tests the field definition dialog (TVeldIndeel) opened from the main window: adding, deleting,
 * resizing and retyping fields, formula fields and options per type. The fixture saves and opens a
 * file with field 1 "Naam" holding "Jansen" and field 2 "Aantal" holding "7". Table row r of the
 * dialog stands for field r + 1; column 0 holds the name, 1 the type and 2 the length. define()
 * schedules the dialog's handler before triggering the command, and after OK the tests check the
 * file, the grid columns and any open edit screen.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/calcdialogs.h"
#include "ui/editcontrols.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"
#include "ui/veldindeel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "uitestsupport.h"

namespace {

using uitest::whenModal;
using uitest::withText;

// The questions from deleting or retyping fields go to `asker`, whose scripted `answers` each test
// sets before calling define().
class FieldDefinitionUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Two fields are made with the type numbers 0 and 26; each gets a key equal to its number
        // and its own grid column, and the next key is set to 3.
        auto file = makeTestFile({0, 26}, 2);
        for (int f = 1; f <= 2; ++f) {
            file->fields.at(f).setKey(f);
            file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
        }
        file->settings.setNextFieldKey(3);
        file->setFieldName(1, QStringLiteral("Naam"));
        file->setFieldName(2, QStringLiteral("Aantal"));
        file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Jansen"));
        file->records.RecordAt(1).SetVeldStr(2, QStringLiteral("7"));
        ASSERT_TRUE(SaveAddressFile(*file, path, SaveOptions{}).ok);
        ASSERT_TRUE(window.OpenFile(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Returns the grid column of a field, or a negative number once the field has no column; the
    // delete tests rely on this.
    int columnOf(int field) const { return window.grid()->gridModel()->columns().columnOf(field); }
    // Opens "Velden definiëren", lets `edit` change the dialog and presses OK.
    void define(std::function<void(TVeldIndeel&)> edit)
    {
        // whenModal is set up before the trigger, since the modal dialog blocks the trigger until
        // it closes.
        whenModal([edit](QWidget* w) {
            auto* dialog = qobject_cast<TVeldIndeel*>(w);
            ASSERT_NE(dialog, nullptr);
            edit(*dialog);
            withText<QPushButton>(dialog, "&Ok")->click();
        });
        window.action(CommandId::FieldDefinitions)->trigger();
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("velden.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    uitest::Answers asker;
    TSDIAppForm window{settings, &asker};
};

TEST_F(FieldDefinitionUiTest, defining_a_field_adds_a_grid_column_and_an_edit_screen_control)
{
    window.grid()->setCurrentRow(1);
    window.action(CommandId::Edit)->trigger();
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isVisible());
    // Field 3 does not exist yet, so the open screen has no control for it.
    EXPECT_EQ(screen->FindControl(3), nullptr);
    const int columnsBefore = window.grid()->gridModel()->columnCount();

    define([](TVeldIndeel& dialog) {
        QTableWidget* table = dialog.table();
        // The table always has kRows rows, however many fields exist, so empty rows are there to
        // define new fields in.
        EXPECT_EQ(table->rowCount(), TVeldIndeel::kRows);
        EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Gehele getallen"));
        // Naming empty row 2 defines field 3, which is expected to start as "Standaard" with
        // length 40.
        table->item(2, 0)->setText(QStringLiteral("Plaats"));
        EXPECT_EQ(table->item(2, 1)->text(), QStringLiteral("Standaard"));
        EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("40"));
    });

    ASSERT_EQ(window.file()->fieldCount(), 3);
    EXPECT_EQ(window.file()->fieldName(3), QStringLiteral("Plaats"));
    EXPECT_EQ(window.grid()->gridModel()->columnCount(), columnsBefore + 1);
    ASSERT_GE(columnOf(3), 0);
    EXPECT_EQ(window.grid()->gridModel()->headerData(columnOf(3), Qt::Horizontal).toString(),
              QStringLiteral("Plaats"));
    // The open edit screen was rebuilt with a control for the new field.
    screen = window.findChild<TNewEdit*>();
    ASSERT_TRUE(screen->isVisible());
    EXPECT_NE(screen->FindControl(3), nullptr);
    // Adding a field leaves the values already in the file as they were.
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(1), QStringLiteral("Jansen"));
    EXPECT_TRUE(window.changes().hasUnsaved());
}

TEST_F(FieldDefinitionUiTest, losing_values_asks_first_and_no_leaves_the_file_as_it_was)
{
    // "Verwijder veld" on the number field, then No to the restructure question.
    asker.answers = {MessageResult::Yes, MessageResult::No};
    // The first scripted Yes confirms the deletion of field 2 ("Aantal"); the second answer, No,
    // refuses the restructure that follows.
    define([](TVeldIndeel& dialog) {
        dialog.table()->setCurrentCell(1, 0);
        withText<QPushButton>(&dialog, "&Verwijder veld")->click();
        EXPECT_EQ(dialog.table()->item(1, 0)->text(), QString());
    });
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_EQ(asker.asked[0].title, QStringLiteral("Verwijder veld"));
    // The question names the field by number and name, with two spaces between them.
    EXPECT_EQ(asker.asked[0].text, QStringLiteral("Nr. 2  \"Aantal\""));
    // After No the file keeps both fields and field 2 keeps its grid column.
    EXPECT_EQ(window.file()->fieldCount(), 2);
    EXPECT_GE(columnOf(2), 0);

    // Yes to both: the field and its column go.
    asker.answers = {MessageResult::Yes, MessageResult::Yes};
    define([](TVeldIndeel& dialog) {
        dialog.table()->setCurrentCell(1, 0);
        withText<QPushButton>(&dialog, "&Verwijder veld")->click();
    });
    EXPECT_EQ(window.file()->fieldCount(), 1);
    // After two Yes answers field 2 has no grid column left.
    EXPECT_LT(columnOf(2), 0);
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(1), QStringLiteral("Jansen"));
}

TEST_F(FieldDefinitionUiTest, a_length_of_256_is_refused_and_the_old_one_returns)
{
    define([this](TVeldIndeel& dialog) {
        // 256 is over the 255 limit: the cell is expected to return to its old "20" at once and an
        // error is asked.
        dialog.table()->item(0, 2)->setText(QStringLiteral("256"));
        EXPECT_EQ(dialog.table()->item(0, 2)->text(), QStringLiteral("20"));
        ASSERT_FALSE(asker.asked.isEmpty());
        EXPECT_EQ(asker.asked.back().text, QStringLiteral("Maximale lengte = 255"));
        EXPECT_EQ(asker.asked.back().title, QStringLiteral("Velden definiëren - Fout !"));
        // A valid length set afterwards is kept and saved, giving a width of 60.
        dialog.table()->item(0, 2)->setText(QStringLiteral("60"));
    });
    EXPECT_EQ(window.file()->fields.at(1).width(), 60);
}

TEST_F(FieldDefinitionUiTest, length_zero_deletes_and_a_local_formula_gets_width_20)
{
    asker.answers = {MessageResult::Yes, MessageResult::Yes};
    define([](TVeldIndeel& dialog) {
        // Length 0 asks to delete field 1; the first scripted Yes agrees, and after processing
        // events row 0 shows "Aantal", so the rows below have moved up.
        dialog.table()->item(0, 2)->setText(QStringLiteral("0"));
        QApplication::processEvents(); // the deletion asks once the edit is over
        EXPECT_EQ(dialog.table()->item(0, 0)->text(), QStringLiteral("Aantal"));
        dialog.table()->setCurrentCell(0, 0);
        // Row 0 is set to type 41; checking "Algemene &formule" is expected to change it to 40 and
        // show "-" as its length, while unchecking it gives 41 with width 20.
        dialog.setRowType(0, 41);
        QCheckBox* general = withText<QCheckBox>(&dialog, "Algemene &formule");
        ASSERT_NE(general, nullptr);
        general->setChecked(true);
        EXPECT_EQ(dialog.rows()[0].def.type(), 40);
        EXPECT_EQ(dialog.table()->item(0, 2)->text(), QStringLiteral("-"));
        general->setChecked(false);
        EXPECT_EQ(dialog.rows()[0].def.type(), 41);
        EXPECT_EQ(dialog.rows()[0].def.width(), 20);
    });
    // Two questions in total: the deletion and the second one, both answered Yes.
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_EQ(asker.asked[0].text, QStringLiteral("Nr. 1  \"Naam\""));
    ASSERT_EQ(window.file()->fieldCount(), 1);
    EXPECT_EQ(window.file()->fields.at(1).type(), 41);
}

} // namespace

namespace {

TEST_F(FieldDefinitionUiTest, formula_type_opens_the_formula_editor)
{
    define([](TVeldIndeel& dialog) {
        QTableWidget* table = dialog.table();
        // A new field "Dubbel" is set to type 41 and then made general, which turns it into type
        // 40.
        table->item(2, 0)->setText(QStringLiteral("Dubbel"));
        table->setCurrentCell(2, 0);
        dialog.setRowType(2, 41);
        withText<QCheckBox>(&dialog, "Algemene &formule")->setChecked(true);
        // "&Formule" on a general formula keeps it general and edits its formula.
        whenModal([](QWidget* w) {
            auto* editor = qobject_cast<Trekenen*>(w);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->formulaEdit()->text(), QString());
            editor->formulaEdit()->setText(QStringLiteral("{V2}*2"));
            withText<QPushButton>(editor, "&Ok")->click();
        });
        dialog.chooseType(2, 41);
        // Choosing 41 again on a general formula keeps type 40 and fills in the row's formula.
        EXPECT_EQ(dialog.rows()[2].def.type(), 40);
        ASSERT_TRUE(dialog.rows()[2].formula.has_value());
    });
    ASSERT_EQ(window.file()->fieldCount(), 3);
    EXPECT_EQ(window.file()->fields.at(3).type(), 40);
    // The formula is stored in the file's options under "REK" together with the new field's key.
    EXPECT_EQ(
        window.file()->options.value(QStringLiteral("REK"), window.file()->fields.at(3).key()),
        QStringLiteral("{V2}*2"));
    // The grid computes the formula for record 1: {V2} is field 2, "7", so 7 * 2 = 14.
    EXPECT_EQ(window.grid()
                  ->gridModel()
                  ->data(window.grid()->gridModel()->index(0, columnOf(3)))
                  .toString(),
              QStringLiteral("14"));
}

TEST_F(FieldDefinitionUiTest, per_type_options_and_the_read_only_switch)
{
    // Any question not scripted is answered Yes.
    asker.otherwise = MessageResult::Yes; // the retyped field keeps its values
    define([](TVeldIndeel& dialog) {
        QTableWidget* table = dialog.table();
        table->item(2, 0)->setText(QStringLiteral("Geboren"));
        table->item(3, 0)->setText(QStringLiteral("Code"));
        table->item(4, 0)->setText(QStringLiteral("Slot"));
        dialog.setRowType(2, 33);
        dialog.setRowType(3, 38);

        // Case: upper, lower and capital-first exclude each other; the first two are types.
        table->setCurrentCell(0, 0);
        QCheckBox* upper = withText<QCheckBox>(&dialog, "H&oofdletters");
        QCheckBox* lower = withText<QCheckBox>(&dialog, "&Kleine letters");
        QCheckBox* capital = withText<QCheckBox>(&dialog, "Eerste letter = Hoofdletter");
        upper->setChecked(true);
        EXPECT_EQ(dialog.rows()[0].def.type(), 64);
        lower->setChecked(true);
        EXPECT_FALSE(upper->isChecked());
        EXPECT_EQ(dialog.rows()[0].def.type(), 15);
        capital->setChecked(true);
        EXPECT_FALSE(lower->isChecked());
        EXPECT_EQ(dialog.rows()[0].def.type(), 0);
        EXPECT_TRUE(dialog.rows()[0].def.flags1() & 0x04);
        upper->setChecked(true);
        EXPECT_FALSE(dialog.rows()[0].def.flags1() & 0x04);

        table->setCurrentCell(2, 0);
        // The date format box shows only for row 2 (type 33) and hides for row 3 (type 38); index
        // 2 is expected to end up in the low four bits of field 3's display byte.
        auto* dateFormat = dialog.findChild<QComboBox*>(QStringLiteral("dateFormat"));
        ASSERT_TRUE(dateFormat->isVisibleTo(&dialog));
        dateFormat->setCurrentIndex(2); // "JMD"
        table->setCurrentCell(3, 0);
        EXPECT_FALSE(dateFormat->isVisibleTo(&dialog));
        // Barcode kind 1 is expected to set bit 0x80 of field 4's Flags65 byte.
        dialog.findChild<QComboBox*>(QStringLiteral("barcodeKind"))->setCurrentIndex(1);

        // One read-only switch per file.
        EXPECT_TRUE(dialog.offersReadOnlySwitch(4));
        dialog.setRowType(4, 99);
        table->setCurrentCell(4, 0);
        withText<QCheckBox>(&dialog, "&Toon alleen \"J\" in lijst")->setChecked(true);
        EXPECT_TRUE(dialog.offersReadOnlySwitch(4));
        EXPECT_FALSE(dialog.offersReadOnlySwitch(0));
    });
    const AddressFile& f = *window.file();
    ASSERT_EQ(f.fieldCount(), 5);
    EXPECT_EQ(f.fields.at(1).type(), 64);
    EXPECT_EQ(f.fields.at(3).u8(FieldDef::DisplayOff) & 0x0F, 2);
    EXPECT_TRUE(f.fields.at(4).u8(FieldDef::Flags65Off) & 0x80);
    EXPECT_EQ(f.fields.at(5).type(), 99);
    // The checked option is expected to set flags1 bit 0x20 on field 5.
    EXPECT_TRUE(f.fields.at(5).flags1() & 0x20);
}

} // namespace

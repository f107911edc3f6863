/*
 * Checks how the main window handles computed formula fields, through GoogleTest UI tests. The
 * fixture builds a file with a number field, two general formula fields (one that parses and one
 * that does not), a formula field with no text, a date field and three records. It saves that file
 * with SaveAddressFile and opens it in a TSDIAppForm, so every test works on a file read back from
 * disk. The tests drive the grid, the edit screen and the dialogs, answering modal dialogs through
 * whenModal callbacks set up before the command is triggered. They compare shown cell texts
 * against values worked out from the numbers 5, 300 and 40. QuietAsker answers every message box
 * without blocking.
 */
#include "ui/mainwindow.h"

#include "calc/fieldcodes.h"
#include "calc/formulaengine.h"
#include "calc/numberhistory.h"
#include "core/addressfile.h"
#include "edit/recordedit.h"
#include "recordtestfile.h"
#include "search/sortkey.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/calcdialogs.h"
#include "ui/editcontrols.h"
#include "ui/filtereditordialog.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "uitestsupport.h"

namespace {

using uitest::whenModal;
using uitest::withText;

// Field numbers match the order of the types passed to makeTestFile in SetUp: 26, then three 40s,
// then 33.
constexpr int kNumber = 1;   // whole numbers
constexpr int kDouble = 2;   // general formula "{V1}*2"
constexpr int kBroken = 3;   // general formula that cannot be read
constexpr int kUnset = 4;    // general formula without a text
constexpr int kBirthday = 5; // date

// Stores every request and returns its default answer, so no message box waits for a user; the
// birthdays test inspects the last request stored.
class QuietAsker final : public MessageAsker
{
public:
    MessageAnswer ask(const MessageRequest& request) override
    {
        asked.append(request);
        return {request.defaultResult, false, -1};
    }
    QList<MessageRequest> asked;
};

class CalcUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The five types become fields 1 to 5 in this order, which keeps the k-constants valid;
        // the 3 records start out empty.
        auto file = makeTestFile({26, 40, 40, 40, 33}, 3);
        const char* names[] = {"Aantal", "Dubbel", "Kapot", "Leeg", "Geboren"};
        for (int f = 1; f <= file->fieldCount(); ++f) {
            // Keys are set equal to field numbers, so "{V1}" in the formulas refers to the number
            // field.
            file->fields.at(f).setKey(f);
            file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
            file->setFieldName(f, QString::fromUtf8(names[f - 1]));
        }
        // The next free key goes past the five keys just used.
        file->settings.setNextFieldKey(file->fieldCount() + 1);
        // The number column shows its total below the records.
        file->fields.at(kNumber).setU8(FieldDef::Flags18Off, 0x01);
        // Formulas are stored per field number. kUnset gets none, which the grid shows as "--",
        // and the kBroken text has an unclosed bracket.
        file->options.SetData(QStringLiteral("REK"), kDouble, QStringLiteral("{V1}*2"));
        file->options.SetData(QStringLiteral("REK"), kBroken, QStringLiteral("{V1}*(2"));
        // These sum to 345 and double to 10, 600 and 80, which sum to 690 with a mean of 230; the
        // tests below rely on these values.
        const char* numbers[] = {"5", "300", "40"};
        const QDate today = QDate::currentDate();
        // Only the first birthday falls within the next 7 days (3 days ahead). The second is 40
        // days ahead and the third was 100 days ago.
        const QDate births[] = {today.addDays(3).addYears(-30), today.addDays(40).addYears(-20),
                                today.addDays(-100).addYears(-50)};
        for (int i = 1; i <= 3; ++i) {
            file->records.RecordAt(i).SetVeldStr(kNumber, QString::fromUtf8(numbers[i - 1]));
            file->records.RecordAt(i).SetVeldStr(
                kBirthday, births[i - 1].toString(QStringLiteral("yyyyMMdd")));
        }
        // Opening the saved copy means the formulas and values come through the reader, not
        // through the in-memory objects.
        const SaveResult saved = SaveAddressFile(*file, path, SaveOptions{});
        ASSERT_TRUE(saved.ok) << saved.message.toStdString();
        ASSERT_TRUE(window.OpenFile(path));
    }

    // Takes a 1-based record row and a field number, and turns them into the model's 0-based row
    // and the grid column of that field.
    QString cell(int row, int field) const
    {
        RecordGridModel* model = window.grid()->gridModel();
        return model->cellText(row - 1, model->columns().columnOf(field));
    }
    QStringList column(int field) const
    {
        QStringList values;
        for (int row = 1; row <= window.file()->records.LastRow(); ++row)
            values << cell(row, field);
        return values;
    }

    // Members are initialised in declaration order: dir has to exist before path and settings use
    // it, and window is built from settings and asker.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("reken.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    QuietAsker asker;
    TSDIAppForm window{settings, &asker};
};

TEST_F(CalcUiTest, grid_shows_computed_values_dots_for_faults_and_dashes_without_formula)
{
    // 5, 300 and 40 doubled; a formula that cannot be read shows "." and a missing one shows "--".
    EXPECT_EQ(column(kDouble), (QStringList{"10", "600", "80"}));
    EXPECT_EQ(column(kBroken), (QStringList{".", ".", "."}));
    EXPECT_EQ(column(kUnset), (QStringList{"--", "--", "--"}));
    RecordGridModel* model = window.grid()->gridModel();
    // The totals row sits at index recordRowCount, just past the last record row, and holds 5 +
    // 300 + 40 = 345.
    ASSERT_TRUE(model->isTotalsRow(model->recordRowCount()));
    EXPECT_EQ(model->cellText(model->recordRowCount(), model->columns().columnOf(kNumber)),
              QStringLiteral("345"));
    // Selecting records narrows the total to them.
    window.file()->records.RecordAt(2).SetSelected(true);
    // Selecting record 2 and then inverting leaves records 1 and 3 selected, so the total becomes
    // 5 + 40 = 45.
    window.action(CommandId::InvertSelection)->trigger();
    EXPECT_EQ(model->cellText(model->recordRowCount(), model->columns().columnOf(kNumber)),
              QStringLiteral("45"));
}

TEST_F(CalcUiTest, an_edit_through_the_grid_recomputes_the_formula_of_the_row)
{
    RecordGridModel* model = window.grid()->gridModel();
    const QModelIndex at = model->index(0, model->columns().columnOf(kNumber));
    ASSERT_TRUE(model->canEdit(at));
    // Writing 7 into row 1 through the model recomputes its doubled value to 14 straight away.
    ASSERT_TRUE(model->setData(at, QStringLiteral("7")));
    EXPECT_EQ(cell(1, kDouble), QStringLiteral("14"));
}

TEST_F(CalcUiTest, edit_screen_shows_the_formula_value_and_follows_an_edit_with_history)
{
    AddressFile& file = *window.file();
    file.options.SetPart(QStringLiteral("KID"), kNumber, QStringLiteral("2"), 5);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grid()->setCurrentRow(1);
    window.action(CommandId::Edit)->trigger();
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);
    // The field's control is either a QLineEdit itself or a widget that holds one.
    const auto lineEdit = [&](int field) -> QLineEdit* {
        TMyComponent* c = screen->FindControl(field);
        if (!c || !c->instance())
            return nullptr;
        if (auto* le = qobject_cast<QLineEdit*>(c->instance()))
            return le;
        return c->instance()->findChild<QLineEdit*>();
    };
    ASSERT_NE(lineEdit(kDouble), nullptr);
    EXPECT_EQ(lineEdit(kDouble)->text(), QStringLiteral("10"));
    EXPECT_EQ(lineEdit(kUnset)->text(), QStringLiteral("--"));

    QLineEdit* number = lineEdit(kNumber);
    ASSERT_NE(number, nullptr);
    screen->FocusVeld(kNumber);
    number->setFocus();
    // Selecting all first makes the typed "21" replace the old "5" instead of being added to it.
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("21"));
    screen->FocusVeld(kBirthday); // leaving the control stores the value
    EXPECT_EQ(file.records.RecordAt(1).PrintStr(kNumber), QStringLiteral("21"));
    // The new value 21 doubles to 42, on the edit screen and in the grid alike.
    EXPECT_EQ(lineEdit(kDouble)->text(), QStringLiteral("42"));
    EXPECT_EQ(cell(1, kDouble), QStringLiteral("42"));
    // The edit path kept the new value in the field's number history.
    const std::vector<numberhistory::Entry> history =
        numberhistory::parse(file.records.RecordAt(1).StrDirectEX(kNumber));
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().value, QStringLiteral("21"));
    screen->close();
}

TEST_F(CalcUiTest, formula_column_sorts_on_its_numbers_not_its_text)
{
    // With numeric keys on, the sort compares numbers, giving 10, 80, 600 where text order would
    // give "10", "600", "80".
    sortkey::setOptionWord(*window.file(),
                           sortkey::optionWord(*window.file()) | sortkey::NumericKeys);
    RecordGrid* grid = window.grid();
    const int col = grid->gridModel()->columns().columnOf(kDouble);
    ASSERT_GT(col, 0);
    QHeaderView* header = grid->view()->horizontalHeader();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    grid->view()->scrollTo(grid->model()->index(0, col));
    // The click lands in the middle of the column's header section, after the column has been
    // scrolled into view.
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(column(kDouble), (QStringList{"10", "80", "600"}));
}

TEST_F(CalcUiTest, statistics_dialog_opens_from_its_command_over_the_formula_field)
{
    QAction* command = window.action(CommandId::Statistics);
    ASSERT_TRUE(command->isEnabled());
    QString total, count, mean;
    bool selectionEnabled = true;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TBerekenStat*>(w);
        ASSERT_NE(dialog, nullptr);
        QComboBox* fields = dialog->fieldList();
        // Choosing the doubled field gives a total of 10 + 600 + 80 = 690 over 3 records, for a
        // mean of 230.
        fields->setCurrentIndex(fields->findData(kDouble));
        selectionEnabled = dialog->selectedChoice()->isEnabled();
        total = dialog->shownValue(QStringLiteral("Totaal :"));
        count = dialog->shownValue(QStringLiteral("Aantal :"));
        mean = dialog->shownValue(QStringLiteral("Gemiddelde :"));
        dialog->accept();
    });
    command->trigger();
    EXPECT_FALSE(selectionEnabled); // nothing is selected
    EXPECT_EQ(total, QStringLiteral("690"));
    EXPECT_EQ(count, QStringLiteral("3"));
    EXPECT_EQ(mean, QStringLiteral("230"));
}

TEST_F(CalcUiTest, equal_fields_dialog_selects_the_records_that_agree)
{
    AddressFile& file = *window.file();
    // With record 2 set to 5, records 1 and 2 both double to 10; formulasChanged makes the window
    // recompute before the dialog runs.
    file.records.RecordAt(2).SetVeldStr(kNumber, QStringLiteral("5"));
    window.formulasChanged();
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TGelijkVeld*>(w);
        ASSERT_NE(dialog, nullptr);
        QListWidget* available = dialog->available();
        const QList<QListWidgetItem*> found =
            available->findItems(QStringLiteral("Dubbel"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        available->setCurrentItem(found.front());
        dialog->addCurrent();
        dialog->accept();
    });
    // Equal fields on "Dubbel" selects the two records that share the value 10.
    window.action(CommandId::EqualFields)->trigger();
    int selected = 0;
    for (int i = 1; i < file.records.count(); ++i)
        selected += file.records.RecordAt(i).GetSelected() ? 1 : 0;
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(window.grid()->currentRow(), 1);
}

TEST_F(CalcUiTest, birthdays_dialog_selects_the_coming_birthdays)
{
    AddressFile& file = *window.file();
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TVerjaardag*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->fieldList()->currentData().toInt(), kBirthday);
        // A 7-day window catches only record 1, whose birthday is 3 days ahead.
        dialog->daysBox()->setValue(7);
        dialog->select();
        dialog->accept();
    });
    window.action(CommandId::Birthdays)->trigger();
    int selected = 0;
    for (int i = 1; i < file.records.count(); ++i)
        selected += file.records.RecordAt(i).GetSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    ASSERT_FALSE(asker.asked.isEmpty());
    // The window reports its count through the asker, so the last message has to mention the
    // single record found.
    EXPECT_TRUE(asker.asked.back().text.contains(QStringLiteral("1")));
}

TEST_F(CalcUiTest, formula_test_puts_the_cursor_on_the_fault)
{
    FormulaEngine& engine = *window.formulas();
    Trekenen dialog(engine, kDouble, 1, asker);
    EXPECT_EQ(dialog.formulaEdit()->text(), QStringLiteral("{V1}*2"));
    // Record 1 holds 5, so the stored formula "{V1}*2" gives 10.
    EXPECT_EQ(dialog.test(), QStringLiteral("Resultaat = 10"));
    dialog.formulaEdit()->setText(QStringLiteral("{V1}*(2"));
    const QString fault = dialog.test();
    EXPECT_FALSE(fault.startsWith(QStringLiteral("Resultaat")));
    // The cursor moves to position 4 or beyond, past "{V1}", towards the unclosed bracket.
    EXPECT_GE(dialog.formulaEdit()->cursorPosition(), 4);
}

TEST_F(CalcUiTest, formula_command_stores_a_changed_general_formula_and_the_grid_follows)
{
    RecordGridModel* model = window.grid()->gridModel();
    window.grid()->view()->setCurrentIndex(model->index(0, model->columns().columnOf(kDouble)));
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<Trekenen*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->formulaEdit()->setText(QStringLiteral("{V1}*3"));
        dialog->accept();
    });
    window.action(CommandId::Formula)->trigger();
    // Times 3 gives 15, 900 and 120, and the window counts the changed formula as an unsaved
    // change.
    EXPECT_EQ(column(kDouble), (QStringList{"15", "900", "120"}));
    EXPECT_TRUE(window.changes().hasUnsaved());
}

TEST_F(CalcUiTest, filter_condition_with_a_bracketed_formula_keeps_the_records_it_passes)
{
    RecordGridModel* model = window.grid()->gridModel();
    window.grid()->view()->setCurrentIndex(model->index(0, 0)); // the selection column
    QString error = QStringLiteral("not asked");
    whenModal([&](QWidget* w) {
        auto* editor = qobject_cast<TEditFilter*>(w);
        ASSERT_NE(editor, nullptr);
        // The bracketed formula comes to 0 + 100 = 100 for every record, and only the record
        // holding 300 passes.
        editor->setCondition(QStringLiteral(">[{V1}*0+100]"));
        editor->tryAccept();
        error = editor->errorText();
    });
    window.action(CommandId::Filter)->trigger();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(window.file()->filter.isOn());
    EXPECT_EQ(column(kNumber), (QStringList{"300"}));
}

TEST_F(CalcUiTest, filter_button_on_a_formula_cell_keeps_the_records_showing_that_value)
{
    RecordGridModel* model = window.grid()->gridModel();
    // Row index 1 is record 2, whose doubled value is 600, so the filter keeps only records that
    // show 600.
    window.grid()->view()->setCurrentIndex(model->index(1, model->columns().columnOf(kDouble)));
    window.action(CommandId::Filter)->trigger();
    EXPECT_TRUE(window.file()->filter.isOn());
    EXPECT_EQ(column(kDouble), (QStringList{"600"}));
}

TEST_F(CalcUiTest, field_code_picker_inserts_the_chosen_code_at_the_cursor)
{
    QLineEdit target;
    target.setText(QStringLiteral("2*"));
    target.setCursorPosition(2);
    TVeldCode picker(*window.file(), fieldcodes::kFormulas, kDouble, &target);
    QListWidget* list = picker.list();
    // Numeric fields first: the number and the three formulas; the date is not one.
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("{V1} = Aantal")));
    EXPECT_FALSE(shown.contains(QStringLiteral("{V5} = Geboren")));
    EXPECT_TRUE(shown.contains(QStringLiteral("{L..} = Bereken leeftijd")));
    // With all fields listed, the date field "{V5}" is shown as well and can be picked.
    picker.allFieldsChoice()->setChecked(true);
    const QList<QListWidgetItem*> born =
        list->findItems(QStringLiteral("{V5} = Geboren"), Qt::MatchExactly);
    ASSERT_EQ(born.size(), 1);
    list->setCurrentItem(born.front());
    picker.insertCurrent();
    EXPECT_EQ(target.text(), QStringLiteral("2*{V5}"));
    // A code that names a field takes the calling field.
    list->setCurrentItem(
        list->findItems(QStringLiteral("{G..} = Zoek verjaardag"), Qt::MatchExactly).front());
    picker.insertCurrent();
    // The calling field is kDouble, so "{G..}" is written as "{G2}" at the cursor, right after
    // "{V5}".
    EXPECT_EQ(target.text(), QStringLiteral("2*{V5}{G2}"));
}

TEST_F(CalcUiTest, command_builder_writes_the_chosen_command_in_place_of_the_selection)
{
    QLineEdit target;
    target.setText(QStringLiteral("1+X"));
    // The selection covers only the "X", which the inserted command replaces.
    target.setSelection(2, 1);
    TFormuleOpdracht builder(*window.file(), &target);
    builder.kindList()->setCurrentIndex(int(FormulaCommandSpec::Kind::Statistics));
    builder.fieldList()->setCurrentIndex(builder.fieldList()->findData(kNumber));
    // Statistic index 2 is written as "S2"; the check below shows that the engine reads it as the
    // column average, (5 + 300 + 40) / 3 = 115.
    builder.statisticList()->setCurrentIndex(2);
    builder.insert();
    EXPECT_EQ(target.text(), QStringLiteral("1+{S2;{V1}}"));
    // The statistic it writes is one the engine reads: the average of the column.
    EXPECT_EQ(window.formulas()->evaluate(target.text(), window.file()->records.RecordAt(1)).value,
              1 + 115.0);

    builder.kindList()->setCurrentIndex(int(FormulaCommandSpec::Kind::Compare));
    builder.compareWith()->setText(QStringLiteral("40"));
    // A compare command takes the field code followed by the value typed into the compare box.
    EXPECT_EQ(buildFormulaCommand(builder.spec()), QStringLiteral("{C;{V1};40}"));
}

} // namespace

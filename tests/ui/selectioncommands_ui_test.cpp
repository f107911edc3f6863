/*
 * Exercises the main window's selection commands on a fresh copy of the sample file: select all
 * and invert, stepping between selected records or cells, deleting the selection or the current
 * record and undoing it, saving the selection to a separate file, and saving while a value is
 * still being typed. Each test gets a window already started on a 50-record copy in a temporary
 * directory. Questions are answered from a queue of scripted answers pushed before the command
 * that asks.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "storage/addressfilereader.h"
#include "storage/programsettings.h"
#include "ui/editcontrols.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A Yes answer, pushed before commands that ask for confirmation.
const MessageAnswer kJa{MessageResult::Yes, false, -1};

class SelectionWindowTest : public ::testing::Test
{
protected:
    // The window starts in SetUp, so every test begins on the freshly copied file with 50 records.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(LUMIDEX_SAMPLE_FILE), sample));
        window.start({sample, {}, {}});
        ASSERT_NE(window.file(), nullptr);
        ASSERT_EQ(window.file()->records.recordCount(), 50);
    }

    // Triggers a command after requiring that its action is enabled; the command number goes into
    // the failure message.
    void run(CommandId id)
    {
        QAction* a = window.action(id);
        ASSERT_TRUE(a->isEnabled()) << int(id);
        a->trigger();
    }
    // Marks records by storage index, then refreshes the caption and commands so the action states
    // and the status panel reflect the new marks.
    void select(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            window.file()->records.RecordAt(i).SetSelected(true);
        window.UpdateCaptionAndCommands();
    }
    // Status panel 3 holds the selection count.
    QString panel() const { return window.statusText(3); }
    // Counts all rows of the grid's model; used for the counts after deletes and undo.
    int rows() const { return window.grid()->model()->rowCount(); }

    // Declaration order matters: dir comes before the paths taken from it, and the window comes
    // last.
    QTemporaryDir dir;
    QString sample = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    ScriptedAsker asker;
    TSDIAppForm window{settings, &asker};
};

TEST_F(SelectionWindowTest, select_all_then_invert_empties_the_selection)
{
    run(CommandId::SelectAll);
    EXPECT_EQ(panel(), QStringLiteral("Geselecteerd : 50"));
    EXPECT_TRUE(window.action(CommandId::NextSelected)->isEnabled());

    // Inverting a full selection leaves none, which disables the previous-selected command.
    run(CommandId::InvertSelection);
    EXPECT_EQ(panel(), QStringLiteral("Geselecteerd : 0"));
    EXPECT_FALSE(window.action(CommandId::PreviousSelected)->isEnabled());
    // Neither command asks anything.
    EXPECT_TRUE(asker.asked().isEmpty());
    // Marks are no data: nothing to save.
    EXPECT_FALSE(window.changes().hasUnsaved());
}

TEST_F(SelectionWindowTest, next_and_previous_selected_move_the_grid)
{
    // The expected rows equal the selected indexes, so rows and indexes coincide in the file as
    // opened.
    select({3, 7});
    window.grid()->setCurrentRow(1);
    run(CommandId::NextSelected);
    EXPECT_EQ(window.grid()->currentRow(), 3);
    run(CommandId::NextSelected);
    EXPECT_EQ(window.grid()->currentRow(), 7);
    run(CommandId::NextSelected); // none after: stays
    EXPECT_EQ(window.grid()->currentRow(), 7);
    run(CommandId::PreviousSelected);
    EXPECT_EQ(window.grid()->currentRow(), 3);
    EXPECT_EQ(window.action(CommandId::NextSelected)->toolTip(),
              QStringLiteral("Volgend geselecteerd"));

    // During a cell selection the next button steps between the cells and says so.
    QTableView* view = window.grid()->view();
    // Ctrl+F7 on this cell is what the test expects to put the grid into cell selection.
    view->setCurrentIndex(view->model()->index(4, 2));
    QTest::keyClick(view, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(window.action(CommandId::NextSelected)->toolTip(),
              QStringLiteral("Volgend geselecteerd cel"));
    // Only the next button changes its tooltip; the previous button keeps the record wording.
    EXPECT_EQ(window.action(CommandId::PreviousSelected)->toolTip(),
              QStringLiteral("Vorig geselecteerd"));
}

TEST_F(SelectionWindowTest, deleting_the_selection_and_undoing_it)
{
    EXPECT_FALSE(window.action(CommandId::Undo)->isEnabled());
    // Name of record 3, one of the records about to be deleted, kept to find it again after undo.
    const QString third = window.file()->records.RecordAt(3).PrintStr(2);
    select({2, 3, 4});
    window.grid()->setCurrentRow(3);
    // Pushed before the command, which asks once for confirmation.
    asker.push(kJa);
    run(CommandId::DeleteSelected);

    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_EQ(asker.asked().at(0).text, QStringLiteral("Geselecteerde records verwijderen ?"));
    EXPECT_EQ(window.file()->records.recordCount(), 47);
    EXPECT_EQ(rows(), 47);
    EXPECT_EQ(panel(), QStringLiteral("Geselecteerd : 0"));
    EXPECT_TRUE(window.changes().hasUnsaved());
    // The record before the selection becomes current.
    EXPECT_EQ(window.grid()->currentRow(), 1);
    ASSERT_TRUE(window.action(CommandId::Undo)->isEnabled());

    // Ctrl+Z, answered "Ja": the deleted records come back at the end.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.grid()->view()->setFocus();
    asker.push(kJa);
    // Undo asks again and is answered by the second pushed Yes.
    QTest::keyClick(window.grid()->view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.file()->records.recordCount(), 50);
    EXPECT_EQ(rows(), 50);
    bool found = false;
    // Searches all 50 indexes because restored records come back at the end, not at index 3.
    for (int i = 1; i <= 50; ++i)
        found = found || window.file()->records.RecordAt(i).PrintStr(2) == third;
    EXPECT_TRUE(found);
}

TEST_F(SelectionWindowTest, delete_record_without_selection_deletes_the_current_one)
{
    window.grid()->setCurrentRow(5);
    const QString fifth = window.file()->records.RecordAt(5).PrintStr(2);
    const QString sixth = window.file()->records.RecordAt(6).PrintStr(2);
    asker.push(kJa);
    run(CommandId::DeleteRecord);
    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_EQ(asker.asked().at(0).title, QStringLiteral("Verwijder record"));
    EXPECT_EQ(window.file()->records.recordCount(), 49);
    EXPECT_EQ(rows(), 49);
    // After index 5 is deleted, the former index 6 moves up, and the current index stays 5.
    EXPECT_NE(window.file()->records.RecordAt(5).PrintStr(2), fifth);
    EXPECT_EQ(window.grid()->currentIndex(), 5);
    EXPECT_EQ(window.file()->records.RecordAt(5).PrintStr(2), sixth);
    EXPECT_TRUE(window.action(CommandId::Undo)->isEnabled());
}

} // namespace

TEST_F(SelectionWindowTest, saving_the_selection_writes_a_copy_and_never_the_open_file)
{
    EXPECT_FALSE(window.action(CommandId::SaveSelected)->isEnabled());
    select({2, 5});
    EXPECT_TRUE(window.action(CommandId::SaveSelected)->isEnabled());

    // Given without extension; the copy is then read back with .LX3 added.
    const QString copy = dir.filePath(QStringLiteral("Selectie"));
    ASSERT_TRUE(window.SaveSelection(copy));
    LoadResult saved = LoadAddressFile(copy + QStringLiteral(".LX3"));
    ASSERT_TRUE(saved.ok()) << saved.message.toStdString();
    EXPECT_EQ(saved.file->records.recordCount(), 2);
    // The first selected record, index 2, becomes record 1 of the copy.
    EXPECT_EQ(saved.file->records.RecordAt(1).PrintStr(2),
              window.file()->records.RecordAt(2).PrintStr(2));
    // The open file stays what it was.
    EXPECT_EQ(window.filePath(), sample);
    EXPECT_EQ(window.file()->records.recordCount(), 50);

    // Over the open file the selection would drop every other record: refused.
    QFile before(sample);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    EXPECT_FALSE(window.SaveSelection(sample));
    // The refusal is reported through the asker under the Selectie bewaren title.
    EXPECT_EQ(asker.asked().constLast().title, QStringLiteral("Selectie bewaren"));
    QFile after(sample);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(SelectionWindowTest, saving_stores_the_value_still_being_typed_on_the_edit_screen)
{
    window.grid()->setCurrentRow(1);
    run(CommandId::Edit);
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);
    TMyComponent* name = screen->FindControl(2);
    ASSERT_NE(name, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(name->instance());
    ASSERT_NE(edit, nullptr);
    // Typed, but the control still has the focus: nothing is committed yet.
    edit->setText(QStringLiteral("Nieuwe Naam"));
    const int index = window.grid()->currentIndex();

    // SaveFile is expected to take the typed text into the record before writing, both in memory
    // and in the saved file.
    ASSERT_TRUE(window.SaveFile());

    EXPECT_EQ(window.file()->records.RecordAt(index).PrintStr(2), QStringLiteral("Nieuwe Naam"));
    LoadResult saved = LoadAddressFile(sample);
    ASSERT_TRUE(saved.ok()) << saved.message.toStdString();
    // Reloaded from disk: the record at the same index carries the typed name.
    EXPECT_EQ(saved.file->records.RecordAt(index).PrintStr(2), QStringLiteral("Nieuwe Naam"));
    screen->close();
}

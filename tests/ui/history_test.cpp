/*
 * Tests the number-history dialog THistoryNum in three ways: directly, through a field control's
 * link button, and through the edit screen's popup menu. A shared helper builds a file whose field
 * 1 carries the history option and whose record 1 holds three stamped values. Host supplies the
 * file, editor, undo list and scripted asker that the control path needs. Each test builds its own
 * file, so a delete or restore in one test never reaches another. Modal dialogs are answered by a
 * uitest::whenModal handler registered before the click or trigger that opens them, because the
 * dialog blocks until the handler closes it.
 */
#include "ui/historydialog.h"

#include "calc/numberhistory.h"
#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "recordtestfile.h"
#include "ui/calcdialogs.h"
#include "ui/editcontrols.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "uitestsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A file with one real-number field that keeps a history, and one record holding three
/// dated values (oldest first).
std::unique_ptr<AddressFile> historyFile()
{
    // Builds a file with one record; the history option and the stored values are added to field 1
    // below.
    auto file = makeTestFile({27, 0}, 1);
    // The history option is attached to field 1 under the key the settings report as next, and
    // that same key is then set back in the settings.
    qint32 next = file->settings.nextFieldKey();
    file->options.SetKID(file->fields, next, 1, 5, QString::number(numberhistory::kHistoryOption));
    file->settings.setNextFieldKey(next);
    // Three entries separated by tabs, each a value and a stamp split by a semicolon, stored
    // oldest first. The dialog lists them newest first, so list row 0 is 30 and row 2 is 10.
    file->records.RecordAt(1).SetStrDirectEX(1,
                                             QStringLiteral("10;45000.5\t20;45001.25\t30;45002"));
    return file;
}

// Collects column c of every top-level row in display order, so a test can compare a whole column
// with one QStringList; an empty list gives an empty result.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out += list->topLevelItem(i)->text(c);
    return out;
}

// Minimal EditHost for makeFieldControl. Every query points at the same file, editor, asker and
// page, and record 1 is always the shown record.
class Host final : public EditHost
{
public:
    // Members are built in declaration order, so file, undo and asker exist before editor takes
    // them. The page gets a fixed size so that controls placed on it have room.
    Host() : file(historyFile()), editor(*file, undo, &asker) { page.resize(400, 300); }
    AddressFile* hostFile() const override { return file.get(); }
    // The interface returns non-const pointers from const methods, hence the const_cast on members
    // this object owns.
    RecordEditor* hostEditor() const override { return const_cast<RecordEditor*>(&editor); }
    MessageAsker* hostAsker() const override { return const_cast<ScriptedAsker*>(&asker); }
    QWidget* parentFor(int) override { return &page; }
    int shownIndex() const override { return 1; }
    // Counts commits, so the restore test can check that going through the edit path commits
    // exactly once.
    void valueCommitted(int, int) override { ++commits; }
    void controlFocused(int) override {}

    std::unique_ptr<AddressFile> file;
    UndoList undo;
    ScriptedAsker asker;
    RecordEditor editor;
    QWidget page;
    int commits = 0;
};

} // namespace

TEST(HistoryDialog, ListsNewestFirstAndRemovesAnEntryOnlyAfterYes)
{
    auto file = historyFile();
    ScriptedAsker asker;
    // Record 1, field 1; the fourth argument true allows changes, and that is what enables restore
    // and delete below.
    THistoryNum dialog(*file, 1, 1, true, asker);
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("Historie (Rec %1) F1").arg(file->records.RecordAt(1).RecID()));
    EXPECT_EQ(column(dialog.list(), 0), QStringList({"30", "20", "10"}));
    // Column 1 shows each entry's stamp as day-month-year text with a time.
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(1), QStringLiteral("17-03-2023 00:00:00"));
    EXPECT_EQ(dialog.list()->topLevelItem(1)->text(1), QStringLiteral("16-03-2023 06:00:00"));
    // The newest entry starts selected.
    EXPECT_EQ(dialog.list()->indexOfTopLevelItem(dialog.list()->currentItem()), 0);
    // 30 against the average 15 of the older values: a steep rise.
    EXPECT_EQ(dialog.trendLabel()->text(), QStringLiteral("⇑"));
    EXPECT_TRUE(dialog.trendLabel()->toolTip().startsWith(QStringLiteral("Trend tov Gemiddelde: ")))
        << dialog.trendLabel()->toolTip().toStdString();
    EXPECT_TRUE(dialog.restoreButton()->isEnabled());
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());

    // "Statistiek": the figures of the history's values.
    uitest::whenModal([](QWidget* w) {
        auto* statistics = qobject_cast<TBerekenStat*>(w);
        ASSERT_NE(statistics, nullptr);
        EXPECT_EQ(statistics->fieldList()->currentText(), QStringLiteral("Historie: F1"));
        EXPECT_FALSE(statistics->selectedChoice()->isEnabled());
        EXPECT_TRUE(statistics->shownValue(QStringLiteral("Totaal :")).startsWith(u'6'))
            << statistics->shownValue(QStringLiteral("Totaal :")).toStdString();
        statistics->accept();
    });
    // The click opens the statistics dialog modally and the handler registered above checks it; 10
    // + 20 + 30 gives a total of 60, hence the leading 6.
    dialog.statisticsButton()->click();

    // The copy: all values, numbered, with their dates.
    uitest::withText<QCheckBox>(&dialog, "Kopieer alle items")->setChecked(true);
    // With both boxes on, the copy holds every entry, newest first, each prefixed with its 1-based
    // position.
    uitest::withText<QCheckBox>(&dialog, "Nummering")->setChecked(true);
    // copyToClipboard both returns the text and places it on the system clipboard, as the next
    // check shows.
    EXPECT_EQ(dialog.copyToClipboard(), QStringLiteral("1. 30\n2. 20\n3. 10"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1. 30\n2. 20\n3. 10"));

    // Row 1 is the middle entry, 20.
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
    // Answering No must leave the stored string at three entries and historyChanged false.
    asker.push({MessageResult::No, false, -1});
    dialog.deleteSelected();
    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_EQ(asker.asked().at(0).title, QStringLiteral("Historie Verwijderen"));
    EXPECT_EQ(asker.asked().at(0).text,
              QStringLiteral("Waarde 20 - 16-03-2023 06:00:00  Verwijderen ?"));
    EXPECT_EQ(numberhistory::parse(file->records.RecordAt(1).StrDirectEX(1)).size(), 3u);
    EXPECT_FALSE(dialog.historyChanged());

    // With Yes the entry leaves both the list and the stored field. The stored order stays oldest
    // first, so 10 precedes 30, while the list still shows 30 first.
    asker.push({MessageResult::Yes, false, -1});
    dialog.deleteSelected();
    EXPECT_EQ(column(dialog.list(), 0), QStringList({"30", "10"}));
    const auto left = numberhistory::parse(file->records.RecordAt(1).StrDirectEX(1));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].value, QStringLiteral("10"));
    EXPECT_EQ(left[1].value, QStringLiteral("30"));
    EXPECT_TRUE(dialog.historyChanged());

    // The options are stored with the field on closing.
    dialog.reject();
    // Closing, even by reject, writes the dialog's options to the field; the mask 6 covers two
    // flag bits, and both must be set.
    const auto options = numberhistory::Options::read(*file, 1);
    EXPECT_EQ(options.flags & 6, 6);

    // A read-only record or field offers neither restore nor delete.
    THistoryNum readOnly(*file, 1, 1, false, asker);
    EXPECT_FALSE(readOnly.restoreButton()->isEnabled());
    EXPECT_FALSE(readOnly.deleteButton()->isEnabled());
}

TEST(HistoryDialog, RestoreWritesTheValueBackThroughTheEditPath)
{
    Host host;
    // kEdit mode gives a TMyMaskEdit whose link button opens the history.
    std::unique_ptr<TMyComponent> ctl(makeFieldControl(host, 1, editmode::kEdit));
    auto* edit = qobject_cast<TMyMaskEdit*>(ctl.get());
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->linkButton(), nullptr);
    EXPECT_EQ(edit->linkButton()->text(), QStringLiteral("Toon Historie"));

    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<THistoryNum*>(w);
        ASSERT_NE(dialog, nullptr);
        // Row 2 is the oldest entry, 10.
        dialog->list()->setCurrentItem(dialog->list()->topLevelItem(2));
        dialog->restoreButton()->click();
    });
    // ActivateLink opens the dialog, and the restore goes through the editor: the record gets 10,
    // the undo list gets an entry, the host gets one commit, and the control shows the new value.
    edit->ActivateLink();
    EXPECT_DOUBLE_EQ(host.file->records.RecordAt(1).VeldStr(1).toReal(), 10.0);
    EXPECT_FALSE(host.undo.isEmpty()) << "the restore can be undone";
    EXPECT_EQ(host.commits, 1);
    EXPECT_EQ(edit->edit()->text().trimmed().left(2), QStringLiteral("10"));
}

TEST(HistoryDialog, EditScreenMenuOffersHistoryForTheHistoryFieldOnly)
{
    auto file = historyFile();
    // The edit screen takes the current record from the grid, so row 1 is made current before Open
    // and the screen shows record 1.
    RecordGrid grid;
    grid.setFile(file.get());
    UndoList undo;
    ScriptedAsker asker;
    RecordEditor editor(*file, undo, &asker);
    TNewEdit edit;
    edit.setContext(file.get(), &editor, &asker, &grid);
    grid.setCurrentRow(1);
    edit.Open(true);
    (void)QTest::qWaitForWindowExposed(&edit);
    // Looks up a popup-menu item by its exact text, or returns null when there is none.
    const auto item = [&](const char* text) -> QAction* {
        for (QAction* a : edit.popupMenu()->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return nullptr;
    };
    // SetPopupMenu rebuilds the menu for a field. Field 2 has no history option and gets no
    // history item; field 1 gets one.
    edit.SetPopupMenu(2, 0);
    EXPECT_EQ(item("Historie"), nullptr);
    edit.SetPopupMenu(1, 0);
    QAction* history = item("Historie");
    ASSERT_NE(history, nullptr);

    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<THistoryNum*>(w);
        ASSERT_NE(dialog, nullptr);
        // Row 1 is the entry 20, so after the trigger field 1 reads 20 and the undo list holds the
        // change.
        dialog->list()->setCurrentItem(dialog->list()->topLevelItem(1));
        dialog->restoreButton()->click();
    });
    history->trigger();
    EXPECT_DOUBLE_EQ(file->records.RecordAt(1).VeldStr(1).toReal(), 20.0);
    EXPECT_FALSE(undo.isEmpty());
    edit.close();
}

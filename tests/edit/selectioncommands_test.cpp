/*
 * Checks the selection commands on a five-record file: inverting, selecting all, clearing, cell
 * selections, picking changed records, stepping between selected rows or cells, and deleting or
 * clearing what is selected. Each test builds its own SelectionFixture, so no marks, filter state
 * or undo lines carry over between tests. Deletes and cell clears go through a RecordEditor that
 * writes to the fixture's UndoList and asks its questions through a ScriptedAsker, which answers
 * from the queue the test pushed, in order, and records every question for later checks.
 */
#include "edit/selectioncommands.h"

#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "recordtestfile.h"
#include "search/filtercondition.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace selectioncommands;

// Field type codes for makeTestFile; field 1 holds the record names, and setting field 2 to "J"
// makes a record refuse deletion, as the read-only test shows.
constexpr int kText = 0;
constexpr int kReadOnly = 99;

// Each push answers one question; a test pushes exactly as many answers as it expects questions.
const MessageAnswer kYes{MessageResult::Yes, false, -1};
const MessageAnswer kNo{MessageResult::No, false, -1};

/// Five records with IDs known by position, a text field and a "Record Alleen Lezen" field.
struct SelectionFixture
{
    // Writes "r1" to "r5" into field 1 so tests can tell by name which records survive a delete,
    // since list indexes shift after one.
    SelectionFixture()
    {
        for (int i = 1; i <= file->records.recordCount(); ++i)
            EXPECT_TRUE(file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("r%1").arg(i)));
    }
    // Takes list indexes, not rows, and adds to any marks already set.
    void select(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            file->records.RecordAt(i).SetSelected(true);
    }
    /// Shows only the given records, as the filter leaves them.
    void filterTo(std::initializer_list<int> indexes)
    {
        // Turning the filter on first means every record not passed here stays hidden.
        filter::SetFilterOn(file->filter, true);
        for (int i : indexes)
            filter::SetFTRAttr(*file, i);
    }
    // The tests expect one name per remaining record, for example three after deleting two of
    // five.
    std::vector<QString> names() const
    {
        std::vector<QString> out;
        for (int i = 1; i < file->records.count(); ++i)
            out.push_back(file->records.RecordAt(i).PrintStr(1));
        return out;
    }
    QString nameAt(int index) const
    {
        // Index 0 or below gives an empty string, so an outcome with no current record compares
        // equal to "".
        return index > 0 ? file->records.RecordAt(index).PrintStr(1) : QString();
    }

    // Declared before editor on purpose: members are built in declaration order, so the editor
    // receives an existing file, undo list and asker.
    std::unique_ptr<AddressFile> file = makeTestFile({kText, kReadOnly}, 5);
    UndoList undo;
    ScriptedAsker asker;
    RecordEditor editor{*file, undo, &asker};
};

TEST(SelectionCommands, invert_needs_a_selection_and_keeps_to_the_shown_records)
{
    SelectionFixture f;
    // With nothing selected, invert reports false and leaves no selection behind.
    EXPECT_FALSE(invertSelection(*f.file));
    EXPECT_EQ(SelCount(*f.file), 0);

    // Shown records are 2, 3 and 4; of the marks, 1 is hidden and 2 is shown, so only 2, 3 and 4
    // are toggled, giving 1, 3 and 4, a count of 3.
    f.filterTo({2, 3, 4});
    f.select({1, 2});
    EXPECT_TRUE(invertSelection(*f.file));
    // Record 1 is hidden: its mark stays; 2 goes, 3 and 4 come.
    EXPECT_TRUE(f.file->records.RecordAt(1).GetSelected());
    EXPECT_FALSE(f.file->records.RecordAt(2).GetSelected());
    EXPECT_TRUE(f.file->records.RecordAt(3).GetSelected());
    EXPECT_FALSE(f.file->records.RecordAt(5).GetSelected());
    EXPECT_EQ(SelCount(*f.file), 3);
}

TEST(SelectionCommands, select_all_marks_the_shown_records_and_clear_resets_the_counters)
{
    SelectionFixture f;
    f.filterTo({2, 4});
    // Only the two shown records get marked, and the status line reports that count.
    selectAll(*f.file);
    EXPECT_EQ(SelCount(*f.file), 2);
    EXPECT_EQ(statusText(*f.file), QStringLiteral("Geselecteerd : 2"));

    // Clearing sets the record count to 0 and the cell count to -1, meaning no cell selection; a
    // second clear finds nothing and returns false.
    EXPECT_TRUE(clearSelection(*f.file));
    EXPECT_EQ(SelCount(*f.file), 0);
    EXPECT_EQ(CelCount(*f.file), -1);
    EXPECT_FALSE(clearSelection(*f.file));
}

TEST(SelectionCommands, cell_and_record_selections_never_coexist)
{
    SelectionFixture f;
    f.select({1, 3});
    // The first cell toggle drops the record marks on 1 and 3, and SelCount turns to -1 while
    // cells are the active selection.
    EXPECT_TRUE(toggleCell(*f.file, 2, 1));
    EXPECT_TRUE(toggleCell(*f.file, 4, 1));
    EXPECT_EQ(CelCount(*f.file), 2);
    EXPECT_EQ(SelCount(*f.file), -1);
    EXPECT_FALSE(f.file->records.RecordAt(1).GetSelected());
    EXPECT_EQ(statusText(*f.file), QStringLiteral("Cel selectie : 2"));

    // Selecting a cell again deselects it; the cell selection stays (empty lists aside).
    EXPECT_FALSE(toggleCell(*f.file, 4, 1));
    // Two cells minus the toggled-off one leaves 1.
    EXPECT_EQ(CelCount(*f.file), 1);

    // Starting a record selection ends the cell selection.
    selectAll(*f.file);
    EXPECT_EQ(CelCount(*f.file), -1);
    EXPECT_EQ(SelCount(*f.file), 5);

    // selectChanged is a record selection too, so it also ends the cell selection.
    toggleCell(*f.file, 5, 2);
    selectChanged(*f.file);
    EXPECT_EQ(CelCount(*f.file), -1);
}

TEST(SelectionCommands, changed_records_are_selected_and_their_marks_cleared)
{
    SelectionFixture f;
    // Both change bits are cleared first so that only the bits set below decide the result.
    for (int i = 1; i <= 5; ++i)
        f.file->records.RecordAt(i).attr &= ~(TGegevens::kChanged | TGegevens::kChangedSaved);
    f.file->records.RecordAt(2).attr |= TGegevens::kChanged;
    f.file->records.RecordAt(4).attr |= TGegevens::kChanged | TGegevens::kChangedSaved;
    f.file->records.RecordAt(5).attr |= TGegevens::kChangedSaved;
    f.select({1});
    selectChanged(*f.file);
    // Only kChanged counts: records 2 and 4 join the earlier mark on 1, while 5, carrying only
    // kChangedSaved, stays unmarked.
    EXPECT_EQ(SelCount(*f.file), 3); // 1 stays, 2 and 4 come
    EXPECT_FALSE(f.file->records.RecordAt(5).GetSelected());

    // Afterwards no record may keep kChanged or bit 0x800.
    clearChangeMarks(*f.file);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(f.file->records.RecordAt(i).attr & (TGegevens::kChanged | 0x800), 0u) << i;
}

TEST(SelectionCommands, next_and_previous_selected)
{
    SelectionFixture f;
    // With nothing selected, row 0 means no further selected row in either direction.
    EXPECT_EQ(nextSelected(*f.file, 1, 0, true).row, 0);
    EXPECT_EQ(nextSelected(*f.file, 5, 0, false).row, 0);

    f.select({2, 4});
    // There is no wrap-around: forward from 4 and backward from 2 both run off the end and give
    // row 0.
    EXPECT_EQ(nextSelected(*f.file, 2, 0, true).row, 4);
    EXPECT_EQ(nextSelected(*f.file, 4, 0, true).row, 0);
    EXPECT_EQ(nextSelected(*f.file, 4, 0, false).row, 2);
    EXPECT_EQ(nextSelected(*f.file, 2, 0, false).row, 0);

    // Rows, not list indexes: with record 3 hidden, record 4 is row 3.
    f.filterTo({1, 2, 4, 5});
    // From row 2 forward, the next selected record is index 4, which the filter places in row 3.
    EXPECT_EQ(nextSelected(*f.file, 2, 0, true).row, 3);

    // Cells in row order; from a cell that is not selected the scan starts at the top.
    clearSelection(*f.file);
    toggleCell(*f.file, 4, 2);
    toggleCell(*f.file, 2, 1);
    toggleCell(*f.file, 2, 2);
    // Row 4, field 1 is not a selected cell, so the scan starts from the top and finds row 2,
    // field 1, then field 2 of the same row, then row 3.
    const Position first = nextSelected(*f.file, 4, 1, true);
    EXPECT_EQ(first.row, 2);
    EXPECT_EQ(first.field, 1);
    const Position second = nextSelected(*f.file, first.row, first.field, true);
    EXPECT_EQ(second.row, 2);
    EXPECT_EQ(second.field, 2);
    const Position third = nextSelected(*f.file, second.row, second.field, true);
    EXPECT_EQ(third.row, 3);
    EXPECT_EQ(third.field, 2);
    EXPECT_EQ(nextSelected(*f.file, third.row, third.field, true).row, 0);
}

TEST(SelectionCommands, delete_asks_and_no_keeps_everything)
{
    SelectionFixture f;
    // With no selection there is nothing to delete, so no question is asked.
    EXPECT_FALSE(deleteSelected(f.editor, f.asker, 1).asked);
    EXPECT_TRUE(f.asker.asked().isEmpty());

    f.select({2});
    f.asker.push(kNo);
    // The answer No leaves all five records in place, and the outcome shows the question was asked
    // but not confirmed.
    const DeleteOutcome out = deleteSelected(f.editor, f.asker, 2);
    EXPECT_TRUE(out.asked);
    EXPECT_FALSE(out.confirmed);
    EXPECT_EQ(f.file->records.recordCount(), 5);
    ASSERT_EQ(f.asker.asked().size(), 1);
    const MessageRequest& q = f.asker.asked().constFirst();
    EXPECT_EQ(q.title, QStringLiteral("Records Vewijderen"));
    EXPECT_EQ(q.text, QStringLiteral("Geselecteerde records verwijderen ?"));
    // The question times out after 45 seconds and defaults to No.
    EXPECT_EQ(q.delayMs, 45000);
    EXPECT_EQ(q.defaultResult, MessageResult::No);
}

TEST(SelectionCommands, current_record_after_deleting)
{
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        int current;
        // The current record is checked by name, because deleting shifts every index after the
        // deleted records.
        const char* expected; // the name of the record made current, "" none
    };
    // Traces: a current record that is not selected stays; a selected current moves to the nearest
    // unselected record before the first selected one (r2 before 3); a selection starting at the
    // top takes the first unselected record after it (r3); with a gap, current 2 inside 1,2 moves
    // to r3; with all selected there is no current record.
    const Case cases[] = {
        {"current_not_selected_stays", {2, 3}, 5, "r5"},
        {"before_the_first_selected", {3, 4}, 4, "r2"},
        {"selection_from_the_top_takes_the_one_after", {1, 2}, 1, "r3"},
        {"gap_inside_the_selection", {1, 2, 5}, 2, "r3"},
        {"everything_selected", {1, 2, 3, 4, 5}, 3, ""},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since all cases share one test.
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so earlier deletes and answers do not leak into later ones.
        SelectionFixture f;
        for (int i : c.selected)
            f.file->records.RecordAt(i).SetSelected(true);
        f.asker.push(kYes);
        const DeleteOutcome out = deleteSelected(f.editor, f.asker, c.current);
        EXPECT_EQ(out.deleted, int(c.selected.size()));
        EXPECT_EQ(f.nameAt(out.currentIndex), QString::fromUtf8(c.expected));
    }
}

TEST(SelectionCommands, deleting_every_shown_record_switches_the_filter_off_first)
{
    SelectionFixture f;
    f.filterTo({2, 4});
    selectAll(*f.file);
    f.asker.push(kYes);
    // Both shown records are selected, so the filter is switched off before deleting and the
    // outcome reports that.
    const DeleteOutcome out = deleteSelected(f.editor, f.asker, 2);
    EXPECT_TRUE(out.filterSwitchedOff);
    EXPECT_FALSE(f.file->filter.isOn());
    EXPECT_EQ(out.deleted, 2);
    EXPECT_EQ(f.names(), (std::vector<QString>{"r1", "r3", "r5"}));
    // With the filter off all three remaining records are rows, and the current record falls back
    // to r1.
    EXPECT_EQ(f.file->records.LastRow(), 3);
    EXPECT_EQ(f.nameAt(out.currentIndex), QStringLiteral("r1"));
}

TEST(SelectionCommands, deleting_part_of_a_filtered_view_keeps_the_filter_and_its_count)
{
    SelectionFixture f;
    f.filterTo({2, 3, 4});
    f.select({3});
    f.asker.push(kYes);
    // Record 2 and record 4 stay shown, so the filter remains on with two rows: r4 moves to row 2
    // and r2 becomes current.
    const DeleteOutcome out = deleteSelected(f.editor, f.asker, 3);
    EXPECT_FALSE(out.filterSwitchedOff);
    EXPECT_TRUE(f.file->filter.isOn());
    EXPECT_EQ(f.file->records.LastRow(), 2);
    EXPECT_EQ(f.nameAt(f.file->records.RowToIndex(2)), QStringLiteral("r4"));
    EXPECT_EQ(f.nameAt(out.currentIndex), QStringLiteral("r2"));
}

TEST(SelectionCommands, deleting_the_selection_writes_one_undo_group)
{
    SelectionFixture f;
    f.select({2, 4});
    f.asker.push(kYes);
    // The undo list starts empty here, so every line before the last one belongs to this delete.
    const DeleteOutcome out = deleteSelected(f.editor, f.asker, 1);
    EXPECT_EQ(out.deleted, 2);
    ASSERT_FALSE(f.undo.lines().isEmpty());
    const QStringList marker = UndoList::splitLine(f.undo.lines().constLast());
    ASSERT_GE(marker.size(), 3);
    // The marker line holds code -11, the number of lines it groups, and a description starting
    // with the record count.
    EXPECT_EQ(marker.at(0), QStringLiteral("-11"));
    EXPECT_EQ(marker.at(1).toInt(), f.undo.lines().size() - 1);
    EXPECT_TRUE(marker.at(2).startsWith(QStringLiteral("2 records")));
}

TEST(SelectionCommands, read_only_records_are_counted_and_reported)
{
    SelectionFixture f;
    // Record 2 is marked read-only, so of the two selected records only record 3 is deleted.
    ASSERT_TRUE(f.file->records.RecordAt(2).SetVeldStr(2, QStringLiteral("J")));
    f.select({2, 3});
    f.asker.push(kYes);
    const DeleteOutcome out = deleteSelected(f.editor, f.asker, 1);
    EXPECT_EQ(out.deleted, 1);
    EXPECT_EQ(out.refused, 1);
    EXPECT_EQ(f.names(), (std::vector<QString>{"r1", "r2", "r4", "r5"}));
    // The refusal is reported by a second question after the confirmation, whose code has 250 in
    // its low 16 bits.
    ASSERT_EQ(f.asker.asked().size(), 2);
    EXPECT_EQ(f.asker.asked().at(1).code & 0xFFFF, 250);
}

TEST(SelectionCommands, single_delete_asks_and_moves_to_the_next_record)
{
    SelectionFixture f;
    f.asker.push(kYes);
    // deleteOne asks its own question even though nothing is selected; after deleting r3 the
    // record after it, r4, becomes current.
    const DeleteOutcome out = deleteOne(f.editor, f.asker, 3);
    EXPECT_EQ(out.deleted, 1);
    ASSERT_EQ(f.asker.asked().size(), 1);
    EXPECT_EQ(f.asker.asked().at(0).title, QStringLiteral("Verwijder record"));
    EXPECT_EQ(f.asker.asked().at(0).text, QStringLiteral("Dit record verwijderen ?"));
    EXPECT_EQ(f.nameAt(out.currentIndex), QStringLiteral("r4"));

    f.asker.push(kYes);
    // Index 4 is now r5, the last record; with no record after it, the one before, r4, becomes
    // current.
    EXPECT_EQ(f.nameAt(deleteOne(f.editor, f.asker, 4).currentIndex), QStringLiteral("r4"));
}

TEST(SelectionCommands, clearing_selected_cells_leaves_other_cells_alone)
{
    SelectionFixture f;
    // With no selected cells nothing is asked and nothing is cleared.
    EXPECT_FALSE(clearSelectedCells(f.editor, f.asker).asked);
    toggleCell(*f.file, 2, 1);
    toggleCell(*f.file, 4, 1);
    f.asker.push(kYes);
    const CellClearOutcome out = clearSelectedCells(f.editor, f.asker);
    EXPECT_TRUE(out.confirmed);
    EXPECT_EQ(out.cleared, 2);
    // Only field 1 of records 2 and 4 is emptied; the other records keep their names.
    EXPECT_EQ(f.names(), (std::vector<QString>{"r1", "", "r3", "", "r5"}));
    EXPECT_EQ(f.asker.asked().at(0).title, QStringLiteral("Cel Wissen"));
}

} // namespace

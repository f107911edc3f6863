#pragma once

#include <QString>

#include <functional>

class AddressFile;
class MessageAsker;
class RecordEditor;

/// The commands that create, change, count and delete the selection of records and cells.
/// Rows are grid rows (1-based, as `RecordList::RowToIndex` maps them); every command works
/// on the records the grid shows (with a filter on: the records that pass it).
namespace selectioncommands {

/// Number of selected records; -1 while a cell selection is active.
int SelCount(const AddressFile& file);
/// Number of selected cells; -1 when no cell selection exists.
int CelCount(const AddressFile& file);
/// The status panel text: "Geselecteerd : n" or "Cel selectie : n".
QString statusText(const AddressFile& file);

/// Ends a cell selection and marks every shown record.
void selectAll(AddressFile& file);
/// Clears every selection mark and cell list; false when nothing was selected.
bool clearSelection(AddressFile& file);
/// Inverts the mark of every shown record; does nothing (false) when nothing is selected.
bool invertSelection(AddressFile& file);
/// Ends a cell selection and additionally marks every record changed since the marks were
/// last cleared.
void selectChanged(AddressFile& file);
/// Clears the change marks of every record.
void clearChangeMarks(AddressFile& file);
/// Drops every cell selection (starting a record selection ends it).
void endCellSelection(AddressFile& file);
/// Selects or deselects the cell of `field` in the record at `recordIndex`; the first cell
/// of a cell selection drops the record selection. True when the cell is selected now.
bool toggleCell(AddressFile& file, int recordIndex, int field);

/// The next (forward) or previous selected row after/before `row`, or the next selected
/// cell in row order; 0 when there is none.
struct Position
{
    int row = 0;
    int field = 0; // the cell's field for a cell selection, else 0
};
Position nextSelected(const AddressFile& file, int row, int field, bool forward);

struct DeleteOutcome
{
    bool asked = false; // the question was put (something was selected)
    bool confirmed = false;
    int deleted = 0;
    int refused = 0; // read-only records left in place (message 250 reports them)
    bool filterSwitchedOff = false;
    int currentIndex = -1; // list index of the record to make current afterwards, -1 none
};
/// Called now and then while a long delete runs: records done, records to do.
using DeleteProgress = std::function<void(int done, int total)>;
/// Deletes the selected records after "Geselecteerde records verwijderen ?", from the last to
/// the first, with their undo entries and the group marker. `currentIndex` is the record
/// current before.
DeleteOutcome deleteSelected(RecordEditor& editor, MessageAsker& ask, int currentIndex,
                             const DeleteProgress& progress = {});

/// The single delete of one record after "Dit record verwijderen ?" (undo entry
/// "Verwijdering"). The only record of a file is cleared instead, after "Record leeg maken ?".
/// `asked` is false when nothing was asked (no such record, or a read-only one).
DeleteOutcome deleteOne(RecordEditor& editor, MessageAsker& ask, int recordIndex);

struct CellClearOutcome
{
    bool asked = false;
    bool confirmed = false;
    int cleared = 0; // cells that held a value and are empty now
    int skipped = 0; // formula cells and cells of read-only records or fields
};
/// Empties every selected cell that may be edited after "Geselecteerde Cellen wissen ?",
/// each old value logged for undo.
CellClearOutcome clearSelectedCells(RecordEditor& editor, MessageAsker& ask);

} // namespace selectioncommands

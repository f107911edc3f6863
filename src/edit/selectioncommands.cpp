/*
 * Selection commands on an AddressFile's record list. A record selection is each record's selected
 * flag; a cell selection lives in each record's SortStr, and any non-empty SortStr puts the file
 * in cell mode, where SelCount reports -1. A record counts as shown when the filter is off or it
 * carries a filter mark. The delete commands ask through MessageAsker, remove records through
 * RecordEditor::deleteRecord, recount the filter and return the list index to make current. Cell
 * clearing goes through clearRecord for side-file types and commitText for the rest.
 */
#include "selectioncommands.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "recordedit.h"
#include "search/filtercondition.h"
#include "undolist.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace selectioncommands {

namespace {

constexpr quint32 kShownMarks = TGegevens::kFilterPass | TGegevens::kFilterLinked;
// deleteSelected reports progress only for more than 500 records, at most once per second. The
// question is given a 45000 ms delay.
constexpr int kSlowDeleteCount = 500;
constexpr int kProgressIntervalMs = 1000;
constexpr int kDeleteQuestionMs = 45000;

bool isShown(const AddressFile& file, int index)
{
    return !file.filter.isOn() || (file.records.RecordAt(index).attr & kShownMarks);
}

// Looks at record marks only, hidden records included.
bool anySelected(const AddressFile& file)
{
    for (int i = 1; i < file.records.count(); ++i) {
        if (file.records.RecordAt(i).GetSelected())
            return true;
    }
    return false;
}

bool keepsSideFile(int type)
{
    return type == 10 || type == 11; // memo, picture
}

/// The record to make current after the selected ones are gone: the current record when it
/// stays; else the nearest shown record before the first selected one, else the first after
/// the last selected one, else one left between them.
qint32 currentAfterDelete(const AddressFile& file, int currentIndex)
{
    const RecordList& list = file.records;
    // The result is a record ID, not an index, because indexes shift once records are removed;
    // callers map it back with IndexOfRecordID. Example: with records 4..6 selected and 5 current,
    // shown record 3 is chosen; with 1..3 hidden, record 7 is chosen.
    if (!list.isRecord(currentIndex))
        return -1;
    if (!list.RecordAt(currentIndex).GetSelected())
        return list.RecordAt(currentIndex).RecID();
    int first = -1;
    int last = -1;
    for (int i = 1; i < list.count(); ++i) {
        if (list.RecordAt(i).GetSelected()) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    for (int i = first - 1; i >= 1; --i) {
        if (isShown(file, i))
            return list.RecordAt(i).RecID();
    }
    for (int i = last + 1; i < list.count(); ++i) {
        if (isShown(file, i))
            return list.RecordAt(i).RecID();
    }
    // A selection from the first to the last record may still leave records in between.
    for (int i = first + 1; i < last; ++i) {
        if (isShown(file, i) && !list.RecordAt(i).GetSelected())
            return list.RecordAt(i).RecID();
    }
    return -1;
}

/// With the filter on, deleting rows leaves the pass count behind the marks: count again.
void recountShown(AddressFile& file)
{
    if (!file.filter.isOn())
        return;
    int count = 0;
    for (int i = 1; i < file.records.count(); ++i) {
        if (file.records.RecordAt(i).attr & kShownMarks)
            ++count;
    }
    file.filter.FilterCount = count;
    // When no record passes, the filter is switched off so the grid does not show an empty list.
    if (count == 0)
        filter::SetFilter(file, false);
    file.records.invalidateRowCache();
}

MessageRequest question(const QString& title, const QString& text, int delayMs = 0)
{
    // A yes/no question whose default result is No.
    return makeMessageRequest(title, text, messageoption::kYesNo, -1, delayMs, MessageResult::No);
}

} // namespace

int SelCount(const AddressFile& file)
{
    // Cell mode wins: with any cell selection, record marks are not counted.
    if (CelCount(file) >= 0)
        return -1;
    int count = 0;
    for (int i = 1; i < file.records.count(); ++i) {
        if (file.records.RecordAt(i).GetSelected())
            ++count;
    }
    return count;
}

// Starts at -1; the first record with a non-empty SortStr raises it to at least 0, and each such
// record adds its selected cells. Records with 2 and 0 cells give 2, and a SortStr with no cells
// still gives 0.
int CelCount(const AddressFile& file)
{
    int count = -1;
    for (int i = 1; i < file.records.count(); ++i) {
        const TGegevens& rec = file.records.RecordAt(i);
        if (!rec.SortStr.isEmpty())
            count = std::max(count, 0) + rec.NrCelsSelected();
    }
    return count;
}

QString statusText(const AddressFile& file)
{
    const int cells = CelCount(file);
    if (cells >= 0)
        return QStringLiteral("Cel selectie : ") + QString::number(cells);
    return QStringLiteral("Geselecteerd : ") + QString::number(SelCount(file));
}

// Hidden records keep whatever mark they had.
void selectAll(AddressFile& file)
{
    endCellSelection(file);
    for (int i = 1; i < file.records.count(); ++i) {
        if (isShown(file, i))
            file.records.RecordAt(i).SetSelected(true);
    }
}

// Hidden records are cleared too; `any` is taken before each record is cleared.
bool clearSelection(AddressFile& file)
{
    bool any = false;
    for (int i = 1; i < file.records.count(); ++i) {
        TGegevens& rec = file.records.RecordAt(i);
        any = any || rec.GetSelected() || !rec.SortStr.isEmpty();
        rec.SetSelected(false);
        rec.SortStr.clear();
    }
    return any;
}

// Only shown records flip, while the check for any mark also counts hidden ones.
bool invertSelection(AddressFile& file)
{
    if (!anySelected(file))
        return false;
    for (int i = 1; i < file.records.count(); ++i) {
        TGegevens& rec = file.records.RecordAt(i);
        if (isShown(file, i))
            rec.SetSelected(!rec.GetSelected());
    }
    return true;
}

// Unlike selectAll, hidden records are marked as well, and existing marks stay.
void selectChanged(AddressFile& file)
{
    endCellSelection(file);
    for (int i = 1; i < file.records.count(); ++i) {
        TGegevens& rec = file.records.RecordAt(i);
        if (rec.attr & TGegevens::kChanged)
            rec.SetSelected(true);
    }
}

void clearChangeMarks(AddressFile& file)
{
    for (int i = 1; i < file.records.count(); ++i)
        file.records.RecordAt(i).attr &= ~(TGegevens::kChanged | TGegevens::kChangedSaved);
}

void endCellSelection(AddressFile& file)
{
    for (int i = 1; i < file.records.count(); ++i)
        file.records.RecordAt(i).SortStr.clear();
}

// The first cell of a cell selection removes every record mark. The result is what SelectCel
// returns.
bool toggleCell(AddressFile& file, int recordIndex, int field)
{
    if (!file.records.isRecord(recordIndex) || !file.fields.isValid(field))
        return false;
    if (CelCount(file) < 0) {
        for (int i = 1; i < file.records.count(); ++i)
            file.records.RecordAt(i).SetSelected(false);
    }
    return file.records.RecordAt(recordIndex).SelectCel(field);
}

// Record mode walks the rows from row + step and returns {row, 0}, skipping rows without a record
// index. In cell mode, a selected current cell continues the search after that cell; otherwise the
// search starts again at row 1 (or the last row). Example, forward with 5 fields: from the
// selected cell (2,3), the selected cells (2,5) and (4,1) are found in that order.
Position nextSelected(const AddressFile& file, int row, int field, bool forward)
{
    const RecordList& list = file.records;
    const int lastRow = list.LastRow();
    const int step = forward ? 1 : -1;
    if (CelCount(file) < 0) {
        for (int r = row + step; r >= 1 && r <= lastRow; r += step) {
            const int index = list.RowToIndex(r);
            if (index > 0 && list.RecordAt(index).GetSelected())
                return {r, 0};
        }
        return {};
    }
    // Cells: from the current cell on when it is selected, otherwise from the first (last)
    // row again.
    const int current = list.RowToIndex(row);
    const bool fromHere = current > 0 && list.RecordAt(current).CelSelected(field);
    int r = fromHere ? row : (forward ? 1 : lastRow);
    int f = fromHere ? field : (forward ? 0 : file.fieldCount() + 1);
    // Each new row starts its fields before the first (or after the last) field.
    for (; r >= 1 && r <= lastRow; r += step, f = forward ? 0 : file.fieldCount() + 1) {
        const int index = list.RowToIndex(r);
        if (index <= 0 || list.RecordAt(index).SortStr.isEmpty())
            continue;
        for (f += step; f >= 1 && f <= file.fieldCount(); f += step) {
            if (list.RecordAt(index).CelSelected(f))
                return {r, f};
        }
    }
    return {};
}

DeleteOutcome deleteSelected(RecordEditor& editor, MessageAsker& ask, int currentIndex,
                             const DeleteProgress& progress)
{
    DeleteOutcome out;
    AddressFile& file = editor.file();
    // Nothing happens in cell mode or with no marks; `asked` stays false.
    if (CelCount(file) >= 0 || !anySelected(file))
        return out;
    out.asked = true;
    const MessageAnswer answer =
        ask.ask(question(QStringLiteral("Records Vewijderen"),
                         QStringLiteral("Geselecteerde records verwijderen ?"), kDeleteQuestionMs));
    if (answer.result != MessageResult::Yes)
        return out;
    out.confirmed = true;

    // A filter that would show nothing afterwards goes first; the rows chosen below then
    // come from the whole list.
    if (file.filter.isOn()) {
        bool allShownSelected = true;
        for (int i = 1; i < file.records.count() && allShownSelected; ++i)
            allShownSelected = !isShown(file, i) || file.records.RecordAt(i).GetSelected();
        if (allShownSelected) {
            filter::SetFilterReq(file.filter, false);
            filter::SetFilter(file, false);
            out.filterSwitchedOff = true;
        }
    }
    // Taken after the filter may have been switched off, so a record hidden before can become
    // current.
    const qint32 currentId = currentAfterDelete(file, currentIndex);

    std::vector<int> selected;
    // Only when some selected record can be deleted is the undo group opened and closed.
    bool anyDeletable = false;
    for (int i = 1; i < file.records.count(); ++i) {
        if (file.records.RecordAt(i).GetSelected()) {
            selected.push_back(i);
            anyDeletable = anyDeletable || !editor.isRecordReadOnly(i);
        }
    }
    const int total = int(selected.size());
    UndoList& undo = editor.undo();
    // The group marker covers exactly the undo lines added by this delete.
    const qsizetype linesBefore = undo.lines().size();
    if (anyDeletable)
        undo.beginGroup();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    // From the last to the first, so that the indexes still to come stay valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        // When one record remains, deleteRecord clears it instead and that counts as deleted; a
        // read-only file makes every record refused.
        if (editor.isRecordReadOnly(*it) ||
            !editor.deleteRecord(*it, int(UndoCode::SelectionMember)))
            ++out.refused;
        else
            ++out.deleted;
        if (progress && total > kSlowDeleteCount &&
            sinceProgress.elapsed() >= kProgressIntervalMs) {
            progress(out.deleted + out.refused, total);
            sinceProgress.restart();
        }
    }
    if (anyDeletable) {
        undo.LogGroup(UndoCode::DeleteSelection, int(undo.lines().size() - linesBefore),
                      QString::number(out.deleted) + QStringLiteral(" records"), out.deleted,
                      file.fieldCount());
    }
    recountShown(file);
    file.records.invalidateRowCache();
    // -1 when no record was chosen or the chosen one is gone.
    out.currentIndex = currentId >= 0 ? file.records.IndexOfRecordID(currentId) : -1;
    if (out.refused > 0)
        ShowMessageCode(ask, int(MessageCode::RecordsNotDeleted), QString::number(out.refused));
    return out;
}

DeleteOutcome deleteOne(RecordEditor& editor, MessageAsker& ask, int recordIndex)
{
    DeleteOutcome out;
    AddressFile& file = editor.file();
    // A non-record or a read-only record is left without a question.
    if (!file.records.isRecord(recordIndex) || editor.isRecordReadOnly(recordIndex))
        return out;
    out.asked = true;
    const qint32 id = file.records.RecordAt(recordIndex).RecID();
    // A single record is cleared after the clear question and stays current.
    if (file.records.recordCount() == 1) {
        const MessageAnswer answer = ask.ask(editor.clearQuestion());
        out.confirmed = answer.result == MessageResult::Yes;
        if (out.confirmed && editor.clearRecord(recordIndex))
            out.deleted = 1;
        out.currentIndex = file.records.isRecord(recordIndex) ? recordIndex : -1;
        return out;
    }
    const MessageAnswer answer = ask.ask(editor.deleteQuestion(recordIndex));
    // On No, the record stays current.
    if (answer.result != MessageResult::Yes) {
        out.currentIndex = recordIndex;
        return out;
    }
    out.confirmed = true;
    if (editor.deleteRecord(recordIndex, int(UndoCode::DeleteRecord)))
        out.deleted = 1;
    else
        out.refused = 1;
    recountShown(file);
    // The row the record stood on now shows the record after it (or the new last one).
    const int stillThere = file.records.IndexOfRecordID(id);
    // A refused delete leaves the record where it was. Otherwise its index now holds the next
    // record, or, when it was the last, count() - 1 gives the new last index.
    if (stillThere >= 0)
        out.currentIndex = stillThere;
    else if (file.records.isRecord(recordIndex))
        out.currentIndex = recordIndex;
    else
        out.currentIndex = file.records.recordCount() > 0 ? file.records.count() - 1 : -1;
    return out;
}

CellClearOutcome clearSelectedCells(RecordEditor& editor, MessageAsker& ask)
{
    CellClearOutcome out;
    AddressFile& file = editor.file();
    // 0 selected cells also returns without a question.
    if (CelCount(file) <= 0)
        return out;
    out.asked = true;
    const MessageAnswer answer = ask.ask(
        question(QStringLiteral("Cel Wissen"), QStringLiteral("Geselecteerde Cellen wissen ?")));
    if (answer.result != MessageResult::Yes)
        return out;
    out.confirmed = true;
    for (int i = 1; i < file.records.count(); ++i) {
        if (file.records.RecordAt(i).SortStr.isEmpty())
            continue;
        for (int f = 1; f <= file.fieldCount(); ++f) {
            if (!file.records.RecordAt(i).CelSelected(f))
                continue;
            const int type = file.fields.at(f).type();
            // Types 40 and 41 and read-only cells count as skipped.
            if (type == 40 || type == 41 || editor.isRecordReadOnly(i) ||
                editor.isFieldReadOnly(i, f)) {
                ++out.skipped;
                continue;
            }
            // Cells that are already empty count as neither cleared nor skipped.
            if (file.records.RecordAt(i).VeldLeeg(f, 1))
                continue;
            bool cleared = false;
            if (keepsSideFile(type)) {
                // Memos and pictures live in side files, which the record clear removes.
                cleared = editor.clearRecord(i, {f});
            } else {
                // Stored as an empty grid edit, counted only when commitText reports it stored.
                const EditOutcome stored = editor.commitText(i, f, QString(), EditSource::Grid);
                cleared = stored.stored;
            }
            if (cleared)
                ++out.cleared;
            else
                ++out.skipped;
        }
    }
    return out;
}

} // namespace selectioncommands

/*
 * Handles the record grid's keys, mouse presses, double clicks and header clicks, its in-cell
 * editing, and its marking of records and cells. A handler that returns true has dealt with the
 * key or click. StartGridEdit places a field control over the current cell and filters that
 * control's events. Enter, Escape or losing focus then lead to endGridEdit, which stores or
 * restores the value and deletes the control. Record and cell marks are kept in the file's
 * records, and the two kinds are never active together. Column resizes and moves are written back
 * into the field definitions, and m_applyingLayout silences these handlers while the grid moves
 * sections itself.
 */
#include "recordgrid.h"

#include "edit/selectioncommands.h"

#include "core/addressfile.h"
#include "recordgrid_p.h"
#include "recordgridmodel.h"

#include "editcontrols.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

using namespace recordgrid;

// ---- keys and mouse

bool RecordGrid::handleKey(QKeyEvent* e)
{
    // With no file loaded, no key is handled here.
    if (!m_file)
        return false;
    // While a search runs, every key is swallowed so that nothing moves the grid under it.
    if (m_searchBusy) {
        // Only Escape counts while a long quick search runs: it stops the search.
        if (e->key() == Qt::Key_Escape)
            m_cancelSearch = true;
        return true;
    }
    // Only Shift, Control and Alt are compared, so keypad or Meta flags never spoil a match. Each
    // flag below holds only for that exact modifier: Ctrl+Shift sets neither shift nor ctrl.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool plain = mods == Qt::NoModifier;
    const QModelIndex cur = current();
    const quint8 gridByte = m_file->settings.u8(kGridByte);

    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            break;
        // With wide check boxes, Enter edits the cell. Otherwise it opens the current record, and
        // only when there is one (index >= 0).
        if (m_file->settings.u8(kLookByte) & kWideCheckBoxes)
            editCurrentCell();
        else if (currentIndex() >= 0)
            Q_EMIT recordActivated(currentIndex());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Shift+Up/Down toggles the mark of the current row alone, not a range, before the cursor
        // moves.
        if (shift && cur.isValid()) {
            toggleRowSelection(cur.row(), false);
            // Move without the shift: the view has no range selection of its own.
            QKeyEvent move(e->type(), e->key(), Qt::NoModifier);
            QApplication::sendEvent(m_view, &move);
            return true;
        }
        break;
    case Qt::Key_Delete:
        // Protection mode 2 blocks deletion, but a plain Delete is consumed either way. With
        // modifiers it returns false at once and never reaches the quick search.
        if (plain && m_file->header.protectionMode() != 2)
            Q_EMIT commandRequested(Command::DeleteRecord);
        return plain;
    case Qt::Key_C:
        if (ctrl) {
            Q_EMIT commandRequested(Command::CopyField);
            return true;
        }
        break;
    case Qt::Key_V:
        if (ctrl) {
            Q_EMIT commandRequested(Command::PasteRecords);
            return true;
        }
        break;
    case Qt::Key_Space:
        // While quick-search text is pending, Space falls through to the printable-character case
        // below. It then becomes part of the search rather than starting an edit.
        if (plain && m_search.isEmpty() && !(gridByte & kSpaceDoesNotEdit)) {
            editCurrentCell();
            return true;
        }
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        // The menu opens at the current cell's bottom-right corner, moved 20 pixels up and left so
        // that it lies inside the cell.
        if ((e->key() == Qt::Key_Menu && plain) || (e->key() == Qt::Key_F10 && shift)) {
            const QRect r = m_view->visualRect(cur);
            Q_EMIT contextMenuRequested(
                m_view->viewport()->mapToGlobal(r.bottomRight() - QPoint(20, 20)));
            return true;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Only the keypad plus and minus with Ctrl change the font, one point per press.
        if (ctrl && (e->modifiers() & Qt::KeypadModifier)) {
            changeFontSize(e->key() == Qt::Key_Plus ? 1 : -1);
            return true;
        }
        break;
    case Qt::Key_F1:
        Q_EMIT commandRequested(shift ? Command::MoveWindow : Command::Help);
        return true;
    case Qt::Key_F3:
        // F3 repeats the search across all columns from the next position, starting at the current
        // column. The key is consumed even when there is no search text.
        if (!m_search.isEmpty()) {
            QuickSearchOptions all = m_search.options();
            all.mode = QuickSearchMode::AllColumns;
            runQuickSearch(SearchFrom::Next,
                           quickSearchColumns(all, m_model->columnCount(),
                                              m_model->columns().firstData(), cur.column()),
                           true);
        }
        return true;
    case Qt::Key_F6:
        editCurrentCell();
        return true;
    case Qt::Key_F7:
        // Ctrl+F7 toggles the mark of the current cell. Plain F7 toggles its row, and Shift+F7
        // extends a range from the last marked record.
        if (ctrl)
            toggleCellSelection(cur);
        else if (cur.isValid())
            toggleRowSelection(cur.row(), shift);
        return true;
    case Qt::Key_F9:
        Q_EMIT commandRequested(shift ? Command::ShowLinked : Command::ToggleFilter);
        return true;
    case Qt::Key_F11:
        if (shift)
            Q_EMIT commandRequested(Command::QueryForm);
        else if (currentIndex() >= 0)
            Q_EMIT recordActivated(currentIndex());
        return true;
    case Qt::Key_F12:
        recomputeLayout();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        clearQuickSearch();
        return true;
    default:
        break;
    }
    // Any other single printable character typed without Ctrl or Alt feeds the quick search. Shift
    // is allowed, so capitals count.
    const QString text = e->text();
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && text.size() == 1 &&
        text[0].isPrint()) {
        typeQuickSearch(text[0]);
        return true;
    }
    return false;
}

bool RecordGrid::handleMousePress(const QModelIndex& index, const QRect& cell, QMouseEvent* e)
{
    // Clicks are swallowed during a search, as keys are.
    if (m_searchBusy)
        return true;
    if (!m_file || !index.isValid())
        return false;
    m_view->setFocus();
    const int field = m_model->columns().fieldOf(index.column());
    // A negative record means the row holds no record. Such rows are not marked, and their cells
    // are not toggled.
    const int record = m_model->indexOfRow(index.row());
    // Taken before any setCurrentCell call below changes what is current.
    const bool wasCurrent = index == current();
    if (e->button() == Qt::RightButton) {
        setCurrentCell(index.row(), index.column());
        Q_EMIT contextMenuRequested(e->globalPosition().toPoint() + QPoint(10, 10));
        return true;
    }
    if (e->button() != Qt::LeftButton)
        return false;
    // Clicking the selection column toggles the row's mark, and Shift makes it a range.
    if (field == GridColumn::kSelectionField) {
        if (record >= 0) {
            if (!(e->modifiers() & Qt::ControlModifier))
                endCellSelection();
            toggleRowSelection(index.row(), e->modifiers() & Qt::ShiftModifier);
        }
        const QModelIndex cur = current();
        // The current column is kept, so a click in the selection column never moves the cursor
        // into it. With no current cell, the first field column is used.
        setCurrentCell(index.row(), cur.isValid() ? cur.column() : firstFieldColumn());
        return true;
    }
    // Ctrl-click marks single field cells (field > 0).
    if ((e->modifiers() & Qt::ControlModifier) && field > 0 && record >= 0) {
        setCurrentCell(index.row(), index.column());
        toggleCellSelection(index);
        return true;
    }
    if (m_model->isCheckBoxCell(index)) {
        setCurrentCell(index.row(), index.column());
        // Only a click inside the check box edits it. For example, an 80 x 40 cell with a default
        // height of 20 gives a 13-pixel box at left + 33, top + 3.
        const int band = m_view->verticalHeader()->defaultSectionSize();
        if (checkBoxRect(cell, band).contains(e->position().toPoint()))
            editCurrentCell();
        return true;
    }
    // A second click on the current cell starts editing it a moment later, unless it turns
    // out to be a double click.
    if (wasCurrent && !(m_file->settings.u8(kGridByte) & kNoGridEditing))
        m_editTimer->start();
    return false;
}

bool RecordGrid::handleDoubleClick(const QModelIndex& index, QMouseEvent* e)
{
    // Stopped first, so that a double click never also starts the delayed in-cell edit.
    m_editTimer->stop();
    if (m_searchBusy)
        return true;
    if (!m_file || !index.isValid() || e->button() != Qt::LeftButton)
        return false;
    const int field = m_model->columns().fieldOf(index.column());
    const int record = m_model->indexOfRow(index.row());
    // These cells take the double click but do nothing with it.
    if (field == GridColumn::kSelectionField || record < 0 || m_model->isCheckBoxCell(index))
        return true;
    // The file may switch double-clicks off altogether.
    if (m_file->settings.u8(kGridByte) & kNoDoubleClickEdit)
        return true;
    // A link held in the cell is opened instead of the edit screen.
    if (field > 0 && m_linkOpener && m_linkOpener(record, field))
        return true;
    Q_EMIT recordActivated(record);
    return true;
}

void RecordGrid::headerClicked(int section)
{
    if (!m_file)
        return;
    const int field = m_model->columns().fieldOf(section);
    if (field == GridColumn::kSelectionField) {
        selectAllOrNone();
        return;
    }
    // A click is not taken as a sort when a modifier is held or there are no rows.
    if (QApplication::keyboardModifiers() != Qt::NoModifier || m_model->recordRowCount() == 0)
        return;
    // The record-ID column cannot be sorted while it shows row numbers.
    if (field == GridColumn::kRecordIdField && m_model->columns().rowNumbers())
        return;
    // Ascending unless this field is already sorted ascending. Clicks on one column therefore
    // alternate: ascending, descending, ascending.
    const bool ascending =
        !(m_model->sortMarker().field == field && m_model->sortMarker().ascending);
    Q_EMIT sortRequested(field, ascending);
}

void RecordGrid::columnResized(int column, int oldSize, int newSize)
{
    // The frozen strip is refitted even while a layout is being applied.
    if (column < m_view->frozenCount)
        updateFrozenGeometry();
    if (m_applyingLayout || !m_file || oldSize == newSize)
        return;
    // A width the user chose is kept: the column becomes fixed.
    const int field = m_model->columns().fieldOf(column);
    // Only field columns (field > 0) store a width.
    if (field <= 0)
        return;
    FieldDef& d = m_file->fields.at(field);
    d.setU8(FieldDef::ColumnFlagsOff, d.u8(FieldDef::ColumnFlagsOff) | 0x01);
    // Clamped to 25000 so the width fits the 16-bit field.
    d.setU16(FieldDef::ColumnWidthOff, quint16(std::min(newSize, kMaxColumnWidth)));
}

void RecordGrid::columnMoved(int, int oldVisual, int newVisual)
{
    if (m_applyingLayout || !m_file)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    const int fixed = m_view->frozenCount;
    // A move into or out of the frozen columns is undone. The guard makes the nested call from
    // moveSection return at once.
    if (oldVisual < fixed || newVisual < fixed) {
        // The frozen columns keep their place.
        m_applyingLayout = true;
        header->moveSection(newVisual, oldVisual);
        m_applyingLayout = false;
        return;
    }
    // Renumber the grid columns of all fields in their new order.
    int number = 1;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int field = m_model->columns().fieldOf(header->logicalIndex(visual));
        if (field > 0)
            m_file->fields.at(field).setU8(FieldDef::GridColumnOff, quint8(number++));
    }
    Q_EMIT columnsMoved();
    // The order is the model's now: once the header has finished its move, it goes back to
    // showing the columns in model order and the grid is rebuilt.
    QTimer::singleShot(0, this, [this] {
        QHeaderView* header = m_view->horizontalHeader();
        m_applyingLayout = true;
        for (int visual = 0; visual < header->count(); ++visual)
            if (header->logicalIndex(visual) != visual)
                header->moveSection(header->visualIndex(visual), visual);
        m_applyingLayout = false;
        reload();
    });
}

// ---- editing and selecting

void RecordGrid::setEditor(RecordEditor* editor, MessageAsker* asker)
{
    // Any open cell editor is cancelled first, since it was made with the old editor and asker.
    endGridEdit(false);
    m_editor = editor;
    m_asker = asker;
    m_model->setEditor(editor);
}

TMyComponent* RecordGrid::cellEditor() const
{
    return m_cellEditor;
}

void RecordGrid::StartGridEdit(bool paste)
{
    const QModelIndex cur = current();
    // Only one cell editor at a time, and only on a cell the model allows to be edited.
    if (m_cellEditor || !m_model->canEdit(cur))
        return;
    // Logical cells toggle in place, with no editor.
    if (m_model->canToggle(cur)) {
        m_model->toggleLogic(cur);
        return;
    }
    const int field = m_model->columns().fieldOf(cur.column());
    const int record = m_model->indexOfRow(cur.row());
    const int type = m_file->fields.at(field).type();
    // Field types 10 and 11 are not edited in the cell. The grid signals for them instead.
    if (type == 10 || type == 11) {
        Q_EMIT sideFileRequested(record, field);
        return;
    }
    // Set before the control is made, so the host reports this record as shownIndex.
    m_editHost->record = record;
    TMyComponent* editor = makeFieldControl(*m_editHost, field, editmode::kGrid, this);
    QWidget* w = editor ? editor->instance() : nullptr;
    // A control without a widget is thrown away and no edit starts.
    if (!w) {
        delete editor;
        return;
    }
    m_cellEditor = editor;
    // The filter routes the editor's keys and focus loss to eventFilter.
    w->installEventFilter(this);
    QRect cell = m_view->visualRect(cur);
    if (editor->isType() == TMy_Ctrls::My_Memo)
        cell.setHeight(std::max(cell.height(), 4 * m_view->fontMetrics().lineSpacing() + 8));
    w->setFont(m_view->font());
    w->setGeometry(cell);
    w->show();
    w->setFocus(Qt::OtherFocusReason);
    const QString clip = paste ? QApplication::clipboard()->text() : QString();
    // The value is selected, so pasted clipboard text replaces it. A multi-select control opens
    // its list instead.
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->selectAll();
        if (!clip.isEmpty())
            line->insert(clip);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->selectAll();
        if (!clip.isEmpty())
            memo->insertPlainText(clip);
    } else if (auto* list = qobject_cast<TMyMultiSelect*>(editor)) {
        list->openList();
    }
    m_view->viewport()->update();
}

void RecordGrid::endGridEdit(bool commit)
{
    // m_endingEdit blocks a nested call while the editor is being taken down.
    if (!m_cellEditor || m_endingEdit)
        return;
    m_endingEdit = true;
    // A pending focus-out end must not fire after this edit is already over.
    m_endEditTimer->stop();
    TMyComponent* editor = m_cellEditor;
    // Cancelling shows the stored value again, so that leaving the editor stores nothing.
    if (commit)
        editor->MyOnExit();
    else
        editor->SetEditText(m_editHost->record);
    // Cleared before hiding, so later events from the widget no longer match in eventFilter.
    m_cellEditor = nullptr;
    if (QWidget* w = editor->instance()) {
        w->removeEventFilter(this);
        const bool focused =
            w->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w;
        // Focus goes back to the view only if the editor held it.
        if (focused)
            m_view->setFocus(Qt::OtherFocusReason);
        w->hide();
    }
    // Deleted later, since this can run inside the editor's own event handling.
    editor->deleteLater();
    m_endingEdit = false;
    m_view->viewport()->update();
}

bool RecordGrid::handleEditorKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter, and Enter in controls where it breaks a line, stay with the control.
        if ((e->modifiers() & Qt::ControlModifier) || m_cellEditor->enterBreaksLine())
            return false;
        endGridEdit(true);
        return true;
    case Qt::Key_Escape:
        endGridEdit(false);
        return true;
    default:
        return false;
    }
}

bool RecordGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (m_cellEditor && watched == m_cellEditor->instance()) {
        if (event->type() == QEvent::KeyPress && handleEditorKey(static_cast<QKeyEvent*>(event)))
            return true;
        // Leaving the editor (not for its own pop-up) ends the edit a moment later.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            m_endEditTimer->start();
    }
    return QWidget::eventFilter(watched, event);
}

void RecordGrid::toggleRowSelection(int row, bool range)
{
    const int record = m_model->indexOfRow(row);
    if (record < 0)
        return;
    // Cells and records are never selected together: marking a record ends a cell selection.
    endCellSelection();
    // A range needs the last marked record to still be shown (rowOfIndex >= 0). A range only sets
    // marks: last row 3, then Shift on row 7, marks rows 3 to 7.
    const int from = range && m_lastSelect >= 0 ? m_model->rowOfIndex(m_lastSelect) : -1;
    if (from >= 0) {
        for (int r = std::min(from, row); r <= std::max(from, row); ++r)
            m_file->records.RecordAt(m_model->indexOfRow(r)).SetSelected(true);
        m_model->refreshAll();
    } else {
        TGegevens& rec = m_file->records.RecordAt(record);
        rec.SetSelected(!rec.GetSelected());
        m_model->refreshRow(row);
    }
    // This record becomes the anchor of the next range.
    m_lastSelect = record;
    Q_EMIT recordSelectionChanged();
}

void RecordGrid::toggleCellSelection(const QModelIndex& index)
{
    const int field = m_model->columns().fieldOf(index.column());
    const int record = m_model->indexOfRow(index.row());
    if (!m_file || field <= 0 || record < 0)
        return;
    // The marks live in the records, so the menu commands that clear them are seen here too.
    const bool hadRecords =
        selectioncommands::CelCount(*m_file) < 0 && selectioncommands::SelCount(*m_file) > 0;
    selectioncommands::toggleCell(*m_file, record, field);
    if (hadRecords)
        m_model->refreshAll();
    else
        m_model->refreshRow(index.row());
    Q_EMIT recordSelectionChanged();
}

void RecordGrid::endCellSelection()
{
    // A negative CelCount means no cell selection, so there is nothing to end.
    if (!m_file || selectioncommands::CelCount(*m_file) < 0)
        return;
    selectioncommands::endCellSelection(*m_file);
    m_model->refreshAll();
    Q_EMIT recordSelectionChanged();
}

void RecordGrid::selectAllOrNone()
{
    endCellSelection();
    bool any = false;
    // Record indexes start at 1 here. If any record is marked, including one not shown, every mark
    // is cleared; otherwise only the shown rows are marked.
    for (int i = 1; i < m_file->records.count() && !any; ++i)
        any = m_file->records.RecordAt(i).GetSelected();
    if (any) {
        for (int i = 1; i < m_file->records.count(); ++i)
            m_file->records.RecordAt(i).SetSelected(false);
    } else {
        for (int r = 0; r < m_model->recordRowCount(); ++r) {
            const int index = m_model->indexOfRow(r);
            if (index >= 0)
                m_file->records.RecordAt(index).SetSelected(true);
        }
    }
    m_model->refreshAll();
    Q_EMIT recordSelectionChanged();
}

void RecordGrid::changeFontSize(int step)
{
    if (!m_file)
        return;
    int size = m_file->gridFont.pointSize();
    // A font size of 0 or less in the file falls back to the model's font.
    if (size <= 0)
        size = m_model->gridFont().pointSize();
    // Steps stay within 6 to 48 points, so Ctrl+plus at 48 does nothing.
    if ((step > 0 && size >= kMaxFontSize) || (step < 0 && size <= kMinFontSize))
        return;
    m_file->gridFont.setPointSize(size + step);
    applyFont();
    recomputeLayout();
}

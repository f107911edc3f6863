// The commands of the "Bewerken" and "Selecteren/Zoeken" menus that edit records and the
// selection, and the edit screen.
#include "headerpanel.h"
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "edit/recordedit.h"
#include "edit/selectioncommands.h"
#include "links/linkedrecords.h"
#include "newedit.h"
#include "recordgridmodel.h"
#include "search/filtercondition.h"

#include <QTableView>

using namespace mainwindowdetail;

namespace {

/// The grid as the undo walk sees it: the record asked about becomes current, restored
/// values are repainted and re-created records shown at the end.
class GridUndoView final : public UndoView
{
public:
    // Holds a reference to the grid. The view is created on the stack for the length of one Undo
    // walk.
    explicit GridUndoView(RecordGrid& grid) : m_grid(grid) {}

    // Model rows are 0-based while setCurrentRow takes 1-based rows, hence row + 1. A record with
    // no row (row < 0) is skipped. When the field is shown as a column, the exact cell becomes
    // current; otherwise only the row does.
    void showUndoRecord(int recordIndex, int field) override
    {
        RecordGridModel* model = m_grid.gridModel();
        const int row = model->rowOfIndex(recordIndex);
        if (row < 0)
            return;
        const int column = field > 0 ? model->columns().columnOf(field) : -1;
        if (column >= 0)
            m_grid.view()->setCurrentIndex(model->index(row, column));
        else
            m_grid.setCurrentRow(row + 1);
    }
    // Only the row of the restored record is repainted; records without a row cost nothing.
    void undoneRecord(int recordIndex, int) override
    {
        const int row = m_grid.gridModel()->rowOfIndex(recordIndex);
        if (row >= 0)
            m_grid.refreshRow(row + 1);
    }
    // Re-created records change the row count, so the grid is rebuilt and its last row made
    // current.
    void undoneRecreated() override
    {
        m_grid.reload();
        const AddressFile* file = m_grid.gridModel()->file();
        if (file && file->records.LastRow() > 0)
            m_grid.setCurrentRow(file->records.LastRow());
    }

private:
    RecordGrid& m_grid;
};

// This is the gate of runEditCommand: the ids listed here are exactly the ones its switch acts on,
// plus Undo and selection moves.
bool isEditCommand(CommandId id)
{
    switch (id) {
    case CommandId::Edit:
    case CommandId::NewRecord:
    case CommandId::DeleteRecord:
    case CommandId::Undo:
    case CommandId::QuerySelect:
    case CommandId::SelectAll:
    case CommandId::InvertSelection:
    case CommandId::DeleteSelected:
    case CommandId::ClearSelection:
    case CommandId::SelectChanged:
    case CommandId::ClearChangedMarks:
    case CommandId::PreviousSelected:
    case CommandId::NextSelected:
        return true;
    default:
        return false;
    }
}

} // namespace

// Connects grid and model signals to the edit commands, so keys and double actions go through the
// same enable checks as menu items.
void TSDIAppForm::connectEdit()
{
    // The activated record's row is made current only if it is not already current. Then Edit
    // runs, and its enable check applies.
    connect(m_grid, &RecordGrid::recordActivated, this, [this](int index) {
        if (!m_file || !m_file->records.isRecord(index))
            return;
        const int row = m_grid->gridModel()->rowOfIndex(index);
        if (row >= 0 && row + 1 != m_grid->currentRow())
            m_grid->setCurrentRow(row + 1);
        runEditCommand(CommandId::Edit);
    });
    connect(m_grid, &RecordGrid::commandRequested, this, [this](RecordGrid::Command command) {
        // Keys of the grid follow the enabling of the commands they stand for.
        if (command == RecordGrid::Command::DeleteRecord &&
            action(CommandId::DeleteRecord)->isEnabled())
            runEditCommand(CommandId::DeleteRecord);
        else if (command == RecordGrid::Command::QueryForm &&
                 action(CommandId::QuerySelect)->isEnabled())
            runEditCommand(CommandId::QuerySelect);
    });
    // A selection change in the grid refreshes only the counter and the command states; the rows
    // repaint themselves.
    connect(m_grid, &RecordGrid::recordSelectionChanged, this, [this] {
        showSelectionCount();
        UpdateCaptionAndCommands();
    });
    // Values edited directly in grid cells mark record data as unsaved.
    connect(m_grid->gridModel(), &RecordGridModel::recordEdited, this, [this] {
        markChanged(ChangeBits::kRecordData);
        UpdateCaptionAndCommands();
    });
}

// Each case only sets the flags below. One shared block after the switch then rebuilds or repaints
// the grid, restores the current record, marks changes and refreshes the status.
bool TSDIAppForm::runEditCommand(CommandId id)
{
    if (!isEditCommand(id))
        return false;
    // A command that arrives through a key while it is disabled, or while the edit path does
    // not belong to the open file (yet), does nothing.
    if (!m_file || !m_editor || &m_editor->file() != m_file.get() || !action(id)->isEnabled())
        return true;
    AddressFile& file = *m_file;
    RecordGridModel* model = m_grid->gridModel();
    bool reload = false;  // rows came or went: the grid is rebuilt
    bool repaint = false; // marks changed: the grid is repainted
    bool changed = false; // record data changed: the file is to be saved
    int makeCurrent = -1; // list index to make current afterwards

    // The edit screen is created and connected once, on first use, and later calls only refresh
    // its options and context. The argument selects edit mode (true) or the query form (false), as
    // QuerySelect passes it.
    const auto openScreen = [this](bool edit) {
        if (!m_editScreen) {
            m_editScreen = new TNewEdit(this);
            m_editScreen->setProgramSettings(&m_settings);
            m_editScreen->setFormulas(m_formulas.get());
            m_editScreen->setRules([this] { return rules(); });
            connect(m_editScreen, &TNewEdit::fileChanged, this, [this] {
                markChanged(ChangeBits::kRecordData);
                if (m_grid->currentRow() > 0)
                    m_grid->refreshRow(m_grid->currentRow());
                showSelectionCount();
                UpdateCaptionAndCommands();
            });
            connect(m_editScreen, &TNewEdit::sideFileRequested, this,
                    [this](int index, int field) { openSideFile(index, field); });
            connect(m_editScreen, &TNewEdit::layoutChanged, this, [this] {
                // Layout changes count as unsaved only when the user asked to be told.
                if (m_settings.options() & programoption::kNotifyFieldPlacement)
                    markChanged(ChangeBits::kLayout);
            });
            connect(m_editScreen, &TNewEdit::recordsChanged, this, [this] {
                // The current row number is kept and clamped to the new last row. For example,
                // current row 12 with 10 rows left becomes row 10.
                const int current = m_grid->currentRow();
                m_grid->reload();
                if (m_file && current > 0 && m_file->records.LastRow() > 0)
                    m_grid->setCurrentRow(qMin(current, m_file->records.LastRow()));
                markChanged(ChangeBits::kRecordData);
                showSelectionCount();
                UpdateCaptionAndCommands();
            });
            connect(m_editScreen, &TNewEdit::openLinkRequested, this,
                    [this](int record, int field, int flags, const QString& text) {
                        // The screen is refilled only when OpenCellLink reports success.
                        if (OpenCellLink(record, field, flags, text) && m_editScreen)
                            m_editScreen->SetEditText(record);
                    });
            connect(m_editScreen, &TNewEdit::selectionChanged, this, [this] {
                m_grid->gridModel()->refreshAll();
                showSelectionCount();
                UpdateCaptionAndCommands();
            });
            connect(m_editScreen, &TNewEdit::filterApplied, this, [this] {
                m_grid->reload();
                QAction* button = action(CommandId::Filter);
                const bool on = m_file && m_file->filter.isOn();
                button->setChecked(on);
                button->setToolTip(on ? filter::hintQuery() : filter::hintOff());
                showSelectionCount();
                UpdateCaptionAndCommands();
            });
            connect(m_editScreen, &TNewEdit::windowCommandRequested, this, [this](CommandId id) {
                runCommand(id);
                // A profile may change the layout: the screen is built anew.
                if (id == CommandId::ListProfiles && m_editScreen && m_editScreen->isVisible()) {
                    m_editScreen->close();
                    // Closing the screen and running Edit again goes through openScreen, so the
                    // screen is rebuilt with options read from the file anew.
                    runEditCommand(CommandId::Edit);
                }
            });
            connect(m_editScreen, &TNewEdit::filterOnValueRequested, this,
                    [this](int field, const QString& value) { filterOnValue(field, value); });
        }
        // Options are taken from the file each time. The two window preferences the user set on
        // the screen itself are carried over.
        TNewEdit::Options options = TNewEdit::Options::ofFile(*m_file);
        options.alwaysOnTop = m_editScreen->options().alwaysOnTop;
        options.keepQueryOpen = m_editScreen->options().keepQueryOpen;
        m_editScreen->setOptions(options);
        // The context always points at the current file and editor, so a screen kept from an
        // earlier file works on this one.
        m_editScreen->setContext(m_file.get(), m_editor.get(), m_asker, m_grid);
        m_editScreen->Open(edit);
    };
    // Stores any pending input on a visible screen in edit mode before a command changes or moves
    // records.
    const auto commitScreen = [this] {
        if (m_editScreen && m_editScreen->isVisible() && m_editScreen->isEditMode())
            m_editScreen->EindEdit(false);
    };
    // Captures the local flags by reference, so its outcome reaches the shared refresh after the
    // switch. It also returns the outcome, because DeleteRecord needs to know whether the user
    // declined.
    const auto deleteSelection = [&] {
        CommandScope scope(*this, 0);
        const selectioncommands::DeleteProgress progress = [this](int done, int total) {
            // Shows the records still to go. For example, total 50 with 20 done reads 30.
            // repaint() paints the panel at once instead of queueing it.
            setStatus(SelectionPanel,
                      QStringLiteral("Geselecteerd : ") + QString::number(total - done));
            m_panels[SelectionPanel]->repaint();
        };
        const selectioncommands::DeleteOutcome out = selectioncommands::deleteSelected(
            *m_editor, *m_asker, m_grid->currentIndex(), progress);
        // Only a confirmed delete rebuilds the grid, and the file counts as changed only if at
        // least one record actually went.
        if (out.confirmed) {
            reload = true;
            changed = out.deleted > 0;
            makeCurrent = out.currentIndex;
        }
        return out;
    };
    const auto deleteCurrent = [&] {
        CommandScope scope(*this, 0);
        const selectioncommands::DeleteOutcome out =
            selectioncommands::deleteOne(*m_editor, *m_asker, m_grid->currentIndex());
        // When deleteOne asked nothing, a beep is the only response.
        if (!out.asked) {
            QApplication::beep();
            return;
        }
        if (out.confirmed) {
            reload = true;
            changed = out.deleted > 0;
            makeCurrent = out.currentIndex;
        }
    };

    switch (id) {
    case CommandId::SelectAll:
        selectioncommands::selectAll(file);
        repaint = true;
        break;
    case CommandId::ClearSelection:
        // Clearing and inverting report whether any mark changed, and repainting happens only
        // then.
        repaint = selectioncommands::clearSelection(file);
        break;
    case CommandId::InvertSelection:
        repaint = selectioncommands::invertSelection(file);
        break;
    case CommandId::SelectChanged:
        selectioncommands::selectChanged(file);
        repaint = true;
        break;
    case CommandId::ClearChangedMarks:
        selectioncommands::clearChangeMarks(file);
        repaint = true;
        break;
    case CommandId::DeleteSelected:
        commitScreen();
        deleteSelection();
        break;
    case CommandId::DeleteRecord:
        commitScreen();
        // Priority is a record selection first, then a cell selection, then the current record
        // alone.
        if (selectioncommands::SelCount(file) > 0) {
            const selectioncommands::DeleteOutcome out = deleteSelection();
            // If the user declines deleting the selection (asked but not confirmed), the current
            // record alone is offered instead.
            if (out.asked && !out.confirmed)
                deleteCurrent();
        } else if (selectioncommands::CelCount(file) > 0) {
            CommandScope scope(*this, 0);
            const selectioncommands::CellClearOutcome out =
                selectioncommands::clearSelectedCells(*m_editor, *m_asker);
            repaint = out.confirmed;
            changed = out.cleared > 0;
        } else if (m_grid->currentIndex() > 0) {
            deleteCurrent();
        }
        break;
    case CommandId::Undo: {
        commitScreen();
        CommandScope scope(*this, 0);
        GridUndoView view(*m_grid);
        // The current record is remembered. If the walk leaves no record current while this one
        // still exists, it becomes current again in the shared refresh.
        const int current = m_grid->currentIndex();
        const UndoList::WalkResult result = m_undo.Undo(file, *m_asker, &view);
        if (result.changed) {
            changed = true;
            repaint = true;
            // A visible edit screen shows the restored values, with focus on the restored field
            // when the walk names one.
            if (m_editScreen && m_editScreen->isVisible() && m_editScreen->isEditMode() &&
                m_grid->currentIndex() > 0) {
                m_editScreen->SetEditText(m_grid->currentIndex());
                if (result.field > 0)
                    m_editScreen->FocusVeld(result.field);
            }
        }
        if (m_grid->currentIndex() < 0 && file.records.isRecord(current))
            makeCurrent = current;
        // The walk leaves the status to be refreshed once it has returned.
        postCommand(DeferredCommand::RefreshRow);
        break;
    }
    case CommandId::NewRecord: {
        commitScreen();
        // After the reload, the new record becomes current only if it has a row in the grid.
        const int index = m_editor->newRecord();
        m_grid->reload();
        const int row = model->rowOfIndex(index);
        if (row >= 0)
            m_grid->setCurrentRow(row + 1);
        markChanged(ChangeBits::kRecordData);
        // The file may ask to stay in the grid for a new record; a screen that is showing
        // shows the new record all the same.
        const bool screenShown =
            m_editScreen && m_editScreen->isVisible() && m_editScreen->isEditMode();
        if (!screenShown && (file.settings.u8(kEditSettingsByte) & kNoScreenForNewRecord))
            break;
        // Opening again while the screen is already shown refills it with the new current record.
        openScreen(true);
        // Also when the screen was open already: a new record starts in its first field.
        m_editScreen->focusFirst();
        break;
    }
    case CommandId::Edit:
        // Edit needs a current record; without one there is a beep.
        if (m_grid->currentIndex() > 0)
            openScreen(true);
        else
            QApplication::beep();
        break;
    case CommandId::QuerySelect: {
        CommandScope scope(*this, 0);
        openScreen(false);
        break;
    }
    case CommandId::PreviousSelected:
    case CommandId::NextSelected: {
        const QModelIndex cell = m_grid->view()->currentIndex();
        // A negative fieldOf is clamped to 0, which asks nextSelected for a row-only position.
        const int field = cell.isValid() ? qMax(0, model->columns().fieldOf(cell.column())) : 0;
        const selectioncommands::Position next = selectioncommands::nextSelected(
            file, m_grid->currentRow(), field, id == CommandId::NextSelected);
        // A row of 0 or less means no further selected record or cell in that direction, so the
        // user hears a beep and nothing moves.
        if (next.row <= 0) {
            QApplication::beep();
            break;
        }
        const int column = next.field > 0 ? model->columns().columnOf(next.field) : -1;
        // next.row is 1-based, while model rows are 0-based, hence next.row - 1.
        if (column >= 0)
            m_grid->view()->setCurrentIndex(model->index(next.row - 1, column));
        else
            m_grid->setCurrentRow(next.row);
        if (m_editScreen && m_editScreen->isVisible() && m_editScreen->isEditMode()) {
            m_editScreen->SetEditText(m_grid->currentIndex());
            if (next.field > 0)
                m_editScreen->FocusVeld(next.field);
        }
        break;
    }
    default:
        break;
    }

    // A reload takes precedence over a repaint, since rebuilding the grid repaints it as well.
    // makeCurrent is a list index and is mapped to its row first.
    if (reload) {
        m_grid->reload();
        if (makeCurrent > 0) {
            const int row = model->rowOfIndex(makeCurrent);
            if (row >= 0)
                m_grid->setCurrentRow(row + 1);
        }
        if (m_editScreen && m_editScreen->isVisible() && m_editScreen->isEditMode()) {
            // With no records left, the screen is closed; otherwise it shows the new current
            // record.
            if (file.records.recordCount() == 0)
                m_editScreen->close();
            else if (m_grid->currentIndex() > 0)
                m_editScreen->SetEditText(m_grid->currentIndex());
        }
    } else if (repaint) {
        model->refreshAll();
        if (makeCurrent > 0) {
            const int row = model->rowOfIndex(makeCurrent);
            if (row >= 0)
                m_grid->setCurrentRow(row + 1);
        }
    }
    // Data changes are marked here once for all cases, and the counter and commands are refreshed
    // even when nothing changed.
    if (changed)
        markChanged(ChangeBits::kRecordData);
    showSelectionCount();
    UpdateCaptionAndCommands();
    return true;
}

// Handles commands posted to run later. It returns false for codes that are not its own, and true
// for its own even when nothing was done.
bool TSDIAppForm::runEditDeferred(DeferredCommand code, int argument)
{
    switch (code) {
    case DeferredCommand::ToggleRowSelection:
        // The current record's selection mark is flipped, and only its row is repainted.
        if (m_file && m_file->records.isRecord(m_grid->currentIndex())) {
            TGegevens& rec = m_file->records.RecordAt(m_grid->currentIndex());
            rec.SetSelected(!rec.GetSelected());
            m_grid->refreshRow(m_grid->currentRow());
            showSelectionCount();
            UpdateCaptionAndCommands();
        }
        return true;
    case DeferredCommand::ClearSelection:
    case DeferredCommand::ClearSelectionToo:
        // Both codes go through runEditCommand, which checks the enable state once more.
        if (m_file && action(CommandId::ClearSelection)->isEnabled())
            runEditCommand(CommandId::ClearSelection);
        return true;
    case DeferredCommand::ClearCellSelection:
        if (m_file && selectioncommands::CelCount(*m_file) >= 0) {
            selectioncommands::endCellSelection(*m_file);
            m_grid->gridModel()->refreshAll();
            showSelectionCount();
            UpdateCaptionAndCommands();
        }
        return true;
    case DeferredCommand::EditField:
        if (m_file && action(CommandId::Edit)->isEnabled()) {
            runEditCommand(CommandId::Edit);
            // After the screen opens, focus moves to the field passed as argument, if that field
            // exists.
            if (m_editScreen && m_editScreen->isVisible() && m_file->fields.isValid(argument))
                m_editScreen->FocusVeld(argument);
        }
        return true;
    case DeferredCommand::CloseEditScreen:
        if (m_editScreen && m_editScreen->isVisible())
            m_editScreen->close();
        return true;
    default:
        return false;
    }
}

// Ends a grid cell edit, then a screen edit, then pending media, so later commands see every typed
// value stored.
void TSDIAppForm::commitPendingEdits()
{
    if (!m_file)
        return;
    m_grid->endGridEdit(true);
    if (m_editScreen && m_editScreen->isVisible() && m_editScreen->isEditMode())
        m_editScreen->EindEdit(true);
    mediaCommitPending();
}

// Every widget drops its pointers before the editor and formula engine are destroyed, so none of
// them keeps pointers to destroyed objects.
void TSDIAppForm::editFileClosing()
{
    // The edit screen commits and lets go while the old file is still there.
    if (m_editScreen) {
        m_editScreen->setContext(nullptr, nullptr, m_asker, m_grid);
        m_editScreen->setFormulas(nullptr);
    }
    m_grid->setEditor(nullptr, m_asker);
    m_grid->gridModel()->setFormulas(nullptr);
    m_header->setFile(nullptr, nullptr);
    m_editor.reset();
    m_formulas.reset();
    mediaFileClosing();
}

void TSDIAppForm::editFileLoaded()
{
    // Undo entries refer to the old file's records, so they are cleared before anything else.
    m_undo.clear();
    // The old editor and engine are released first, also when one file directly replaces another.
    editFileClosing();
    if (!m_file)
        return;
    // The link marks of fields and masters follow the stored definitions.
    LinkedRecords(*m_file).rebuild();
    m_formulas = std::make_unique<FormulaEngine>(*m_file);
    m_grid->gridModel()->setFormulas(m_formulas.get());
    m_grid->gridModel()->setTotalsProvider([this](int field) {
        // The provider runs later, whenever the model asks for totals, so it checks for the engine
        // and the file on every call.
        return m_formulas && m_file
                   ? formattedColumnTotal(*m_formulas, field, ColumnTotals::shownScope(*m_file))
                   : QString();
    });
    m_grid->gridModel()->refreshAll();
    m_editor = std::make_unique<RecordEditor>(*m_file, m_undo, m_asker);
    m_editor->setChangeHook([this](int index, int field) { valueChanged(index, field); });
    m_editor->setFileReadOnly(m_readOnlyByLock);
    const QString path = filePath();
    // This is the folder of the open file, or empty when the file has no path.
    m_editor->setFileFolder(path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
    m_grid->setEditor(m_editor.get(), m_asker);
    m_header->setFile(m_file.get(), m_formulas.get());
    m_header->showRecord(m_grid->currentIndex());
    if (m_editScreen) {
        m_editScreen->setFormulas(m_formulas.get());
        m_editScreen->setContext(m_file.get(), m_editor.get(), m_asker, m_grid);
    }
    mediaFileLoaded();
}

void TSDIAppForm::applyReadOnly()
{
    // Applies the lock state to the editor. The screen's fields are re-initialised only when the
    // state actually flips.
    if (!m_editor)
        return;
    const bool was = m_editor->isFileReadOnly();
    m_editor->setFileReadOnly(m_readOnlyByLock);
    // Fields shown on the edit screen take the file's state at once.
    if (m_editor->isFileReadOnly() != was && m_editScreen && m_editScreen->isVisible() &&
        m_editScreen->isEditMode())
        m_editScreen->InitReadOnly(true);
}

void TSDIAppForm::editFileSaved()
{
    // Once the file is saved, the editor drops its pending side files.
    if (m_editor)
        m_editor->removePendingSideFiles();
    mediaFileSaved();
}

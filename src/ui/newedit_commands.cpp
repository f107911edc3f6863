// The commands of the edit screen and the query form: tool bar, keys, navigation, record
// commands, undo and the selection run.
#include "newedit.h"

#include "newedit_p.h"
#include "searchoptionparts.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "edit/selectioncommands.h"
#include "links/linkedrecords.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "search/simplesearch.h"
#include "simplesearchdialog.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace neweditdetail;

namespace {

// The hint texts in the role table end with a bar, which is dropped here: "Vorig record|" becomes
// "Vorig record". A hint without the bar, such as the read-only switch's, is kept whole.
QString hintText(const QString& hint)
{
    return hint.endsWith(u'|') ? hint.chopped(1) : hint;
}

// Only an explicit Yes counts. Any other result of the message dialog reads as a refusal, so the
// callers return without changing anything.
bool isYes(const MessageAnswer& answer)
{
    return answer.result == MessageResult::Yes;
}

} // namespace

// Makes one action per command and files it in m_actions under int(command), which is the only
// place action() looks. The order of the add calls is the order of the buttons. Captions, hints
// and visibility are left to applyToolBarMode. InsertRecord, ClearSelection, FillDefaults and
// FitWindow get no button, so action() returns nullptr for them.
void TNewEdit::buildToolBar()
{
    // Every button runs runCommand with fromToolBar true. That flag is what lets clearRecord ask
    // the per-page question only for the tool-bar button.
    auto add = [this](Command command, QStyle::StandardPixmap icon) {
        QAction* a = m_toolBar->addAction(style()->standardIcon(icon), QString());
        connect(a, &QAction::triggered, this, [this, command] {
            // The modifiers are read when the button fires. Shift on the new-record button becomes
            // InsertRecord, as Shift+F2 does in handleKey.
            const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
            if (command == Command::NewRecord && shift)
                runCommand(Command::InsertRecord, true);
            else
                runCommand(command, true);
        });
        m_actions.insert(int(command), a);
        return a;
    };
    add(Command::NewRecord, QStyle::SP_FileIcon);
    add(Command::DeleteRecord, QStyle::SP_TrashIcon);
    add(Command::ClearRecord, QStyle::SP_DialogResetButton);
    add(Command::CopyRecord, QStyle::SP_DialogSaveButton);
    add(Command::PasteRecord, QStyle::SP_DialogOpenButton);
    add(Command::ClearCriteria, QStyle::SP_DialogResetButton);
    add(Command::Undo, QStyle::SP_ArrowBack);
    add(Command::QueryFilter, QStyle::SP_FileDialogContentsView);
    m_toolBar->addSeparator();
    add(Command::FirstRecord, QStyle::SP_MediaSkipBackward);
    add(Command::PreviousRecord, QStyle::SP_MediaSeekBackward);
    add(Command::NextRecord, QStyle::SP_MediaSeekForward);
    add(Command::LastRecord, QStyle::SP_MediaSkipForward);
    add(Command::QuerySelect, QStyle::SP_DialogApplyButton);
    add(Command::QuerySearch, QStyle::SP_FileDialogDetailedView);
    add(Command::QuerySearchOn, QStyle::SP_ArrowForward);
    add(Command::QueryOptions, QStyle::SP_FileDialogInfoView);
    m_toolBar->addSeparator();
    add(Command::PreviousSelected, QStyle::SP_ArrowUp);
    add(Command::NextSelected, QStyle::SP_ArrowDown);
    add(Command::SelectCurrent, QStyle::SP_DialogYesButton);
    add(Command::SimpleSearch, QStyle::SP_FileDialogStart);
    add(Command::OpenLink, QStyle::SP_DirLinkIcon);
    m_toolBar->addSeparator();
    // AlwaysOnTop and RecordReadOnly are toggles. Their checked state is set from m_options and
    // the record shown, in applyToolBarMode and updateReadOnlySwitch.
    add(Command::AlwaysOnTop, QStyle::SP_TitleBarShadeButton)->setCheckable(true);
    add(Command::RecordReadOnly, QStyle::SP_DialogNoButton)->setCheckable(true);
    add(Command::Placement, QStyle::SP_DesktopIcon);
    add(Command::LinkRecords, QStyle::SP_FileLinkIcon);
    add(Command::Profiles, QStyle::SP_FileDialogListView);
}

// Adapts the tool bar to the mode in FBewerken. Every command in the table is dereferenced through
// action() without a null check, so buildToolBar must have run first and each listed command must
// have a button.
void TNewEdit::applyToolBarMode()
{
    // One row per button: its hint in edit mode, and its caption and hint on the query form. A
    // null hint hides the button in that mode.
    struct Role
    {
        Command command;
        const char* editHint;  // nullptr: hidden in edit mode
        const char* queryText; // the caption on the query form
        const char* queryHint; // nullptr: hidden on the query form
    };
    // SelectCurrent has hints for both modes, so it shows in both. QueryFilter only has a query
    // hint, so edit mode hides it. A query caption of "" leaves the button icon-only there, with
    // only its tooltip.
    static const Role roles[] = {
        {Command::NewRecord, "Nieuw record (F2)|", nullptr, nullptr},
        {Command::DeleteRecord, "Record verwijderen|", nullptr, nullptr},
        {Command::ClearRecord, "Record leeg maken|", nullptr, nullptr},
        {Command::CopyRecord, "Record Kopiëren naar klembord|", nullptr, nullptr},
        {Command::PasteRecord, "Record van klembord plakken|", nullptr, nullptr},
        {Command::ClearCriteria, nullptr, "", "Selectie/Zoek criteria wissen|"},
        {Command::Undo, "Ongedaan maken|", nullptr, nullptr},
        {Command::QueryFilter, nullptr, "", "Filter = Zoek opdracht (F9)|"},
        {Command::FirstRecord, "Eerste record|", nullptr, nullptr},
        {Command::PreviousRecord, "Vorig record|", nullptr, nullptr},
        {Command::NextRecord, "Volgend record|", nullptr, nullptr},
        {Command::LastRecord, "Laatste record|", nullptr, nullptr},
        {Command::QuerySelect, nullptr, "Select", "Selecteren|"},
        {Command::QuerySearch, nullptr, "Zoek", "Zoek vanaf begin|"},
        {Command::QuerySearchOn, nullptr, "Verder", "Verder zoeken (F3)|"},
        {Command::QueryOptions, nullptr, "Opties", "Zoek methode instellen|"},
        {Command::PreviousSelected, "Vorig geselecteerd|", nullptr, nullptr},
        {Command::NextSelected, "Volgend geselecteerd|", nullptr, nullptr},
        {Command::SelectCurrent, "Record selecteren (F7)|", "", "Huidig record selecteren (F7)|"},
        {Command::SimpleSearch, nullptr, "", "Eenvoudig Zoeken/Selecteren (F8)|"},
        {Command::OpenLink, "Internet / open bestand|", nullptr, nullptr},
        {Command::AlwaysOnTop, "Altijd zichtbaar|", nullptr, nullptr},
        {Command::LinkRecords, "Koppel records…|", nullptr, nullptr},
        {Command::Profiles, "Lijst/Bewerkscherm Profiel|", nullptr, nullptr},
        {Command::Placement, "Velden plaatsen|", nullptr, nullptr},
        {Command::RecordReadOnly, "Record Alleen Lezen", nullptr, nullptr},
    };
    // Without an editor the file counts as writable here. runCommand returns early in that case
    // anyway.
    const bool readOnlyFile = m_editor && m_editor->isFileReadOnly();
    for (const Role& role : roles) {
        QAction* a = action(role.command);
        const char* hint = FBewerken ? role.editHint : role.queryHint;
        a->setVisible(hint != nullptr);
        if (!hint)
            continue;
        // In edit mode the buttons are icon-only, so any caption left from the query form is
        // cleared.
        a->setText(FBewerken ? QString() : QString::fromUtf8(role.queryText));
        a->setToolTip(hintText(QString::fromUtf8(hint)));
        // Every shown button is enabled again on each call. This is why the read-only disabling
        // further down must come after this loop.
        a->setEnabled(true);
    }
    m_toolBar->setToolButtonStyle(FBewerken ? Qt::ToolButtonIconOnly
                                            : Qt::ToolButtonTextBesideIcon);
    // Placement changes the layout stored in the file: not on a read-only file or the query
    // form.
    action(Command::Placement)->setCheckable(true);
    action(Command::Placement)->setEnabled(FBewerken && !readOnlyFile);
    // The checked state is taken from MoveON, so applying the mode again keeps the button in step
    // with placement mode.
    action(Command::Placement)->setChecked(MoveON);
    action(Command::AlwaysOnTop)->setChecked(m_options.alwaysOnTop);
    // The record's read-only switch is offered only by a file that has one.
    action(Command::RecordReadOnly)->setVisible(FBewerken && readOnlySwitchField() > 0);
    // The loop above re-enabled these buttons, so on a read-only file they are disabled again.
    // Copy and the profiles stay usable because they change no record.
    if (readOnlyFile)
        for (Command c : {Command::NewRecord, Command::DeleteRecord, Command::ClearRecord,
                          Command::PasteRecord, Command::LinkRecords})
            action(c)->setEnabled(false);
    // Runs last so that the file's edit-screen settings can hide buttons the table made visible.
    applyToolBarOptions();
}

// The one dispatcher for tool-bar buttons and keys. Nothing runs until the screen is open with a
// file and an editor. Each case checks the mode itself, so a command of the other mode does
// nothing. Most commands that change or leave the record call commit first, so the value being
// typed is stored against the record it belongs to.
void TNewEdit::runCommand(Command command, bool fromToolBar)
{
    if (!m_open || !m_file || !m_editor)
        return;
    const bool readOnlyFile = m_editor->isFileReadOnly();
    switch (command) {
    case Command::NewRecord:
    case Command::InsertRecord:
        if (FBewerken && !readOnlyFile)
            newRecord(command == Command::InsertRecord);
        break;
    case Command::DeleteRecord:
        if (FBewerken && !readOnlyFile)
            deleteRecord();
        break;
    case Command::ClearRecord:
        if (FBewerken && !readOnlyFile)
            clearRecord(fromToolBar);
        break;
    case Command::Undo:
        if (FBewerken)
            undo();
        break;
    // The navigation cases need no mode check of their own, because goToRow returns at once on the
    // query form.
    case Command::FirstRecord:
        goToRow(1);
        break;
    case Command::PreviousRecord:
        // On the first row this asks for row 0. goToRow clamps it to 1, so the first record stays
        // shown.
        goToRow(currentGridRow() - 1);
        break;
    case Command::NextRecord: {
        if (!FBewerken)
            break;
        commit();
        const int row = currentGridRow();
        const int last = lastRow();
        // Only past the last row, and only with the option on a writable file. Example: with 10
        // rows on row 10, the record at row 10 is checked and a record is added only when it is
        // not empty. Pressing again on a fresh empty record therefore adds nothing.
        if (row >= last && m_options.newRecordAfterLast && !readOnlyFile) {
            // Grid model rows count from 0, hence last - 1. The file's RowToIndex takes the
            // 1-based row.
            const int lastIndex = m_grid ? m_grid->gridModel()->indexOfRow(last - 1)
                                         : m_file->records.RowToIndex(last);
            if (m_file->records.isRecord(lastIndex) &&
                !m_file->records.RecordAt(lastIndex).IsLeeg())
                newRecord(false);
            break;
        }
        // Without the option, row + 1 past the end is clamped back to the last row by goToRow.
        goToRow(row + 1);
        break;
    }
    case Command::LastRecord:
        goToRow(lastRow());
        break;
    case Command::PreviousSelected:
    case Command::NextSelected:
        if (FBewerken)
            moveSelected(command == Command::NextSelected);
        break;
    case Command::SelectCurrent: {
        // Edit mode marks the record shown. The query form marks the grid's current record.
        // Without a grid the index is -1, which isRecord rejects.
        const int index = FBewerken ? Rij : (m_grid ? m_grid->currentIndex() : -1);
        if (!m_file->records.isRecord(index))
            break;
        if (FBewerken)
            commit();
        // Any cell selection is ended before the record is marked, so only record selection
        // remains.
        selectioncommands::endCellSelection(*m_file);
        m_file->records.RecordAt(index).SetSelected(true);
        if (m_grid)
            m_grid->gridModel()->refreshAll();
        Q_EMIT selectionChanged();
        break;
    }
    case Command::ClearSelection:
        // The grid repaints and the signal fires only when clearSelection reports that something
        // was cleared.
        if (selectioncommands::clearSelection(*m_file)) {
            if (m_grid)
                m_grid->gridModel()->refreshAll();
            Q_EMIT selectionChanged();
        }
        break;
    case Command::FillDefaults:
        // Needs edit mode, a writable file and a shown record that is not read-only.
        if (FBewerken && !readOnlyFile && m_file->records.isRecord(Rij) &&
            !m_editor->isRecordReadOnly(Rij)) {
            commit();
            m_editor->fillDefaults(Rij);
            SetEditText(Rij);
            // rowOfIndex gives 0 for a record the grid does not show, as under a filter. No row is
            // refreshed then.
            if (m_grid && rowOfIndex(Rij) > 0)
                m_grid->refreshRow(rowOfIndex(Rij));
            Q_EMIT fileChanged();
        }
        break;
    case Command::FitWindow:
        fitWindow();
        break;
    case Command::AlwaysOnTop: {
        m_options.alwaysOnTop = !m_options.alwaysOnTop;
        action(Command::AlwaysOnTop)->setChecked(m_options.alwaysOnTop);
        const bool shown = isVisible();
        // Changing the window flags of a shown Qt widget hides it. The window is shown again only
        // if it was visible before.
        setWindowFlag(Qt::WindowStaysOnTopHint, m_options.alwaysOnTop);
        if (shown)
            show();
        break;
    }
    case Command::Placement:
        setPlacementMode(!MoveON);
        break;
    case Command::CopyRecord:
    case Command::PasteRecord:
    case Command::LinkRecords:
    case Command::Profiles:
        // In query mode none of these run. On a read-only file only copy and the profiles pass,
        // since paste and linking change records.
        if (!FBewerken ||
            (readOnlyFile && command != Command::CopyRecord && command != Command::Profiles))
            break;
        // The main window's command works on what the grid shows: the record of this screen,
        // with the value being typed already stored.
        commit();
        Q_EMIT windowCommandRequested(command == Command::CopyRecord    ? CommandId::CopyRecord
                                      : command == Command::PasteRecord ? CommandId::Paste
                                      : command == Command::Profiles    ? CommandId::ListProfiles
                                                                        : CommandId::LinkRecords);
        break;
    case Command::OpenLink:
        if (FBewerken)
            openFocusedLink();
        break;
    case Command::SimpleSearch:
        if (!FBewerken && m_file) {
            // The callbacks pass the simple search's results on as this screen's own signals, so
            // the main window reacts as it does to a query run from the form.
            TMemoZoek::Host host;
            host.selectionChanged = [this] { Q_EMIT selectionChanged(); };
            host.filterApplied = [this] { Q_EMIT filterApplied(); };
            if (RecordEditor* editor = hostEditor())
                host.folder = editor->fileFolder();
            TMemoZoek::of(this)->Open(*m_file, m_grid, std::move(host));
        }
        break;
    case Command::ClearCriteria:
        if (!FBewerken)
            clearCriteria();
        break;
    case Command::QueryFilter:
        if (!FBewerken)
            runQuery(SelectionMode::Filter);
        break;
    case Command::QuerySelect:
        if (!FBewerken)
            runQuery(SelectionMode::Select);
        break;
    case Command::QuerySearch:
        if (!FBewerken)
            runQuery(SelectionMode::SearchFromStart);
        break;
    case Command::QuerySearchOn:
        // The kind of continued search is left to m_selection; F3 and the "Verder" button both
        // come here.
        if (!FBewerken)
            runQuery(m_selection.nextSearchMode());
        break;
    case Command::QueryOptions:
        if (!FBewerken)
            showQueryOptions();
        break;
    case Command::RecordReadOnly:
        if (FBewerken)
            toggleRecordReadOnly();
        break;
    }
}

// Fields count from 1. The result is the first field of type 99, and 0 when there is none or no
// file is set.
int TNewEdit::readOnlySwitchField() const
{
    for (int f = 1; m_file && f <= m_file->fields.count(); ++f)
        if (m_file->fields.at(f).type() == 99)
            return f;
    return 0;
}

// Leaves the button unchanged when the file has no switch field, the query form is up or no record
// is shown.
void TNewEdit::updateReadOnlySwitch()
{
    QAction* a = action(Command::RecordReadOnly);
    const int field = readOnlySwitchField();
    if (!a || !FBewerken || field == 0 || !m_file->records.isRecord(Rij))
        return;
    const bool on = m_editor && m_editor->isRecordReadOnly(Rij);
    a->setChecked(on);
    a->setToolTip(QStringLiteral("Record Alleen Lezen\n") +
                  (on ? QStringLiteral("(Record is Alleen Lezen)")
                      : QStringLiteral("(Zet Record Alleen Lezen)")));
}

// Flips the shown record's read-only switch by writing to the switch field.
void TNewEdit::toggleRecordReadOnly()
{
    const int field = readOnlySwitchField();
    if (field == 0 || !m_file->records.isRecord(Rij))
        return;
    // Under protection mode 2 the user is told no. The switch is then reset, because clicking a
    // checkable action has already toggled its checked state.
    if (m_file->header.protectionMode() == 2) {
        m_asker->ask(readOnlySwitchRefusal());
        updateReadOnlySwitch();
        return;
    }
    // What is being typed is stored first, while the record can still take it.
    commit();
    const bool on = m_editor->isRecordReadOnly(Rij);
    // The value is inverted: a read-only record gets "N", any other gets "J". It is written
    // through the editor's commitText with EditScreen as the source.
    const EditOutcome out = m_editor->commitText(
        Rij, field, on ? QStringLiteral("N") : QStringLiteral("J"), EditSource::EditScreen);
    // Redraws the record in every control whether or not the value changed. The grid and the
    // file-changed signal follow only on a real change.
    SetEditText(Rij);
    if (out.changed) {
        if (m_grid)
            m_grid->refreshRow(m_grid->currentRow());
        Q_EMIT fileChanged();
    }
}

// Returns true when the key was used. Returning false lets the focused widget handle it.
bool TNewEdit::handleKey(QKeyEvent* event, QWidget* target)
{
    // The keypad flag is dropped, so the Ctrl and Shift tests behave the same for keys on the
    // numeric pad.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    auto run = [this](Command c) {
        runCommand(c);
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Ctrl+Enter and Enter on a tool-bar button are left to the widget.
        if (ctrl || m_toolBar->isAncestorOf(target))
            return false;
        // Multi-line fields decide about Enter themselves.
        for (QWidget* w = target; w && w != this; w = w->parentWidget())
            if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
                return false;
        // Plain Enter in a single-line field moves on to the next control, as Tab does.
        focusNextControl(target);
        return true;
    }
    case Qt::Key_Escape: {
        // Escape first ends the typing in a field (the value is stored, the field keeps the
        // focus); with nothing being typed it closes the screen.
        TMyComponent* typing = FBewerken && !m_options.escCloses ? controlOf(target) : nullptr;
        // MyOnExit reports whether the value was stored. Only then is a line edit's text selected,
        // ready for overtyping.
        if (typing && typing->isBeingTyped()) {
            if (typing->MyOnExit())
                if (auto* line = qobject_cast<QLineEdit*>(typing->instance()))
                    line->selectAll();
            return true;
        }
        // Closing is deferred because this runs inside a key event of a control that closing
        // destroys.
        closeLater();
        return true;
    }
    case Qt::Key_PageUp:
        // The && short-circuit leaves the key unused on the query form, so the widget still
        // receives it.
        return FBewerken && run(ctrl ? Command::FirstRecord : Command::PreviousRecord);
    case Qt::Key_PageDown:
        return FBewerken && run(ctrl ? Command::LastRecord : Command::NextRecord);
    // F2 does different things by mode. On the query form it clears the criteria. In edit mode
    // Ctrl+F2 fills the defaults, Shift+F2 inserts above and plain F2 adds a record.
    case Qt::Key_F2:
        if (!FBewerken)
            return run(Command::ClearCriteria);
        if (ctrl)
            return run(Command::FillDefaults);
        return run(shift ? Command::InsertRecord : Command::NewRecord);
    case Qt::Key_F3:
        return !FBewerken && run(Command::QuerySearchOn);
    case Qt::Key_F4:
        return run(Command::ClearSelection);
    case Qt::Key_F5:
        // Only Shift+F5 steps back to the previous selected record. Plain F5 is passed on.
        return FBewerken && shift && run(Command::PreviousSelected);
    case Qt::Key_F6:
        if (!FBewerken || ctrl || shift)
            return false;
        (void)goToMasterRecord();
        return true;
    case Qt::Key_F7:
        if (ctrl) {
            selectGridCell();
            return true;
        }
        return run(Command::SelectCurrent);
    case Qt::Key_F8:
        return !FBewerken && run(Command::SimpleSearch);
    case Qt::Key_F9:
        return !FBewerken && run(Command::QueryFilter);
    case Qt::Key_F11:
        if (!FBewerken || ctrl || shift)
            return false;
        screenshot();
        return true;
    case Qt::Key_F12:
        return ctrl && run(Command::FitWindow);
    case Qt::Key_F:
        return ctrl && !FBewerken && run(Command::SimpleSearch);
    case Qt::Key_Z:
        // Only Ctrl+Z undoes. Ctrl+Shift+Z goes to the widget.
        return ctrl && !shift && FBewerken && run(Command::Undo);
    default:
        return false;
    }
}

// Turns a list index into a 1-based row, or 0 when it is no record or not shown. With a grid,
// model row 4 gives row 5. Without a grid every file row is scanned in turn.
int TNewEdit::rowOfIndex(int index) const
{
    if (!m_file || !m_file->records.isRecord(index))
        return 0;
    if (m_grid) {
        const int row = m_grid->gridModel()->rowOfIndex(index);
        return row >= 0 ? row + 1 : 0;
    }
    for (int row = 1; row <= m_file->records.LastRow(); ++row)
        if (m_file->records.RowToIndex(row) == index)
            return row;
    return 0;
}

// With a grid this is the number of record rows the grid model has, which can be fewer than the
// file's rows under a filter.
int TNewEdit::lastRow() const
{
    if (!m_file)
        return 0;
    return m_grid ? m_grid->gridModel()->recordRowCount() : m_file->records.LastRow();
}

// Prefers the grid's current row. Without a grid, or with no current row, it falls back to the row
// of the record shown.
int TNewEdit::currentGridRow() const
{
    if (m_grid && m_grid->currentRow() > 0)
        return m_grid->currentRow();
    return rowOfIndex(Rij);
}

// Shows the record at list index `index` and moves the grid to its row.
void TNewEdit::showRecord(int index)
{
    if (!m_file || !m_file->records.isRecord(index))
        return;
    const int row = rowOfIndex(index);
    if (m_grid && row > 0) {
        // m_moving is set while the grid moves, so gridRecordChanged ignores the row change this
        // screen caused itself. Otherwise it would commit and redraw a second time.
        m_moving = true;
        m_grid->setCurrentRow(row);
        m_moving = false;
    }
    SetEditText(index);
}

// Clamps the row to 1..lastRow(): row 0 becomes 1, and row 12 of 10 becomes 10. The commit comes
// before the switch, so a typed value lands in the record being left.
void TNewEdit::goToRow(int row)
{
    if (!FBewerken || !m_file)
        return;
    const int last = lastRow();
    if (last <= 0)
        return;
    row = std::clamp(row, 1, last);
    commit();
    const int index =
        m_grid ? m_grid->gridModel()->indexOfRow(row - 1) : m_file->records.RowToIndex(row);
    showRecord(index);
}

void TNewEdit::goToRecord(int recordIndex)
{
    // Runs after the control that stored the value has finished leaving.
    QTimer::singleShot(0, this, [this, recordIndex] {
        // The state is checked again because the screen may have closed or changed mode before the
        // timer fires.
        if (!m_open || !FBewerken || !m_grid || !m_file || !m_file->records.isRecord(recordIndex))
            return;
        const int row = m_grid->gridModel()->rowOfIndex(recordIndex);
        if (row >= 0)
            goToRow(row + 1);
    });
}

void TNewEdit::gridRecordChanged(int index)
{
    // Follows a record change made in the grid. It ignores changes this screen made, a closing
    // screen, the query form and the record already shown.
    if (m_moving || !m_open || !FBewerken || m_closing || index == Rij ||
        !m_file->records.isRecord(index))
        return;
    commit();
    SetEditText(index);
}

void TNewEdit::focusFirst()
{
    // Uses keyboard order and skips read-only, hidden and unfocusable controls. When none
    // qualifies, the focus stays where it is.
    for (TMyComponent* c : m_order) {
        QWidget* w = c->instance();
        if (w && !c->IsReadOnly() && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus) {
            FocusVeld(c->FKolnr());
            return;
        }
    }
}

void TNewEdit::afterRecordsChanged(int showIndex)
{
    // The reload is done under m_moving, so the grid's row change is not taken for navigation. The
    // record is shown afterwards; -1 shows nothing.
    m_moving = true;
    if (m_grid)
        m_grid->reload();
    Q_EMIT recordsChanged();
    Q_EMIT fileChanged();
    m_moving = false;
    showRecord(showIndex);
}

// Adds a record and focuses its first field. Only when asked for above, with a record shown and
// some field of type 30 or 31, is the user asked to confirm an insert above it. In every other
// case, `above` included, the record is added by newRecord.
void TNewEdit::newRecord(bool above)
{
    commit();
    bool insert = false;
    if (above && m_file->records.isRecord(Rij)) {
        bool autoNumber = false;
        for (int f = 1; f <= m_file->fields.count(); ++f)
            autoNumber = autoNumber || m_file->fields.at(f).type() == 30 ||
                         m_file->fields.at(f).type() == 31;
        if (autoNumber) {
            const MessageAnswer answer = m_asker->ask(
                makeMessageRequest(QStringLiteral("Record invoegen"),
                                   QStringLiteral("Nieuw record boven huidig record invoegen ?"),
                                   messageoption::kYesNo | messageoption::kQuestion));
            if (!isYes(answer))
                return;
            insert = true;
        }
    }
    const int index = insert ? m_editor->insertRecord(Rij) : m_editor->newRecord();
    // An index that is not a record means nothing was added, and the screen is left as it is.
    if (!m_file->records.isRecord(index))
        return;
    afterRecordsChanged(index);
    focusFirst();
}

void TNewEdit::deleteRecord()
{
    commit();
    if (!m_file->records.isRecord(Rij))
        return;
    // The last remaining record, or a read-only one, is cleared instead of deleted. clearRecord
    // asks its own question.
    if (m_file->records.recordCount() <= 1 || m_editor->isRecordReadOnly(Rij)) {
        clearRecord(false);
        return;
    }
    QString text = QStringLiteral("Dit record verwijderen ?");
    if (m_file->records.RecordAt(Rij).attr & TGegevens::kIsMaster)
        text += QStringLiteral("\r\rDit is een Hoofdrecord met links naar andere records!");
    // The grid moves to the record before the question, so the user can see which one goes.
    if (m_grid && rowOfIndex(Rij) > 0)
        m_grid->setCurrentRow(rowOfIndex(Rij));
    const MessageAnswer answer =
        m_asker->ask(makeMessageRequest(QStringLiteral("Verwijder record"), text,
                                        messageoption::kYesNo | messageoption::kQuestion));
    if (!isYes(answer))
        return;
    // The row is remembered before deleting, so the record that moves into it is shown next.
    // Deleting row 10 of 10 leaves 9 rows and shows row 9.
    const int row = std::max(1, currentGridRow());
    if (!m_editor->deleteRecord(Rij, int(UndoCode::DeleteRecord)))
        return;
    // The deleted index no longer names the shown record.
    Rij = -1;
    if (m_file->records.recordCount() == 0) {
        afterRecordsChanged(-1);
        closeLater();
        return;
    }
    m_moving = true;
    if (m_grid)
        m_grid->reload();
    Q_EMIT recordsChanged();
    Q_EMIT fileChanged();
    m_moving = false;
    const int last = lastRow();
    if (last <= 0) {
        closeLater();
        return;
    }
    const int shownRow = std::min(row, last);
    showRecord(m_grid ? m_grid->gridModel()->indexOfRow(shownRow - 1)
                      : m_file->records.RowToIndex(shownRow));
}

// Empties the shown record, or only the fields of the current tab page. Defaults are filled in
// again afterwards.
void TNewEdit::clearRecord(bool fromToolBar)
{
    commit();
    if (!m_file->records.isRecord(Rij) || m_editor->isRecordReadOnly(Rij))
        return;
    QList<int> fields;
    const QString title = QStringLiteral("Maak record leeg");
    // The tool-bar button on a form with tab pages asks a question with a choice. Choice 0
    // collects only the current page's fields. The other choice leaves the list empty, which is
    // what the whole-record question passes as well.
    if (fromToolBar && !m_pages.empty()) {
        const int page = m_tabs->currentIndex();
        const QString caption = m_pages[size_t(page)].caption;
        const MessageAnswer answer = m_asker->ask(makeMessageRequest(
            title,
            QStringLiteral("Wis;Velden op Tabblad \"") + caption + QStringLiteral("\" wissen ?") +
                u'\r' + QStringLiteral("Record leeg maken ?"),
            messageoption::kYesNo | messageoption::kChoice));
        if (!isYes(answer))
            return;
        if (answer.radio == 0) {
            for (TMyComponent* c : m_controls) {
                const int f = c->FKolnr();
                // Only fields on the page that are neither of an automatic type nor read-only for
                // this record are collected. An empty list here ends the command.
                if (c->instance() && pageOfWidget(c->instance()) == page &&
                    !isAutomaticType(m_file->fields.at(f).type()) &&
                    !m_editor->isFieldReadOnly(Rij, f))
                    fields.append(f);
            }
            if (fields.isEmpty())
                return;
        }
    } else {
        const MessageAnswer answer = m_asker->ask(makeMessageRequest(
            title, QStringLiteral("Record leeg maken ?"), messageoption::kYesNo));
        if (!isYes(answer))
            return;
    }
    if (!m_editor->clearRecord(Rij, fields))
        return;
    m_editor->fillDefaults(Rij);
    // The record's CelHoogte is set back to 0 along with the cleared values.
    m_file->records.RecordAt(Rij).CelHoogte = 0;
    SetEditText(Rij);
    if (m_grid && rowOfIndex(Rij) > 0)
        m_grid->refreshRow(rowOfIndex(Rij));
    Q_EMIT fileChanged();
}

// Commits first so the typed value is in the undo list. The undo walk is given this screen as its
// UndoView, so it calls showUndoRecord and undoneRecord back while it runs.
void TNewEdit::undo()
{
    commit();
    const UndoList::WalkResult result = m_editor->undo().Undo(*m_file, *m_asker, this);
    if (m_file->records.isRecord(Rij))
        SetEditText(Rij);
    if (result.field > 0)
        FocusVeld(result.field);
    if (result.changed)
        Q_EMIT fileChanged();
}

void TNewEdit::moveSelected(bool forward)
{
    commit();
    const selectioncommands::Position pos =
        selectioncommands::nextSelected(*m_file, currentGridRow(), CurKol, forward);
    // With no record or cell selected, the step follows the shown record's link group. Only
    // records the grid shows count, because of the rowOfIndex test.
    if (pos.row <= 0 && selectioncommands::SelCount(*m_file) == 0 &&
        selectioncommands::CelCount(*m_file) == 0) {
        // Nothing selected: the step goes through the record's link group instead.
        const int next = LinkedRecords(*m_file).nextInGroup(
            Rij, forward, [this](int index) { return rowOfIndex(index) > 0; });
        if (next > 0) {
            goToRow(rowOfIndex(next));
            return;
        }
    }
    if (pos.row <= 0) {
        // A beep means there is nothing to step to, in either direction.
        QApplication::beep();
        return;
    }
    goToRow(pos.row);
    if (pos.field > 0)
        FocusVeld(pos.field);
}

void TNewEdit::showUndoRecord(int recordIndex, int field)
{
    if (!m_open || !FBewerken || !m_file->records.isRecord(recordIndex))
        return;
    showRecord(recordIndex);
    if (field > 0)
        FocusVeld(field);
}

// Redraws the record only when it is the one shown, refreshes its grid row if it has one, and
// always reports the file as changed.
void TNewEdit::undoneRecord(int recordIndex, int field)
{
    Q_UNUSED(field);
    if (m_open && recordIndex == Rij)
        SetEditText(Rij);
    const int row = rowOfIndex(recordIndex);
    if (m_grid && row > 0)
        m_grid->refreshRow(row);
    Q_EMIT fileChanged();
}

// An undo brought back a record. The grid is rebuilt under m_moving and the last row is shown.
void TNewEdit::undoneRecreated()
{
    m_moving = true;
    if (m_grid)
        m_grid->reload();
    Q_EMIT recordsChanged();
    Q_EMIT fileChanged();
    m_moving = false;
    goToRow(lastRow());
}

// Record 0 holds the query form's values. Clearing drops those values, the criterion bit of every
// field, every "SRC" entry and the state of m_selection, then shows the empty form.
void TNewEdit::clearCriteria()
{
    TGegevens& query = m_file->records.RecordAt(0);
    query.ClearFields();
    for (int f = 1; f <= m_file->fields.count(); ++f) {
        FieldDef& d = m_file->fields.at(f);
        d.setU8(FieldDef::Flags1Off, quint8(d.flags1() & ~kCriterionBit));
    }
    m_file->options.DelData(QStringLiteral("SRC"), -1);
    m_selection.reset();
    SetEditText(0);
    FocusVeld(0);
}

QueryCriteria TNewEdit::collectCriteria() const
{
    QueryCriteria criteria;
    const TGegevens& query = m_file->records.RecordAt(0);
    for (TMyComponent* c : m_controls) {
        const int f = c->FKolnr();
        if (!m_file->fields.isValid(f))
            continue;
        const FieldDef& d = m_file->fields.at(f);
        // A field takes part when it has its criterion bit, a value in record 0, or an "SRC" entry
        // under its key.
        const bool held = (d.flags1() & kCriterionBit) || !query.VeldLeeg(f, 0) ||
                          !m_file->options.value(QStringLiteral("SRC"), d.key()).isEmpty();
        if (!held)
            continue;
        FieldCriterion criterion = criterionFromQueryRecord(*m_file, f);
        // The choices ticked on the form are the ones the user set.
        if (criterion.choices != 0 && criterion.choicesSet == 0)
            criterion.choicesSet = criterion.choices;
        criteria.set(criterion);
    }
    return criteria;
}

// Runs the criteria on the form in `mode`. With no criterion nothing happens. The grid's current
// row is passed as the start, or 0 without a grid.
void TNewEdit::runQuery(SelectionMode mode)
{
    commit();
    const QueryCriteria criteria = collectCriteria();
    if (criteria.isEmpty())
        return;
    // Selecting first ends any cell selection, as SelectCurrent does.
    if (mode == SelectionMode::Select)
        selectioncommands::endCellSelection(*m_file);
    const SelectionResult result =
        m_selection.run(*m_file, criteria, QueryOptions::fromFile(*m_file), mode,
                        m_grid ? m_grid->currentRow() : 0, m_asker);
    if (!result.ran)
        return;
    if (mode == SelectionMode::Select) {
        if (m_grid)
            m_grid->gridModel()->refreshAll();
        Q_EMIT selectionChanged();
    }
    // A filter that took effect reloads the grid. It then closes the form unless the keepQueryOpen
    // option keeps it.
    if (result.filterActivated) {
        if (m_grid)
            m_grid->reload();
        Q_EMIT filterApplied();
        if (!m_options.keepQueryOpen)
            closeLater();
        return;
    }
    // A search that found a row moves the grid there. The form stays open.
    if ((mode == SelectionMode::SearchFromStart || mode == SelectionMode::SearchOn) &&
        result.foundRow > 0 && m_grid)
        m_grid->setCurrentRow(result.foundRow);
}

void TNewEdit::commit()
{
    // A command always takes what the controls hold, whatever ran before it.
    MayEindEdit = true;
    EindEdit(false);
}

void TNewEdit::closeLater()
{
    // The command may run inside an event of a control that closing destroys.
    QTimer::singleShot(0, this, [this] { close(); });
}

// Edits the file's query options. They are read from the file first and stored only on OK; Cancel
// leaves them untouched. The reads below take each radio button's id as its position in the list
// passed.
void TNewEdit::showQueryOptions()
{
    QueryOptions options = QueryOptions::fromFile(*m_file);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Selectie / Zoek opties"));
    auto* layout = new QVBoxLayout(&dialog);
    using searchoptionparts::addRadioGroup;
    QButtonGroup* combine = addRadioGroup(
        dialog, layout, QStringLiteral("Resultaat voldoet aan :"),
        {QStringLiteral("Alle ingev&ulde velden"), QStringLiteral("&Eén van de ingevulde velden")},
        options.anyField() ? 1 : 0);
    const searchoptionparts::Scope parts =
        searchoptionparts::addScope(dialog, layout, options.onlySelected(), options.newSelection(),
                                    selectioncommands::SelCount(*m_file) > 0);
    QButtonGroup* scope = parts.scope;
    QButtonGroup* selecting = parts.selecting;
    QButtonGroup* method = addRadioGroup(
        dialog, layout, QStringLiteral("Het resultaat:"),
        {QStringLiteral("Begint met de zoektekst."), QStringLiteral("is Gelijk aan de zoektekst."),
         QStringLiteral("Bevat de zoektekst."), QStringLiteral("Eindigt met de zoektekst.")},
        int(options.method()));
    auto* caseBox =
        new QCheckBox(QStringLiteral("Identieke hoofdletters / &kleine letters"), &dialog);
    caseBox->setChecked(options.caseSensitive());
    auto* wildcards = new QCheckBox(QStringLiteral("&Jokers ? en * toestaan"), &dialog);
    wildcards->setChecked(options.wildcards());
    auto* filter = new QCheckBox(QStringLiteral("Activeer filter"), &dialog);
    filter->setChecked(options.activateFilter());
    auto* cancelFilter =
        new QCheckBox(QStringLiteral("Filter opheffen als zoeken wordt geopend"), &dialog);
    cancelFilter->setObjectName(QStringLiteral("cancelFilterOnOpen"));
    // This setting is stored apart from QueryOptions, through searchopen, under the query form's
    // own key.
    cancelFilter->setChecked(
        searchopen::cancelsFilter(*m_file, searchopen::kQueryFormCancelsFilter));
    layout->addWidget(caseBox);
    layout->addWidget(wildcards);
    layout->addWidget(filter);
    layout->addWidget(cancelFilter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    options.setAnyField(combine->checkedId() == 1);
    options.setNewSelection(selecting->checkedId() == 0);
    options.setOnlySelected(scope->checkedId() == 1);
    // checkedId() is -1 when no button is checked. Clamping to 0 then picks the first method.
    options.setMethod(SearchMethod(std::max(0, method->checkedId())));
    options.setCaseSensitive(caseBox->isChecked());
    options.setWildcards(wildcards->isChecked());
    options.setActivateFilter(filter->isChecked());
    options.store(*m_file);
    searchopen::setCancelsFilter(*m_file, searchopen::kQueryFormCancelsFilter,
                                 cancelFilter->isChecked());
}

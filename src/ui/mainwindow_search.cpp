// Sorting, the filter and the index tabs of the main window.
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "edit/recordedit.h"
#include "core/fieldtypes.h"
#include "core/quicksearch.h"
#include "filtereditordialog.h"
#include "recordgridmodel.h"
#include "search/filtercondition.h"
#include "search/sortkey.h"
#include "simplesearchdialog.h"
#include "sortdialog.h"
#include "workprogress.h"

#include <QTableView>

using namespace mainwindowdetail;

namespace {

/// Where the grid's current row goes after a sort.
enum class Follow
{
    // Handles sorting, filtering and index tabs for the main window. Grid signals, menu commands
    // and deferred commands each build a sort request or a filter action, run it on the open file,
    // reload the grid and put the cursor back on the record it was on. runSort is the one path for
    // every sort. It remembers the current record id and the record order, sorts with formula
    // values at hand, sets the grid's sort marker, reloads and restores the cursor. It reports
    // whether the order changed, so only a real move marks the data changed. After each filter
    // change the Filter action's checked state, tooltip and data are brought in line with the
    // file's filter.
    Setting, // the record stays current when the list option "C&ursor volgt record" says so
    Always,  // the record stays current
    Never,   // row 1
};

// Scans indexes 1 to count()-1 and stops at the first selected record; false for a file without
// records.
bool anySelected(const AddressFile& file)
{
    for (int i = 1; i < file.records.count(); ++i)
        if (file.records.RecordAt(i).GetSelected())
            return true;
    return false;
}

// Record ids in index order for indexes 1 to count()-1; comparing two of these tells whether a
// sort moved anything.
std::vector<qint32> recordOrder(const AddressFile& file)
{
    std::vector<qint32> ids;
    ids.reserve(size_t(file.records.count()));
    for (int i = 1; i < file.records.count(); ++i)
        ids.push_back(file.records.RecordAt(i).RecID());
    return ids;
}

/// The marker state of the last sort, as the grid shows it.
sortkey::SortMarker markerOf(const RecordGrid& grid, const std::vector<int>& columns)
{
    const ::SortMarker shown = grid.gridModel()->sortMarker();
    // A field below 0 means the grid shows no marker, which gives a default marker.
    if (shown.field < 0)
        return {};
    return sortkey::markerAfterSort(columns, shown.field, shown.ascending);
}

qint32 currentRecordId(const AddressFile& file, const RecordGrid& grid)
{
    const int index = grid.currentIndex();
    // -1 when the grid's current index is not a record.
    return file.records.isRecord(index) ? file.records.RecordAt(index).RecID() : -1;
}

/// After the rows changed: `id` current again when it is shown, else row 1.
void restoreCurrent(const AddressFile& file, RecordGrid& grid, qint32 id, bool always)
{
    // An empty list leaves the cursor alone.
    if (file.records.LastRow() < 1)
        return;
    const int row = file.records.RowOfRecordID(id, always);
    // A row of 0 or below puts the cursor on row 1.
    grid.setCurrentRow(row > 0 ? row : 1);
}

/// The sort run. True when the records moved.
bool runSort(QWidget* parent, AddressFile& file, RecordGrid& grid,
             const sortkey::SortRequest& request, Follow follow,
             const std::function<void(const QString&)>& status)
{
    WaitCursor wait;
    status(QStringLiteral("Sorteren…"));
    // The status text gets painted before the sort blocks the event loop; user input is held back
    // meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Follow::Never remembers no record, so the cursor ends on row 1.
    const qint32 current = follow == Follow::Never ? -1 : currentRecordId(file, grid);
    const std::vector<qint32> before = recordOrder(file);

    // Formula fields sort on their computed values.
    sortkey::SortRequest withFormulas = request;
    // A request that brings its own formulas keeps them; otherwise it takes the grid's.
    if (!withFormulas.formulas)
        withFormulas.formulas = grid.gridModel()->formulas();
    bool sorted = false;
    {
        WorkProgress progress(parent, QStringLiteral("Sorteren"), QStringLiteral("Sorteren…"));
        sorted = sortkey::sortRecords(file, withFormulas, progress.callback());
    }
    // When the sort did not run, the status is cleared and no move is reported, leaving marker and
    // grid as they were.
    if (!sorted) {
        status({});
        return false;
    }

    const std::vector<int> columns = sortkey::gridColumnFields(file);
    const sortkey::SortMarker marker =
        sortkey::markerAfterSort(columns, request.field, request.ascending);
    // The record-id key shows its marker on field 0. The marker is shown only when markerAfterSort
    // finds a grid column, meaning sortedCol is 1 or more; otherwise -1 hides it.
    const int markerField = request.field == sortkey::kRecordId ? 0 : request.field;
    grid.setSortMarker(marker.sortedCol >= 1 ? markerField : -1, request.ascending);
    status(QStringLiteral("Scherm aanpassen…"));
    // The row cache is dropped before reload because the records changed order.
    file.records.invalidateRowCache();
    grid.reload();
    if (follow == Follow::Never)
        restoreCurrent(file, grid, -1, false);
    else
        restoreCurrent(file, grid, current, follow == Follow::Always);
    status({});
    // True only when the id sequence differs, so sorting an already sorted file marks nothing
    // changed.
    return recordOrder(file) != before;
}

/// The field and condition of index entry `entry` (field 0: the entry only clears).
std::pair<int, QString> indexEntry(const AddressFile& file, int entry)
{
    // The condition is part 1 of the "InX" option for this entry and is returned even for entry 0
    // or below. The field is u8(0) of the first index item whose i32(8) equals entry, and 0 when
    // no item matches.
    const QString condition = file.options.part(QStringLiteral("InX"), entry, 1);
    if (entry <= 0)
        return {0, condition};
    for (const IndexItem& item : file.index.items)
        if (item.i32(8) == entry)
            return {item.u8(0), condition};
    return {0, condition};
}

} // namespace

void TSDIAppForm::connectSearch()
{
    // Checkable, so their checked state can carry the filter and grouping state.
    action(CommandId::Filter)->setCheckable(true);
    action(CommandId::GroupSelection)->setCheckable(true);

    connect(m_grid, &RecordGrid::sortRequested, this, [this](int field, bool) {
        // Ignored while another command runs or no file is open.
        if (!m_file || commandRunning())
            return;
        // The grid proposes a direction; the sort run decides it from its own marker.
        const std::vector<int> columns = sortkey::gridColumnFields(*m_file);
        // The click is resolved from the column of the field, the record row count, the row-number
        // setting, the current marker and the group toggle, which counts only when it is enabled.
        // No request means nothing to sort.
        sortkey::HeaderClick click;
        click.column = sortkey::columnOfField(columns, field);
        click.recordRows = m_grid->gridModel()->recordRowCount();
        click.rowNumbers = m_grid->gridModel()->columns().rowNumbers();
        const QAction* group = action(CommandId::GroupSelection);
        const std::optional<sortkey::SortRequest> request = sortkey::headerClickRequest(
            columns, click, markerOf(*m_grid, columns), group->isEnabled() && group->isChecked());
        if (!request)
            return;
        CommandScope scope(*this, 0);
        if (runSort(this, *m_file, *m_grid, *request, Follow::Setting,
                    [this](const QString& text) { setStatus(MessagePanel, text); }))
            markChanged(ChangeBits::kRecordData);
    });

    // A quick search that finds nothing among the filtered rows offers to look further in
    // all of them; the filter button follows once the grid switched the filter off.
    m_grid->setFilterOffAsker([this](const QString& title, const QString& text) {
        // Returning true lets the grid switch the filter off and search on; false keeps the
        // filter.
        CommandScope scope(*this, 0);
        const MessageRequest question =
            makeMessageRequest(title, text, messageoption::kYesNo | messageoption::kQuestion, -1, 0,
                               MessageResult::Yes);
        if (m_asker->ask(question).result != MessageResult::Yes)
            return false;
        // Deferred by a zero-time single shot so the button reads the filter state after the grid
        // has acted on the answer.
        QTimer::singleShot(0, this, [this] {
            QAction* button = action(CommandId::Filter);
            const bool on = m_file && m_file->filter.isOn();
            button->setChecked(on);
            if (!on)
                button->setToolTip(filter::hintOff());
            showSelectionCount();
            UpdateCaptionAndCommands();
        });
        return true;
    });

    connect(m_grid, &RecordGrid::indexTabActivated, this, [this](int entry) {
        if (!m_file || commandRunning())
            return;
        WaitCursor wait;
        // Field 0 only clears the filter, which then shows the plain tooltip.
        const auto [field, condition] = indexEntry(*m_file, entry);
        const qint32 current = currentRecordId(*m_file, *m_grid);
        const filter::IndexTabResult result =
            filter::applyIndexTab(*m_file, field, condition, m_formulas.get());
        m_grid->reload();
        restoreCurrent(*m_file, *m_grid, current, true);
        QAction* button = action(CommandId::Filter);
        button->setChecked(result.on);
        // The tooltip names part 0 of the entry's "InX" option only when the filter came on with a
        // field.
        button->setToolTip(
            result.on && field > 0
                ? filter::hintValue(m_file->options.part(QStringLiteral("InX"), entry, 0),
                                    condition)
                : filter::hintOff());
        UpdateCaptionAndCommands();
        // A non-empty status from the tab is shown with a beep and a deferred flash of the tab
        // strip.
        if (!result.status.isEmpty()) {
            setStatus(MessagePanel, result.status);
            QApplication::beep();
            postCommand(DeferredCommand::FlashTabStrip);
        }
    });

    // A changed value of the automatic sort field re-sorts, once the grid's edit is over.
    connect(
        m_grid, &RecordGrid::recordEdited, this,
        [this](int, int field) {
            // The connection is queued, so this runs after the grid's edit; the sort then follows
            // the edited record.
            if (!m_file || commandRunning())
                return;
            // autoSortRequest decides whether the edited field triggers the automatic sort;
            // without a request nothing happens.
            const std::optional<sortkey::SortRequest> request =
                sortkey::autoSortRequest(*m_file, sortkey::AutoSortMoment::AfterEdit, field);
            if (!request)
                return;
            CommandScope scope(*this, 0);
            if (runSort(this, *m_file, *m_grid, *request, Follow::Always,
                        [this](const QString& text) { setStatus(MessagePanel, text); }))
                markChanged(ChangeBits::kRecordData);
        },
        Qt::QueuedConnection);

    connect(m_grid, &RecordGrid::commandRequested, this, [this](RecordGrid::Command command) {
        // The grid's toggle goes through the same Filter command, and only while that action is
        // enabled.
        if (command == RecordGrid::Command::ToggleFilter && action(CommandId::Filter)->isEnabled())
            runSearchCommand(CommandId::Filter);
    });
}

// Returns true for each command it owns. Without a file, those commands are still claimed and do
// nothing.
bool TSDIAppForm::runSearchCommand(CommandId id)
{
    if (!m_file)
        return id == CommandId::Sort || id == CommandId::SortSettings || id == CommandId::Filter ||
               id == CommandId::GroupSelection || id == CommandId::SimpleSearch;
    const auto status = [this](const QString& text) { setStatus(MessagePanel, text); };
    // The sample record of the extra options: the grid's current record, moved by the arrows.
    const SampleRecord sample = [this](int step) {
        const int last = m_file->records.LastRow();
        // A step moves the cursor, clamped to 1 through last, so step -1 on row 1 stays on row 1.
        // Step 0, or an empty list, only reads the current index.
        if (step != 0 && last > 0)
            m_grid->setCurrentRow(qBound(1, m_grid->currentRow() + step, last));
        return m_grid->currentIndex();
    };
    // Settings are marked changed only when the dialog reports a change and the program option
    // asks for notice.
    const auto openSettings = [this, sample](int field) {
        TSetSort2 dialog(*m_file, sample, this);
        if (dialog.OpenSetSort(field) &&
            (m_settings.options() & programoption::kNotifySortSettings))
            markChanged(ChangeBits::kSettings);
    };
    const QModelIndex cell = m_grid->view()->currentIndex();
    // The field under the grid's current cell, -1 without a valid cell; it sets the default column
    // for sorting and filtering.
    const int columnField =
        cell.isValid() ? m_grid->gridModel()->columns().fieldOf(cell.column()) : -1;

    switch (id) {
    case CommandId::Sort: {
        CommandScope scope(*this, 0);
        QAction* group = action(CommandId::GroupSelection);
        // The column field, 0 when there is none, is combined with 0x1000 when the group toggle is
        // checked. requestFromSortForm reads col together with the form's result.
        int col = qMax(0, columnField) | (group->isChecked() ? 0x1000 : 0);
        TSortForm form(*m_file, anySelected(*m_file), this);
        form.setSettingsOpener(openSettings);
        const quint8 result = form.Open(col);
        const std::optional<sortkey::SortRequest> request =
            sortkey::requestFromSortForm(*m_file, col, result);
        // Without a request nothing is sorted, and the command still counts as handled.
        if (!request)
            return true;
        // The group toggle takes the form's choice before the sort runs.
        group->setChecked(request->groupSelected);
        if (runSort(this, *m_file, *m_grid, *request, Follow::Setting, status))
            markChanged(ChangeBits::kRecordData);
        return true;
    }
    case CommandId::SortSettings: {
        CommandScope scope(*this, 0);
        // Field 1 is used when the cell shows no field.
        openSettings(columnField > 0 ? columnField : 1);
        return true;
    }
    case CommandId::GroupSelection:
        // A toggle: the next sort reads it.
        return true;
    case CommandId::SimpleSearch: {
        // The host callbacks let the search window keep the count, the caption and the Filter
        // button in line with what it did.
        TMemoZoek* window = TMemoZoek::of(this);
        bool queryForm = false;
        {
            CommandScope scope(*this, 0);
            TMemoZoek::Host host;
            host.selectionChanged = [this] {
                showSelectionCount();
                UpdateCaptionAndCommands();
            };
            host.filterApplied = [this] {
                QAction* button = action(CommandId::Filter);
                button->setChecked(m_file->filter.isOn());
                button->setToolTip(m_file->filter.isOn() ? filter::hintQuery() : filter::hintOff());
                // Data 0 means no column field drove this filter.
                button->setData(0);
                showSelectionCount();
                UpdateCaptionAndCommands();
            };
            host.openQueryForm = [&queryForm] { queryForm = true; };
            if (m_editor)
                host.folder = m_editor->fileFolder();
            window->Open(*m_file, m_grid, std::move(host));
        }
        // "Uitgebreid": the query form takes over once the window has closed.
        if (queryForm && action(CommandId::QuerySelect)->isEnabled())
            action(CommandId::QuerySelect)->trigger();
        return true;
    }
    case CommandId::Filter: {
        CommandScope scope(*this, 0);
        QAction* button = action(CommandId::Filter);
        // down means this press switches the filter on; pressing while it is on switches it off.
        const bool down = !m_file->filter.isOn();
        const int index = m_grid->currentIndex();
        const qint32 current = currentRecordId(*m_file, *m_grid);
        const bool selection = anySelected(*m_file);
        filter::FilterButtonResult result;
        // A condition is asked for only when switching on with no selection, no field under the
        // cursor, the cursor on a record and more than one record. Every other case goes to
        // FilterToepassen.
        if (down && !selection && columnField < 1 && m_file->records.isRecord(index) &&
            m_file->records.recordCount() > 1) {
            // No value to keep: the cell shows no field. Ask for a condition instead.
            int field = m_file->fields.isValid(1) ? 1 : 0;
            // Starts from field 1 when it is valid, else 0, and takes instead the first valid
            // field among the grid's columns.
            for (int f : sortkey::gridColumnFields(*m_file))
                if (m_file->fields.isValid(f)) {
                    field = f; // the first field the grid shows
                    break;
                }
            QString condition;
            TEditFilter editor(*m_file, field, m_formulas.get(), false, this);
            // Field 0 or a cancelled editor leaves the filter as it was.
            if (field > 0 && editor.Open(condition)) {
                const filter::IndexTabResult tab =
                    filter::applyIndexTab(*m_file, field, condition, m_formulas.get());
                result.on = tab.on;
                // The tooltip names the field the editor ended on, falling back to the one it
                // opened with.
                const int chosen = editor.chosenField() > 0 ? editor.chosenField() : field;
                result.hint =
                    tab.on ? filter::hintValue(comparableFieldName(m_file->fieldName(chosen)),
                                               editor.hintCondition())
                           : filter::hintOff();
                if (!tab.status.isEmpty())
                    setStatus(MessagePanel, tab.status);
            } else {
                result.on = m_file->filter.isOn();
                result.hint = filter::hintOff();
            }
        } else {
            WaitCursor wait;
            filter::FilterButton b;
            b.field = qMax(0, columnField);
            b.currentIsRecord = m_file->records.isRecord(index);
            if (b.currentIsRecord && m_file->fields.isValid(b.field)) {
                b.fieldName = m_file->fieldName(b.field);
                // CalcMRec gives the record holding this field's value for the current one; when
                // that is not a record, the current record is used.
                const int holder = m_file->recordNummer.CalcMRec(*m_file, index, b.field);
                const TGegevens& source =
                    m_file->records.RecordAt(m_file->records.isRecord(holder) ? holder : index);
                const int type = m_file->fields.at(b.field).type();
                // A formula column filters on what it shows, not on its (empty) stored text.
                b.formulas = m_grid->gridModel()->formulas();
                b.value = b.formulas && (type == int(FieldType::FormuleAlgemeen) ||
                                         type == int(FieldType::FormuleLokaal))
                              ? b.formulas->formulaDisplay(source, b.field)
                              : source.PrintStr(b.field);
            }
            // FilterToepassen switches on when down is true and off otherwise. The button's data
            // keeps the filtered field, or 0 when the filter is off.
            result = filter::FilterToepassen(*m_file, b, down);
            button->setData(result.on ? b.field : 0);
        }
        // After either path the grid reloads and the cursor returns to the same record when it is
        // shown.
        m_grid->reload();
        restoreCurrent(*m_file, *m_grid, current, true);
        button->setChecked(result.on);
        button->setToolTip(result.hint.isEmpty() ? filter::hintOff() : result.hint);
        UpdateCaptionAndCommands();
        return true;
    }
    default:
        return false;
    }
}

// typed marks a type-ahead filter, which also takes the quick-search ignore-case option. The
// filter is always asked to switch on, and the button, cursor and counts are updated as for the
// Filter command.
void TSDIAppForm::filterOnValue(int field, const QString& value, bool typed)
{
    if (!m_file || !m_file->fields.isValid(field))
        return;
    CommandScope scope(*this, 0);
    const qint32 current = currentRecordId(*m_file, *m_grid);
    filter::FilterButton b;
    b.field = field;
    b.fieldName = m_file->fieldName(field);
    b.value = value;
    if (typed) {
        b.source = filter::FilterButton::Source::TypeAhead;
        b.ignoreCase = QuickSearchOptions::fromFile(*m_file).ignoreCase;
    }
    b.currentIsRecord = m_file->records.isRecord(m_grid->currentIndex());
    b.formulas = m_grid->gridModel()->formulas();
    // The wait cursor lasts only while the filter runs.
    const filter::FilterButtonResult result = [&] {
        WaitCursor wait;
        return filter::FilterToepassen(*m_file, b, true);
    }();
    QAction* button = action(CommandId::Filter);
    button->setData(result.on ? field : 0);
    m_grid->reload();
    restoreCurrent(*m_file, *m_grid, current, true);
    button->setChecked(result.on);
    button->setToolTip(result.hint.isEmpty() ? filter::hintOff() : result.hint);
    showSelectionCount();
    UpdateCaptionAndCommands();
}

// Runs commands posted for later; returns true for each code it owns, even when nothing is done.
bool TSDIAppForm::runSearchDeferred(DeferredCommand code, int argument)
{
    const auto status = [this](const QString& text) { setStatus(MessagePanel, text); };
    switch (code) {
    case DeferredCommand::SortOnColumn:
    case DeferredCommand::SortOnColumnDescending:
    case DeferredCommand::SortOnColumnPlain: {
        if (!m_file)
            return true;
        const std::vector<int> columns = sortkey::gridColumnFields(*m_file);
        // argument is a grid column. With columns {0, 4, 7}, argument 2 gives field 7, while 0 or
        // an out-of-range value gives -1.
        const int field =
            argument >= 1 && argument < int(columns.size()) ? columns[size_t(argument)] : -1;
        const QAction* group = action(CommandId::GroupSelection);
        const std::optional<sortkey::SortRequest> request =
            sortkey::requestFromMessage(int(code), field, group->isEnabled() && group->isChecked());
        if (!request)
            return true;
        CommandScope scope(*this, 0);
        if (runSort(this, *m_file, *m_grid, *request, Follow::Setting, status))
            markChanged(ChangeBits::kRecordData);
        return true;
    }
    case DeferredCommand::AutomaticSort: {
        if (!m_file)
            return true;
        const int field = sortkey::autoSortField(*m_file);
        // The record-id key needs no field; any other automatic sort field must be valid.
        if (field != sortkey::kAutoSortRecordId && !m_file->fields.isValid(field))
            return true;
        sortkey::SortRequest request;
        request.field = field;
        // Ascending unless the AutoSortDescending bit is set in the file's option word.
        request.ascending = !(sortkey::optionWord(*m_file) & sortkey::AutoSortDescending);
        CommandScope scope(*this, 0);
        if (runSort(this, *m_file, *m_grid, request, Follow::Always, status))
            markChanged(ChangeBits::kRecordData);
        return true;
    }
    case DeferredCommand::AskFilterOff:
        if (!m_file || !m_file->filter.isOn())
            return true;
        {
            CommandScope scope(*this, 0);
            MessageRequest question;
            question.title = filter::filterActiveTitle();
            question.text = filter::filterActiveQuestion(QStringLiteral("*"));
            question.options = messageoption::kYesNo | messageoption::kQuestion;
            // No is the default answer. Yes runs the Filter command, which switches the filter off
            // because it is on.
            question.defaultResult = MessageResult::No;
            if (m_asker->ask(question).result == MessageResult::Yes)
                runSearchCommand(CommandId::Filter);
        }
        return true;
    case DeferredCommand::ReapplyFilter:
        if (!m_file || !m_file->filter.isOn())
            return true;
        {
            // The filter lives in the records' marks, not in a condition to run again: 1
            // switches it off, 0 keeps the marks and shows the rows afresh.
            const qint32 current = currentRecordId(*m_file, *m_grid);
            if (argument != 0) {
                filter::SetFilter(*m_file, false);
                QAction* button = action(CommandId::Filter);
                button->setChecked(false);
                button->setToolTip(filter::hintOff());
            }
            m_grid->reload();
            restoreCurrent(*m_file, *m_grid, current, true);
            UpdateCaptionAndCommands();
        }
        return true;
    default:
        return false;
    }
}

void TSDIAppForm::searchFileLoaded()
{
    // Resets the Filter button and sort marker for the newly loaded file, and also when none is
    // loaded; the sort run's return is ignored.
    QAction* button = action(CommandId::Filter);
    button->setChecked(false);
    button->setToolTip(filter::hintOff());
    button->setData(0);
    m_grid->setSortMarker(-1, true);
    if (!m_file)
        return;
    // Sorting the file as it was opened is no change to save.
    if (const std::optional<sortkey::SortRequest> request =
            sortkey::autoSortRequest(*m_file, sortkey::AutoSortMoment::AfterOpen))
        runSort(this, *m_file, *m_grid, *request, Follow::Never,
                [this](const QString& text) { setStatus(MessagePanel, text); });
    // The preferred index tab ("Voorkeur, actief na bestand openen", index flags bits 8..15)
    // filters the list as soon as the file is open.
    // Applied once the opening command is over, like a click of the user.
    if (const int preferred = int((m_file->index.flags >> 8) & 0xFF); preferred > 0)
        QTimer::singleShot(0, this, [this, file = m_file.get(), preferred] {
            // Skips when another file was loaded before this ran. The tab comes from bits 8 to 15,
            // so flags 0x0300 give tab 3.
            if (m_file.get() == file)
                m_grid->activateIndexTab(preferred);
        });
}

#pragma once

#include "commandtable.h"
#include "core/clock.h"
#include "core/feestdagen.h"
#include "edit/undolist.h"
#include "exchange/fieldoperations.h"
#include "storage/documentstate.h"
#include "storage/filepaden.h"
#include "storage/lockfile.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ExportDialog;
class ImportDialog;
class ImportMappingDialog;
class HeaderPanel;
class QMenu;
class RuleEvaluator;
class AddressFile;
class FileCipher;
class FormulaEngine;
class GridPictures;
class MessageAsker;
class QLabel;
class QPrintPreviewDialog;
class QPrinter;
class QTimer;
class RecordEditor;
class RecordGrid;
struct SideFileNames;
class TEditMemo;
class TlmdxGraph;
class SideFileCopier;
class TKixcode;
class TNewEdit;
class TPrtLijst;
class TMyReg;
struct WindowPlacement;

/// What the command line asks for at start: a file, and "/F " + field + ";" + value for a
/// quick search in that field once the file is open.
struct StartCommand
{
    QString fileName;
    QString searchField;
    QString searchValue;

    bool operator==(const StartCommand&) const = default;
};

/// The program arguments (the program itself left out) as one command line: joined by single
/// blanks, an argument that holds a blank between double quotes.
QString joinStartArguments(const QStringList& arguments);
/// Cuts the start search ("/F " + text up to the next blank, or a quoted text) out of the
/// command line; the rest, without surrounding quotes and blanks, is the file name.
StartCommand parseStartCommand(const QString& commandLine);

/// What becomes of the stored window placement on a desktop of size `desktop`.
enum class PlacementUse
{
    Keep, // the designed size and position
    Maximise,
    Apply,
};
PlacementUse placementUse(const WindowPlacement& placement, const QSize& desktop);

/// Work other code asks the main window to do once the running event handler has returned.
/// The codes are the program's own and keep their numbers; codes without a handler yet are
/// accepted and ignored.
enum class DeferredCommand : int
{
    RecountRows = 1,
    ToggleRowSelection = 2,
    ClearSelection = 4,
    SortOnColumn = 5,
    SortOnColumnDescending = 6,
    AutomaticSort = 7,
    AskFilterOff = 8,
    RecomputeLayout = 9,
    ReapplyFilter = 10,
    RecomputeLayoutWide = 11,
    QueryFormSelection = 12,
    SortOnColumnPlain = 13,
    RebuildColumns = 14,
    FlashTabStrip = 15,
    StoreWorkingState = 16,
    ReapplyView = 17,
    EditField = 18,
    Reload = 19,
    MemoCheck = 20,
    RefreshRow = 21,
    NothingFound = 22,
    RecomputeLayoutAll = 23,
    ClearCellSelection = 24,
    LinkedRecordsButton = 25,
    FocusGrid = 32,
    CloseEditScreen = 33,
    EndFieldMoving = 40,
    ClearSelectionToo = 41,
    UpdateCheckResult = 80,
};

struct NewFieldRow;

/// Mode bits of TSDIAppForm::PrepareForCommand.
namespace commandmode {
inline constexpr int kCloseEditScreen = 0x01;
inline constexpr int kOntoLastRecord = 0x02; // a current row below the last record moves up
inline constexpr int kFilterOff = 0x04;
inline constexpr int kClosing = 0x80;
inline constexpr int kOpening = kCloseEditScreen | kOntoLastRecord;
} // namespace commandmode

/// The main window: the grid of the open address file with its menus, tool bar and status
/// bar, and the opening, saving and closing of the file.
///
/// Every command that shows a dialog runs between PrepareForCommand and ResumeTimers. Timers
/// and deferred commands that arrive in between (a modal dialog runs its own event loop) do
/// nothing or wait, so that nothing runs inside a command that is still going on.
class TSDIAppForm final : public QMainWindow
{
    Q_OBJECT

public:
    /// Asks for the password of `fileName`; nothing when the user cancels.
    /// Asks for a password; the text says what is protected.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& what)>;
    /// The five panels of the program and, at the right, the record count.
    static constexpr int kStatusPanels = 6;

    /// `asker` nullptr: the program's message dialog. Otherwise it must outlive the window.
    explicit TSDIAppForm(TMyReg& settings, MessageAsker* asker = nullptr,
                         QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    /// Size, position and state as stored when the window was last closed.
    void restorePlacement();
    /// Opens the file of the command line, or does the start action of the settings.
    void start(const StartCommand& command);

    /// Asks to save pending changes, then opens `name` by its kind (filter index of the open
    /// dialog; 3 for names from the command line or dropped). A failed open leaves the file
    /// that was open.
    bool OpenFile(const QString& name, int filterIndex = 3);
    /// "Bewaren ...".
    bool SaveFile();
    /// "Bewaren als ..." with the name chosen; `resetRecordIds` for the dialog's "Reset Record
    /// ID" type.
    bool SaveFileAs(const QString& name, bool resetRecordIds = false);
    /// Writes the selected records into `name`, another file than the open one (which stays
    /// open and unchanged); false when nothing was written.
    bool SaveSelection(const QString& name);
    /// Asks whether to save unsaved changes; false when the user cancelled or the save failed.
    bool CheckVeranderd();
    /// Marks the open file as changed (`ChangeBits`), and arms automatic saving.
    void markChanged(quint8 bits);

    /// Before a command that shows a dialog (`commandmode` bits): from here until the matching
    /// ResumeTimers, timers let their ticks pass and deferred commands wait. Pairs nest.
    void PrepareForCommand(int mode);
    /// After the command: re-arms automatic saving and runs the deferred commands that waited.
    void ResumeTimers();
    bool commandRunning() const { return m_commandDepth > 0; }
    /// Asks for `code` to be run once the current event handler has returned.
    void postCommand(DeferredCommand code, int argument = 0);

    /// With a text: hides the grid and shows the text with the wait cursor. Without: back.
    void InfoLabel(const QString& text = {});
    void UpdateCaptionAndCommands();

    AddressFile* file() const { return m_file.get(); }
    /// The full name of the open file, empty when none is open.
    QString filePath() const;
    bool isReadOnly() const;
    const ChangeBits& changes() const { return m_changes; }
    QAction* action(CommandId id) const { return m_commands.action(id); }
    RecordGrid* grid() const { return m_grid; }
    /// The formula engine of the open file; nullptr when no file is open.
    FormulaEngine* formulas() const { return m_formulas.get(); }
    /// Formulas or field definitions changed: compiled formulas and cached totals are dropped
    /// and the grid and the edit screen show the values anew.
    void formulasChanged();
    QString statusText(int panel) const;
    /// Copies the memo and picture files of pasted records (supplied by the side-file layer).
    void setSideFileCopier(SideFileCopier* copier) { m_sideFileCopier = copier; }
    QStringList recentFiles() const { return m_recent.entries(); }
    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    /// Tests answer the import dialog through this instead of showing it.
    void setImportDialogHook(std::function<void(ImportDialog&)> hook)
    {
        m_importDialogHook = std::move(hook);
    }
    /// Tests answer the field mapping dialog of an import through this instead of showing it;
    /// with only the import dialog's hook set, the mapping is taken as it starts.
    void setImportMappingHook(std::function<void(ImportMappingDialog&)> hook)
    {
        m_importMappingHook = std::move(hook);
    }
    /// Tests answer the export dialog through this instead of showing it.
    void setExportDialogHook(std::function<void(ExportDialog&)> hook)
    {
        m_exportDialogHook = std::move(hook);
    }
    /// Tells whether a folder may be written (tests stand in for file-system rights).
    /// The asker every part of the window speaks through. A message saying that a filter
    /// kept records out of a search makes the tab strip flash.
    MessageAsker& messageAsker() { return *m_asker; }
    void setFolderWritableProbe(std::function<bool(const QString&)> probe)
    {
        m_folderWritable = std::move(probe);
    }

    /// Tests answer the print dialog through this instead of showing it.
    void setPrintDialogHook(std::function<void(TPrtLijst&)> hook)
    {
        m_printDialogHook = std::move(hook);
    }
    /// Tests answer the barcode settings dialog through this instead of showing it.
    void setBarcodeDialogHook(std::function<void(TKixcode&)> hook)
    {
        m_barcodeDialogHook = std::move(hook);
    }
    /// Tests look at the print preview through this instead of showing it.
    void setPreviewHook(std::function<void(QPrintPreviewDialog&)> hook)
    {
        m_previewHook = std::move(hook);
    }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private Q_SLOTS:
    // Slots of the timers; while a command runs they return at once.
    void postOpenTick();
    void runPostOpenAction(int action);
    void autoSaveTick();
    void lockRetryTick();

private:
    void buildStatusBar();
    void connectCommands();
    void runCommand(CommandId id);
    void StopTimers(int mode);
    void ShowNoFile();
    bool loadFile(const QString& path, bool keepCurrentRecord);
    /// Takes the lock of the file just opened or saved; the message code to show, 0 for none.
    int takeLock(const QString& path);
    bool writeFile(const QString& path, bool newIdentity, bool renumber);
    void switchToSavedName(const QString& path);
    void openWithDialog();
    /// "Nieuw ...": the dialog of the three choices, then the new file without a name.
    void newFileWithDialog();
    void showNewFile(std::unique_ptr<AddressFile> file);
    bool saveAsWithDialog();
    /// "Bewaar geselecteerde records ...": the selected records into another file, which
    /// does not become the open file.
    bool saveSelectionWithDialog();
    /// Exports the grid's records to `target` (its extension decides the format) after the
    /// export dialog.
    bool exportWithDialog(const QString& target);
    /// Imports a text file after the import dialog: as a new file or into the open one.
    bool importTextFile(const QString& path);
    /// The same for a text already read; `path` empty: the text came from the clipboard.
    bool importText(QString text, const QString& path);
    void openRecent(int index);
    void armAutoSave();
    void runDeferred(int code, int argument);
    void flashTick();
    int selectedCount() const;
    void showSelectionCount();
    /// "50 records", or "9 van 50" while the filter hides records.
    void showRecordCount();
    /// "Bewaard: …" in the message panel for a few seconds.
    void showSaved(const QString& path);
    void setStatus(int panel, const QString& text);
    int startSearchField(const QString& name) const;
    int idleSeconds() const;
    void placeInfoLabel();
    void storePlacement();
    void showInformation();

    // Commands of the "Bewerken" and "Selecteren/Zoeken" menus (mainwindow_edit.cpp): true
    // when `id` was one of them.
    void connectEdit();
    bool runEditCommand(CommandId id);
    // The grid's clipboard keys and its context menus (mainwindow_menus.cpp).
    void connectGridMenus();
    /// Copies the current cell's text, as the grid shows it, to the clipboard.
    void copyCurrentField();
    /// Status panel 4 on selecting a cell: what the cell's text does not tell.
    void showCellInformation();
    void liftProtectionWithPassword();
    /// The record context menu at a global position.
    void showRecordMenu(const QPoint& globalPos);
    /// The column context menu of grid column `column` at a global position.
    void showColumnMenu(int column, const QPoint& globalPos);
    /// The items of the column menu for grid column `column` (also the "Lijst" drop-down).
    void fillColumnMenu(QMenu* menu, int column);
    // List settings, conditional formatting and the "Lijst" drop-down (mainwindow_lists.cpp).
    bool runListCommand(CommandId id);
    void connectLists();
    /// The list settings dialog on the page of `mode`, for `field` (0: the current column's).
    void openListSettings(int mode, int field = 0);
    /// The conditional formatting dialog for `field` (0: the current column's).
    void openFieldFormat(int field);
    /// The grid, the header panel and the tabs redo what changed (`listsettings::Rebuild`).
    void applyListSettings(quint32 rebuild);
    /// "Datumnotatie": the date format of a date field.
    void editDateFormat(int field);
    /// "Veld instellingen...", "Lettertype ...", "Snel zoeken ..." of the column menu.
    void addListSettingsItems(QMenu* menu, int field);
    /// The rule evaluator of the open file (made again when the file was replaced).
    RuleEvaluator* rules();
    /// "Lijst profielen": the list view profiles of the file.
    void openListProfiles();
    /// Logic rules after a yes/no value of record `index` changed.
    void runLogicRules(int index, int field);
    /// The file was replaced (opened, new): undo list emptied, edit path and screens rebound.
    void editFileLoaded();
    /// The file is about to be replaced or closed: the edit screen and the grid editor let go
    /// of it and of its edit path.
    void editFileClosing();
    /// Stores what the in-grid editor and the edit screen hold but have not committed yet.
    void commitPendingEdits();
    /// The edit path and the edit screen follow whether the file is read-only for this run.
    void applyReadOnly();
    /// The file was saved: side files of deleted values may go now.
    void editFileSaved();
    // Sorting and the filter (mainwindow_search.cpp).
    void connectSearch();
    bool runSearchCommand(CommandId id);
    /// After a file was opened: the automatic sort and the filter state.
    void searchFileLoaded();
    /// Deferred commands of the edit and selection side and of sorting and filtering; true
    /// when `code` was one of theirs.
    bool runEditDeferred(DeferredCommand code, int argument);
    bool runSearchDeferred(DeferredCommand code, int argument);
    /// The filter button pressed on `value` of `field` (the edit screen's "Filter" item);
    /// `typed`: on values that start with it, as the quick search compares (the start search).
    void filterOnValue(int field, const QString& value, bool typed = false);
    // Field definitions (mainwindow_fields.cpp).
    bool runFieldCommand(CommandId id);
    /// "Velden definiëren": the dialog, then the restructure; true when the fields changed.
    bool defineFields();
    bool applyFieldDefinitions(const std::vector<NewFieldRow>& rows, bool losesValues);
    /// "Extra instellingen": the settings dialog over the installation's and the file's settings.
    void editExtraSettings();
    /// "Keuze- en selectielijsten": the list editor; the grid and edit screen follow.
    void editChoiceLists();
    /// The grid, the edit path and an open edit screen follow a new field table.
    void fieldsRestructured();
    /// A new file whose fields come from the definition dialog; nullptr when cancelled.
    std::unique_ptr<AddressFile> defineNewFile();
    // The record clipboard, field operations and linked records (mainwindow_exchange.cpp).
    bool runExchangeCommand(CommandId id);
    void copyRecords();
    void pasteRecords();
    void runFieldOperations();
    void runSplitFields();
    /// Runs a bulk edit with the confirmation dialog; the grid is repainted once afterwards.
    FieldOpResult runBulkEdit(const std::function<FieldOpResult(ConfirmAsker*)>& run);
    void openLinkDialog();
    // Formulas, statistics, equal fields and birthdays (mainwindow_calc.cpp).
    bool runCalcCommand(CommandId id);
    /// A value of record `index` changed through the edit path: its number history and the
    /// cached totals follow.
    void valueChanged(int index, int field);
    // Opening links and files, gathering e-mail addresses, the mail dialog
    // (mainwindow_links.cpp).
    bool runLinkCommand(CommandId id);
    /// Opens the link or file that `text` (empty: the stored value) of `field` in record
    /// `record` names; `flags` as in links/openlink.h. True when a link was opened and the
    /// caller is to do nothing more (with kSilent), or the file dialog acted.
    bool OpenCellLink(int record, int field, int flags, const QString& text = {});
    /// Gathers the e-mail addresses of the `total` selected records (or cells) into one mail;
    /// true when the mail was handed on (or the addresses copied).
    bool gatherMail(int record, int field, const QString& text, bool byRecords, int total);
    void openMailDialog();
    // Memo and picture fields, the side-file journal, copying the file (mainwindow_media.cpp).
    void connectMedia();
    /// The memo editor or the picture window for a field of record `index`.
    void openSideFile(int index, int field);
    void sideFileChanged(int index, int field);
    void mediaCommitPending();
    void mediaFileClosing();
    void mediaFileLoaded();
    void mediaFileSaved();
    /// After a save to `path`: side files follow a new file ID, folder or record numbering.
    void carrySideFiles(const SideFileNames& before, const QString& path);
    /// "&Kopieer bestand ...".
    void copyFileWithDialog();
    // List and form printing (mainwindow_print.cpp).
    bool runPrintCommand(CommandId id);
    void printWithDialog(bool listMode);
    /// Prints as the dialog says; the pages printed, 0 when the user declined the page
    /// count, -1 on failure or when cancelled.
    int printFromDialog(const TPrtLijst& dialog, const QString& caption);
    void previewPrint(TPrtLijst& dialog, const QString& caption);
    /// The records of a print job in grid order, for the dialog's "Print :" choice.
    std::vector<int> printRecords(int scope, bool listMode) const;
    QPrinter& printer();
    bool setUpPrinter(QWidget* parent);
    /// "Streepjes&code ...": the settings of `field` (0: of the current column's field, or
    /// the first barcode field; another can be chosen).
    void editBarcodeSettings(int field);
    /// "&Update...": composes the field in the selected (or all) records after asking.
    bool updateBarcodes(int field, QWidget* parent);

    TMyReg& m_settings;
    TFilePaden m_paths;
    /// The holiday list of the data folder, for age texts, date criteria and the calendar.
    TFeestdagen m_holidays;
    SystemClock m_clock;
    MessageAsker* m_asker;
    std::unique_ptr<MessageAsker> m_flashingAsker; // wraps the asker given to the window
    PasswordPrompt m_passwordPrompt;
    std::function<void(ExportDialog&)> m_exportDialogHook;
    std::function<void(ImportDialog&)> m_importDialogHook;
    std::function<void(TPrtLijst&)> m_printDialogHook;
    std::function<void(QPrintPreviewDialog&)> m_previewHook;
    std::function<void(TKixcode&)> m_barcodeDialogHook;
    // The printer chosen in this run of the program.
    std::unique_ptr<QPrinter> m_printer;
    std::function<void(ImportMappingDialog&)> m_importMappingHook;

    std::unique_ptr<AddressFile> m_file;
    std::unique_ptr<FileCipher> m_cipher;
    QString m_openPath; // also for a backup, which has no name of its own to save under
    LockFile m_lock;
    bool m_readOnlyByLock = false;
    /// The open file's folder may not be written: the file is read-only, and a copy elsewhere
    /// is offered after opening and through "Op&heffen beveiliging ...".
    bool m_inProtectedFolder = false;
    std::function<bool(const QString&)> m_folderWritable;
    ChangeBits m_changes;
    RecentFiles m_recent;
    bool m_layoutChangedOnLoad = false;

    CommandActions m_commands;
    QToolBar* m_toolBar;
    QWidget* m_centre;
    RecordGrid* m_grid;
    QLabel* m_infoLabel;
    HeaderPanel* m_header = nullptr;
    std::unique_ptr<RuleEvaluator> m_rules;
    const AddressFile* m_rulesFile = nullptr;
    const void* m_rulesFormulas = nullptr;
    std::vector<char> m_ruleColumns; // per field: a rule formats its cells
    size_t m_ruleCount = size_t(-1);
    QString m_cellInformation; // what status panel 4 shows of the current cell
    QString m_busyTextBefore;  // status panel 4 before the grid showed what it is busy with
    std::array<QLabel*, kStatusPanels> m_panels{};

    int m_commandDepth = 0;
    bool m_closing = false;
    bool m_waitCursor = false;
    QList<std::pair<int, int>> m_heldCommands;

    QTimer* m_postOpenTimer;
    QTimer* m_autoSaveTimer;
    QTimer* m_lockTimer;
    QTimer* m_flashTimer;
    int m_flashCount = 0;
    int m_postOpenAction = 0;
    int m_searchField = 0;
    QString m_searchValue;
    QElapsedTimer m_lastInput;

    // Editing: the undo list of the open file, its edit path and the edit screen.
    UndoList m_undo;
    std::unique_ptr<RecordEditor> m_editor;
    TNewEdit* m_editScreen = nullptr;
    // The record clipboard and field operations: what the dialogs remember while the program
    // runs, and the copier of pasted side files.
    bool m_copyQuotes = false;
    bool m_copyRemoveLineBreaks = false;
    FieldOpSettings m_fieldOpMemory;
    SideFileCopier* m_sideFileCopier = nullptr;
    // Computes the formula fields of the open file; lives exactly as long as the file.
    std::unique_ptr<FormulaEngine> m_formulas;
    // Pictures of the grid's picture cells; the memo editor and the picture window.
    std::unique_ptr<GridPictures> m_pictures;
    TEditMemo* m_memo = nullptr;
    TlmdxGraph* m_graph = nullptr;
};

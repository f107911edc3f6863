#pragma once

#include "commandtable.h"

#include "core/alignment.h"
#include "edit/undolist.h"
#include "editcontrols.h"
#include "search/selection.h"

#include <QHash>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

#include <vector>

class AddressFile;
class MessageAsker;
class PlacementLayer;
class TVeldProp;
class QAction;
class QLabel;
class QResizeEvent;
class QMenu;
class QMouseEvent;
class QScreen;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolBar;
class RecordEditor;
class RecordGrid;
class TMyReg;

/// The edit screen ("Bewerken"): one record at a time on a form generated from the field
/// table and the layout in the option store; also the query form ("Selecteren / Zoeken") and
/// placement mode.
class RuleEvaluator;

class TNewEdit final : public QWidget, public EditHost, public UndoView
{
    Q_OBJECT

public:
    /// Screen options the main window passes on from the settings.
    struct Options
    {
        bool followGridColumn = false;   // the starting field is the grid's current column
        bool newRecordAfterLast = false; // "Volgend record" on the last row adds a record
        bool escCloses = false;          // Esc closes the screen instead of focusing the grid
        bool keepQueryOpen = false;      // the query form stays open after a filter
        bool alwaysOnTop = false;        // "Altijd zichtbaar"

        /// The options a file's settings block asks for ("Altijd zichtbaar" and keeping the
        /// query form open are the window's own and stay as they are).
        static Options ofFile(const AddressFile& file);
    };

    /// The commands of the tool bar and the keys.
    enum class Command
    {
        NewRecord,
        InsertRecord, // new record above the current one (Shift)
        DeleteRecord,
        ClearRecord,
        Undo,
        FirstRecord,
        PreviousRecord,
        NextRecord,
        LastRecord,
        PreviousSelected,
        NextSelected,
        SelectCurrent,
        ClearSelection,
        FillDefaults,
        FitWindow,
        AlwaysOnTop,
        Placement,
        ClearCriteria,
        QueryFilter,
        QuerySelect,
        QuerySearch,
        QuerySearchOn,
        QueryOptions,
        SimpleSearch,
        RecordReadOnly, // the shown record's "Record Alleen Lezen" switch
        CopyRecord,     // the main window's record copy, after the edit is committed
        PasteRecord,    // the main window's paste
        OpenLink,       // "Internet / open bestand" for the field that has the focus
        LinkRecords,    // the main window's link dialog
        Profiles,       // the list view profiles, then the screen anew
    };
    Q_ENUM(Command)

    explicit TNewEdit(QWidget* parent = nullptr);
    ~TNewEdit() override;

    /// The open file, its edit path, the message dialog and the grid the screen follows
    /// (none owned). Call again when the file was replaced; nullptr file closes the screen.
    void setContext(AddressFile* file, RecordEditor* editor, MessageAsker* asker, RecordGrid* grid);
    void setOptions(const Options& options) { m_options = options; }
    /// The computed values of formula fields of the open file (not owned; nullptr: none).
    void setFormulas(const FormulaValues* formulas)
    {
        m_formulas = formulas;
        m_selection.setFormulas(formulas);
    }
    /// The program settings the window size is kept in (not owned; nullptr: kept only while
    /// the program runs).
    void setProgramSettings(TMyReg* settings) { m_settings = settings; }
    const Options& options() const { return m_options; }

    /// Builds and shows the screen: edit mode when `Bewerk`, else the query form (modal).
    void Open(bool Bewerk);
    /// Shows record `Rec` (list index) in every control.
    void SetEditText(int Rec);
    /// Where the conditional formatting rules come from (the evaluator is not owned and may
    /// change with the file); they colour fields and show or hide them per record.
    void setRules(std::function<RuleEvaluator*()> rules) { m_rules = std::move(rules); }
    /// Commits the control being edited and then every control.
    void EindEdit(bool ForceEind);
    /// Focuses the control of field `V` (0: the current field).
    void FocusVeld(int V);
    bool isEditMode() const;
    /// Focuses the first field in keyboard order that takes typing (a new record starts there).
    void focusFirst();

    /// Runs a tool-bar command; `fromToolBar` as the clear command distinguishes it.
    void runCommand(Command command, bool fromToolBar = false);
    /// The tool-bar action of a command (nullptr when it has none).
    QAction* action(Command command) const { return m_actions.value(int(command)); }
    /// Re-applies the read-only state of every field control for the record shown.
    void InitReadOnly(bool Value);
    /// Grows or shrinks the window to its controls (Ctrl+F12).
    void fitWindow();

    /// The control of `field`, nullptr when it was not created.
    TMyComponent* FindControl(int field) const;
    /// Number of tab pages shown (0: the plain form).
    int pageCount() const;
    /// The caption a page shows now (with the "contains data" mark).
    QString pageCaption(int page) const;
    /// The scroll area of page `page` (-1: the active one, or the plain one).
    QScrollArea* ActiveScrollBox(int page = -1) const;
    /// Prepares the context menu for field `Kolnr`: `Mode` in the low 7 bits (2..4 offer the
    /// case items, 4 even when the field forces a case), bit 0x80 disables "Filter".
    void SetPopupMenu(int Kolnr, int Mode);
    /// The context menu as `SetPopupMenu` prepared it last.
    QMenu* popupMenu() const { return m_popup; }
    /// Changes the case of the selection of edit `M1` (the whole text without one): 0 upper,
    /// 1 lower, 2 the first letter of each word upper; the selection is kept and the value is
    /// committed.
    void ChangeCase(QWidget* M1, int Upper);
    /// Shows the master record of the record shown (F6); false when it has none.
    bool goToMasterRecord();
    /// Makes the grid's current cell the one of the current field (Ctrl+F7).
    void selectGridCell();
    /// An image of the form without the tool bar, on white.
    QImage formImage();
    /// Placement mode ("Velden plaatsen"): controls are moved, aligned and given properties;
    /// no record changes. Leaving stores the grid and reports layout changes (`layoutChanged`).
    void setPlacementMode(bool on);
    bool isPlacementMode() const { return MoveON; }
    /// The layer of the active page in placement mode, nullptr otherwise.
    PlacementLayer* placementLayer() const;
    /// The palette of placement mode, nullptr otherwise.
    TVeldProp* palette() const;
    /// Aligns the controls selected on the active page (the "Uitlijnen" dialog's work).
    void alignSelection(alignment::Horizontal h, alignment::Vertical v, bool ignoreCaptions);
    /// Moves the field controls selected on the active page to tab page `page` (placement
    /// mode); false when there is nothing to move or no such other page.
    bool moveSelectionToPage(int page);
    /// "Lijn toevoegen": a new line or rectangle (`TMyBevel::Shape`) on the active page, selected
    /// for placing; its number, 0 when all are in use.
    int addShape(int shape);
    /// "Meer instellingen": the edit-screen settings dialog; the screen is built again when
    /// they changed.
    void editScreenSettings();
    /// The field controls in keyboard order.
    std::vector<TMyComponent*> keyboardOrder() const { return m_order; }

    // EditHost
    AddressFile* hostFile() const override { return m_file; }
    RecordEditor* hostEditor() const override { return m_editor; }
    MessageAsker* hostAsker() const override { return m_asker; }
    QWidget* parentFor(int field) override;
    int shownIndex() const override { return Rij; }
    const FormulaValues* hostFormulas() const override { return m_formulas; }
    int placementGrid() const override;
    void valueCommitted(int recordIndex, int field) override;
    void controlFocused(int field) override;
    void goToRecord(int recordIndex) override;

    // UndoView
    void showUndoRecord(int recordIndex, int field) override;
    void undoneRecord(int recordIndex, int field) override;
    void undoneRecreated() override;

Q_SIGNALS:
    /// Values or records changed: the main window marks the file changed and repaints.
    void fileChanged();
    /// Placement mode ended after the layout changed (positions, captions, flags).
    void layoutChanged();
    /// Records were added or deleted: the grid is to be rebuilt.
    void recordsChanged();
    /// The selection marks changed (F7, query selection).
    void selectionChanged();
    /// The query form filtered the records (the filter is on now).
    void filterApplied();
    /// The screen was closed.
    void closed();
    /// A memo or picture button asks for its editor or viewer for the record shown.
    void sideFileRequested(int recordIndex, int field);
    /// "Filter" of a field's context menu: filter the records on `value` of `field`.
    void filterOnValueRequested(int field, const QString& value);
    /// A click on a field's caption, or "Internet / Open Bestand": open what `text` (the
    /// control's text) names; `flags` as in links/openlink.h.
    void openLinkRequested(int recordIndex, int field, int flags, const QString& text);
    /// A tool-bar button that runs a command of the main window (copy, paste, link records).
    void windowCommandRequested(CommandId command);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// A press on a field's caption that opens the link or files of the field.
    bool captionClicked(QObject* watched, QMouseEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The rules' look and visibility for the record shown (list index `Rec`).
    void applyRules(int Rec);
    std::function<RuleEvaluator*()> m_rules;
    // Controls a rule coloured or hid, with whether they were shown before.
    std::vector<std::pair<TMyComponent*, bool>> m_ruleTouched;
    struct Page
    {
        int tabNumber = 0;
        QScrollArea* box = nullptr;
        QString caption;
        bool hasData = false;
    };

    void buildToolBar();
    /// The first field of type 99 ("Record Alleen Lezen"), 0 when the file has none.
    int readOnlySwitchField() const;
    /// The tool-bar switch follows the record shown.
    void updateReadOnlySwitch();
    void toggleRecordReadOnly();
    void applyToolBarMode();
    /// Hides the tool-bar buttons the file's edit-screen settings leave out.
    void applyToolBarOptions();
    void buildScreen(int startField);
    void buildPages();
    void createControl(int field);
    void placeDefault(TMyComponent* control);
    void applyKeyboardOrder();
    void applyBackgrounds();
    /// The background picture ("BSA"): made when the screen is built, placed again when the
    /// window is resized.
    void buildBackgroundPicture();
    void placeBackgroundPicture();
    /// A page caption with its field codes expanded for the record shown.
    QString expandedCaption(const QString& caption) const;
    /// Files dropped on the window go to the control under the mouse.
    bool handleFileDrop(QWidget* watched, QEvent* event);
    void updatePageCaptions();
    void destroyControls();
    int pageOfWidget(const QWidget* widget) const;
    int startingField() const;
    bool handleKey(QKeyEvent* event, QWidget* target);
    bool showFieldMenu(QWidget* target, const QPoint& globalPos);
    int popupModeOf(int field) const;
    TMyComponent* controlOf(const QWidget* widget) const;
    void screenshot();
    void editTabOrder();
    /// Writes the placement list ("TSC") of every tab page from the controls on it; without
    /// tab pages the lists and page entries go.
    void storePagePlacements();
    /// The controls placement mode moves on `contents`: fields, lines and rectangles.
    std::vector<TMyComponent*> placedControls(const QWidget* contents) const;
    void rememberSize();
    bool restoreSize();
    /// The screen the window is on (or its main window's before it was ever shown).
    QScreen* shownScreen() const;
    /// Moves (and if need be shrinks) the window into the free area of its screen.
    void keepOnScreen();
    void focusNextControl(QWidget* from);

    // Record commands
    void goToRow(int row);
    void showRecord(int index);
    int lastRow() const;
    void gridRecordChanged(int index);
    int currentGridRow() const;
    int rowOfIndex(int index) const;
    void newRecord(bool above);
    void deleteRecord();
    void clearRecord(bool fromToolBar);
    void undo();
    void moveSelected(bool forward);
    /// "Internet / open bestand": opens the link or files of the field that has the focus.
    void openFocusedLink();
    void afterRecordsChanged(int showIndex);

    // Query commands
    void clearCriteria();
    QueryCriteria collectCriteria() const;
    void runQuery(SelectionMode mode);
    void showQueryOptions();
    void closeLater();
    void commit();

    AddressFile* m_file = nullptr;
    RecordEditor* m_editor = nullptr;
    MessageAsker* m_asker = nullptr;
    QPointer<RecordGrid> m_grid;
    Options m_options;

    bool FBewerken = true;
    bool MoveON = false;
    int Rij = -1;
    int CurKol = 0;
    bool invullen = false;
    bool MayEindEdit = false;
    bool m_open = false;
    bool m_closing = false;
    bool m_shownReadOnly = false;
    bool m_fitted = false;
    bool m_moving = false; // the screen moves the grid itself

    QToolBar* m_toolBar = nullptr;
    QHash<int, QAction*> m_actions;
    QTabWidget* m_tabs = nullptr;
    QScrollArea* m_plain = nullptr;
    std::vector<Page> m_pages;
    std::vector<TMyComponent*> m_controls; // field controls, in creation order
    std::vector<TMyComponent*> m_extras;   // free labels, lines and rectangles
    std::vector<TMyComponent*> m_order;    // field controls in keyboard order
    QTimer* m_fitTimer = nullptr;
    Selection m_selection;
    const FormulaValues* m_formulas = nullptr;
    QMenu* m_popup = nullptr;
    TMyReg* m_settings = nullptr;
    std::vector<QPointer<PlacementLayer>> m_layers;
    QPointer<TVeldProp> m_palette;
    quint32 m_placementChecksum = 0;
    std::vector<QPointer<QLabel>> m_backgrounds; // the background picture, per page
    QImage m_backgroundImage;
    QSize m_savedSize; // the window size at the last close (invalid: none yet)
    QMargins m_frame;  // the window manager's frame, as last seen
    int m_savedDpi = 0;
};

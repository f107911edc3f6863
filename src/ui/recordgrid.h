#pragma once

#include "core/quicksearch.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

class AddressFile;
class GridPictures;
class MessageAsker;
class QAbstractItemModel;
class QBoxLayout;
class QKeyEvent;
class QModelIndex;
class QMouseEvent;
class QTabBar;
class QTableView;
class QTimer;
class RecordEditor;
class RecordGridModel;
class TMyComponent;

namespace recordgrid {
class FrozenStrip;
class GridEditHost;
class GridView;
} // namespace recordgrid

/// The record grid: the records of the open file in rows, its fields in columns.
///
/// A table view over `RecordGridModel` with the selection column (and the record-ID column
/// and any frozen field columns) kept at the left by a strip painted over the view, the index
/// tabs beside it, and the grid's own keys, mouse actions and quick search.
class RecordGrid final : public QWidget
{
    Q_OBJECT

public:
    /// Requests the grid passes on to the commands of the main window.
    enum class Command
    {
        DeleteRecord, // Del
        CopyField,    // Ctrl+C
        PasteRecords, // Ctrl+V
        ToggleFilter, // F9
        ShowLinked,   // Shift+F9
        QueryForm,    // Shift+F11
        Help,         // F1
        MoveWindow,   // Shift+F1
    };
    Q_ENUM(Command)

    explicit RecordGrid(QWidget* parent = nullptr);
    ~RecordGrid() override;

    /// Shows `file` (not owned; nullptr shows nothing). Call again after the file was replaced.
    void setFile(AddressFile* file);
    /// Where picture cells take their pictures from (none: picture fields show their text).
    void setPictures(GridPictures* pictures);
    /// Rebuilds rows and columns after a bulk change (sort, filter, load).
    void reload();
    /// Repaints one grid row (1-based) after its record changed.
    void refreshRow(int row);
    /// The current grid row (1-based, 0 when none) and the list index it shows (-1 when none).
    int currentRow() const;
    void setCurrentRow(int row);
    int currentIndex() const;
    /// The field of the current cell; 0 for none or a column without a field.
    int currentField() const;
    /// Whether the current cell shows a field (or the record ID) of a record.
    bool hasCurrentRecordCell() const;
    /// The text of the current cell as the grid shows it; empty when no record cell is current.
    QString currentCellText() const;
    /// Makes the cell of `field` on grid row `row` (1-based) current, optionally centred;
    /// false when the grid does not show that field or row.
    bool setCurrentField(int row, int field, bool centre = false);
    /// Quick search for `text` in the column of `field` (0: as the settings say); true when
    /// a record was found and made current.
    bool quickSearch(const QString& text, int field = 0);
    QAbstractItemModel* model() const;

    RecordGridModel* gridModel() const { return m_model; }
    /// Called on a double-click on a record cell (list index, field) before the edit screen
    /// is asked for; true when it opened a link and nothing more is to happen.
    void setLinkOpener(std::function<bool(int record, int field)> opener)
    {
        m_linkOpener = std::move(opener);
    }
    /// The scrolling view (the frozen columns lie over its left part).
    QTableView* view() const;
    QString quickSearchText() const { return m_search.text(); }
    /// Shows the sort marker on `field` (0 = record ID, -1 none); set by the sort.
    void setSortMarker(int field, bool ascending);
    /// The background of selected records (invalid: the tooltip colour).
    void setSelectionColour(const QColor& colour);
    /// Asked when a quick search finds nothing while a filter is on; true switches the filter
    /// off and searches again from the top.
    void setFilterOffAsker(std::function<bool(const QString& title, const QString& text)> ask);
    /// Computes column widths and row heights again (F12).
    void recomputeLayout();
    /// Makes the index tab of `entry` current and applies it as a click does; false when no
    /// tab shows that entry.
    bool activateIndexTab(int entry);
    /// Redoes what changed list settings need (`listsettings::Rebuild` bits).
    void applySettings(quint32 rebuild);

    /// The edit path values typed into the grid are stored through, and the asker that
    /// shows its refusals (neither owned). Without an edit path the grid does not edit.
    void setEditor(RecordEditor* editor, MessageAsker* asker = nullptr);
    /// The open in-cell editor (`StartGridEdit`), nullptr when none.
    TMyComponent* cellEditor() const;
    /// Starts in-grid editing of the current cell: logic values flip at once, other types get
    /// an in-cell editor; with `paste` the clipboard text goes into it.
    void StartGridEdit(bool paste = false);
    /// Ends in-grid editing: commits the editor's value (unless `commit` is false), closes
    /// it and gives the focus back to the grid.
    void endGridEdit(bool commit = true);

Q_SIGNALS:
    /// A text for the status bar (the quick search shows "Zoek: " + text + "_").
    void statusTextChanged(const QString& text);
    /// What the grid is busy with, for the message panel (empty: done).
    void busyTextChanged(const QString& text);
    /// The user asked to open a record (double click, Enter); the list index.
    void recordActivated(int index);
    void currentRecordChanged(int index);
    /// Another cell (or none) became current.
    void currentCellChanged();
    /// Records were selected or deselected in the grid.
    void recordSelectionChanged();
    /// A header click asks to sort on `field` (0 = record ID).
    void sortRequested(int field, bool ascending);
    /// An index tab was clicked: its entry number (0 = show all records).
    void indexTabActivated(int entry);
    void commandRequested(RecordGrid::Command command);
    /// The record context menu, at a global position.
    void contextMenuRequested(const QPoint& globalPos);
    /// A value was stored from the grid (list index of the record written, field): the file
    /// is changed; the place for recalculation, formats and links.
    void recordEdited(int index, int field);
    /// In-grid editing of a Memo (10) or picture (11) field asks for its editor or viewer.
    void sideFileRequested(int index, int field);
    /// The user moved a column: the grid columns of the fields were renumbered (the layout of
    /// the file changed).
    void columnsMoved();

private:
    friend class recordgrid::GridEditHost;

    enum class SearchFrom
    {
        Top,
        Current,
        Next
    };

    void applyFile();
    void applyFont();
    /// `full`: every column that is not fixed is measured again; otherwise only columns
    /// without a stored width are.
    void applyColumnWidths(bool full = false);
    void applyDefaultRowHeight();
    void applyRecordRowHeights();
    void applyFrozenColumns();
    void updateFrozenGeometry();
    void rebuildTabs();
    void flashTabs();

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool handleKey(QKeyEvent* event);
    bool handleMousePress(const QModelIndex& index, const QRect& cell, QMouseEvent* event);
    bool handleDoubleClick(const QModelIndex& index, QMouseEvent* event);
    void headerClicked(int section);
    void columnResized(int column, int oldSize, int newSize);
    void columnMoved(int logical, int oldVisual, int newVisual);
    void currentChanged(const QModelIndex& current, const QModelIndex& previous);

    void typeQuickSearch(QChar c);
    bool runQuickSearch(SearchFrom from, const QuickSearchColumns& columns, bool offerFilterOff);
    void clearQuickSearch();
    void startClearTimer();

    void editCurrentCell() { StartGridEdit(false); }
    /// Keys of the in-cell editor: Enter commits, Esc cancels; true when handled.
    bool handleEditorKey(QKeyEvent* event);
    void toggleRowSelection(int row, bool range);
    void toggleCellSelection(const QModelIndex& index);
    void endCellSelection();
    void selectAllOrNone();
    void changeFontSize(int step);
    void setCurrentCell(int row, int column);
    QModelIndex current() const;
    /// The column a new current cell starts in: the first field column.
    int firstFieldColumn() const;

    AddressFile* m_file = nullptr;
    std::function<bool(int record, int field)> m_linkOpener;
    RecordGridModel* m_model;
    recordgrid::GridView* m_view;
    recordgrid::FrozenStrip* m_frozen = nullptr;
    QTabBar* m_tabs;
    QBoxLayout* m_layout;
    QTimer* m_clearTimer;
    QTimer* m_editTimer;
    QTimer* m_flashTimer;
    int m_flashCount = 0;
    QuickSearch m_search;
    std::function<bool(const QString&, const QString&)> m_askFilterOff;
    QColor m_selectionColour;
    int m_lastSelect = -1;     // list index of the record last selected by a click
    int m_lastRecord = -1;     // list index last reported as current
    bool m_searching = false;  // a hit moves the current cell: keep the text
    bool m_searchBusy = false; // a search runs (and lets events through)
    bool m_cancelSearch = false;
    bool m_applyingLayout = false;

    RecordEditor* m_editor = nullptr;
    MessageAsker* m_asker = nullptr;
    std::unique_ptr<recordgrid::GridEditHost> m_editHost;
    TMyComponent* m_cellEditor = nullptr;
    QTimer* m_endEditTimer;
    bool m_endingEdit = false;
};

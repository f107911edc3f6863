#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <functional>
#include <optional>
#include <vector>

class AddressFile;
class FormulaValues;
class RecordEditor;

/// A stored colour value (red in the low byte, system colours as 0x80000000 + index) as a
/// QColor; the one place where stored colours are converted. Invalid for "no colour".
QColor colourFromStored(qint32 value);
/// `colour` with its luminance (on a 0..240 scale) moved by `delta`.
QColor adjustLuminance(const QColor& colour, int delta);

/// The colours the grid paints with.
struct GridColours
{
    QColor text;      // data text: the grid font's colour
    QColor highlight; // the current cell
    QColor highlightText;
    QColor fixedShadow; // fixed cells of the current row
    QColor fixedLight;  // their text
    QColor fixedHover;
    QColor fixed;      // the selection column and the record-ID column
    QColor selected;   // cells of selected records and selected single cells
    QColor alternate;  // every second row, when alternating rows are on
    QColor masterMark; // the selection cell of records of the current master
    QColor background; // the grid's own background
};

/// The colours for `file` (nullptr: none open) on the current system palette; `selected`
/// replaces the default colour of selected records when valid.
GridColours gridColours(const AddressFile* file, const QColor& selected = {});

/// One column of the grid and how it shows its field.
struct GridColumn
{
    static constexpr int kSelectionField = -1;
    static constexpr int kRecordIdField = 0;

    int field = kSelectionField; // a field number, or one of the two above
    int type = -1;
    Qt::Alignment align = Qt::AlignLeft;
    Qt::Alignment headerAlign = Qt::AlignLeft;
    bool checkBox = false; // logic values (or the selection) drawn as check boxes
    bool wrap = false;     // a multi-line text drawn with word wrap
    bool password = false; // shown as dots except in the current cell
    bool total = false;    // the column has a total in the totals row
    bool masterField = false;
    QString caption;
    QString currency;  // the currency text of a money column that shows one
    QColor background; // invalid: the grid background
};

/// The column table: column 0 is the selection column, then the record-ID column when it is
/// switched on, then every field with a grid column (field definition byte 16), in the order
/// of those numbers.
class GridColumns final
{
public:
    void build(const AddressFile* file);

    int count() const { return int(m_columns.size()); }
    /// The column, or the selection column for a number out of range.
    const GridColumn& at(int column) const;
    int fieldOf(int column) const { return at(column).field; }
    /// The first column showing `field`, -1 when none.
    int columnOf(int field) const;
    bool hasRecordId() const { return m_recordId; }
    /// The record-ID column shows row numbers instead of record IDs.
    bool rowNumbers() const { return m_rowNumbers; }
    /// The first column the quick search looks at (2 when column 1 shows row numbers).
    int firstData() const { return m_recordId && m_rowNumbers ? 2 : 1; }
    /// Columns that stay at the left while scrolling: the selection column, the record-ID
    /// column and the frozen field columns.
    int frozen() const { return m_frozen; }
    bool hasTotals() const { return m_totals; }

private:
    std::vector<GridColumn> m_columns;
    bool m_recordId = false;
    bool m_rowNumbers = false;
    bool m_totals = false;
    int m_frozen = 1;
};

/// How the conditional formatting changes one cell (nothing yet: set through the hook).
struct CellFormat
{
    QColor foreground;
    QColor background;
    int fontStyle = -1; // stored style bits (bold 0x01, italic 0x02, ...), -1 unchanged
};

/// The field last sorted on (0 = the record ID, -1 none) and the direction of that sort.
struct SortMarker
{
    int field = -1;
    bool ascending = true;
};

/// The records of the open file as a table: a thin model over the record list.
///
/// Model row r shows grid row r + 1 of the row mapping, so filtered files show only the
/// records that pass. When a column has a total, one more row at the bottom shows the
/// totals; it never resolves to a record. The columns are those of `GridColumns`. Each cell
/// costs one step of the row mapping and one display text.
class RecordGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Extra roles read by the grid's delegate.
    enum Role
    {
        ChangeMarkRole = Qt::UserRole + 1, // QColor of the change bar of the selection cell
        CurrencyRole,                      // currency text drawn at the cell's left edge
        WrapRole,                          // bool: multi-line text drawn with word wrap
    };

    explicit RecordGridModel(QObject* parent = nullptr);
    ~RecordGridModel() override;

    /// Shows `file` (not owned; nullptr shows nothing) and resets the model.
    void setFile(AddressFile* file);
    AddressFile* file() const { return m_file; }
    /// Rebuilds columns and rows after a bulk change (load, sort, filter, settings).
    void reload();
    const GridColumns& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Field cells take a typed text (edit role; logic cells also a check state) and store
    /// it through the edit path; the selection column's check state selects the record.
    /// Without an edit path nothing but the selection can be changed.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// The one edit path values are stored through (not owned; nullptr turns editing off).
    void setEditor(RecordEditor* editor);
    RecordEditor* editor() const { return m_editor; }

    /// The list index a model row shows; -1 for the totals row and rows that show no record.
    int indexOfRow(int row) const;
    /// The model row that shows list index `index`, -1 when it is not shown.
    int rowOfIndex(int index) const;
    int recordRowCount() const { return m_recordRows; }
    bool isTotalsRow(int row) const;

    /// The display text of a cell as the quick search and the width measurement see it
    /// (never masked; empty for check boxes drawn as such).
    QString cellText(int row, int column) const;
    /// Whether the cell shows a logic value (or the selection) as a check box.
    bool isCheckBoxCell(const QModelIndex& index) const;
    /// Whether in-grid editing may change the cell: a field of a record, editing switched on,
    /// an edit path set, and neither the file, the field nor the record read-only, and no
    /// value taken from a master record or filled in automatically.
    bool canEdit(const QModelIndex& index) const;
    /// Whether the cell is a logic field that in-grid editing may flip.
    bool canToggle(const QModelIndex& index) const;
    /// Flips a logic cell between "J" and "N"; true when stored.
    bool toggleLogic(const QModelIndex& index);

    /// The current cell, whose password field shows its text unmasked.
    void setCurrentCell(const QModelIndex& index);
    /// The record ID of the current record's master (-1 none); marks its records.
    void setMasterRecordId(qint32 id);

    void setGridFont(const QFont& font);
    const QFont& gridFont() const { return m_font; }
    void setColours(const GridColours& colours);
    const GridColours& colours() const { return m_colours; }

    /// Set by the sort when it has run; the header shows it.
    void setSortMarker(const SortMarker& marker);
    const SortMarker& sortMarker() const { return m_sortMarker; }

    /// The computed values of formula fields (not owned; nullptr shows their stored text).
    void setFormulas(const FormulaValues* formulas) { m_formulas = formulas; }
    const FormulaValues* formulas() const { return m_formulas; }

    /// Hook for the column totals: the text of the totals row for a field.
    void setTotalsProvider(std::function<QString(int field)> provider);
    /// Hook for the conditional formatting of a cell (list index, field).
    void setCellFormatter(std::function<std::optional<CellFormat>(int index, int field)> hook);

    /// Repaints one model row after its record changed, or the whole grid (selection marks).
    void refreshRow(int row);
    void refreshAll();
    /// A value of record `index` was stored elsewhere (an in-cell editor): repaints and
    /// reports it as `recordEdited`.
    void notifyEdited(int index, int field);

Q_SIGNALS:
    /// A value was changed in the grid (list index, field): the place for auto-fill, formula
    /// recalculation, conditional formats, automatic links and auto-sort.
    void recordEdited(int index, int field);

private:
    void applyColumnBrushes();
    QString fieldText(const GridColumn& c, int index) const;
    QVariant background(int column, int row, int index) const;
    bool recordReadOnly(int index) const;

    AddressFile* m_file = nullptr;
    RecordEditor* m_editor = nullptr;
    const FormulaValues* m_formulas = nullptr;
    GridColumns m_columns;
    std::vector<QBrush> m_columnBrushes;
    int m_recordRows = 0;
    int m_currentRow = -1;
    int m_currentColumn = -1;
    qint32 m_masterRecId = -1;
    SortMarker m_sortMarker;
    QFont m_font;
    QFont m_boldFont;
    GridColours m_colours;
    QBrush m_fixedBrush;
    QBrush m_selectedBrush;
    QBrush m_alternateBrush;
    QBrush m_masterBrush;
    std::function<QString(int)> m_totalsProvider;
    std::function<std::optional<CellFormat>(int, int)> m_cellFormatter;
};

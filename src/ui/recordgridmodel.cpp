/*
 * Presents the records of an address file as a Qt table. A column table is built from the file's
 * settings bytes, header flags and field definitions, and the model maps each grid row to a record
 * index through the file's record list to answer display, edit, colour, check-state and custom
 * roles. When a file is set, column 0 is the selection column, an optional record-ID column
 * follows, then the field columns, and a totals row is added at the bottom when any column totals.
 * Edits go through the attached RecordEditor, and changes are reported with dataChanged through
 * refreshRow or refreshAll. The column table must exist before its per-column brushes are made, so
 * reload and setColours both rebuild the brushes, while gridColours derives every colour from the
 * palette and the file's stored colours.
 */
#include "recordgridmodel.h"

#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "edit/recordedit.h"
#include "edit/selectioncommands.h"
#include "search/formulavalues.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace {

// Settings bytes (general settings block) and their bits as the grid reads them.
constexpr int kSearchByte = 0;
// When set, the record-ID column shows the 1-based grid row number instead of the record ID, and
// its caption changes with it.
constexpr quint8 kRowNumbers = 0x20;
constexpr int kGridByte = 1;
// When set, canEdit refuses every field edit, but ticking the selection column still works because
// setData handles it before canEdit.
constexpr quint8 kNoGridEditing = 0x10;
// When set, ChangeMarkRole returns nothing, so no changed-record mark is drawn.
constexpr quint8 kNoChangeMarks = 0x20;
// Its low bits switch check boxes on; its top two bits (byte >> 6) choose the alternate-row mode
// read in background().
constexpr int kLookByte = 24;
// Shows field types 5, 6 and 99 as check boxes instead of text.
constexpr quint8 kLogicCheckBoxes = 0x04;
constexpr quint8 kSelectionCheckBoxes = 0x20;

// Header byte 100: the record-ID column and the frozen field columns.
constexpr quint8 kRecordIdColumn = 0x40;
// The low six bits of the same header byte hold the number of frozen field columns.
constexpr quint8 kFrozenColumns = 0x80;

// Alternate-row colour, in the stored format read by colourFromStored, used when the header stores
// 0 or a value that decodes to no colour.
constexpr qint32 kDefaultListColour = 15722722;
// Mark colour for changes that are not yet saved, in the stored format read by colourFromStored.
constexpr qint32 kUnsavedChangeColour = 0x4080FF;

// Only the low two bits count: 1 centres, 2 right-aligns, 0 and 3 left-align; for example code
// 0x31 gives 1, so centred.
Qt::Alignment alignmentOf(int code)
{
    switch (code & 0x03) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// "&Naam :" is shown as "Naam :"; "&&" stays one "&".
QString withoutMnemonic(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'&') {
            if (i + 1 < name.size() && name[i + 1] == u'&')
                out += u'&';
            ++i;
            // A trailing '&' with nothing after it is dropped rather than read past the end.
            if (i >= name.size())
                break;
        }
        out += name[i];
    }
    return out;
}

// Each CRLF pair becomes one space and each lone CR or LF one space, so "a\r\nb" becomes "a b";
// text without breaks is returned untouched.
QString oneLine(QString text)
{
    if (text.contains(u'\r') || text.contains(u'\n')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\r', u' ');
        text.replace(u'\n', u' ');
    }
    return text;
}

// Delphi-style HLS luminance on a 0..240 scale.
int luminance(const QColor& c)
{
    // Integer scaling of lightness 0..255 to 0..240; lightness 128 gives 128*240/255 = 120.
    return c.toHsl().lightness() * 240 / 255;
}

} // namespace

// A top byte of 0x80 marks a system colour taken from the application palette, with unlisted
// indexes falling back to the window colour; any other nonzero top byte gives an invalid QColor;
// otherwise the low byte is red, then green, then blue, so 0x00FF0000 is pure blue.
QColor colourFromStored(qint32 value)
{
    const quint32 v = quint32(value);
    if ((v & 0xFF000000) == 0x80000000) {
        // A system colour: the low byte is its index.
        const QPalette pal = QGuiApplication::palette();
        switch (v & 0xFF) {
        case 5: // window
            return pal.color(QPalette::Base);
        case 8: // window text
            return pal.color(QPalette::Text);
        case 13:
            return pal.color(QPalette::Highlight);
        case 14:
            return pal.color(QPalette::HighlightedText);
        case 15: // button face
            return pal.color(QPalette::Button);
        case 16: // button shadow
            return pal.color(QPalette::Dark);
        case 18: // button text
            return pal.color(QPalette::ButtonText);
        case 20: // button highlight
            return pal.color(QPalette::Light);
        case 23:
            return pal.color(QPalette::ToolTipText);
        case 24:
            return pal.color(QPalette::ToolTipBase);
        default:
            return pal.color(QPalette::Window);
        }
    }
    // Callers test isValid() on the result and fall back to their own colour.
    if (v & 0xFF000000)
        return {}; // "none" and "default"
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Shifts luminance on the 0..240 scale, clamped, keeping hue and saturation; luminance 200 plus 60
// clamps to 240, which maps back to lightness 255.
QColor adjustLuminance(const QColor& colour, int delta)
{
    const QColor hsl = colour.toHsl();
    const int l = std::clamp(luminance(colour) + delta, 0, 240);
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), l * 255 / 240).toRgb();
}

// ---- column table

void GridColumns::build(const AddressFile* file)
{
    // Rebuilds from scratch on every call; with no file the table stays empty, and otherwise the
    // selection column, the optional record-ID column and then every field with a nonzero stored
    // grid column are added in that order.
    m_columns.clear();
    m_recordId = false;
    m_rowNumbers = false;
    m_totals = false;
    // Starts at 1 so the selection column is always counted as frozen.
    m_frozen = 1;
    if (!file)
        return;
    const quint8 look = file->settings.u8(kLookByte);

    GridColumn selection;
    selection.align = Qt::AlignHCenter;
    selection.headerAlign = Qt::AlignHCenter;
    selection.checkBox = look & kSelectionCheckBoxes;
    m_columns.push_back(selection);

    const quint8 display = file->header.u8(AddressFileHeader::DisplayOff);
    m_recordId = display & kRecordIdColumn;
    m_rowNumbers = file->settings.u8(kSearchByte) & kRowNumbers;
    if (m_recordId) {
        GridColumn id;
        id.field = GridColumn::kRecordIdField;
        id.type = 255;
        id.align = Qt::AlignHCenter;
        id.headerAlign = Qt::AlignHCenter;
        id.caption = m_rowNumbers ? QStringLiteral("«Regelnr.»") : QStringLiteral("«Record ID»");
        m_columns.push_back(id);
    }

    std::vector<std::pair<int, int>> order; // grid column, field
    for (int f = 1; f <= file->fields.count(); ++f) {
        const int c = file->fields.at(f).u8(FieldDef::GridColumnOff);
        if (c > 0)
            order.emplace_back(c, f);
    }
    // Pairs compare by grid column first, then field number, so (2,7),(1,9),(2,3) becomes
    // (1,9),(2,3),(2,7).
    std::stable_sort(order.begin(), order.end());
    const FieldTable& fields = file->fields;
    for (const auto& [unused, f] : order) {
        const FieldDef& d = fields.at(f);
        GridColumn col;
        col.field = f;
        col.type = d.type();
        col.align = alignmentOf(d.u8(FieldDef::AlignOff));
        // Bits 4 and 5 of the column flags give the header alignment; 3 means the header follows
        // the cell alignment, so flags 0x30 copy col.align.
        const int headerCode = (d.u8(FieldDef::ColumnFlagsOff) >> 4) & 0x03;
        col.headerAlign = headerCode == 3 ? col.align : alignmentOf(headerCode);
        col.checkBox =
            (look & kLogicCheckBoxes) && (col.type == 5 || col.type == 6 || col.type == 99);
        col.wrap = fields.IsFieldKind(19, f) && (d.flags1() & 0x08);
        col.password = d.u8(FieldDef::Flags65Off) & 0x04;
        col.total = fields.IsFieldKind(5, f) && (d.u8(FieldDef::Flags18Off) & 0x01);
        col.masterField = d.isMasterField();
        col.caption = withoutMnemonic(file->fieldName(f));
        // The currency text is appended to the shown text when left-aligned, served through
        // CurrencyRole when right-aligned, and never set for centred columns.
        if (fields.IsFieldKind(10, f) && (d.flags1() & 0x04) && col.align != Qt::AlignHCenter)
            col.currency = file->options.part(QStringLiteral("KID"), d.key(), 0);
        // A stored 0 is the default of new fields: the window colour, not black.
        const qint32 stored = d.i32(FieldDef::ColourOff);
        col.background = stored == 0 ? QColor() : colourFromStored(stored);
        // Any one totalling column turns on the totals row for the whole grid.
        m_totals = m_totals || col.total;
        m_columns.push_back(col);
    }

    // With display 0x83 and five field columns, n is 3, which is below 5, so three field columns
    // are frozen; n = 5 would leave nothing to scroll and is dropped.
    if (display & kFrozenColumns) {
        const int n = display & 0x3F;
        // A number that would leave nothing to scroll is ignored.
        if (n < int(order.size()))
            m_frozen += n;
    }
    // The record-ID column is frozen whenever it is shown, even without the frozen-columns flag.
    m_frozen += m_recordId ? 1 : 0;
}

const GridColumn& GridColumns::at(int column) const
{
    // Out-of-range columns, including -1, get this default-constructed column instead of indexing
    // past the vector.
    static const GridColumn kNone;
    if (column < 0 || column >= count())
        return kNone;
    return m_columns[size_t(column)];
}

int GridColumns::columnOf(int field) const
{
    // Starts at 1 to skip the selection column and returns the first column showing the field, or
    // -1 if none does.
    for (int c = 1; c < count(); ++c)
        if (m_columns[size_t(c)].field == field)
            return c;
    return -1;
}

// ---- model

RecordGridModel::RecordGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // With no file, the colours come from the application palette alone.
    setColours(gridColours(nullptr));
}

RecordGridModel::~RecordGridModel() = default;

void RecordGridModel::setFile(AddressFile* file)
{
    m_file = file;
    // Per-file state is cleared before reload so nothing from the previous file is kept.
    m_masterRecId = -1;
    m_sortMarker = {};
    m_currentRow = -1;
    m_currentColumn = -1;
    reload();
}

void RecordGridModel::reload()
{
    // The reset makes views drop every index, since both columns and rows may change.
    beginResetModel();
    m_columns.build(m_file);
    // Must follow build(): one brush is made per column of the new table.
    applyColumnBrushes();
    if (m_file) {
        // The record list is told about the totals row and its row cache is dropped before
        // LastRow() gives the number of record rows.
        m_file->records.setTotalsRow(m_columns.hasTotals());
        m_file->records.invalidateRowCache();
        m_recordRows = m_file->records.LastRow();
    } else {
        m_recordRows = 0;
    }
    endResetModel();
}

void RecordGridModel::applyColumnBrushes()
{
    // Columns below field 1 (selection and record ID) take the fixed colour; field columns take
    // their own stored colour or the grid background.
    m_columnBrushes.clear();
    for (int c = 0; c < m_columns.count(); ++c) {
        const GridColumn& col = m_columns.at(c);
        if (col.field < 1)
            m_columnBrushes.emplace_back(m_colours.fixed);
        else
            m_columnBrushes.emplace_back(col.background.isValid() ? col.background
                                                                  : m_colours.background);
    }
}

int RecordGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_file)
        return 0;
    // A file without shown records still shows one empty row.
    return std::max(m_recordRows, 1) + (m_columns.hasTotals() ? 1 : 0);
}

int RecordGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.count();
}

bool RecordGridModel::isTotalsRow(int row) const
{
    // The totals row is always the last row, after any placeholder row.
    return m_columns.hasTotals() && row >= 0 && row == rowCount() - 1;
}

int RecordGridModel::indexOfRow(int row) const
{
    // Rows at or past m_recordRows, such as the placeholder row and the totals row, map to -1;
    // record rows are 0-based, while RowToIndex takes a 1-based row.
    if (!m_file || row < 0 || row >= m_recordRows)
        return -1;
    // The row mapping walks from the row it resolved last, so painting row after row costs
    // one step each, also with a filter.
    return m_file->records.RowToIndex(row + 1);
}

// Reverse of indexOfRow, giving -1 for records not shown. Without a filter, index i sits at row
// i-1; with one it counts passing or linked records up to the index, so if records 1, 3 and 4
// pass, index 4 is row 2. The filtered case walks every earlier record.
int RecordGridModel::rowOfIndex(int index) const
{
    if (!m_file || !m_file->records.isRecord(index))
        return -1;
    if (!m_file->filter.isOn())
        return index <= m_recordRows ? index - 1 : -1;
    constexpr quint32 shown = TGegevens::kFilterPass | TGegevens::kFilterLinked;
    if (!(m_file->records.RecordAt(index).attr & shown))
        return -1;
    int row = -1;
    for (int i = 1; i <= index; ++i)
        if (m_file->records.RecordAt(i).attr & shown)
            ++row;
    return row < m_recordRows ? row : -1;
}

QString RecordGridModel::fieldText(const GridColumn& c, int index) const
{
    // Master fields are read from the record SetRecNr returns for this index, so linked records
    // show their master's value.
    int source = index;
    if (c.masterField)
        source = m_file->recordNummer.SetRecNr(*m_file, index, c.field);
    const TGegevens& rec = m_file->records.RecordAt(source);
    const int type = m_file->fields.at(c.field).type();
    QString text = m_formulas && (type == int(FieldType::FormuleAlgemeen) ||
                                  type == int(FieldType::FormuleLokaal))
                       ? m_formulas->formulaDisplay(rec, c.field)
                       : rec.PrintStr(c.field, true);
    // Wrapping columns keep line breaks as plain "\n"; all others are flattened to one line.
    if (c.wrap)
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return oneLine(std::move(text));
}

QString RecordGridModel::cellText(int row, int column) const
{
    if (column < 0 || column >= m_columns.count())
        return {};
    const GridColumn& c = m_columns.at(column);
    // Checked before indexOfRow because the totals row has no record; its text comes only from the
    // totals provider and only for totalling columns.
    if (isTotalsRow(row))
        return c.total && m_totalsProvider ? m_totalsProvider(c.field) : QString();
    const int index = indexOfRow(row);
    if (index < 0)
        return {};
    const TGegevens& rec = m_file->records.RecordAt(index);
    switch (c.field) {
    case GridColumn::kSelectionField:
        // Check-box columns show no text; their state is served through CheckStateRole.
        return c.checkBox ? QString() : rec.SelectString(m_masterRecId);
    case GridColumn::kRecordIdField:
        return QString::number(m_columns.rowNumbers() ? row + 1 : rec.RecID());
    default:
        return c.checkBox ? QString() : fieldText(c, index);
    }
}

bool RecordGridModel::isCheckBoxCell(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= m_columns.count())
        return false;
    return m_columns.at(index.column()).checkBox && indexOfRow(index.row()) >= 0;
}

QVariant RecordGridModel::background(int column, int row, int index) const
{
    const GridColumn& c = m_columns.at(column);
    // A selection cell is marked when its record is the master itself, or is linked and characters
    // 1 to 8 of GetStrNummer parse as the master's ID in hex, for example "0000002A" for ID 42.
    if (c.field == GridColumn::kSelectionField && index >= 0 && m_masterRecId >= 0) {
        const TGegevens& rec = m_file->records.RecordAt(index);
        const bool ofMaster =
            rec.RecID() == m_masterRecId ||
            ((rec.attr & TGegevens::kHasMasterLink) &&
             rec.GetStrNummer().mid(1, 8).toUInt(nullptr, 16) == quint32(m_masterRecId));
        if (ofMaster)
            return m_masterBrush;
    }
    // Priority: master mark, then the fixed brush for non-field columns, then selection, then the
    // cell formatter's background, then the alternate colour, and finally the column's own brush.
    const QBrush& own = m_columnBrushes[size_t(column)];
    if (c.field < 1)
        return own;
    if (index >= 0) {
        const TGegevens& rec = m_file->records.RecordAt(index);
        if (rec.GetSelected() || (!rec.SortStr.isEmpty() && rec.CelSelected(c.field)))
            return m_selectedBrush;
        if (m_cellFormatter) {
            const std::optional<CellFormat> f = m_cellFormatter(index, c.field);
            if (f && f->background.isValid())
                return QBrush(f->background);
        }
    }
    // Mode 1 counts parity from the last record row, so with 5 record rows grid rows 5, 3 and 1
    // are alternate; mode 2 colours even grid rows and mode 3 odd ones. Rows without a record are
    // included in the pattern.
    const int mode = m_file->settings.u8(kLookByte) >> 6;
    if (mode != 0 && !c.background.isValid()) {
        // Rows of one parity get the alternate colour where the column has no colour of its
        // own.
        const int gridRow = row + 1;
        bool alternate = false;
        if (mode == 1)
            alternate = (m_recordRows - gridRow) % 2 == 0;
        else if (mode == 2)
            alternate = gridRow % 2 == 0;
        else
            alternate = gridRow % 2 == 1;
        if (alternate)
            return m_alternateBrush;
    }
    return own;
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const
{
    // Stale or foreign indexes, and cells past the current row or column count, yield an empty
    // variant.
    if (!m_file || !index.isValid() || index.model() != this || index.row() >= rowCount() ||
        index.column() >= m_columns.count())
        return {};
    const int row = index.row();
    const GridColumn& c = m_columns.at(index.column());
    const bool totals = isTotalsRow(row);
    const int recIndex = totals ? -1 : indexOfRow(row);

    switch (role) {
    case Qt::DisplayRole: {
        QString text = cellText(row, index.column());
        // Password text becomes one dot per character, except in the current cell, so "abc" shows
        // three dots while other cells are masked; rows without a record are not masked.
        if (c.password && recIndex >= 0 &&
            !(row == m_currentRow && index.column() == m_currentColumn))
            text = QString(text.size(), QChar(0x25CF));
        // Left-aligned values carry their currency in the text; right-aligned ones leave it to
        // CurrencyRole so the delegate can draw it apart.
        if (!c.currency.isEmpty() && c.align == Qt::AlignLeft && !text.isEmpty())
            text += u' ' + c.currency;
        return text;
    }
    case Qt::EditRole:
        // The editor gets the raw text, unmasked and without currency.
        return cellText(row, index.column());
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = c.align;
        if (!c.currency.isEmpty())
            a = Qt::AlignRight; // the value is right-aligned beside its currency text
        // Wrapped text starts at the top of the cell; all other text is centred vertically.
        return int(a | (c.wrap ? Qt::AlignTop : Qt::AlignVCenter));
    }
    case Qt::FontRole: {
        if (totals)
            return m_boldFont;
        if (m_cellFormatter && recIndex >= 0 && c.field > 0) {
            const std::optional<CellFormat> f = m_cellFormatter(recIndex, c.field);
            // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out, so 5 gives bold underlined
            // text; a negative style keeps the grid font.
            if (f && f->fontStyle >= 0) {
                QFont font = m_font;
                font.setBold(f->fontStyle & 0x01);
                font.setItalic(f->fontStyle & 0x02);
                font.setUnderline(f->fontStyle & 0x04);
                font.setStrikeOut(f->fontStyle & 0x08);
                return font;
            }
        }
        return m_font;
    }
    case Qt::ForegroundRole:
        if (m_cellFormatter && recIndex >= 0 && c.field > 0) {
            const std::optional<CellFormat> f = m_cellFormatter(recIndex, c.field);
            if (f && f->foreground.isValid())
                return f->foreground;
        }
        return m_colours.text;
    case Qt::BackgroundRole:
        return background(index.column(), row, recIndex);
    case Qt::CheckStateRole: {
        if (!c.checkBox || recIndex < 0)
            return {};
        const TGegevens& rec = m_file->records.RecordAt(recIndex);
        bool on = false;
        // The selection column reflects the record's selected flag; a field column counts as
        // checked only when its raw value is "J".
        if (c.field == GridColumn::kSelectionField)
            on = rec.GetSelected();
        else
            on = rec.PrintStr(c.field, false) == u"J";
        return int(on ? Qt::Checked : Qt::Unchecked);
    }
    case Qt::ToolTipRole:
        // Only the selection column of a changed record gets a tooltip, stating whether the change
        // has been saved.
        if (c.field == GridColumn::kSelectionField && recIndex >= 0 &&
            (m_file->records.RecordAt(recIndex).attr & TGegevens::kChanged)) {
            const bool saved = m_file->records.RecordAt(recIndex).attr & TGegevens::kChangedSaved;
            return QStringLiteral("Gewijzigd Record\n(gegevens ") +
                   (saved ? QStringLiteral("bewaard)") : QStringLiteral("NIET bewaard!)"));
        }
        return {};
    case ChangeMarkRole: {
        if (c.field != GridColumn::kSelectionField || recIndex < 0 ||
            (m_file->settings.u8(kGridByte) & kNoChangeMarks))
            return {};
        const quint32 attr = m_file->records.RecordAt(recIndex).attr;
        if (!(attr & TGegevens::kChanged))
            return {};
        // Saved changes are marked green, unsaved ones with kUnsavedChangeColour.
        return (attr & TGegevens::kChangedSaved) ? QColor(Qt::green)
                                                 : colourFromStored(kUnsavedChangeColour);
    }
    case CurrencyRole:
        if (c.currency.isEmpty() || c.align != Qt::AlignRight || recIndex < 0)
            return {};
        return c.currency;
    case WrapRole:
        return c.wrap;
    default:
        return {};
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Every row, the placeholder and the totals row included, is numbered from 1.
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_columns.count())
        return {};
    const GridColumn& c = m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return c.caption;
    case Qt::TextAlignmentRole:
        return int(c.headerAlign | Qt::AlignVCenter);
    case Qt::FontRole:
        return m_font;
    case Qt::ToolTipRole: {
        if (c.field <= 0)
            return {};
        // Part 4 of the field's "KID" option is the header tooltip; an empty part gives none.
        const QString hint =
            m_file->options.part(QStringLiteral("KID"), m_file->fields.at(c.field).key(), 4);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    default:
        return {};
    }
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only record rows in check-box columns are checkable: always for the selection column, and
    // for fields only when canToggle allows it.
    if (isCheckBoxCell(index) &&
        (m_columns.fieldOf(index.column()) == GridColumn::kSelectionField || canToggle(index)))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RecordGridModel::recordReadOnly(int index) const
{
    // A record is read-only when any type-99 field has logic value 1; this scans every field on
    // each call.
    for (int f = 1; f <= m_file->fields.count(); ++f)
        if (m_file->fields.at(f).type() == 99 && m_file->records.RecordAt(index).LogicValue(f) == 1)
            return true;
    return false;
}

bool RecordGridModel::canEdit(const QModelIndex& index) const
{
    // Each check below can veto the edit; a missing editor means no edits at all.
    if (!m_file || !m_editor || !index.isValid() || index.column() >= m_columns.count())
        return false;
    const GridColumn& c = m_columns.at(index.column());
    const int recIndex = indexOfRow(index.row());
    if (recIndex < 0 || c.field <= 0 || !m_file->fields.isValid(c.field))
        return false;
    if (m_file->settings.u8(kGridByte) & kNoGridEditing)
        return false;
    // Stamps and formulas are filled in by the program.
    if (c.type == 35 || c.type == 36 || c.type == 55 || c.type == 56 || c.type == 40 ||
        c.type == 41)
        return false;
    const TGegevens& rec = m_file->records.RecordAt(recIndex);
    if (c.masterField && (rec.attr & TGegevens::kHasMasterLink))
        return false; // the value comes from the master record
    if (m_editor->isFieldReadOnly(recIndex, c.field))
        return false;
    // Checked here as well: a read-only record can still be switched back by its own
    // read-only field only.
    return c.type == 99 || !recordReadOnly(recIndex);
}

bool RecordGridModel::canToggle(const QModelIndex& index) const
{
    if (!canEdit(index))
        return false;
    const int type = m_columns.at(index.column()).type;
    // Only types 1 to 6 and 99 can be flipped by a check box.
    return (type >= 1 && type <= 6) || type == 99;
}

bool RecordGridModel::toggleLogic(const QModelIndex& index)
{
    if (!canToggle(index))
        return false;
    const int field = m_columns.fieldOf(index.column());
    const int recIndex = indexOfRow(index.row());
    // The value is flipped between "J" and "N" and written as EditRole text, so it goes through
    // the same editor path as typed input.
    const bool on = m_file->records.RecordAt(recIndex).PrintStr(field, false) == u"J";
    return setData(index, on ? QStringLiteral("N") : QStringLiteral("J"), Qt::EditRole);
}

bool RecordGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_file || !index.isValid() || index.model() != this || index.column() >= m_columns.count())
        return false;
    const GridColumn& c = m_columns.at(index.column());
    const int recIndex = indexOfRow(index.row());
    if (recIndex < 0)
        return false;
    TGegevens& rec = m_file->records.RecordAt(recIndex);

    // The selection column never goes through canEdit, so records can be ticked even when grid
    // editing is off.
    if (c.field == GridColumn::kSelectionField) {
        if (role != Qt::CheckStateRole)
            return false;
        // Cells and records are never selected together.
        const bool hadCells = selectioncommands::CelCount(*m_file) >= 0;
        if (hadCells)
            selectioncommands::endCellSelection(*m_file);
        rec.SetSelected(value.toInt() == Qt::Checked);
        if (hadCells)
            refreshAll();
        else
            refreshRow(index.row());
        return true;
    }
    if (!canEdit(index))
        return false;
    QString text;
    // A check state is turned into "J" or "N" only for toggleable fields; typed text arrives as
    // EditRole; any other role is refused.
    if (role == Qt::CheckStateRole && canToggle(index))
        text = value.toInt() == Qt::Checked ? QStringLiteral("J") : QStringLiteral("N");
    else if (role == Qt::EditRole)
        text = value.toString();
    else
        return false;
    // The editor decides whether the text is stored; a refused commit returns false, and rows are
    // refreshed only when the value really changed.
    const EditOutcome out = m_editor->commitText(recIndex, c.field, text, EditSource::Grid);
    if (!out.stored)
        return false;
    if (out.changed)
        notifyEdited(recIndex, c.field);
    return true;
}

// For other fields only the edited record's row is refreshed; rowOfIndex may give -1 for a record
// that is not shown, and refreshRow then does nothing.
void RecordGridModel::notifyEdited(int index, int field)
{
    // A master's value shows in the rows of its linked records too.
    if (m_file && m_file->fields.isValid(field) && m_file->fields.at(field).isMasterField())
        refreshAll();
    else
        refreshRow(rowOfIndex(index));
    Q_EMIT recordEdited(index, field);
}

void RecordGridModel::setEditor(RecordEditor* editor)
{
    m_editor = editor;
    refreshAll();
}

void RecordGridModel::setCurrentCell(const QModelIndex& index)
{
    const int oldRow = m_currentRow;
    const int oldColumn = m_currentColumn;
    m_currentRow = index.isValid() ? index.row() : -1;
    m_currentColumn = index.isValid() ? index.column() : -1;
    // at() returns the default column for -1, so an unset old or new cell is handled without a
    // separate check.
    const auto masked = [&](int column) { return m_columns.at(column).password; };
    // Password cells depend on the current cell: the old cell is masked again and the new one
    // shown in clear, so both are repainted.
    if (masked(oldColumn) && oldRow >= 0 && oldRow < rowCount()) {
        const QModelIndex old = this->index(oldRow, oldColumn);
        Q_EMIT dataChanged(old, old, {Qt::DisplayRole});
    }
    if (masked(m_currentColumn) && m_currentRow < rowCount())
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole});
}

void RecordGridModel::setMasterRecordId(qint32 id)
{
    if (id == m_masterRecId)
        return;
    m_masterRecId = id;
    // The master mark is drawn only in the selection column, so only column 0 is repainted.
    if (rowCount() > 0 && m_columns.count() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void RecordGridModel::setGridFont(const QFont& font)
{
    m_font = font;
    m_boldFont = font;
    // The bold copy is used for the totals row.
    m_boldFont.setBold(true);
    refreshAll();
}

void RecordGridModel::setColours(const GridColours& colours)
{
    m_colours = colours;
    m_fixedBrush = QBrush(colours.fixed);
    m_selectedBrush = QBrush(colours.selected);
    m_alternateBrush = QBrush(colours.alternate);
    m_masterBrush = QBrush(colours.masterMark);
    // Brushes are rebuilt because columns without their own colour use the background and
    // non-field columns use the fixed colour.
    applyColumnBrushes();
    refreshAll();
}

GridColours gridColours(const AddressFile* file, const QColor& selected)
{
    const QPalette pal = QGuiApplication::palette();
    GridColours g;
    g.background = pal.color(QPalette::Base);
    g.text = pal.color(QPalette::Text);
    // A stored font colour of 0 or one that decodes to no colour leaves the palette text colour.
    if (file && file->gridFont.colour() != 0) {
        const QColor own = colourFromStored(file->gridFont.colour());
        if (own.isValid())
            g.text = own;
    }
    g.highlight = pal.color(QPalette::Highlight);
    g.highlightText = pal.color(QPalette::HighlightedText);
    g.fixed = pal.color(QPalette::Button);
    g.fixedShadow = pal.color(QPalette::Dark);
    g.fixedLight = pal.color(QPalette::Light);
    g.fixedHover = adjustLuminance(g.fixed, 10);
    g.selected = selected.isValid() ? selected : pal.color(QPalette::ToolTipBase);
    // The master mark is the highlight colour brightened by 60 on the 0..240 scale.
    g.masterMark = adjustLuminance(g.highlight, 60);

    const qint32 stored = file ? file->header.i32(AddressFileHeader::ListColourOff) : 0;
    // A stored 0 or a value decoding to no colour falls back to kDefaultListColour.
    QColor list = colourFromStored(stored == 0 ? kDefaultListColour : stored);
    if (!list.isValid())
        list = colourFromStored(kDefaultListColour);
    const bool exact = file && (file->fileInfo.GetDataInt(1) & 0x04);
    // Unless the file's data flag 0x04 asks for the exact colour, a list colour far off the
    // background is pulled toward it: with background luminance 220 and list 100 the gap of 120
    // exceeds 80, so the list is raised by 150 and clamps at 240.
    if (!exact) {
        // Keep alternate rows readable on a dark or a light grid.
        const int bg = luminance(g.background);
        const int l = luminance(list);
        if (bg < 100 && l - bg > 80)
            list = adjustLuminance(list, -150);
        else if (bg > 200 && bg - l > 80)
            list = adjustLuminance(list, 150);
    }
    g.alternate = list;
    return g;
}

void RecordGridModel::setSortMarker(const SortMarker& marker)
{
    m_sortMarker = marker;
    // Only the horizontal header is repainted; cell data does not depend on the sort marker.
    if (m_columns.count() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns.count() - 1);
}

void RecordGridModel::setTotalsProvider(std::function<QString(int)> provider)
{
    m_totalsProvider = std::move(provider);
    // Only the totals row, the last row, shows provider text, so only it is repainted.
    if (m_columns.hasTotals())
        refreshRow(rowCount() - 1);
}

void RecordGridModel::setCellFormatter(std::function<std::optional<CellFormat>(int, int)> hook)
{
    m_cellFormatter = std::move(hook);
    refreshAll();
}

void RecordGridModel::refreshRow(int row)
{
    // Negative and out-of-range rows are ignored, so callers may pass -1 from rowOfIndex.
    if (row < 0 || row >= rowCount() || m_columns.count() == 0)
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, m_columns.count() - 1));
}

void RecordGridModel::refreshAll()
{
    // Does nothing with no file, where rowCount is 0, or with an empty column table.
    if (rowCount() == 0 || m_columns.count() == 0)
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, m_columns.count() - 1));
}

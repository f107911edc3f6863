/*
 * Shows an address file as a grid, made of a table view over RecordGridModel, a strip laid over
 * the left side that keeps the frozen columns still, and an optional bar of index tabs that can be
 * put on any side. setFile and reload both follow one order: end any in-grid edit, style the model
 * (colours, font, default row height), give it the rows, then apply the file's layout (row
 * heights, column widths, frozen strip, tabs), then set the current cell. Cell changes go through
 * currentChanged, which stores an open edit and reports a new current record. Quick search runs on
 * the GUI thread and lets events through while it works. A cancel flag, which setFile, reload or a
 * cell change can set while those events run, stops it.
 */
#include "recordgrid.h"

#include "barcodecells.h"

#include "core/addressfile.h"
#include "mymessage.h"
#include "picturefiles.h"
#include "recordgrid_p.h"
#include "recordgridmodel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

using namespace recordgrid;

namespace {

// Name and size replace the base font only when set, but the four style bits always set bold,
// italic, underline and strike-out, so a style of 0 turns them off even when the base font has
// them.
QFont fontFromRecord(const FontRecord& rec, QFont font)
{
    const QString name = rec.name();
    if (!name.isEmpty())
        font.setFamily(name);
    if (rec.pointSize() > 0)
        font.setPointSize(rec.pointSize());
    const quint8 style = rec.style();
    font.setBold(style & 0x01);
    font.setItalic(style & 0x02);
    font.setUnderline(style & 0x04);
    font.setStrikeOut(style & 0x08);
    return font;
}

/// Paints the cells as the model describes them: background, check boxes, text kept clear of

/// the cell edges, the change bar of the selection column and the current-cell frame.
class GridDelegate final : public QStyledItemDelegate
{
public:
    // The delegate reads the current cell from the main view, also when painting for the frozen
    // strip that shares it, so both parts of a row mark the same cell.
    GridDelegate(RecordGridModel* model, QTableView* mainView, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_view(mainView)
    {}

    // Both heights are set by applyDefaultRowHeight; they size the check box and the change bar.
    int defaultRowHeight = 20;
    int textHeight = 16;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const AddressFile* file = m_model->file();
        if (!file)
            return;
        const GridColours& pal = m_model->colours();
        const int field = m_model->columns().fieldOf(index.column());
        // The selection and record-id columns are the fixed ones: they never get the current-cell
        // highlight or frame.
        const bool fixed =
            field == GridColumn::kSelectionField || field == GridColumn::kRecordIdField;
        const QModelIndex current = m_view->currentIndex();
        const bool isCurrent = index == current;
        const quint8 gridByte = file->settings.u8(kGridByte);
        const bool fullHighlight = gridByte & kFullHighlight;

        QBrush bg = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
        QColor fg = qvariant_cast<QColor>(index.data(Qt::ForegroundRole));
        // The fixed cells of the current row are shaded only while the grid has focus and the grid
        // byte does not turn these marks off.
        if (fixed && current.isValid() && index.row() == current.row() &&
            !(gridByte & kNoFixedMarks) && m_view->hasFocus()) {
            bg = pal.fixedShadow;
            fg = pal.fixedLight;
        }
        // With full highlight the current cell is filled; otherwise it gets a frame further down.
        if (isCurrent && !fixed && fullHighlight) {
            bg = pal.highlight;
            fg = pal.highlightText;
        }
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, bg);
        // The clip keeps long text and pictures from painting into the next cell.
        p->setClipRect(r);

        const QVariant check = index.data(Qt::CheckStateRole);
        // Order of precedence: picture, barcode, check box, then text; the first that draws wins.
        if (drawPicture(p, r, index, field)) {
            // A picture field showing its picture.
        } else if (barcodecells::drawCell(p, r, *file, m_model->indexOfRow(index.row()), field,
                                          index.data(Qt::TextAlignmentRole).toInt())) {
            // A barcode field showing its code.
        } else if (check.isValid()) {
            QStyleOptionButton box;
            box.rect = checkBoxRect(r, defaultRowHeight);
            box.state = QStyle::State_Enabled |
                        (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            QStyle* style = option.widget ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, option.widget);
        } else {
            p->setFont(qvariant_cast<QFont>(index.data(Qt::FontRole)));
            p->setPen(fg);
            const QRect text = r.adjusted(kTextInset, 0, -kTextInset, 0);
            // A currency sign is drawn at the left edge, and the value is then drawn in the same
            // rectangle with its own alignment.
            const QString currency = index.data(RecordGridModel::CurrencyRole).toString();
            if (!currency.isEmpty())
                p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, currency);
            const int align = index.data(Qt::TextAlignmentRole).toInt();
            const QString shown = index.data(Qt::DisplayRole).toString();
            if (index.data(RecordGridModel::WrapRole).toBool())
                drawWrapped(p, text, align, shown);
            else
                p->drawText(text, align | Qt::TextSingleLine, shown);
        }

        const QVariant mark = index.data(RecordGridModel::ChangeMarkRole);
        if (mark.isValid()) {
            // The bar is 2 pixels wide and no taller than the text. For example, a 40-pixel row
            // with textHeight 16 and defaultRowHeight 20 gets a 16-pixel bar.
            const int h = std::min({textHeight, defaultRowHeight, r.height()});
            p->fillRect(QRect(r.left(), r.top(), 2, h), qvariant_cast<QColor>(mark));
        }
        if (isCurrent && !fixed && !fullHighlight) {
            p->setPen(QPen(pal.highlight, 2));
            p->setBrush(Qt::NoBrush);
            // Inset by 1 so the 2-pixel pen stays inside the clipped cell.
            p->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        }
        p->restore();
    }

    // Clicks on check boxes are the grid's own (they go through in-grid editing).
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        // Returning false leaves every click to the grid's own press handler.
        return false;
    }

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // No Qt item editor is ever made; the grid's own cell editor does in-grid editing.
        return nullptr;
    }

    // Set by setPictures; while null, no picture is drawn and picture cells show text.
    GridPictures* pictures = nullptr;

private:
    // The picture of a picture field whose column shows pictures, from the picture cache;
    // false (the text is drawn) when there is none.
    bool drawPicture(QPainter* p, const QRect& r, const QModelIndex& index, int field) const
    {
        const AddressFile* file = m_model->file();
        // Only a positive, valid field can show a picture, and only when its type and column flag
        // ask for it.
        if (!pictures || field <= 0 || !file->fields.isValid(field))
            return false;
        const FieldDef& d = file->fields.at(field);
        if (d.type() != 11 || !(d.u8(FieldDef::Flags18Off) & 0x01))
            return false;
        const QRect box = r.adjusted(1, 1, -1, -1);
        // The cache is asked for a picture that fits the cell less a 1-pixel border.
        const QImage image = pictures->picture(m_model->indexOfRow(index.row()), field, box.size());
        if (image.isNull())
            return false;
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        // The picture is centred and then moved to the left or right edge when the cell's
        // alignment asks for it.
        QRect place(QPoint(), image.size());
        place.moveCenter(box.center());
        if (align & Qt::AlignLeft)
            place.moveLeft(box.left());
        else if (align & Qt::AlignRight)
            place.moveRight(box.right());
        p->drawImage(place, image);
        return true;
    }

    // Word-wrapped lines as far as whole lines fit; the last one shown ends in an ellipsis
    // when text remains.
    static void drawWrapped(QPainter* p, const QRect& rect, int align, const QString& text)
    {
        const QFontMetrics fm(p->font());
        // The number of whole lines that fit, never less than 1. For example, a 50-pixel cell with
        // 16-pixel line spacing holds 3.
        const int fit = std::max(1, rect.height() / fm.lineSpacing());
        QTextLayout layout(text, p->font());
        QTextOption option(Qt::Alignment(align) & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(rect.width());
            // On the last line that fits, everything from here on, with line breaks turned into
            // spaces, is elided into that one line. With fit 3, two wrapped lines are kept and the
            // third holds the rest.
            if (lines.size() == fit - 1) {
                const QString rest = text.mid(line.textStart()).replace(u'\n', u' ');
                lines << fm.elidedText(rest, Qt::ElideRight, rect.width());
                break;
            }
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // A single line is centred vertically in the whole cell; more lines are stacked from the
        // top, one line spacing apart.
        if (lines.size() == 1) {
            p->drawText(rect,
                        (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                        lines.first());
            return;
        }
        int y = rect.top();
        for (const QString& line : lines) {
            p->drawText(QRect(rect.left(), y, rect.width(), fm.lineSpacing()),
                        (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                        line);
            y += fm.lineSpacing();
        }
    }

    RecordGridModel* m_model;
    QTableView* m_view;
};

// Types whose column shows typed text of the field's width.
bool isTextType(int type)
{
    // Used when sizing a column that has no values yet.
    return type == 0 || type == 7 || type == 15 || type == 32 || type == 38 || type == 64;
}

} // namespace

// The model, view, tab bar and timers are owned by this widget; the delegate, header and frozen
// strip are made below and linked to the view.
RecordGrid::RecordGrid(QWidget* parent)
    : QWidget(parent), m_model(new RecordGridModel(this)), m_view(new GridView(this)),
      m_tabs(new QTabBar(this)), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this)),
      m_clearTimer(new QTimer(this)), m_editTimer(new QTimer(this)), m_flashTimer(new QTimer(this)),
      m_editHost(std::make_unique<GridEditHost>(*this)), m_endEditTimer(new QTimer(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_view);
    // A message raised while the user works in the grid shows below the current row.
    TMyMessage::placeMessagesNearFocusIn(m_view);
    // The tab bar starts hidden at the top; rebuildTabs moves it to the side the file asks for.
    m_tabs->hide();
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_layout->insertWidget(0, m_tabs);

    auto* delegate = new GridDelegate(m_model, m_view, this);
    auto* header = new GridHeader(m_model, m_view);
    m_view->setModel(m_model);
    m_view->setHorizontalHeader(header);
    m_view->setItemDelegate(delegate);
    // No Qt selection or editing: the grid does its own marking and editing through the handlers
    // set below.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->verticalHeader()->hide();
    // Rows keep the default height unless applyRecordRowHeights sets a row's own height.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setMinimumSectionSize(5);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header->setSectionsMovable(true);

    // The strip shares the model, header and delegate, so frozen cells look and act like the ones
    // under them.
    m_frozen = new FrozenStrip(m_view, m_model, header, delegate);
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    m_frozen->raise(); // above the view's cells and header, beside its scroll bars

    // The same handlers serve both the view and the strip, so a click on a frozen cell works as it
    // would in the view.
    const auto press = [this](const QModelIndex& index, const QRect& cell, QMouseEvent* e) {
        return handleMousePress(index, cell, e);
    };
    const auto doubleClick = [this](const QModelIndex& index, QMouseEvent* e) {
        return handleDoubleClick(index, e);
    };
    m_view->onKey = [this](QKeyEvent* e) { return handleKey(e); };
    m_view->onPress = press;
    m_view->onDoubleClick = doubleClick;
    m_view->onGeometry = [this] { updateFrozenGeometry(); };
    m_frozen->onPress = press;
    m_frozen->onDoubleClick = doubleClick;
    m_frozen->onHeaderClick = [this](int section) { headerClicked(section); };

    connect(header, &QHeaderView::sectionClicked, this, &RecordGrid::headerClicked);
    connect(header, &QHeaderView::sectionResized, this, &RecordGrid::columnResized);
    connect(header, &QHeaderView::sectionMoved, this, &RecordGrid::columnMoved);
    connect(m_model, &RecordGridModel::recordEdited, this, &RecordGrid::recordEdited);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &RecordGrid::currentChanged);

    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int tab) {
        // A click outside any tab gives -1 and is ignored; the tab's data is the index entry, not
        // the tab position.
        if (tab >= 0)
            Q_EMIT indexTabActivated(m_tabs->tabData(tab).toInt());
    });

    m_clearTimer->setSingleShot(true);
    m_clearTimer->setInterval(quicksearch::kClearTimeoutMs);
    connect(m_clearTimer, &QTimer::timeout, this, &RecordGrid::clearQuickSearch);
    m_editTimer->setSingleShot(true);
    m_editTimer->setInterval(kEditDelayMs);
    connect(m_editTimer, &QTimer::timeout, this, [this] { StartGridEdit(false); });
    m_endEditTimer->setSingleShot(true);
    m_endEditTimer->setInterval(kEndEditMs);
    connect(m_endEditTimer, &QTimer::timeout, this, [this] { endGridEdit(true); });
    m_flashTimer->setInterval(kFlashMs);
    // Each tick toggles the bar; after six ticks (three off-on cycles) the timer stops and the bar
    // is left enabled.
    connect(m_flashTimer, &QTimer::timeout, this, [this] {
        m_tabs->setEnabled(!m_tabs->isEnabled());
        if (++m_flashCount >= 6) {
            m_flashTimer->stop();
            m_tabs->setEnabled(true);
        }
    });

    // Focus given to the grid goes to the view, where keys are handled.
    setFocusProxy(m_view);
}

RecordGrid::~RecordGrid()
{
    // The editor goes before the host it reads from; what it holds is not stored.
    delete m_cellEditor;
}

QAbstractItemModel* RecordGrid::model() const
{
    return m_model;
}

QTableView* RecordGrid::view() const
{
    return m_view;
}

int RecordGrid::currentField() const
{
    // Returns 0 when there is no current cell or file, or the current column holds no valid field
    // (such as the selection column).
    const QModelIndex cur = current();
    if (!cur.isValid() || !m_file)
        return 0;
    const int field = m_model->columns().fieldOf(cur.column());
    return m_file->fields.isValid(field) ? field : 0;
}

void RecordGrid::setPictures(GridPictures* pictures)
{
    if (auto* delegate = dynamic_cast<GridDelegate*>(m_view->itemDelegate()))
        delegate->pictures = pictures;
    // Relayouts and sorts start the cache afresh.
    connect(m_model, &QAbstractItemModel::modelReset, this, [pictures] {
        if (pictures)
            pictures->flush();
    });
}

void RecordGrid::setFile(AddressFile* file)
{
    endGridEdit(false);    // the editor belongs to the file that goes
    m_cancelSearch = true; // a search running under this call must not go on
    // Let go of the old file first: its owner may have deleted it already.
    if (m_model->file())
        m_model->setFile(nullptr);
    m_file = file;
    m_search.clear();
    m_clearTimer->stop();
    // With the last record at -1, the first current cell after the switch is reported as a record
    // change.
    m_lastSelect = -1;
    m_lastRecord = -1;
    // Colours, font and default row height go before the model gets the rows, so new rows get
    // their height at once.
    m_model->setColours(gridColours(file, m_selectionColour));
    applyFont();
    applyDefaultRowHeight();
    m_model->setFile(file);
    applyFile();
    // With a file the first field cell of row 0 becomes current; an empty model makes
    // setCurrentCell do nothing.
    if (m_file)
        setCurrentCell(0, firstFieldColumn());
    else
        Q_EMIT currentRecordChanged(-1);
}

void RecordGrid::reload()
{
    // A bulk change may have moved the record under an open editor.
    endGridEdit(false);
    if (m_searchBusy)
        m_cancelSearch = true;
    // Cell and record are read before the model reloads, while they still point at the old rows.
    const QModelIndex before = current();
    const int record = currentIndex();
    m_model->setColours(gridColours(m_file, m_selectionColour));
    applyFont();
    applyDefaultRowHeight();
    m_model->reload();
    applyFile();
    if (!m_file)
        return;
    int row = before.isValid() ? before.row() : 0;
    // With the keep setting the record is followed to its new row; otherwise the row position
    // stays. For example, a record moving from row 10 to row 3 gives row 3 with the setting on and
    // row 10 with it off.
    if (m_file->settings.u8(kSearchByte) & kKeepCurrentRecord) {
        const int kept = m_model->rowOfIndex(record);
        if (kept >= 0)
            row = kept;
    }
    const int column = before.isValid() ? before.column() : firstFieldColumn();
    m_lastRecord = -1; // report the current record again: the list changed under it
    setCurrentCell(std::clamp(row, 0, m_model->rowCount() - 1),
                   std::clamp(column, 0, m_model->columnCount() - 1));
}

void RecordGrid::applyFile()
{
    // The flag is up for the whole layout pass, as it is in recomputeLayout. Order matters: the
    // frozen strip's width is the sum of the column widths set just before.
    m_applyingLayout = true;
    m_search.setOptions(m_file ? QuickSearchOptions::fromFile(*m_file) : QuickSearchOptions());
    applyRecordRowHeights();
    applyColumnWidths();
    applyFrozenColumns();
    rebuildTabs();
    m_applyingLayout = false;
}

void RecordGrid::applyFont()
{
    const QFont font =
        m_file ? fontFromRecord(m_file->gridFont, QApplication::font()) : QApplication::font();
    m_model->setGridFont(font);
    m_view->setFont(font);
    m_view->horizontalHeader()->setFont(font);
    m_frozen->setFont(font);
}

// Set before the rows arrive, so that a million new rows are made at their height at once.
void RecordGrid::applyDefaultRowHeight()
{
    auto* delegate = static_cast<GridDelegate*>(m_view->itemDelegate());
    const QFontMetrics fm(m_model->gridFont());
    // A font reporting under 2 pixels of height is counted as 10.
    int textHeight = fm.height();
    if (textHeight < 2)
        textHeight = 10;
    const quint8 look = m_file ? m_file->settings.u8(kLookByte) : 0;
    // The alternate look is on when either of the look byte's top two bits is set.
    const bool alternate = (look >> 6) != 0;
    const bool lines = m_view->showGrid();
    // For example, 16-pixel text with grid lines gives 18. A stored 14 gives max(14, 16) = 16
    // instead, without the 2 extra pixels. The alternate look then adds 2, and with it or wide
    // check boxes the height is at least 15.
    int height = textHeight + (lines || alternate ? 2 : 0);
    const int stored = m_file ? m_file->settings.u16(kDefaultRowHeightOff) : 0;
    // A stored height is kept, but never below the text: it was measured on another system.
    if (stored >= 5)
        height = std::max<int>(stored, textHeight);
    if (alternate)
        height += 2;
    if ((alternate || (look & kWideCheckBoxes)) && height < 15)
        height = 15;
    delegate->defaultRowHeight = height;
    delegate->textHeight = textHeight;

    {
        // Every section would report its resize; the view is laid out again below.
        const QSignalBlocker block(m_view->verticalHeader());
        m_view->verticalHeader()->setDefaultSectionSize(height);
    }
    m_view->refreshGeometry();
    m_view->viewport()->update();
}

void RecordGrid::applyRecordRowHeights()
{
    // The default height is the threshold: only rows with a larger own height are resized.
    const int height = m_view->verticalHeader()->defaultSectionSize();
    if (m_file && (m_file->settings.u8(kRowByte) & kOwnRowHeights) && m_file->rowHeightsValid) {
        const int rows = m_model->recordRowCount();
        std::vector<std::pair<int, int>> higher;
        for (int r = 0; r < rows; ++r) {
            const int index = m_model->indexOfRow(r);
            // A row that is not a record (index below 0) has no own height.
            const int own = index >= 0 ? m_file->records.RecordAt(index).CelHoogte : 0;
            if (own > height)
                higher.emplace_back(r, own);
        }
        // Many single resizes are cheaper while the views do not repaint.
        const bool hide = higher.size() > 500;
        if (hide)
            m_view->setUpdatesEnabled(false);
        for (const auto& [row, h] : higher)
            m_view->setRowHeight(row, h);
        if (hide)
            m_view->setUpdatesEnabled(true);
    }
    // The geometry is refreshed even when no own heights apply, since the default height may have
    // changed.
    m_view->refreshGeometry();
    m_view->viewport()->update();
}

void RecordGrid::applyColumnWidths(bool full)
{
    if (!m_file)
        return;
    AddressFile& file = *m_file;
    const QFontMetrics fm(m_model->gridFont());
    const quint8 look = file.settings.u8(kLookByte);
    // Without grid lines there is one pixel less of margin.
    const int margin = m_view->showGrid() ? kWidthMargin : kWidthMargin - 1;

    // The rows whose texts are measured: a long file is sampled, never read whole.
    std::vector<int> rows;
    const int recordRows = m_model->recordRowCount();
    // All rows up to kMeasuredHeadRows are measured; the rest are taken every step rows, about
    // kMeasuredSpreadRows more, with a step of at least 1.
    for (int r = 0; r < std::min(recordRows, kMeasuredHeadRows); ++r)
        rows.push_back(r);
    if (recordRows > kMeasuredHeadRows) {
        const int rest = recordRows - kMeasuredHeadRows;
        const int step = std::max(1, rest / kMeasuredSpreadRows);
        for (int r = kMeasuredHeadRows; r < recordRows; r += step)
            rows.push_back(r);
    }
    // Multi-line text is measured line by line. When a totals row is shown, the model's last row
    // is measured too.
    const auto widestText = [&](int column) {
        int widest = 0;
        for (int r : rows) {
            const QString text = m_model->cellText(r, column);
            if (text.contains(u'\n')) {
                for (const QString& line : text.split(u'\n'))
                    widest = std::max(widest, fm.horizontalAdvance(line));
            } else if (!text.isEmpty()) {
                widest = std::max(widest, fm.horizontalAdvance(text));
            }
        }
        if (m_model->columns().hasTotals())
            widest = std::max(
                widest, fm.horizontalAdvance(m_model->cellText(m_model->rowCount() - 1, column)));
        return widest;
    };

    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int field = m_model->columns().fieldOf(c);
        int width = 0;
        if (field == GridColumn::kSelectionField) {
            // The selection column is either the wide check-box width or one 'w' plus the margin.
            width = (look & kSelectionCheckBoxes) ? kWideCheckBoxWidth
                                                  : fm.horizontalAdvance(u'w') + margin;
        } else if (field == GridColumn::kRecordIdField) {
            // With row numbers, the number of rows sets the digits; otherwise the larger of the
            // next record id and the row count. For example, next id 12345 with 800 rows gives 5
            // digits + 1 = 6 widths of '8', at least the caption width, plus the margin.
            const qint64 highest = m_model->columns().rowNumbers()
                                       ? recordRows
                                       : std::max<qint64>(file.header.nextId(), recordRows);
            width = int(QString::number(highest).size() + 1) * fm.horizontalAdvance(u'8');
            width =
                std::max(width,
                         fm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString())) +
                margin;
        } else {
            FieldDef& d = file.fields.at(field);
            const int stored = d.u16(FieldDef::ColumnWidthOff);
            // A stored width of 7 or less counts as no width at all.
            const bool fixed = (d.u8(FieldDef::ColumnFlagsOff) & 0x01) && stored > 7;
            // A width the file holds stays when the rows change (filter, sort): only a full
            // recomputation (F12, another font) measures the texts again.
            if (fixed || (!full && stored > 7)) {
                width = stored;
            } else {
                const int type = d.type();
                int content = 0;
                // For these types the content is a single character wide, so the caption mostly
                // sets the width.
                switch (type) {
                case 1:
                case 2:
                case 3:
                case 4:
                case 10:
                case 11:
                    content = fm.horizontalAdvance(u'N');
                    break;
                case 5:
                case 6:
                case 99:
                    content =
                        (look & kWideCheckBoxes) ? kWideCheckBoxWidth : fm.horizontalAdvance(u'N');
                    // A column drawn as check boxes is at least wide enough for one box plus 2
                    // pixels.
                    if (m_model->columns().at(c).checkBox)
                        content = std::max(content, kCheckBoxSize + 2);
                    break;
                case 34:
                    // The flag chooses between the longer and the shorter time sample.
                    content = fm.horizontalAdvance((d.flags1() & 0x04) ? QStringLiteral("88:88:88")
                                                                       : QStringLiteral("88:88"));
                    break;
                case 37:
                    content =
                        std::max(fm.horizontalAdvance(QStringLiteral("8888 WW")), widestText(c));
                    break;
                default:
                    content = widestText(c);
                    break;
                }
                const QString caption = m_model->headerData(c, Qt::Horizontal).toString();
                // Without values yet (a new file) a named text column gets the room of its
                // field width, up to a reasonable size, rather than that of its title only.
                if (content == 0 && isTextType(type) && !caption.isEmpty())
                    content =
                        std::min<int>(d.width(), kEmptyColumnChars) * fm.horizontalAdvance(u'h');
                // The caption sets the minimum; a column still at 0 gets 30, and the total with
                // margin is capped at kMaxColumnWidth.
                content = std::max(content, fm.horizontalAdvance(caption));
                if (content == 0)
                    content = 30;
                width = std::min(content + margin, kMaxColumnWidth);
            }
            // The width is written back into the field, so a later pass that is not full keeps it
            // instead of measuring again.
            d.setU16(FieldDef::ColumnWidthOff, quint16(width));
        }
        m_view->setColumnWidth(c, width);
    }
}

void RecordGrid::applyFrozenColumns()
{
    // No more columns are frozen than exist, and none without a file; the strip is hidden at 0.
    const int frozen = m_file ? std::min(m_model->columns().frozen(), m_model->columnCount()) : 0;
    m_view->frozenCount = frozen;
    m_frozen->count = frozen;
    m_frozen->setVisible(frozen > 0);
    updateFrozenGeometry();
}

void RecordGrid::updateFrozenGeometry()
{
    // The strip is as wide as the frozen columns together and covers the viewport plus its own
    // header, just inside the view's frame.
    int width = 0;
    for (int c = 0; c < m_view->frozenCount; ++c)
        width += m_view->columnWidth(c);
    m_view->frozenWidth = width;
    const int frame = m_view->frameWidth();
    m_frozen->setGeometry(frame, frame, width,
                          m_view->viewport()->height() + m_frozen->headerHeight());
    m_frozen->update();
}

bool RecordGrid::activateIndexTab(int entry)
{
    // The signal is sent even when the found tab was already current; an entry with no tab returns
    // false.
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        if (m_tabs->tabData(tab).toInt() == entry) {
            m_tabs->setCurrentIndex(tab);
            Q_EMIT indexTabActivated(entry);
            return true;
        }
    return false;
}

void RecordGrid::rebuildTabs()
{
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    // The low three bits of the index options give the tab position; 0, or no items, means no
    // tabs.
    const int position = m_file ? (m_file->index.options & 0x07) : 0;
    if (!m_file || m_file->index.items.empty() || position == 0) {
        m_tabs->hide();
        return;
    }
    const QString tag = QStringLiteral("InX");
    for (const IndexItem& item : m_file->index.items) {
        // Each tab stores its entry as data; parts 0, 1 and 2 of the entry's stored options give
        // caption, criterion and hint.
        const int entry = item.i32(8);
        const QString caption = m_file->options.part(tag, entry, 0);
        const QString criterion = m_file->options.part(tag, entry, 1);
        const QString hint = m_file->options.part(tag, entry, 2);
        const int tab = m_tabs->addTab(caption);
        m_tabs->setTabData(tab, entry);
        QString tip = QStringLiteral("Filter (") + caption + QStringLiteral(") = ") + criterion;
        if (!hint.isEmpty())
            tip = hint + u'\n' + tip;
        m_tabs->setTabToolTip(tab, tip);
    }
    // The bar is taken out and put back on the chosen side. The layout's direction changes so that
    // west and east tabs sit beside the view, and any other position puts them below.
    m_layout->removeWidget(m_tabs);
    switch (position) {
    case 1:
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_tabs->setShape(QTabBar::RoundedNorth);
        m_layout->insertWidget(0, m_tabs);
        break;
    case 3:
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_tabs->setShape(QTabBar::RoundedWest);
        m_layout->insertWidget(0, m_tabs);
        break;
    case 4:
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_tabs->setShape(QTabBar::RoundedEast);
        m_layout->addWidget(m_tabs);
        break;
    default:
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_tabs->setShape(QTabBar::RoundedSouth);
        m_layout->addWidget(m_tabs);
        break;
    }
    m_tabs->show();
}

void RecordGrid::flashTabs()
{
    // Flashes only when the bar shows and a tab other than the first is current.
    if (!m_tabs->isVisible() || m_tabs->currentIndex() <= 0)
        return;
    m_flashCount = 0;
    m_flashTimer->start();
}

void RecordGrid::recomputeLayout()
{
    // Unlike applyFile, this pass measures every column again and also redoes the default row
    // height.
    Q_EMIT busyTextChanged(QStringLiteral("Lijst: Cel H×B Berekenen…"));
    m_applyingLayout = true;
    applyDefaultRowHeight();
    applyRecordRowHeights();
    applyColumnWidths(true);
    updateFrozenGeometry();
    m_applyingLayout = false;
    Q_EMIT busyTextChanged(QString());
}

QModelIndex RecordGrid::current() const
{
    return m_view->currentIndex();
}

bool RecordGrid::hasCurrentRecordCell() const
{
    const QModelIndex cur = current();
    // True only for a cell on a record row (not a totals row) outside the selection column.
    return m_file && cur.isValid() && m_model->indexOfRow(cur.row()) >= 0 &&
           m_model->columns().fieldOf(cur.column()) != GridColumn::kSelectionField;
}

QString RecordGrid::currentCellText() const
{
    if (!hasCurrentRecordCell())
        return {};
    return m_model->data(current(), Qt::DisplayRole).toString();
}

int RecordGrid::firstFieldColumn() const
{
    // Column 0 is the selection column; fields start at 1, or at 2 when a record-id column is
    // shown, but never beyond the last column.
    const int first = m_model->columns().hasRecordId() ? 2 : 1;
    return std::min(first, m_model->columnCount() - 1);
}

int RecordGrid::currentRow() const
{
    const QModelIndex c = current();
    // Rows here are 1-based; 0 means no current cell.
    return c.isValid() ? c.row() + 1 : 0;
}

int RecordGrid::currentIndex() const
{
    const QModelIndex c = current();
    return c.isValid() ? m_model->indexOfRow(c.row()) : -1;
}

void RecordGrid::setCurrentRow(int row)
{
    // Out-of-range rows are ignored; the current column is kept when there is one.
    if (row < 1 || row > m_model->rowCount())
        return;
    const QModelIndex c = current();
    setCurrentCell(row - 1, c.isValid() ? c.column() : firstFieldColumn());
}

void RecordGrid::setCurrentCell(int row, int column)
{
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid())
        return;
    // Only the current index moves; currentChanged then follows from the selection model.
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_view->scrollTo(index);
}

bool RecordGrid::setCurrentField(int row, int field, bool centre)
{
    const int column = m_model->columns().columnOf(field);
    // The row is 1-based; a field that is not in the grid, or one in column 0, gives false.
    const QModelIndex index = column > 0 ? m_model->index(row - 1, column) : QModelIndex();
    if (!index.isValid())
        return false;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_view->scrollTo(index, centre ? QAbstractItemView::PositionAtCenter
                                   : QAbstractItemView::EnsureVisible);
    return true;
}

void RecordGrid::refreshRow(int row)
{
    // Callers pass 1-based rows; the model counts from 0.
    m_model->refreshRow(row - 1);
}

void RecordGrid::setSortMarker(int field, bool ascending)
{
    m_model->setSortMarker({field, ascending});
}

void RecordGrid::setSelectionColour(const QColor& colour)
{
    m_selectionColour = colour;
    m_model->setColours(gridColours(m_file, colour));
}

void RecordGrid::setFilterOffAsker(std::function<bool(const QString&, const QString&)> ask)
{
    m_askFilterOff = std::move(ask);
}

void RecordGrid::currentChanged(const QModelIndex& now, const QModelIndex& previous)
{
    m_editTimer->stop();
    // Any pending start of an edit is dropped, and an open edit is stored, before the model hears
    // of the new cell.
    endGridEdit(true); // moving to another cell stores what was typed
    m_model->setCurrentCell(now);
    // While a search runs, moving cancels it. Otherwise a row change clears the typed text, except
    // when the search itself moved the cell.
    if (m_searchBusy)
        m_cancelSearch = true; // the user went elsewhere while the search ran
    else if (!m_searching && !m_search.isEmpty() && now.row() != previous.row())
        clearQuickSearch();
    // The fixed cells of the current row are marked.
    m_view->viewport()->update();
    Q_EMIT currentCellChanged();
    const int index = now.isValid() ? m_model->indexOfRow(now.row()) : -1;
    // Moving within the same record, or to the same non-record row, reports no record change.
    if (index == m_lastRecord)
        return;
    m_lastRecord = index;
    qint32 master = -1;
    if (index >= 0) {
        const TGegevens& rec = m_file->records.RecordAt(index);
        // A linked record takes its master's id from the hex digits at positions 1 to 8 of its
        // number string; a master uses its own id; others give -1.
        if (rec.attr & TGegevens::kHasMasterLink)
            master = qint32(rec.GetStrNummer().mid(1, 8).toUInt(nullptr, 16));
        else if (rec.attr & TGegevens::kIsMaster)
            master = rec.RecID();
    }
    m_model->setMasterRecordId(master);
    Q_EMIT currentRecordChanged(index);
}

// ---- quick search

void RecordGrid::typeQuickSearch(QChar c)
{
    const QuickSearch::Typed typed = m_search.type(c);
    // A Restarted search looks from the top, any other from the current row, so the current match
    // stays while more letters are typed.
    if (typed == QuickSearch::Typed::Cleared) {
        clearQuickSearch();
        return;
    }
    Q_EMIT statusTextChanged(quicksearch::statusText(m_search.text()));
    const QModelIndex cur = current();
    const QuickSearchColumns columns =
        quickSearchColumns(m_search.options(), m_model->columnCount(),
                           m_model->columns().firstData(), cur.isValid() ? cur.column() : -1);
    runQuickSearch(typed == QuickSearch::Typed::Restarted ? SearchFrom::Top : SearchFrom::Current,
                   columns, true);
}

bool RecordGrid::quickSearch(const QString& text, int field)
{
    if (!m_file)
        return false;
    m_search.setText(text);
    Q_EMIT statusTextChanged(quicksearch::statusText(m_search.text()));
    QuickSearchColumns columns;
    // A positive field limits the search to its column; a field not shown returns false. Searches
    // from here start at the top and never offer to turn the filter off.
    if (field > 0) {
        const int column = m_model->columns().columnOf(field);
        if (column < 0)
            return false;
        columns = {column, column};
    } else {
        const QModelIndex cur = current();
        columns =
            quickSearchColumns(m_search.options(), m_model->columnCount(),
                               m_model->columns().firstData(), cur.isValid() ? cur.column() : -1);
    }
    return runQuickSearch(SearchFrom::Top, columns, false);
}

bool RecordGrid::runQuickSearch(SearchFrom from, const QuickSearchColumns& columns,
                                bool offerFilterOff)
{
    // Only record rows are searched; a totals row is left out.
    const int last = m_model->recordRowCount() - 1;
    const QModelIndex cur = current();
    int start = 0;
    // From Current the current row is included, and from Next the search starts on the next row; a
    // start past the end wraps to row 0.
    if (from != SearchFrom::Top && cur.isValid())
        start = cur.row() + (from == SearchFrom::Next ? 1 : 0);
    if (start > last)
        start = 0;
    // A long search keeps the window painted and stops on Escape.
    QElapsedTimer clock;
    clock.start();
    qint64 lastEvents = 0;
    bool busyShown = false;
    m_cancelSearch = false;
    // Events are let through at most once every kSearchEventsMs, and the busy text is shown the
    // first time. While those events run, a key or setFile, reload or a cell change can set the
    // cancel flag, and returning false stops the find.
    const auto progress = [&](int, int) {
        if (clock.elapsed() - lastEvents < kSearchEventsMs)
            return !m_cancelSearch;
        if (!busyShown) {
            busyShown = true;
            Q_EMIT statusTextChanged(quicksearch::busyText());
        }
        QCoreApplication::processEvents();
        lastEvents = clock.elapsed();
        return !m_cancelSearch;
    };
    // While this is set, currentChanged cancels the search rather than clearing its text.
    m_searchBusy = true;
    const QuickSearch::Hit hit = m_search.find(
        start, last, columns,
        [this](int row, int column) { return m_model->cellText(row, column); }, progress);
    m_searchBusy = false;
    // A cancelled search also drops the typed text.
    if (hit.cancelled) {
        clearQuickSearch();
        return false;
    }
    if (hit.found()) {
        if (busyShown)
            Q_EMIT statusTextChanged(quicksearch::statusText(m_search.text()));
        // Raised so the move to the hit does not clear the typed text.
        m_searching = true;
        setCurrentCell(hit.row, hit.column);
        m_searching = false;
        startClearTimer();
        return true;
    }
    // The offer to turn the filter off is made only for typed searches and only when the filter is
    // on, the options allow it and the caller's asker says yes. The search is then run again from
    // the top without a second offer, so it cannot repeat.
    if (offerFilterOff && m_file->filter.isOn() && !m_search.options().noFilterOffer &&
        m_askFilterOff &&
        m_askFilterOff(quicksearch::filterOffTitle(),
                       quicksearch::filterOffQuestion(m_search.text()))) {
        m_file->filter.FilterAttr &= ~TFilterAttr::kOn;
        m_searching = true; // the text stays while the rows change under it
        reload();
        m_searching = false;
        return runQuickSearch(SearchFrom::Top, columns, false);
    }
    // Not found: beep, report it, flash the index tabs and start the clear timer.
    QApplication::beep();
    Q_EMIT statusTextChanged(quicksearch::notFoundText());
    flashTabs();
    startClearTimer();
    return false;
}

void RecordGrid::startClearTimer()
{
    // With keepText the text stays until it is cleared some other way.
    if (!m_search.options().keepText)
        m_clearTimer->start();
}

void RecordGrid::clearQuickSearch()
{
    m_clearTimer->stop();
    m_search.clear();
    Q_EMIT statusTextChanged(quicksearch::idleStatusText());
}

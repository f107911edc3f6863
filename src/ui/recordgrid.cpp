#include "recordgrid.h"

#include "addressfile.h"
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

namespace {

// Settings bytes and bits the widget reads (the model reads the ones for painting cells).
constexpr int kSearchByte = 0;
constexpr quint8 kKeepCurrentRecord = 0x80;
constexpr int kGridByte = 1;
constexpr quint8 kNoFixedMarks = 0x02;
constexpr quint8 kSpaceDoesNotEdit = 0x08;
constexpr quint8 kNoGridEditing = 0x10;
constexpr quint8 kFullHighlight = 0x40;
constexpr int kRowByte = 4;
constexpr quint8 kOwnRowHeights = 0x02;
constexpr int kLookByte = 24;
constexpr quint8 kWideCheckBoxes = 0x10;
constexpr quint8 kSelectionCheckBoxes = 0x20;
constexpr int kDefaultRowHeightOff = 34;

constexpr int kMaxColumnWidth = 25000;
// Text keeps this distance from the cell edges; automatic widths add room for both sides and
// the grid line.
constexpr int kTextInset = 3;
constexpr int kWidthMargin = 2 * kTextInset + 2;
constexpr int kCheckBoxSize = 13;
constexpr int kWideCheckBoxWidth = 21;
// Rows measured for automatic column widths: the first ones and a spread over the rest.
constexpr int kMeasuredHeadRows = 100;
constexpr int kMeasuredSpreadRows = 50;
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 48;
constexpr int kEditDelayMs = 250;
constexpr int kFlashMs = 150;
// How often a long quick search lets the window repaint and take Escape.
constexpr int kSearchEventsMs = 100;

// The 13 x 13 check box: centred across the cell, and within the default row height from
// the top, so that it stays beside the first text line of a higher row.
QRect checkBoxRect(const QRect& cell, int defaultRowHeight)
{
    const int band = std::min(cell.height(), defaultRowHeight);
    return QRect(cell.left() + (cell.width() - kCheckBoxSize) / 2,
                 cell.top() + (band - kCheckBoxSize) / 2, kCheckBoxSize, kCheckBoxSize);
}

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
    GridDelegate(RecordGridModel* model, QTableView* mainView, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_view(mainView)
    {}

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
        const bool fixed =
            field == GridColumn::kSelectionField || field == GridColumn::kRecordIdField;
        const QModelIndex current = m_view->currentIndex();
        const bool isCurrent = index == current;
        const quint8 gridByte = file->settings.u8(kGridByte);
        const bool fullHighlight = gridByte & kFullHighlight;

        QBrush bg = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
        QColor fg = qvariant_cast<QColor>(index.data(Qt::ForegroundRole));
        if (fixed && current.isValid() && index.row() == current.row() &&
            !(gridByte & kNoFixedMarks) && m_view->hasFocus()) {
            bg = pal.fixedShadow;
            fg = pal.fixedLight;
        }
        if (isCurrent && !fixed && fullHighlight) {
            bg = pal.highlight;
            fg = pal.highlightText;
        }
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, bg);
        p->setClipRect(r);

        const QVariant check = index.data(Qt::CheckStateRole);
        if (check.isValid()) {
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
            const int h = std::min({textHeight, defaultRowHeight, r.height()});
            p->fillRect(QRect(r.left(), r.top(), 2, h), qvariant_cast<QColor>(mark));
        }
        if (isCurrent && !fixed && !fullHighlight) {
            p->setPen(QPen(pal.highlight, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        }
        p->restore();
    }

    // Clicks on check boxes are the grid's own (they go through in-grid editing).
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        return false;
    }

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return nullptr;
    }

private:
    // Word-wrapped lines as far as whole lines fit; the last one shown ends in an ellipsis
    // when text remains.
    static void drawWrapped(QPainter* p, const QRect& rect, int align, const QString& text)
    {
        const QFontMetrics fm(p->font());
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
            if (lines.size() == fit - 1) {
                const QString rest = text.mid(line.textStart()).replace(u'\n', u' ');
                lines << fm.elidedText(rest, Qt::ElideRight, rect.width());
                break;
            }
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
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

/// The header row: captions aligned as the fields ask, and the sort marker of the column last
/// sorted on.
class GridHeader final : public QHeaderView
{
public:
    GridHeader(RecordGridModel* model, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), m_model(model)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setMinimumSectionSize(5);
    }

    /// Paints one header cell on `on` (this header, or the frozen columns over it).
    void paintCaption(QPainter* p, const QRect& rect, int logical, const QWidget* on,
                      bool hover) const
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logical;
        opt.text.clear();
        opt.sortIndicator = QStyleOptionHeader::None;
        opt.state |= QStyle::State_Enabled;
        if (hover)
            opt.state |= QStyle::State_MouseOver;
        p->save();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, p, on);

        const QString caption = m_model->headerData(logical, Qt::Horizontal).toString();
        const int align =
            m_model->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        p->setFont(font());
        p->setPen(palette().color(QPalette::ButtonText));
        p->setClipRect(rect);
        const QRect text = rect.adjusted(kTextInset, 0, -kTextInset, 0);
        p->drawText(text, align | Qt::TextSingleLine, caption);

        const int field = m_model->columns().fieldOf(logical);
        const int captionWidth = fontMetrics().horizontalAdvance(caption);
        if (field >= 0 && field == m_model->sortMarker().field &&
            rect.width() > captionWidth + 10) {
            // An 8-pixel box at the right edge, or the left edge for a right-aligned caption.
            const bool left = (align & Qt::AlignRight) != 0;
            const int x = left ? rect.left() + 2 : rect.right() - 9;
            const QRectF box(x, rect.center().y() - 3, 7, 6);
            QPainterPath marker;
            if (m_model->sortMarker().ascending) {
                marker.moveTo(box.left(), box.bottom());
                marker.lineTo(box.right(), box.bottom());
                marker.lineTo(box.center().x(), box.top());
            } else {
                marker.moveTo(box.left(), box.top());
                marker.lineTo(box.right(), box.top());
                marker.lineTo(box.center().x(), box.bottom());
            }
            marker.closeSubpath();
            p->setRenderHint(QPainter::Antialiasing);
            p->fillPath(marker, QColor(Qt::gray));
        }
        p->restore();
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        const bool hover =
            isEnabled() && underMouse() && logicalIndexAt(mapFromGlobal(QCursor::pos())) == logical;
        paintCaption(p, rect, logical, this, hover);
    }

private:
    RecordGridModel* m_model;
};

} // namespace

namespace recordgrid {

/// The grid's table view; its keys and clicks go to the grid through the callbacks first.
class GridView final : public QTableView
{
public:
    explicit GridView(QWidget* parent) : QTableView(parent) {}

    std::function<bool(QKeyEvent*)> onKey;
    std::function<bool(const QModelIndex&, const QRect&, QMouseEvent*)> onPress;
    std::function<bool(const QModelIndex&, QMouseEvent*)> onDoubleClick;
    std::function<void()> onGeometry;
    /// The columns lying under the frozen strip, and their width.
    int frozenCount = 0;
    int frozenWidth = 0;

    void refreshGeometry() { updateGeometries(); }

    // A cell that becomes current is scrolled clear of the frozen columns; a frozen cell
    // only scrolls the rows.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        QScrollBar* h = horizontalScrollBar();
        const int before = h->value();
        QTableView::scrollTo(index, hint);
        if (frozenWidth == 0 || !index.isValid())
            return;
        if (index.column() < frozenCount) {
            h->setValue(before);
            return;
        }
        const QRect r = visualRect(index);
        if (r.left() < frozenWidth)
            h->setValue(h->value() - (frozenWidth - r.left()));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!(onKey && onKey(e)))
            QTableView::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QModelIndex index = indexAt(e->position().toPoint());
        if (!(onPress && onPress(index, visualRect(index), e)))
            QTableView::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (!(onDoubleClick && onDoubleClick(indexAt(e->position().toPoint()), e)))
            QTableView::mouseDoubleClickEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QTableView::resizeEvent(e);
        if (onGeometry)
            onGeometry();
    }
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        if (onGeometry)
            onGeometry();
    }
};

/// The frozen columns (the selection column, the record-ID column and any frozen field
/// columns), painted over the left part of the scrolling view for the rows it shows. Being no
/// view of its own, it costs nothing per row: a second table view would keep a header section
/// for every one of a million rows.
class FrozenStrip final : public QWidget
{
public:
    FrozenStrip(GridView* view, RecordGridModel* model, GridHeader* header,
                QStyledItemDelegate* delegate)
        : QWidget(view), m_view(view), m_model(model), m_header(header), m_delegate(delegate)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        // The strip shows what the view's cells show: repaint along with them.
        view->viewport()->installEventFilter(this);
        header->viewport()->installEventFilter(this);
    }

    int count = 0;
    std::function<bool(const QModelIndex&, const QRect&, QMouseEvent*)> onPress;
    std::function<bool(const QModelIndex&, QMouseEvent*)> onDoubleClick;
    std::function<void(int section)> onHeaderClick;

    int headerHeight() const { return m_header->isVisible() ? m_header->height() : 0; }

    /// The column and cell (strip coordinates) under `pos`; an invalid index on the header.
    QModelIndex indexAt(const QPoint& pos, QRect* cell = nullptr) const
    {
        const int column = columnAt(pos.x());
        const int row = m_view->rowAt(pos.y() - headerHeight());
        if (column < 0 || row < 0 || pos.y() < headerHeight())
            return {};
        if (cell)
            *cell = cellRect(row, column);
        return m_model->index(row, column);
    }

    QRect cellRect(int row, int column) const
    {
        return QRect(columnLeft(column), headerHeight() + m_view->rowViewportPosition(row),
                     m_view->columnWidth(column), m_view->rowHeight(row));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_model->colours().background);
        const int top = headerHeight();
        const QPoint mouse = mapFromGlobal(QCursor::pos());
        for (int c = 0; c < count; ++c) {
            const QRect r(columnLeft(c), 0, m_view->columnWidth(c), top);
            m_header->paintCaption(&p, r, c, this, underMouse() && r.contains(mouse));
        }
        const int rows = m_model->rowCount();
        int row = m_view->rowAt(0);
        if (row < 0 || count == 0)
            return;
        const QColor grid = QColor::fromRgba(
            quint32(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, m_view)));
        p.setClipRect(QRect(0, top, width(), height() - top));
        QStyleOptionViewItem option;
        option.widget = this;
        option.font = m_view->font();
        option.palette = m_view->palette();
        option.state = QStyle::State_Enabled;
        for (; row < rows; ++row) {
            const int y = top + m_view->rowViewportPosition(row);
            if (y >= height())
                break;
            for (int c = 0; c < count; ++c) {
                // The grid lines take the last pixel of each cell, as in the view.
                const QRect cell = cellRect(row, c);
                option.rect = cell.adjusted(0, 0, -1, -1);
                m_delegate->paint(&p, option, m_model->index(row, c));
                p.setPen(grid);
                p.drawLine(cell.bottomLeft(), cell.bottomRight());
                p.drawLine(cell.topRight(), cell.bottomRight());
            }
        }
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        m_pressedSection =
            e->position().y() < headerHeight() ? columnAt(int(e->position().x())) : -1;
        QRect cell;
        const QModelIndex index = indexAt(e->position().toPoint(), &cell);
        if (index.isValid() && !(onPress && onPress(index, cell, e)))
            m_view->setCurrentIndex(index);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int section =
            e->position().y() < headerHeight() ? columnAt(int(e->position().x())) : -1;
        if (section >= 0 && section == m_pressedSection && e->button() == Qt::LeftButton &&
            onHeaderClick)
            onHeaderClick(section);
        m_pressedSection = -1;
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const QModelIndex index = indexAt(e->position().toPoint());
        if (index.isValid() && onDoubleClick)
            onDoubleClick(index, e);
    }

    void mouseMoveEvent(QMouseEvent*) override { update(QRect(0, 0, width(), headerHeight())); }
    void leaveEvent(QEvent*) override { update(QRect(0, 0, width(), headerHeight())); }

    void wheelEvent(QWheelEvent* e) override { QApplication::sendEvent(m_view->viewport(), e); }

    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const QModelIndex index = indexAt(help->pos());
            const QString tip =
                index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QWidget::event(e);
    }

private:
    int columnLeft(int column) const
    {
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += m_view->columnWidth(c);
        return x;
    }
    int columnAt(int x) const
    {
        int left = 0;
        for (int c = 0; c < count; ++c) {
            left += m_view->columnWidth(c);
            if (x < left)
                return c;
        }
        return -1;
    }

    GridView* m_view;
    RecordGridModel* m_model;
    GridHeader* m_header;
    QStyledItemDelegate* m_delegate;
    int m_pressedSection = -1;
};

} // namespace recordgrid

using recordgrid::FrozenStrip;
using recordgrid::GridView;

RecordGrid::RecordGrid(QWidget* parent)
    : QWidget(parent), m_model(new RecordGridModel(this)), m_view(new GridView(this)),
      m_tabs(new QTabBar(this)), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this)),
      m_clearTimer(new QTimer(this)), m_editTimer(new QTimer(this)), m_flashTimer(new QTimer(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_view);
    m_tabs->hide();
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_layout->insertWidget(0, m_tabs);

    auto* delegate = new GridDelegate(m_model, m_view, this);
    auto* header = new GridHeader(m_model, m_view);
    m_view->setModel(m_model);
    m_view->setHorizontalHeader(header);
    m_view->setItemDelegate(delegate);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setMinimumSectionSize(5);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header->setSectionsMovable(true);

    m_frozen = new FrozenStrip(m_view, m_model, header, delegate);
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    m_frozen->raise(); // above the view's cells and header, beside its scroll bars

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
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &RecordGrid::currentChanged);

    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0)
            Q_EMIT indexTabActivated(m_tabs->tabData(tab).toInt());
    });

    m_clearTimer->setSingleShot(true);
    m_clearTimer->setInterval(quicksearch::kClearTimeoutMs);
    connect(m_clearTimer, &QTimer::timeout, this, &RecordGrid::clearQuickSearch);
    m_editTimer->setSingleShot(true);
    m_editTimer->setInterval(kEditDelayMs);
    connect(m_editTimer, &QTimer::timeout, this, &RecordGrid::editCurrentCell);
    m_flashTimer->setInterval(kFlashMs);
    connect(m_flashTimer, &QTimer::timeout, this, [this] {
        m_tabs->setEnabled(!m_tabs->isEnabled());
        if (++m_flashCount >= 6) {
            m_flashTimer->stop();
            m_tabs->setEnabled(true);
        }
    });

    setFocusProxy(m_view);
}

RecordGrid::~RecordGrid() = default;

QAbstractItemModel* RecordGrid::model() const
{
    return m_model;
}

QTableView* RecordGrid::view() const
{
    return m_view;
}

void RecordGrid::setFile(AddressFile* file)
{
    m_cancelSearch = true; // a search running under this call must not go on
    // Let go of the old file first: its owner may have deleted it already.
    if (m_model->file())
        m_model->setFile(nullptr);
    m_file = file;
    m_search.clear();
    m_clearTimer->stop();
    m_lastSelect = -1;
    m_lastRecord = -1;
    m_cellSelection = false;
    m_model->setColours(gridColours(file, m_selectionColour));
    applyFont();
    applyDefaultRowHeight();
    m_model->setFile(file);
    applyFile();
    if (m_file)
        setCurrentCell(0, firstFieldColumn());
    else
        Q_EMIT currentRecordChanged(-1);
}

void RecordGrid::reload()
{
    if (m_searchBusy)
        m_cancelSearch = true;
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
    int textHeight = fm.height();
    if (textHeight < 2)
        textHeight = 10;
    const quint8 look = m_file ? m_file->settings.u8(kLookByte) : 0;
    const bool alternate = (look >> 6) != 0;
    const bool lines = m_view->showGrid();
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
    const int height = m_view->verticalHeader()->defaultSectionSize();
    if (m_file && (m_file->settings.u8(kRowByte) & kOwnRowHeights) && m_file->rowHeightsValid) {
        const int rows = m_model->recordRowCount();
        std::vector<std::pair<int, int>> higher;
        for (int r = 0; r < rows; ++r) {
            const int index = m_model->indexOfRow(r);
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
    m_view->refreshGeometry();
    m_view->viewport()->update();
}

void RecordGrid::applyColumnWidths()
{
    if (!m_file)
        return;
    AddressFile& file = *m_file;
    const QFontMetrics fm(m_model->gridFont());
    const quint8 look = file.settings.u8(kLookByte);
    const int margin = m_view->showGrid() ? kWidthMargin : kWidthMargin - 1;

    // The rows whose texts are measured: a long file is sampled, never read whole.
    std::vector<int> rows;
    const int recordRows = m_model->recordRowCount();
    for (int r = 0; r < std::min(recordRows, kMeasuredHeadRows); ++r)
        rows.push_back(r);
    if (recordRows > kMeasuredHeadRows) {
        const int rest = recordRows - kMeasuredHeadRows;
        const int step = std::max(1, rest / kMeasuredSpreadRows);
        for (int r = kMeasuredHeadRows; r < recordRows; r += step)
            rows.push_back(r);
    }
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
            width = (look & kSelectionCheckBoxes) ? kWideCheckBoxWidth
                                                  : fm.horizontalAdvance(u'w') + margin;
        } else if (field == GridColumn::kRecordIdField) {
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
            if ((d.u8(FieldDef::ColumnFlagsOff) & 0x01) && stored > 7) {
                width = stored;
            } else {
                const int type = d.type();
                int content = 0;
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
                    if (m_model->columns().at(c).checkBox)
                        content = std::max(content, kCheckBoxSize + 2);
                    break;
                case 34:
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
                content = std::max(content, fm.horizontalAdvance(caption));
                if (content == 0)
                    content = 30;
                width = std::min(content + margin, kMaxColumnWidth);
            }
            d.setU16(FieldDef::ColumnWidthOff, quint16(width));
        }
        m_view->setColumnWidth(c, width);
    }
}

void RecordGrid::applyFrozenColumns()
{
    const int frozen = m_file ? std::min(m_model->columns().frozen(), m_model->columnCount()) : 0;
    m_view->frozenCount = frozen;
    m_frozen->count = frozen;
    m_frozen->setVisible(frozen > 0);
    updateFrozenGeometry();
}

void RecordGrid::updateFrozenGeometry()
{
    int width = 0;
    for (int c = 0; c < m_view->frozenCount; ++c)
        width += m_view->columnWidth(c);
    m_view->frozenWidth = width;
    const int frame = m_view->frameWidth();
    m_frozen->setGeometry(frame, frame, width,
                          m_view->viewport()->height() + m_frozen->headerHeight());
    m_frozen->update();
}

void RecordGrid::rebuildTabs()
{
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    const int position = m_file ? (m_file->index.options & 0x07) : 0;
    if (!m_file || m_file->index.items.empty() || position == 0) {
        m_tabs->hide();
        return;
    }
    const QString tag = QStringLiteral("InX");
    for (const IndexItem& item : m_file->index.items) {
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
    if (!m_tabs->isVisible() || m_tabs->currentIndex() <= 0)
        return;
    m_flashCount = 0;
    m_flashTimer->start();
}

void RecordGrid::recomputeLayout()
{
    m_applyingLayout = true;
    applyDefaultRowHeight();
    applyRecordRowHeights();
    applyColumnWidths();
    updateFrozenGeometry();
    m_applyingLayout = false;
}

QModelIndex RecordGrid::current() const
{
    return m_view->currentIndex();
}

int RecordGrid::firstFieldColumn() const
{
    const int first = m_model->columns().hasRecordId() ? 2 : 1;
    return std::min(first, m_model->columnCount() - 1);
}

int RecordGrid::currentRow() const
{
    const QModelIndex c = current();
    return c.isValid() ? c.row() + 1 : 0;
}

int RecordGrid::currentIndex() const
{
    const QModelIndex c = current();
    return c.isValid() ? m_model->indexOfRow(c.row()) : -1;
}

void RecordGrid::setCurrentRow(int row)
{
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
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_view->scrollTo(index);
}

void RecordGrid::refreshRow(int row)
{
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
    m_model->setCurrentCell(now);
    if (m_searchBusy)
        m_cancelSearch = true; // the user went elsewhere while the search ran
    else if (!m_searching && !m_search.isEmpty() && now.row() != previous.row())
        clearQuickSearch();
    // The fixed cells of the current row are marked.
    m_view->viewport()->update();
    const int index = now.isValid() ? m_model->indexOfRow(now.row()) : -1;
    if (index == m_lastRecord)
        return;
    m_lastRecord = index;
    qint32 master = -1;
    if (index >= 0) {
        const TGegevens& rec = m_file->records.RecordAt(index);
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
    const int last = m_model->recordRowCount() - 1;
    const QModelIndex cur = current();
    int start = 0;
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
    m_searchBusy = true;
    const QuickSearch::Hit hit = m_search.find(
        start, last, columns,
        [this](int row, int column) { return m_model->cellText(row, column); }, progress);
    m_searchBusy = false;
    if (hit.cancelled) {
        clearQuickSearch();
        return false;
    }
    if (hit.found()) {
        if (busyShown)
            Q_EMIT statusTextChanged(quicksearch::statusText(m_search.text()));
        m_searching = true;
        setCurrentCell(hit.row, hit.column);
        m_searching = false;
        startClearTimer();
        return true;
    }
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
    QApplication::beep();
    Q_EMIT statusTextChanged(quicksearch::notFoundText());
    flashTabs();
    startClearTimer();
    return false;
}

void RecordGrid::startClearTimer()
{
    if (!m_search.options().keepText)
        m_clearTimer->start();
}

void RecordGrid::clearQuickSearch()
{
    m_clearTimer->stop();
    m_search.clear();
    Q_EMIT statusTextChanged(quicksearch::idleStatusText());
}

// ---- keys and mouse

bool RecordGrid::handleKey(QKeyEvent* e)
{
    if (!m_file)
        return false;
    if (m_searchBusy) {
        // Only Escape counts while a long quick search runs: it stops the search.
        if (e->key() == Qt::Key_Escape)
            m_cancelSearch = true;
        return true;
    }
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
        if (m_file->settings.u8(kLookByte) & kWideCheckBoxes)
            editCurrentCell();
        else if (currentIndex() >= 0)
            Q_EMIT recordActivated(currentIndex());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (shift && cur.isValid()) {
            toggleRowSelection(cur.row(), false);
            // Move without the shift: the view has no range selection of its own.
            QKeyEvent move(e->type(), e->key(), Qt::NoModifier);
            QApplication::sendEvent(m_view, &move);
            return true;
        }
        break;
    case Qt::Key_Delete:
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
        if (plain && m_search.isEmpty() && !(gridByte & kSpaceDoesNotEdit)) {
            editCurrentCell();
            return true;
        }
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        if ((e->key() == Qt::Key_Menu && plain) || (e->key() == Qt::Key_F10 && shift)) {
            const QRect r = m_view->visualRect(cur);
            Q_EMIT contextMenuRequested(
                m_view->viewport()->mapToGlobal(r.bottomRight() - QPoint(20, 20)));
            return true;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (ctrl && (e->modifiers() & Qt::KeypadModifier)) {
            changeFontSize(e->key() == Qt::Key_Plus ? 1 : -1);
            return true;
        }
        break;
    case Qt::Key_F1:
        Q_EMIT commandRequested(shift ? Command::MoveWindow : Command::Help);
        return true;
    case Qt::Key_F3:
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
    if (m_searchBusy)
        return true;
    if (!m_file || !index.isValid())
        return false;
    m_view->setFocus();
    const int field = m_model->columns().fieldOf(index.column());
    const int record = m_model->indexOfRow(index.row());
    const bool wasCurrent = index == current();
    if (e->button() == Qt::RightButton) {
        setCurrentCell(index.row(), index.column());
        Q_EMIT contextMenuRequested(e->globalPosition().toPoint() + QPoint(10, 10));
        return true;
    }
    if (e->button() != Qt::LeftButton)
        return false;
    if (field == GridColumn::kSelectionField) {
        if (record >= 0) {
            if (!(e->modifiers() & Qt::ControlModifier))
                endCellSelection();
            toggleRowSelection(index.row(), e->modifiers() & Qt::ShiftModifier);
        }
        const QModelIndex cur = current();
        setCurrentCell(index.row(), cur.isValid() ? cur.column() : firstFieldColumn());
        return true;
    }
    if ((e->modifiers() & Qt::ControlModifier) && field > 0 && record >= 0) {
        setCurrentCell(index.row(), index.column());
        toggleCellSelection(index);
        return true;
    }
    if (m_model->isCheckBoxCell(index)) {
        const auto* delegate = static_cast<GridDelegate*>(m_view->itemDelegate());
        setCurrentCell(index.row(), index.column());
        if (checkBoxRect(cell, delegate->defaultRowHeight).contains(e->position().toPoint()))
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
    m_editTimer->stop();
    if (m_searchBusy)
        return true;
    if (!m_file || !index.isValid() || e->button() != Qt::LeftButton)
        return false;
    const int field = m_model->columns().fieldOf(index.column());
    const int record = m_model->indexOfRow(index.row());
    if (field == GridColumn::kSelectionField || record < 0 || m_model->isCheckBoxCell(index))
        return true;
    // Opening a link held in the cell comes first once links can be opened from the grid.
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
    if (QApplication::keyboardModifiers() != Qt::NoModifier || m_model->recordRowCount() == 0)
        return;
    if (field == GridColumn::kRecordIdField && m_model->columns().rowNumbers())
        return;
    const bool ascending =
        !(m_model->sortMarker().field == field && m_model->sortMarker().ascending);
    Q_EMIT sortRequested(field, ascending);
}

void RecordGrid::columnResized(int column, int oldSize, int newSize)
{
    if (column < m_view->frozenCount)
        updateFrozenGeometry();
    if (m_applyingLayout || !m_file || oldSize == newSize)
        return;
    // A width the user chose is kept: the column becomes fixed.
    const int field = m_model->columns().fieldOf(column);
    if (field <= 0)
        return;
    FieldDef& d = m_file->fields.at(field);
    d.setU8(FieldDef::ColumnFlagsOff, d.u8(FieldDef::ColumnFlagsOff) | 0x01);
    d.setU16(FieldDef::ColumnWidthOff, quint16(std::min(newSize, kMaxColumnWidth)));
}

void RecordGrid::columnMoved(int, int oldVisual, int newVisual)
{
    if (m_applyingLayout || !m_file)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    const int fixed = m_view->frozenCount;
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

void RecordGrid::editCurrentCell()
{
    const QModelIndex cur = current();
    if (!m_file || !cur.isValid() || (m_file->settings.u8(kGridByte) & kNoGridEditing))
        return;
    // Logic values flip at once; editors for the other types follow with the edit screen.
    m_model->toggleLogic(cur);
}

void RecordGrid::toggleRowSelection(int row, bool range)
{
    const int record = m_model->indexOfRow(row);
    if (record < 0)
        return;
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
    m_lastSelect = record;
    Q_EMIT recordSelectionChanged();
}

void RecordGrid::toggleCellSelection(const QModelIndex& index)
{
    const int field = m_model->columns().fieldOf(index.column());
    const int record = m_model->indexOfRow(index.row());
    if (!m_file || field <= 0 || record < 0)
        return;
    if (!m_cellSelection) {
        // Selecting single cells starts by dropping the record selection.
        bool any = false;
        for (int i = 1; i < m_file->records.count(); ++i) {
            TGegevens& rec = m_file->records.RecordAt(i);
            any = any || rec.GetSelected();
            rec.SetSelected(false);
        }
        m_cellSelection = true;
        if (any) {
            m_model->refreshAll();
            Q_EMIT recordSelectionChanged();
        }
    }
    m_file->records.RecordAt(record).SelectCel(field);
    m_model->refreshRow(index.row());
}

void RecordGrid::endCellSelection()
{
    if (!m_cellSelection || !m_file)
        return;
    for (int i = 1; i < m_file->records.count(); ++i)
        m_file->records.RecordAt(i).SortStr.clear();
    m_cellSelection = false;
    m_model->refreshAll();
}

void RecordGrid::selectAllOrNone()
{
    bool any = false;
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
    if (size <= 0)
        size = m_model->gridFont().pointSize();
    if ((step > 0 && size >= kMaxFontSize) || (step < 0 && size <= kMinFontSize))
        return;
    m_file->gridFont.setPointSize(size + step);
    applyFont();
    recomputeLayout();
}

#pragma once

// Private parts of the record grid shared by its sources: the settings it reads, the view,
// the header, the frozen columns and the host of the in-cell editor.

#include "editcontrols.h"
#include "recordgrid.h"
#include "recordgridmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include <functional>

namespace recordgrid {

// Settings bytes and bits the widget reads (the model reads the ones for painting cells).
inline constexpr int kSearchByte = 0;
inline constexpr quint8 kKeepCurrentRecord = 0x80;
inline constexpr int kGridByte = 1;
inline constexpr quint8 kNoFixedMarks = 0x02;
inline constexpr quint8 kNoDoubleClickEdit = 0x04;
inline constexpr quint8 kSpaceDoesNotEdit = 0x08;
inline constexpr quint8 kNoGridEditing = 0x10;
inline constexpr quint8 kFullHighlight = 0x40;
inline constexpr int kRowByte = 4;
inline constexpr quint8 kOwnRowHeights = 0x02;
inline constexpr int kLookByte = 24;
inline constexpr quint8 kWideCheckBoxes = 0x10;
inline constexpr quint8 kSelectionCheckBoxes = 0x20;
inline constexpr int kDefaultRowHeightOff = 34;

inline constexpr int kMaxColumnWidth = 25000;
// An empty text column is as wide as this many characters of its field width at most.
inline constexpr int kEmptyColumnChars = 30;
// Text keeps this distance from the cell edges; automatic widths add room for both sides and
// the grid line.
inline constexpr int kTextInset = 3;
inline constexpr int kWidthMargin = 2 * kTextInset + 2;
inline constexpr int kCheckBoxSize = 13;
inline constexpr int kWideCheckBoxWidth = 21;
// Rows measured for automatic column widths: the first ones and a spread over the rest.
inline constexpr int kMeasuredHeadRows = 100;
inline constexpr int kMeasuredSpreadRows = 50;
inline constexpr int kMinFontSize = 6;
inline constexpr int kMaxFontSize = 48;
inline constexpr int kEditDelayMs = 250;
inline constexpr int kEndEditMs = 50;
inline constexpr int kFlashMs = 150;
// How often a long quick search lets the window repaint and take Escape.
inline constexpr int kSearchEventsMs = 100;

// The 13 x 13 check box: centred across the cell, and within the default row height from
// the top, so that it stays beside the first text line of a higher row.
inline QRect checkBoxRect(const QRect& cell, int defaultRowHeight)
{
    const int band = std::min(cell.height(), defaultRowHeight);
    return QRect(cell.left() + (cell.width() - kCheckBoxSize) / 2,
                 cell.top() + (band - kCheckBoxSize) / 2, kCheckBoxSize, kCheckBoxSize);
}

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

/// The grid as the screen of an in-cell editor: the editor shows and stores the value of the
/// record of the cell being edited.
class GridEditHost final : public EditHost
{
public:
    explicit GridEditHost(RecordGrid& grid) : m_grid(grid) {}

    int record = -1; // list index of the record of the cell being edited

    AddressFile* hostFile() const override { return m_grid.m_file; }
    RecordEditor* hostEditor() const override { return m_grid.m_editor; }
    MessageAsker* hostAsker() const override { return m_grid.m_asker; }
    QWidget* parentFor(int) override { return m_grid.view()->viewport(); }
    int shownIndex() const override { return record; }
    void valueCommitted(int recordIndex, int field) override
    {
        m_grid.m_model->notifyEdited(recordIndex, field);
    }
    void controlFocused(int) override {}
    void recordReadOnlyChanged(int) override { m_grid.m_model->refreshAll(); }
    void goToRecord(int recordIndex) override
    {
        // The cell editor is still closing: move once it is gone.
        QPointer<RecordGrid> grid = &m_grid;
        QTimer::singleShot(0, &m_grid, [grid, recordIndex] {
            if (!grid)
                return;
            const int row = grid->gridModel()->rowOfIndex(recordIndex);
            if (row >= 0)
                grid->setCurrentRow(row + 1);
        });
    }

private:
    RecordGrid& m_grid;
};

} // namespace recordgrid

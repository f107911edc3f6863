/*
 * Draws print jobs through a QPainter on a paged device: either a device the caller owns, or a PDF
 * writer that pdf() creates and the canvas then keeps. setFont() must run before text is measured
 * or drawn. It builds the font, its metrics and a per-font table of character advances, and
 * textWidth() reads all three; until then textWidth() answers 0. Widths of texts that need shaping
 * are cached for the current font and dropped on every font change.
 */
#include "paintercanvas.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPdfWriter>
#include <cmath>

namespace {

// Characters below this need no shaping in the fonts lists use (Latin, no combining marks).
constexpr char16_t kPlainEnd = 0x250;

} // namespace

PainterCanvas::PainterCanvas(QPagedPaintDevice* device) : m_device(device)
{
    m_painter.begin(device);
}

PainterCanvas::~PainterCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

std::unique_ptr<PainterCanvas> PainterCanvas::pdf(QIODevice* device, const QString& title, int dpi,
                                                  bool landscape)
{
    auto writer = std::make_unique<QPdfWriter>(device);
    writer->setResolution(dpi);
    writer->setTitle(title);
    writer->setCreator(QStringLiteral("Lumidex"));
    // Zero margins make the paint rect the whole sheet, so gutters() answers zero on every side
    // for a PDF.
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    // The canvas begins painting in its constructor, which is why the writer's resolution, title
    // and layout are set first.
    auto canvas = std::make_unique<PainterCanvas>(writer.get());
    // From here the canvas owns the writer. The destructor body ends the painter before the
    // members, the writer among them, are destroyed.
    canvas->m_ownWriter = std::move(writer);
    return canvas;
}

int PainterCanvas::resolutionX() const
{
    return m_device->logicalDpiX();
}
int PainterCanvas::resolutionY() const
{
    return m_device->logicalDpiY();
}

QSize PainterCanvas::sheetSize() const
{
    return m_device->pageLayout().fullRectPixels(m_device->logicalDpiX()).size();
}

QMargins PainterCanvas::gutters() const
{
    const QPageLayout layout = m_device->pageLayout();
    const QRect full = layout.fullRectPixels(m_device->logicalDpiX());
    const QRect paint = layout.paintRectPixels(m_device->logicalDpiX());
    // Each gutter is the distance between the full sheet and the paint rect on that side.
    return QMargins(paint.left() - full.left(), paint.top() - full.top(),
                    full.right() - paint.right(), full.bottom() - paint.bottom());
}

void PainterCanvas::setFont(const PrintFont& font)
{
    // The first call always builds the font, because no metrics exist yet; a later call with an
    // equal font keeps everything as it is.
    if (m_metrics && font == m_current)
        return;
    m_current = font;
    // The cache is keyed by text alone, so widths measured in the previous font would be wrong.
    m_widths.clear();
    m_font = QFont(font.family.isEmpty() ? QStringLiteral("DejaVu Sans") : font.family);
    m_font.setPointSize(qBound(1, font.pointSize, 500));
    m_font.setBold(font.style & 1);
    m_font.setItalic(font.style & 2);
    m_font.setUnderline(font.style & 4);
    m_font.setStrikeOut(font.style & 8);
    // Without kerning a text is exactly as wide as its characters together, which lets
    // textWidth() add up characters instead of shaping every value of a long list.
    m_font.setKerning(false);
    m_painter.setFont(m_font);
    m_metrics.emplace(m_font, m_device);
    m_metricsF.emplace(m_font, m_device);
    // Tables are kept by font key, so switching back to a font reuses the advances measured
    // before. A value of -1 marks a character not measured yet.
    m_advances = &m_advanceTables[m_font.key()];
    if (m_advances->empty())
        m_advances->assign(kPlainEnd, -1);
    m_ascent = m_metrics->ascent();
    m_lineHeight = m_metrics->height() + m_metrics->leading();
}

int PainterCanvas::textWidth(const QString& text) const
{
    if (!m_metrics)
        return 0;
    // Latin text before the combining marks needs no shaping: its width is the sum of its
    // characters' advances.
    qreal sum = 0;
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters (C0 and C1) and anything from kPlainEnd up take the shaped path. This
        // check also keeps u inside the table, which has kPlainEnd entries.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u >= kPlainEnd) {
            plain = false;
            break;
        }
        qreal& advance = (*m_advances)[u];
        if (advance < 0)
            advance = m_metricsF->horizontalAdvance(c);
        sum += advance;
    }
    if (plain)
        return int(std::ceil(sum - 0.001));
    if (const auto it = m_widths.constFind(text); it != m_widths.constEnd())
        return *it;
    // The cache is emptied in full once it holds more than 100000 texts, which bounds its memory.
    if (m_widths.size() > 100000)
        m_widths.clear();
    const int width = m_metrics->horizontalAdvance(text);
    m_widths.insert(text, width);
    return width;
}

int PainterCanvas::lineHeight() const
{
    return m_lineHeight;
}

void PainterCanvas::drawText(int x, int y, const QString& text, QColor colour)
{
    m_painter.setPen(colour);
    // Callers place text by the top of its line, while QPainter wants the baseline, one ascent
    // lower.
    m_painter.drawText(x, y + m_ascent, text);
}

void PainterCanvas::drawLine(int x1, int y1, int x2, int y2, int width, QColor colour)
{
    // Flat caps end the line exactly at its end points instead of extending it by half its width.
    m_painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(x1, y1, x2, y2);
}

void PainterCanvas::fillRect(const QRect& rect, QColor colour)
{
    m_painter.fillRect(rect, colour);
}

void PainterCanvas::drawImage(const QRect& rect, const QImage& image)
{
    m_painter.drawImage(rect, image);
}

bool PainterCanvas::newPage()
{
    return m_device->newPage();
}

bool PainterCanvas::finish()
{
    // After this the painter is inactive, so the destructor does not end it a second time.
    return m_painter.end();
}

/*
 * Records drawing calls as Ops tagged with the current page instead of drawing them. Every metric
 * comes from the font's point size, so a layout can be checked against exact numbers.
 */
#include "recordingcanvas.h"

#include <QTextBoundaryFinder>

int RecordingCanvas::textWidth(const QString& text) const
{
    // One unit per character as a reader counts them, not per UTF-16 unit.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    // Counts grapheme clusters, so "e" followed by a combining accent is one unit, and empty text
    // is 0 wide.
    while (finder.toNextBoundary() > 0)
        ++n;
    return n * m_font.pointSize;
}

void RecordingCanvas::add(Op op)
{
    // With keepOps false nothing is stored, but newPage still counts pages.
    if (m_keep)
        m_ops.push_back(std::move(op));
}

void RecordingCanvas::drawText(int x, int y, const QString& text, QColor colour)
{
    add({Kind::Text, m_page, QRect(x, y, textWidth(text), lineHeight()), text, colour});
}

void RecordingCanvas::drawLine(int x1, int y1, int x2, int y2, int width, QColor colour)
{
    add({Kind::Line, m_page, QRect(QPoint(x1, y1), QPoint(x2, y2)), QString(), colour, width});
}

void RecordingCanvas::fillRect(const QRect& rect, QColor colour)
{
    add({Kind::Fill, m_page, rect, QString(), colour});
}

void RecordingCanvas::drawImage(const QRect& rect, const QImage& image)
{
    // Only the image's width is kept, not its pixels.
    add({Kind::Image, m_page, rect, QString(), QColor(), image.width()});
}

bool RecordingCanvas::newPage()
{
    ++m_page;
    return true;
}

std::vector<RecordingCanvas::Op> RecordingCanvas::ops(Kind kind) const
{
    std::vector<Op> out;
    for (const Op& op : m_ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

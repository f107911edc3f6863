#pragma once

#include "printcanvas.h"

#include <vector>

/// A canvas that draws nothing and records what it is asked to draw, with fixed metrics:
/// every character is `pointSize` pixels wide and a line is 2 x `pointSize` high, at 100
/// pixels per inch on an A4 sheet. For tests and for timing the layout alone.
class RecordingCanvas final : public PrintCanvas
{
public:
    enum class Kind
    {
        Text,
        Line,
        Fill,
        Image
    };
    struct Op
    {
        Kind kind;
        int page;
        QRect rect; // text: top-left and its width x line height; line: from top-left to
                    // bottom-right corner
        QString text;
        QColor colour;
        int width = 0;
    };

    explicit RecordingCanvas(QMargins gutters = {}, bool keepOps = true)
        : m_gutters(gutters), m_keep(keepOps)
    {}

    int resolutionX() const override { return 100; }
    int resolutionY() const override { return 100; }
    QSize sheetSize() const override { return {827, 1169}; }
    QMargins gutters() const override { return m_gutters; }

    void setFont(const PrintFont& font) override { m_font = font; }
    int textWidth(const QString& text) const override;
    int lineHeight() const override { return 2 * m_font.pointSize; }

    void drawText(int x, int y, const QString& text, QColor colour) override;
    void drawLine(int x1, int y1, int x2, int y2, int width, QColor colour) override;
    void fillRect(const QRect& rect, QColor colour) override;
    void drawImage(const QRect& rect, const QImage& image) override;
    bool newPage() override;
    bool finish() override { return true; }

    /// Pages begun so far (1 once anything could be drawn).
    int pages() const { return m_page + 1; }
    const std::vector<Op>& ops() const { return m_ops; }
    std::vector<Op> ops(Kind kind) const;
    const PrintFont& font() const { return m_font; }

private:
    void add(Op op);

    QMargins m_gutters;
    bool m_keep;
    PrintFont m_font;
    int m_page = 0;
    std::vector<Op> m_ops;
};

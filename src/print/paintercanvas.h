#pragma once

#include "printcanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QIODevice;
class QPdfWriter;

/// The canvas on a real device: a PDF writer or a printer, through QPainter.
class PainterCanvas final : public PrintCanvas
{
public:
    /// Paints on `device`, which must outlive the canvas.
    explicit PainterCanvas(QPagedPaintDevice* device);
    ~PainterCanvas() override;
    /// A PDF document on an A4 sheet at `dpi`, written to `device` (open for writing) as
    /// pages end; check isActive() before use.
    static std::unique_ptr<PainterCanvas> pdf(QIODevice* device, const QString& title,
                                              int dpi = 300, bool landscape = false);
    bool isActive() const { return m_painter.isActive(); }

    int resolutionX() const override;
    int resolutionY() const override;
    QSize sheetSize() const override;
    QMargins gutters() const override;

    void setFont(const PrintFont& font) override;
    int textWidth(const QString& text) const override;
    int lineHeight() const override;

    void drawText(int x, int y, const QString& text, QColor colour) override;
    void drawLine(int x1, int y1, int x2, int y2, int width, QColor colour) override;
    void fillRect(const QRect& rect, QColor colour) override;
    void drawImage(const QRect& rect, const QImage& image) override;
    bool newPage() override;
    bool finish() override;

private:
    std::unique_ptr<QPdfWriter> m_ownWriter;
    QPagedPaintDevice* m_device;
    QPainter m_painter;
    QFont m_font;
    std::optional<QFontMetrics> m_metrics;
    // Widths of texts measured in the current font: lists repeat many values (places,
    // dates), and shaping a text is the costly part of a dry run. Bounded, so memory stays
    // flat however long the job.
    mutable QHash<QString, int> m_widths;
    // Advances of the plain characters of each font used, for measuring without shaping.
    std::map<QString, std::vector<qreal>> m_advanceTables;
    std::vector<qreal>* m_advances = nullptr;
    std::optional<QFontMetricsF> m_metricsF;
    PrintFont m_current;
    int m_ascent = 0;
    int m_lineHeight = 0;
};

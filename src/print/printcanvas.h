#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

/// A font as the print settings name it: family, size in points, style bits (bold 1,
/// italic 2, underline 4, strike-out 8).
struct PrintFont
{
    QString family;
    int pointSize = 10;
    quint8 style = 0;
    bool operator==(const PrintFont&) const = default;
};

/// The surface a print job draws on, in printer pixels. Coordinates are relative to the
/// printable area (the sheet minus the gutters); text is placed by the top of its line.
class PrintCanvas
{
public:
    virtual ~PrintCanvas() = default;

    virtual int resolutionX() const = 0;
    virtual int resolutionY() const = 0;
    /// The physical sheet.
    virtual QSize sheetSize() const = 0;
    /// The unprintable border on each side.
    virtual QMargins gutters() const = 0;

    virtual void setFont(const PrintFont& font) = 0;
    virtual int textWidth(const QString& text) const = 0;
    /// Character height plus external leading of the current font.
    virtual int lineHeight() const = 0;

    virtual void drawText(int x, int y, const QString& text, QColor colour) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, int width, QColor colour) = 0;
    virtual void fillRect(const QRect& rect, QColor colour) = 0;
    virtual void drawImage(const QRect& rect, const QImage& image) = 0;
    /// Ends the current page and starts the next one.
    virtual bool newPage() = 0;
    /// Ends the document; false when it could not be written.
    virtual bool finish() = 0;
};

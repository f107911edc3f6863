#pragma once

#include "printcanvas.h"

#include <QDateTime>
#include <vector>

/// One printed column: X is the left edge of its text relative to the left margin.
struct PrintColumn
{
    int X = 0;
    int Width = 0;
    int Knr = 0;
    /// The width at which a multi-line value wraps; 0 = the column width.
    int WrapWidth = 0;
};

/// The list themes of the print settings.
enum class ListTheme
{
    None = 0,
    Columns = 1,
    Bars = 2,
    Luxury = 3,
    Blocks = 4,
    AsGrid = 5
};

/// The print object ("TPrintObject"): a page model in printer pixels over a canvas. Margins
/// respect the gutters; a text cursor runs down the page; with drawing off (a dry run) the
/// same calls only count pages.
class TPrintObject final
{
public:
    // Option bits of a job.
    static constexpr quint32 kTitlesEveryPage = 0x1;
    static constexpr quint32 kDate = 0x2;
    static constexpr quint32 kPageNumbers = 0x4;
    static constexpr quint32 kHorizontalLines = 0x8;
    static constexpr quint32 kVerticalLines = 0x10;
    static constexpr quint32 kFileName = 0x40;
    static constexpr quint32 kOwnText = 0x80;
    static constexpr quint32 kHeaderEveryPage = 0x100;
    static constexpr quint32 kSelectionOnly = 0x200;
    static constexpr quint32 kAutoColumnSpace = 0x2000;
    static constexpr quint32 kTime = 0x4000;
    static constexpr quint32 kNoWrap = 0x8000;
    static constexpr quint32 kNoShading = 0x20000;
    static constexpr quint32 kShadeEven = 0x80000;
    static constexpr quint32 kHeaderItems = kDate | kPageNumbers | kFileName | kOwnText;

    explicit TPrintObject(PrintCanvas& canvas);

    PrintCanvas& canvas() { return m_canvas; }

    int TopMargin = 0, BottomMargin = 0, LeftMargin = 0, RightMargin = 0;
    int PixelsPerInchVertical = 0, PixelsPerInchHorizontal = 0;
    int TotalPageWidthPixels = 0, TotalPageHeightPixels = 0;
    int GutterLeft = 0, GutterRight = 0, GutterTop = 0, GutterBottom = 0;
    int LastYPosition = 0, LastXPosition = 0;
    int TotalWidth = 0;
    int ColumnSpace = 0;
    int TopOfList = 0, BottomOfList = 0;
    int lineWidthH = 0, LineWidthV = 0;
    quint32 LijstOpties = 0;
    int LineSpace = 0;
    int GraySet = 255;
    int PagNum = 1, AantalPaginas = 0;
    /// The column group's letter after the page number ("2b") when a list is split into
    /// groups of columns.
    QString PageSuffix;
    bool DoPrint = true;
    bool PrtV = true;
    ListTheme theme = ListTheme::None;
    /// Columns 1..n (slot 0 unused).
    std::vector<PrintColumn> columns{1};

    void MeasurePage();
    /// Margins in millimetres; too large pairs fall back to the gutters.
    void SetMargins(double top, double bottom, double left, double right);
    int MMtoPixelsHor(double mm) const;
    int MMtoPixelsVer(double mm) const;
    /// Starts (true) or ends a dry run: drawing off, pages only counted.
    void StartProefPrint(bool on);
    bool IsBlockTheme() const { return theme == ListTheme::Luxury || theme == ListTheme::Blocks; }
    /// Whether row or column n is shaded: odd ones, or even ones with "shade even".
    bool ShadeThis(int n) const;

    void setFont(const PrintFont& font);
    int GetLineHeightPixels() const { return m_canvas.lineHeight(); }
    int GetTextWidth(const QString& text) const { return m_canvas.textWidth(text); }
    /// The bottom of the printable part of the page.
    int pageBottom() const { return TotalPageHeightPixels - BottomMargin; }

    /// Writes at x (relative to the left margin) on line y (page coordinates; -2 = the
    /// current line); lines that would start below the page are not drawn.
    void WriteLine(int x, int y, const QString& text, QColor colour = Qt::black);
    /// Writes into column `col` on the current line, cut character by character to its
    /// width: alignment 0 left, 1 centre, 2 right; `indent` keeps room on both sides.
    void WriteColumnText(int alignment, int col, QString text, QColor colour = Qt::black,
                         int indent = 0);
    void DrawLine(int x1, int y1, int x2, int y2, int width, QColor colour = Qt::black);
    void FillArea(int left, int top, QColor colour, int bottom, int right);
    void DrawImage(const QRect& pageRect, const QImage& image);

    void NewPage();
    void SetTopOfPage();
    void NextLine() { LastYPosition += GetLineHeightPixels(); }
    void DrawRecordLine();
    /// Vertical lines between columns first..last, once per page.
    void DrawColumnLines(int first, int last);
    void ShadeCell(int col, QColor colour, int height);

    /// The next printed line of `line` when `available` pixels are free; the line is taken
    /// off `line`. Breaks at break characters, cuts by character (never inside one).
    QString LineBreak(QString& line, int available) const;
    QStringList wrapLines(QString text, int available) const;
    /// `text` with characters taken off its end until it is at most `width` wide.
    QString cutToWidth(QString text, int width) const;

    /// The header line at the cursor: file name left, own text centred, date, time and page
    /// numbers right. `pages` 0 while they are not yet counted.
    void PrintExtraInfo(const QString& fileName, const QString& ownText, const QString& date);

private:
    PrintCanvas& m_canvas;
};

/*
 * Lays out a printed list on a PrintCanvas. Positions are kept in sheet pixels that include the
 * gutters, and the gutters are subtracted just before each canvas call. LastYPosition is a line
 * cursor: WriteLine, NewPage, SetTopOfPage, DrawRecordLine and PrintExtraInfo move it, and column
 * texts are written on it. A dry run (StartProefPrint(true)) draws nothing and counts pages in
 * AantalPaginas. A real pass after it (StartProefPrint(false)) keeps that count, so page numbers
 * can show a total. Margins are given in millimetres and are never smaller than the canvas
 * gutters.
 */
#include "printobject.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace {

bool isBreakCharacter(QChar c)
{
    // These are the characters after which LineBreak may end a line. Only characters up to 0xFF
    // are looked up in the list.
    static const QString breaks = QStringLiteral("\t\n\r !(),;<>?[]{}&+-./:=\\_|\u00B7");
    return c.unicode() <= 0xFF && breaks.contains(c);
}

// Positions in `text` (UTF-16 indexes) where characters start, plus the end.
std::vector<qsizetype> characterBounds(const QString& text)
{
    std::vector<qsizetype> bounds{0};
    // Grapheme boundaries keep surrogate pairs and combining marks whole, so a cut never splits a
    // character: "e" plus a combining accent gives bounds {0, 2}.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.push_back(finder.position());
    return bounds;
}

} // namespace

TPrintObject::TPrintObject(PrintCanvas& canvas) : m_canvas(canvas)
{
    // The page must be measured first, because SetMargins converts millimetres with the resolution
    // and checks against the sheet size and gutters.
    MeasurePage();
    SetMargins(0, 0, 0, 0);
}

void TPrintObject::MeasurePage()
{
    PixelsPerInchHorizontal = m_canvas.resolutionX();
    PixelsPerInchVertical = m_canvas.resolutionY();
    TotalPageWidthPixels = m_canvas.sheetSize().width();
    TotalPageHeightPixels = m_canvas.sheetSize().height();
    const QMargins g = m_canvas.gutters();
    GutterLeft = g.left();
    GutterTop = g.top();
    GutterRight = g.right();
    GutterBottom = g.bottom();
    // Margins are raised to at least the unprintable border on each side.
    TopMargin = qMax(TopMargin, GutterTop);
    BottomMargin = qMax(BottomMargin, GutterBottom);
    LeftMargin = qMax(LeftMargin, GutterLeft);
    RightMargin = qMax(RightMargin, GutterRight);
}

int TPrintObject::MMtoPixelsHor(double mm) const
{
    // Truncates toward zero: 10 mm at 300 dpi is 118.11 pixels, which gives 118.
    return int(std::trunc(PixelsPerInchHorizontal * mm / 25.4));
}

int TPrintObject::MMtoPixelsVer(double mm) const
{
    return int(std::trunc(PixelsPerInchVertical * mm / 25.4));
}

void TPrintObject::SetMargins(double top, double bottom, double left, double right)
{
    TopMargin = MMtoPixelsVer(top);
    BottomMargin = MMtoPixelsVer(bottom);
    LeftMargin = MMtoPixelsHor(left);
    RightMargin = MMtoPixelsHor(right);
    // Margins that together take the whole sheet, such as 1300 + 1300 on a 2480-pixel width, fall
    // back to the gutters.
    if (LeftMargin + RightMargin >= TotalPageWidthPixels) {
        LeftMargin = GutterLeft;
        RightMargin = GutterRight;
    }
    if (TopMargin + BottomMargin >= TotalPageHeightPixels) {
        TopMargin = GutterTop;
        BottomMargin = GutterBottom;
    }
    LeftMargin = qMax(LeftMargin, GutterLeft);
    RightMargin = qMax(RightMargin, GutterRight);
    TopMargin = qMax(TopMargin, GutterTop);
    BottomMargin = qMax(BottomMargin, GutterBottom);
    // TotalWidth is the width between the left and right margins, the space the list is laid out
    // in.
    TotalWidth = TotalPageWidthPixels - LeftMargin - RightMargin;
}

void TPrintObject::StartProefPrint(bool on)
{
    LastYPosition = 0;
    LastXPosition = 0;
    // On a dry run nothing reaches the canvas and the page count starts from 0. A real pass keeps
    // the count of the dry run before it.
    DoPrint = !on;
    if (on)
        AantalPaginas = 0;
}

bool TPrintObject::ShadeThis(int n) const
{
    // "Shade even" swaps the parity; it does not add the even rows to the odd ones.
    const bool even = n % 2 == 0;
    // With kShadeEven set, rows 0, 2, 4 are shaded; otherwise rows 1, 3, 5 are.
    return (LijstOpties & kShadeEven) ? even : !even;
}

void TPrintObject::setFont(const PrintFont& font)
{
    m_canvas.setFont(font);
}

void TPrintObject::WriteLine(int x, int y, const QString& text, QColor colour)
{
    // x is relative to the left margin and is never placed left of the printable area.
    x = qMax(x + LeftMargin, GutterLeft);
    // A y of -2 keeps the current line. Any other y is clamped between the top gutter and the
    // bottom gutter and becomes the cursor.
    if (y != -2) {
        y = qMax(y, GutterTop);
        if (y > TotalPageHeightPixels - GutterBottom)
            y = TotalPageHeightPixels - GutterBottom;
        LastYPosition = y;
    }
    y = LastYPosition;
    // Text placed exactly at the bottom gutter is not drawn.
    if (DoPrint && !text.isEmpty() && y < TotalPageHeightPixels - GutterBottom)
        m_canvas.drawText(x - GutterLeft, y - GutterTop, text, colour);
    // LastXPosition is set on dry runs too and is in canvas coordinates, so it is measured from
    // the left gutter.
    LastXPosition = x + GetTextWidth(text) - GutterLeft;
}

QString TPrintObject::cutToWidth(QString text, int width) const
{
    if (GetTextWidth(text) <= width)
        return text;
    const std::vector<qsizetype> bounds = characterBounds(text);
    // Binary search for the longest prefix of whole characters that fits.
    size_t lo = 0, hi = bounds.size() - 1;
    // Invariant: the prefix up to bounds[lo] fits. Rounding mid up ensures each step shrinks the
    // range, and lo stays 0 (an empty text) when not even one character fits.
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (GetTextWidth(text.left(bounds[mid])) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(bounds[lo]);
}

void TPrintObject::WriteColumnText(int alignment, int col, QString text, QColor colour, int indent)
{
    const PrintColumn& c = columns[size_t(col)];
    // Nothing is written past the right margin.
    const int edge = TotalPageWidthPixels - RightMargin - LeftMargin;
    // Room is the column width less the indent on both sides, cut to the space left before the
    // right margin. For example, X 1000, Width 300, indent 10 and edge 1200 give min(280, 190) =
    // 190.
    const int room = qMax(0, qMin(c.Width - 2 * indent, edge - c.X - indent));
    text = cutToWidth(text, room);
    if (text.isEmpty())
        return;
    int x = c.X + indent;
    // Alignment 1 centres the text in the full column width without the indent; alignment 2
    // right-aligns it inside the indent; anything else left-aligns it.
    if (alignment == 1)
        x = c.X + (c.Width - GetTextWidth(text)) / 2;
    else if (alignment == 2)
        x = c.X + c.Width - indent - GetTextWidth(text);
    // The text is written on the current cursor line.
    WriteLine(x, -2, text, colour);
}

void TPrintObject::DrawLine(int x1, int y1, int x2, int y2, int width, QColor colour)
{
    // A width of 0 draws nothing, which lets callers switch lines off by their width.
    if (DoPrint && width > 0)
        m_canvas.drawLine(x1 - GutterLeft, y1 - GutterTop, x2 - GutterLeft, y2 - GutterTop, width,
                          colour);
}

void TPrintObject::FillArea(int left, int top, QColor colour, int bottom, int right)
{
    // Unlike WriteLine, the coordinates here already include the left margin. The fill is clipped
    // to the right margin and to pageBottom(), and nothing is filled if the clipped area is empty.
    const int edge = TotalPageWidthPixels - RightMargin;
    if (!DoPrint || left >= edge)
        return;
    right = qMin(right, edge);
    bottom = qMin(bottom, pageBottom());
    if (bottom > top && right > left)
        m_canvas.fillRect(QRect(left - GutterLeft, top - GutterTop, right - left, bottom - top),
                          colour);
}

void TPrintObject::DrawImage(const QRect& pageRect, const QImage& image)
{
    if (DoPrint && !image.isNull())
        m_canvas.drawImage(pageRect.translated(-GutterLeft, -GutterTop), image);
}

void TPrintObject::NewPage()
{
    // A dry run counts the page instead of asking the canvas for one.
    LastYPosition = TopMargin;
    if (DoPrint)
        m_canvas.newPage();
    else
        ++AantalPaginas;
}

void TPrintObject::SetTopOfPage()
{
    LastYPosition = TopMargin;
    // This re-arms the vertical lines, which DrawColumnLines then draws once for the page.
    PrtV = true;
}

void TPrintObject::DrawRecordLine()
{
    if (!(LijstOpties & kHorizontalLines) && !IsBlockTheme())
        return;
    // In the block theme without horizontal lines, white lines are drawn so that gaps show between
    // shaded rows.
    const QColor pen = (LijstOpties & kHorizontalLines) ? QColor(Qt::black) : QColor(Qt::white);
    const int y = LastYPosition + LineSpace;
    DrawLine(LeftMargin + LineWidthV / 2, y + lineWidthH / 2, LeftMargin + TotalWidth,
             y + lineWidthH / 2, lineWidthH, pen);
    // The line is centred so that its full thickness lies below y, and the cursor moves past it.
    LastYPosition = y + lineWidthH;
}

void TPrintObject::DrawColumnLines(int first, int last)
{
    if (!(LijstOpties & kVerticalLines) || !PrtV)
        return;
    // In the block theme without horizontal lines, the vertical lines are shortened by one line
    // width at each end so they stay inside the white gaps.
    const int inset = (IsBlockTheme() && !(LijstOpties & kHorizontalLines)) ? lineWidthH : 0;
    const int top = TopOfList + lineWidthH / 2 + inset;
    const int bottom = BottomOfList + lineWidthH / 2 - inset;
    for (int i = first; i <= last; ++i) {
        const PrintColumn& c = columns[size_t(i)];
        // A column at X below 1 gets its line at the left margin; any other column gets it in the
        // column space before it.
        const int x = c.X < 1 ? LeftMargin : c.X + LeftMargin - ColumnSpace - LineWidthV / 2;
        DrawLine(x, top, x, bottom, LineWidthV);
    }
    DrawLine(LeftMargin + TotalWidth, top, LeftMargin + TotalWidth, bottom, LineWidthV);
    // The lines stay off until SetTopOfPage re-arms them.
    PrtV = false;
}

void TPrintObject::ShadeCell(int col, QColor colour, int height)
{
    const PrintColumn& c = columns[size_t(col)];
    const int h = height > 0 ? height : GetLineHeightPixels();
    const int left = c.X + LeftMargin - ColumnSpace;
    const bool block = IsBlockTheme();
    // The plain case fills a LineSpace above and below the text and also covers the record line
    // under the row.
    if (!block && !(height > 0 && (LijstOpties & kHorizontalLines))) {
        FillArea(left, LastYPosition - LineSpace, colour,
                 LastYPosition + h + lineWidthH + LineSpace, left + c.Width + 2 * ColumnSpace);
    } else {
        // This case leaves room for the lines: in the block theme it keeps half a line at the top,
        // a full line at the bottom and one vertical line width on the right, so white gaps remain
        // between the cells.
        FillArea(left, LastYPosition + (block ? lineWidthH / 2 : 0) - LineSpace, colour,
                 LastYPosition + h + LineSpace + (block ? lineWidthH : 0),
                 left + c.Width + 2 * ColumnSpace - (block ? LineWidthV : 0));
    }
}

// Cuts the first printed line off `line` and returns it; the remainder stays in `line`. Each call
// removes at least one character, so callers that loop until `line` is empty always stop.
QString TPrintObject::LineBreak(QString& line, int available) const
{
    if (line.isEmpty())
        return QString();
    const std::vector<qsizetype> bounds = characterBounds(line);
    const int length = int(bounds.size()) - 1; // in characters
    const auto at = [&](int i) { return line.at(bounds[size_t(i)]); };
    int b = length;
    bool hard = false;
    // A line feed after the first character and before the last is a hard break.
    for (int i = 1; i + 1 < length; ++i) {
        // A carriage return that is two UTF-16 units wide is a CR LF pair kept together as one
        // grapheme.
        if (at(i) == u'\n' || (at(i) == u'\r' && bounds[size_t(i) + 1] - bounds[size_t(i)] == 2)) {
            b = i;
            hard = true;
            break;
        }
    }
    const auto fits = [&](int n) {
        return GetTextWidth(line.left(bounds[size_t(n)])) <= available;
    };
    // The break moves back until the prefix fits, but never below one character, so a character
    // wider than the room is still printed on a line of its own.
    while (b > 1 && !fits(b))
        --b;
    // Unless the break is a line feed that fits, it moves back to just after the last break
    // character. For "Keizersgracht 12" where 15 characters fit, b goes from 15 to 14, giving
    // "Keizersgracht" and leaving "12". Without any break character, the character cut stays.
    if (b > 0 && b < length && (!(at(b) == u'\r' || at(b) == u'\n') || !fits(b))) {
        for (int e = b; e >= 1; --e) {
            if (isBreakCharacter(at(e - 1))) {
                b = e;
                hard = false;
                break;
            }
        }
    }
    QString result = line.left(bounds[size_t(b)]);
    // Trailing spaces and control characters are dropped from the returned line.
    while (!result.isEmpty() && result.back().unicode() < 0x21)
        result.chop(1);
    line.remove(0, bounds[size_t(b)]);
    // After a hard break, the line feed (or CR LF) itself is removed from the remainder so the
    // next line does not start with it.
    if (hard) {
        if (line.startsWith(QLatin1String("\r\n")))
            line.remove(0, 2);
        else if (line.startsWith(u'\n') || line.startsWith(u'\r'))
            line.remove(0, 1);
    }
    return result;
}

QStringList TPrintObject::wrapLines(QString text, int available) const
{
    QStringList lines;
    // Most values fit on one line: no need to look for break places.
    if (!text.contains(u'\n') && !text.contains(u'\r') && GetTextWidth(text) <= available)
        return QStringList{text};
    while (!text.isEmpty())
        lines.append(LineBreak(text, available));
    // This keeps the result at least one line when the loop above ran zero times.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

void TPrintObject::PrintExtraInfo(const QString& fileName, const QString& ownText,
                                  const QString& date)
{
    // Header items are printed on the first page only, unless the every-page option and the header
    // items option are both set.
    if (PagNum > 1 && !((LijstOpties & kHeaderEveryPage) && (LijstOpties & kHeaderItems)))
        return;
    if (!(LijstOpties & kHeaderItems))
        return;
    const int y = LastYPosition;
    QString right;
    if (LijstOpties & kDate)
        right = date;
    if (LijstOpties & kPageNumbers) {
        if (!right.isEmpty())
            right += QStringLiteral("   ");
        // The page number is written as "n<suffix>/m"; m is "?" when no dry run has counted the
        // pages.
        right += QString::number(PagNum) + PageSuffix + u'/' +
                 (AantalPaginas > 0 ? QString::number(AantalPaginas) : QStringLiteral("?"));
    }
    if (!right.isEmpty())
        WriteLine(TotalWidth - GetTextWidth(right), y, right);
    if ((LijstOpties & kFileName) && !fileName.isEmpty())
        WriteLine(0, y, fileName);
    if ((LijstOpties & kOwnText) && !ownText.isEmpty())
        WriteLine((TotalWidth - GetTextWidth(ownText)) / 2, y, ownText);
    // Each WriteLine with an explicit y moved the cursor, so it is set back before moving one line
    // and one LineSpace down.
    LastYPosition = y;
    NextLine();
    LastYPosition += LineSpace;
}

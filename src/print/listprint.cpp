/*
 * Prints address-file records as a table of columns, with optional titles, shading themes, totals
 * and column groups. ListPrintSettings reads and writes the list settings kept in the file's
 * 168-byte block, the chosen print fields and the "LPE" option. ListPrinter measures the columns
 * from every record's values and may rescale the font to the page width. run then drives
 * TPrintObject page by page: startPage writes the header and titles, printRow measures and then
 * draws each record, and printTotals closes the list. dryRun counts pages first; print uses that
 * count as the page total. When column groups are on and the columns are too wide, runGroups
 * prints each page's rows once for every group of columns.
 */
#include "listprint.h"

#include "barcode.h"
#include "imageprovider.h"
#include "printobject.h"
#include "qrcode.h"

#include "calc/formulaengine.h"
#include "calc/statistics.h"
#include "calc/veldvoorwaarde.h"
#include "core/addressfile.h"
#include "core/ansi.h"
#include "core/clock.h"
#include "core/dateformat.h"
#include "search/simplesearch.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

// Not a field but the record ID; it is accepted next to valid fields in lists and has no caption.
constexpr int kRecordIdField = 255;
constexpr quint32 kAutoFontSize = 0x800;
constexpr quint32 kTotalsLine = 0x40000;
constexpr quint32 kColumnGroups = 0x10000;
constexpr int kMemoType = 10;
constexpr int kPictureType = 11;
constexpr double kPictureMm = 20;           // the picture box of a list cell
constexpr quint32 kLongOwnText = 0x1000000; // characters 41.. are in "LPE"
// One shared expression; "\r\n" is tried before a lone "\r" or "\n", so "a\r\nb" splits into two
// lines, not three with an empty one between.
const QRegularExpression& lineBreaks()
{
    static const QRegularExpression re(QStringLiteral("\r\n|\n|\r"));
    return re;
}

// Stored colours have red in the low byte.
QColor storedColour(qint32 c)
{
    // Example: 0x112233 gives red 0x33, green 0x22, blue 0x11; store packs fontColour back in the
    // same order.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Only these field types are capped at their character width in layoutColumns; other values keep
// their full measured width.
bool isTextType(int type)
{
    return type == 0 || type == 7 || type == 15 || type == 64;
}

// One pixel per module, black when set; DrawImage scales the image to the drawn size later.
QImage qrImage(const QrMatrix& m)
{
    QImage image(m.side, m.side, QImage::Format_RGB32);
    for (int y = 0; y < m.side; ++y)
        for (int x = 0; x < m.side; ++x)
            image.setPixel(x, y, m.at(x, y) ? 0xFF000000 : 0xFFFFFFFF);
    return image;
}

} // namespace

// A block equal to a default one means nothing was stored, so the default settings stay and only
// the field list is read.
ListPrintSettings ListPrintSettings::fromFile(const AddressFile& file)
{
    ListPrintSettings s;
    const FixedBlock<168>& b = file.listPrintSettings;
    if (!(b == FixedBlock<168>())) {
        s.options = b.u32(0);
        // Values read from the file are clamped to the ranges store writes, so a damaged block
        // cannot give a shading over 100% or a zero line width.
        s.shadingPercent = qBound(0, int(b.u16(4)), 100);
        s.lineWidth = qBound(1, int(b.u16(6)), 99);
        s.ownText = ansi::readShortText(b.data() + 8, 41);
        s.topMm = b.u16(50);
        s.bottomMm = b.u16(52);
        s.leftMm = b.u16(54);
        s.rightMm = b.u16(56);
        s.lineSpace = b.u16(58);
        FontRecord f;
        f.assign(b.data() + 60);
        s.font = printFont(f, s.font);
        s.fontColour = storedColour(f.colour());
        s.theme = qBound(0, int(b.i32(156)), 5); // -1, "none chosen", prints as "Geen"
        s.columnSpace = b.u16(164);
        // Characters after the fortieth are kept outside the block, in option "LPE", and are
        // appended here.
        if (s.options & kLongOwnText) {
            const QString more = file.options.value(QStringLiteral("LPE"), 0);
            s.ownText += more;
        }
    }
    // Entry 0 holds the count and entries 1..count the fields; the count is also bounded by the
    // array size, and fields that are neither valid nor the record ID are dropped.
    const int count = file.chosenPrint[0];
    for (int i = 1; i <= count && i < AddressFile::kChosenFieldsSize; ++i) {
        const int f = file.chosenPrint[size_t(i)];
        if (file.fields.isValid(f) || f == kRecordIdField)
            s.fields.push_back(f);
    }
    // With no usable chosen fields the list shows every field from 1 to fieldCount.
    if (s.fields.empty())
        for (int f = 1; f <= file.fieldCount(); ++f)
            s.fields.push_back(f);
    return s;
}

// Writes the settings back and returns true only when the block, the chosen fields or the "LPE"
// text differ from the snapshots taken first.
bool ListPrintSettings::store(AddressFile& file) const
{
    FixedBlock<168>& b = file.listPrintSettings;
    const FixedBlock<168> before = b;
    const AddressFile::ChosenFields chosenBefore = file.chosenPrint;
    const QString lpeBefore = file.options.value(QStringLiteral("LPE"), 0);
    // The long-text bit is recomputed from the text's length rather than copied from the options.
    quint32 bits = options & ~kLongOwnText;
    if (ownText.size() > 40)
        bits |= kLongOwnText;
    b.setU32(0, bits);
    b.setU16(4, quint16(qBound(0, shadingPercent, 100)));
    b.setU16(6, quint16(qBound(1, lineWidth, 99)));
    // The block holds at most the first 40 characters; the rest goes to "LPE" further down.
    ansi::writeShortText(b.data() + 8, 41, ownText.left(40));
    b.setU16(50, quint16(qBound(0, topMm, 999)));
    b.setU16(52, quint16(qBound(0, bottomMm, 999)));
    b.setU16(54, quint16(qBound(0, leftMm, 999)));
    b.setU16(56, quint16(qBound(0, rightMm, 999)));
    b.setU16(58, quint16(qBound(0, lineSpace, 999)));
    FontRecord f;
    // The font record is loaded from the block first so fields not set here keep their stored
    // values, then its 44 bytes are copied back.
    f.assign(b.data() + 60);
    f.setName(font.family);
    f.setPointSize(font.pointSize);
    f.setStyle(font.style);
    f.setColour(qint32(fontColour.red() | (fontColour.green() << 8) | (fontColour.blue() << 16)));
    std::copy(f.data(), f.data() + 44, b.data() + 60);
    // A theme of 0 is stored as -1, which fromFile clamps back to 0.
    b.setI32(156, theme == 0 ? -1 : theme);
    b.setU16(164, quint16(qBound(0, columnSpace, 999)));
    file.chosenPrint.fill(0);
    int count = 0;
    // Fields of 0 or less are skipped, and at most kChosenFieldsSize - 1 are kept since entry 0
    // holds the count.
    for (const int field : fields)
        if (field > 0 && count + 1 < AddressFile::kChosenFieldsSize)
            file.chosenPrint[size_t(++count)] = quint8(field);
    file.chosenPrint[0] = quint8(count);
    // A small file keeps its list inside the block as well.
    std::copy(file.chosenPrint.begin(), file.chosenPrint.begin() + 51, b.data() + 104);
    if (ownText.size() > 40)
        file.options.SetData(QStringLiteral("LPE"), 0, ownText.mid(40, 84));
    else
        file.options.DelData(QStringLiteral("LPE"), 0);
    return !(b == before) || file.chosenPrint != chosenBefore ||
           file.options.value(QStringLiteral("LPE"), 0) != lpeBefore;
}

// The time is read once here, so every page of both the dry run and the real print shows the same
// date.
ListPrinter::ListPrinter(const AddressFile& file, ListPrintSettings settings,
                         std::vector<int> records)
    : m_file(file), m_settings(std::move(settings)), m_records(std::move(records)),
      m_engine(std::make_unique<FormulaEngine>(file)), m_now(file.clock().now())
{}

ListPrinter::~ListPrinter() = default;

// Keeps each distinct message once, so a fault repeated on every row is reported a single time.
void ListPrinter::warn(const QString& text)
{
    if (!m_warnings.contains(text))
        m_warnings.append(text);
}

// The record ID prints as its number, an invalid field as an empty text, a memo through m_memos
// when one is set, and everything else as the formula engine's display text.
QString ListPrinter::cellText(int recordIndex, int field) const
{
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    if (field == kRecordIdField)
        return QString::number(rec.RecID());
    if (!m_file.fields.isValid(field))
        return QString();
    if (m_memos && m_file.fields.at(field).type() == kMemoType)
        return m_memos->memoText(rec, field);
    return m_engine->displayText(rec, field);
}

// Without an image provider a picture field is not a picture column and prints as text.
bool ListPrinter::isPictureColumn(int field) const
{
    return m_images && m_file.fields.isValid(field) &&
           m_file.fields.at(field).type() == kPictureType;
}

// The count is kept because print passes it on as the total page count; print before any dryRun
// shows a total of 0.
int ListPrinter::dryRun(PrintCanvas& canvas)
{
    m_countedPages = run(canvas, true);
    return m_countedPages;
}

int ListPrinter::print(PrintCanvas& canvas)
{
    return run(canvas, false);
}

// Entry 0 of po.columns is an empty placeholder; the fields occupy entries 1 and up, as the
// drawing loops expect.
void ListPrinter::layoutColumns(TPrintObject& po)
{
    const ListPrintSettings& s = m_settings;
    po.setFont(s.font);
    // Automatic spacing is half the width of "n" in the list font.
    po.ColumnSpace =
        (s.options & TPrintObject::kAutoColumnSpace) ? po.GetTextWidth(u"n"_qs) / 2 : s.columnSpace;
    po.columns.assign(1, PrintColumn());
    const bool framed = (s.options & TPrintObject::kVerticalLines) || s.theme != 0;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const int f = s.fields[i];
        PrintColumn c;
        c.Knr = f;
        if (i == 0) {
            // Example with ColumnSpace 5 and LineWidthV 1, framed: the first column starts at 6;
            // if it is 100 wide, the next starts at 6 + 100 + 10 + 1 = 117.
            c.X = framed ? po.ColumnSpace + po.LineWidthV : 0;
        } else {
            const PrintColumn& p = po.columns.back();
            c.X = p.X + p.Width + 2 * po.ColumnSpace + po.LineWidthV;
        }
        if (isQrField(m_file, f)) {
            c.Width = po.MMtoPixelsHor(qrSettings(m_file, f).sizeMm);
        } else if (isPictureColumn(f)) {
            c.Width = po.MMtoPixelsHor(kPictureMm);
        } else if (f == kRecordIdField) {
            qint32 highest = 0;
            for (int r : m_records)
                highest = qMax(highest, m_file.records.RecordAt(r).RecID());
            // Sized for as many 8s as the highest ID shown has digits, e.g. 1234 measures "8888".
            c.Width = po.GetTextWidth(QString(QString::number(highest).size(), u'8'));
        } else {
            // A barcode field shown in its barcode font is measured in that font, with its white
            // space (in tenths of a millimetre, less the column space, never negative) added on
            // both sides.
            const bool kix = barcodeSettings(m_file, f) && !isQrField(m_file, f) &&
                             !(barcodeSettings(m_file, f)->Opties() & TKixBarCode::kNoFontInLists);
            if (kix)
                po.setFont(printFont(barcodeSettings(m_file, f)->letter(), s.font));
            const int indent =
                kix ? qMax(0, po.MMtoPixelsHor(kixWhiteSpace(m_file, f) / 10.0) - po.ColumnSpace)
                    : 0;
            int widest = 0;
            for (int r : m_records) {
                const QString text = kix ? KixStr(m_file, r, f) : cellText(r, f);
                // A value with line breaks is as wide as its widest line, since it is printed line
                // by line.
                if (text.contains(u'\n') || text.contains(u'\r')) {
                    for (const QString& line : text.split(lineBreaks()))
                        widest = qMax(widest, po.GetTextWidth(line));
                } else {
                    widest = qMax(widest, po.GetTextWidth(text));
                }
            }
            c.Width = widest + 2 * indent;
            // The list font is restored before the caption, totals and wrap width are measured.
            po.setFont(s.font);
            // A text field wraps at its length in characters when its values are wider.
            const auto& def = m_file.fields.at(f);
            // (at least ten characters: short fields are not worth wrapping)
            const int wrapAt = po.GetTextWidth(QString(qMax(10, int(def.width())), u'h'));
            if (!(s.options & TPrintObject::kNoWrap) && isTextType(def.type()) && c.Width > wrapAt)
                c.Width = wrapAt;
        }
        const QString caption = f == kRecordIdField ? QString() : m_file.plainFieldName(f);
        // The caption is never cut, so a column is at least as wide as its title.
        c.Width = qMax(c.Width, po.GetTextWidth(caption));
        // The total under a column is mostly wider than its values.
        if ((s.options & kTotalsLine) && m_file.fields.isValid(f) &&
            m_file.fields.IsFieldKind(5, f))
            c.Width =
                qMax(c.Width, po.GetTextWidth(formattedColumnTotal(*m_engine, f, totalsScope())));
        // A column with no measurable width still gets 30 pixels so it stays visible.
        if (c.Width == 0)
            c.Width = 30;
        po.columns.push_back(c);
    }
    const PrintColumn& last = po.columns.back();
    // With no field columns the total width stays 0; framed lists add a closing column space after
    // the last column.
    po.TotalWidth = po.columns.size() > 1 ? last.X + last.Width : 0;
    if (framed)
        po.TotalWidth += po.ColumnSpace;
}

// Scales the font size towards the width that fills the printable area, then re-measures all
// columns.
void ListPrinter::autoFit(TPrintObject& po)
{
    // The factor by which the columns may grow or must shrink to fill the printable width.
    const auto scale = [&] {
        int sum = 0;
        for (size_t i = 1; i < po.columns.size(); ++i)
            sum += po.columns[i].Width;
        const int room = po.TotalPageWidthPixels - po.LeftMargin - po.RightMargin;
        // Only column widths scale, not spacing. Example: room 1000, widths 800, total 900 gives
        // (1000 + 800 - 900) / 800 = 1.125, so 10 pt becomes 11 pt.
        return sum > 0 ? double(room + sum - po.TotalWidth) / sum : 1.0;
    };
    int size = m_settings.font.pointSize;
    // A second pass corrects the estimate, since text width does not grow exactly with the point
    // size; the size stays within 2 to 72.
    for (int pass = 0; pass < 2; ++pass) {
        const int next = qBound(2, int(std::lround(size * scale())), 72);
        if (next == size)
            break;
        size = next;
        m_settings.font.pointSize = size;
        layoutColumns(po);
    }
    // If rounding still leaves the list too wide, one point less is tried once more.
    if (scale() < 1 && size > 2) {
        m_settings.font.pointSize = size - 1;
        layoutColumns(po);
    }
}

// Every page gets the header information; the column titles only on the first page, or on every
// page with the titles option.
void ListPrinter::startPage(TPrintObject& po, bool first)
{
    const ListPrintSettings& s = m_settings;
    // Before leaving a page its column lines are drawn down to where the list ended.
    if (!first) {
        po.BottomOfList = po.LastYPosition;
        po.DrawColumnLines(1, int(po.columns.size()) - 1);
        po.NewPage();
        ++po.PagNum;
    }
    po.SetTopOfPage();
    po.setFont(s.font);
    po.PrintExtraInfo(m_fileName, s.ownText, m_date);
    po.TopOfList = po.LastYPosition;
    // printRow relies on this count being 0 to let one oversize row onto a fresh page.
    m_rowsOnPage = 0;
    if (!(first || (s.options & TPrintObject::kTitlesEveryPage)))
        return;
    const bool lined = (po.LijstOpties & TPrintObject::kHorizontalLines) || po.IsBlockTheme();
    if (lined)
        po.LastYPosition += po.lineWidthH;
    po.LastYPosition += po.LineSpace;
    const bool shading = !(s.options & TPrintObject::kNoShading);
    for (int i = 1; i < int(po.columns.size()); ++i) {
        // The Columns theme shades only the title cells ShadeThis picks; other themes shade every
        // title.
        if (shading && (po.theme != ListTheme::Columns || po.ShadeThis(i)))
            po.ShadeCell(i, QColor(po.GraySet, po.GraySet, po.GraySet), 0);
        const int f = po.columns[size_t(i)].Knr;
        if (f != kRecordIdField)
            po.WriteColumnText(0, i, m_file.plainFieldName(f),
                               shading && s.shadingPercent < 50 ? QColor(Qt::black) : s.fontColour);
    }
    if (lined) {
        // The cursor moves back above the titles to draw the line over them, then returns below
        // it.
        po.LastYPosition = po.TopOfList - po.LineSpace;
        po.DrawRecordLine();
        po.LastYPosition += po.LineSpace + po.lineWidthH;
    }
    po.NextLine();
    const quint32 saved = po.LijstOpties;
    const int savedWidth = po.lineWidthH;
    // These themes always put a line of the set width under the titles; the options are restored
    // after so the rows are not affected.
    if (po.theme == ListTheme::Columns || po.theme == ListTheme::Bars) {
        po.LijstOpties |= TPrintObject::kHorizontalLines;
        po.lineWidthH = s.lineWidth;
    }
    po.DrawRecordLine();
    po.LastYPosition += po.LineSpace;
    po.LijstOpties = saved;
    po.lineWidthH = savedWidth;
}

// Measures every cell first to find the row height, then draws. With mustFit, a row that does not
// fit on a page that already has rows is not drawn and false is returned, so the caller can start
// a new page.
bool ListPrinter::printRow(TPrintObject& po, int recordIndex, int printed, bool mustFit)
{
    const ListPrintSettings& s = m_settings;
    const int lineHeight = po.GetLineHeightPixels();
    struct Cell
    {
        QStringList lines;
        PrintFont font;
        int indent = 0;
        bool qr = false;
        int qrSide = 0;
        QImage picture;
        std::optional<CellLook> look; // conditional formatting
    };
    // In group mode all columns are measured, so a row has the same height on every group's page.
    const std::vector<PrintColumn>& measured = m_grouped ? m_allColumns : po.columns;
    std::vector<Cell> cells(measured.size());
    int single = lineHeight;
    int lineCount = 1;
    // A column that starts past the right margin prints nothing, so it must not make the row
    // taller either.
    const int edge = po.TotalPageWidthPixels - po.RightMargin - po.LeftMargin;
    for (size_t i = 1; i < measured.size(); ++i) {
        const PrintColumn& c = measured[i];
        Cell& cell = cells[i];
        cell.font = s.font;
        if (!m_grouped && c.X >= edge)
            continue;
        const int f = c.Knr;
        if (isQrField(m_file, f)) {
            cell.qr = true;
            cell.qrSide = c.Width;
            // An empty QR value does not make the row taller.
            if (!cellText(recordIndex, f).isEmpty())
                single = qMax(single, po.MMtoPixelsVer(qrSettings(m_file, f).sizeMm));
            continue;
        }
        if (isPictureColumn(f)) {
            cell.picture = m_images->picture(m_file, recordIndex, f,
                                             QSize(c.Width, po.MMtoPixelsVer(kPictureMm)));
            // A record without a picture falls through and prints its field as text.
            if (!cell.picture.isNull()) {
                single = qMax(single, cell.picture.height());
                continue;
            }
        }
        const auto kix = barcodeSettings(m_file, f);
        // A barcode field prints as one line in its barcode font; an empty code keeps the list
        // font and no indent.
        if (kix && !(kix->Opties() & TKixBarCode::kNoFontInLists)) {
            const QString code = KixStr(m_file, recordIndex, f);
            if (!code.isEmpty()) {
                cell.font = printFont(kix->letter(), s.font);
                po.setFont(cell.font);
                single = qMax(single, po.GetLineHeightPixels());
                po.setFont(s.font);
                cell.indent =
                    qMax(0, po.MMtoPixelsHor(kixWhiteSpace(m_file, f) / 10.0) - po.ColumnSpace);
            }
            cell.lines = QStringList{code};
            continue;
        }
        QString text = cellText(recordIndex, f);
        // Conditional formatting may change the style, background and text colour of this cell.
        cell.look = printLook(m_file, m_engine.get(), recordIndex, f);
        if (cell.look && cell.look->style >= 0)
            cell.font.style = TVeldVoorwaarde::fontStyle(cell.look->style);
        // Without wrapping, line breaks become spaces so the value stays on one line.
        if (s.options & TPrintObject::kNoWrap)
            text.replace(lineBreaks(), u" "_qs);
        cell.lines =
            (s.options & TPrintObject::kNoWrap) ? QStringList{text} : po.wrapLines(text, c.Width);
        lineCount = qMax(lineCount, int(cell.lines.size()));
    }
    // Example: three lines of 20 pixels beside an 80-pixel picture give a row of 80.
    const int total = qMax(single, lineCount * lineHeight);
    if (mustFit && m_rowsOnPage > 0 && po.LastYPosition + total > po.pageBottom())
        return false;
    const bool shading = !(s.options & TPrintObject::kNoShading);
    const QColor grey(po.GraySet, po.GraySet, po.GraySet);
    // Half the shading strength: 40% shading gives (100 - 20) * 2.55 = 204.
    const int light = int(std::lround((100 - s.shadingPercent / 2.0) * 2.55));
    // Draws lines [from, to) of the row at the cursor in `height` pixels; pictures and codes
    // go with the first part.
    const auto drawPart = [&](int from, int to, int height) {
        const int top = po.LastYPosition;
        for (size_t i = 1; i < po.columns.size(); ++i) {
            const int col = int(i);
            po.LastYPosition = top;
            if (shading) {
                std::optional<QColor> fill;
                // Columns shades by column, Bars by row number in GraySet grey; Luxury by row and
                // Blocks by column plus row, both in the lighter grey.
                if ((po.theme == ListTheme::Columns && po.ShadeThis(col)) ||
                    (po.theme == ListTheme::Bars && po.ShadeThis(printed)))
                    fill = grey;
                else if ((po.theme == ListTheme::Luxury && po.ShadeThis(printed)) ||
                         (po.theme == ListTheme::Blocks && po.ShadeThis(col + printed)))
                    fill = QColor(light, light, light);
                if (fill)
                    po.ShadeCell(col, *fill, height);
            }
            // In group mode the cells follow the full column list: column 1 of a group starting at
            // column 4 uses cells[4].
            const Cell& cell = cells[m_grouped ? size_t(m_groupFirst) + i - 1 : i];
            const PrintColumn& c = po.columns[i];
            if (cell.look && cell.look->background >= 0)
                po.ShadeCell(col, storedColour(cell.look->background), height);
            if (!cell.picture.isNull()) {
                // Pictures and QR codes are drawn only with the row's first part, never repeated
                // after a page break.
                if (from > 0)
                    continue;
                // A picture is cut at the page bottom and its width scaled to keep its
                // proportions.
                const int h = qMin(cell.picture.height(), po.pageBottom() - top);
                const int w = cell.picture.width() * h / qMax(1, cell.picture.height());
                po.DrawImage(QRect(c.X + po.LeftMargin, top, w, h), cell.picture);
                continue;
            }
            if (cell.qr) {
                if (from > 0)
                    continue;
                const QString text = cellText(recordIndex, c.Knr);
                const QrSettings q = qrSettings(m_file, c.Knr);
                const QrMatrix m = encodeQr(text, q.quietZone, QrEncoding(q.encoding));
                if (!m.fault.isEmpty()) {
                    warn(QStringLiteral("QR-Code: %1 (%2)")
                             .arg(m.fault, m_file.plainFieldName(c.Knr)));
                    po.WriteColumnText(0, col, m.fault, Qt::red);
                } else if (!m.isEmpty()) {
                    // The code is drawn at a whole number of pixels per module: a side of 100 for
                    // 29 modules gives factor 3 and 87 pixels. Below one pixel per module it warns
                    // and stretches to the full side.
                    const int side = qMin(cell.qrSide, po.pageBottom() - top);
                    const int factor = side / m.side;
                    if (factor < 1)
                        warn(qrTooSmallMessage());
                    const int drawn = factor < 1 ? side : factor * m.side;
                    po.DrawImage(QRect(c.X + po.LeftMargin, top, drawn, drawn), qrImage(m));
                }
                continue;
            }
            if (cell.font != s.font)
                po.setFont(cell.font);
            for (int l = from; l < qMin(to, int(cell.lines.size())); ++l) {
                po.LastYPosition = top + (l - from) * lineHeight;
                if (po.LastYPosition >= po.pageBottom())
                    break; // the rest of a tall row is cut off
                po.WriteColumnText(0, col, cell.lines[l],
                                   cell.look && cell.look->textColour >= 0
                                       ? storedColour(cell.look->textColour)
                                       : s.fontColour,
                                   cell.indent);
            }
            if (cell.font != s.font)
                po.setFont(s.font);
        }
        po.LastYPosition = top + height;
    };
    // Splitting over pages applies only to text rows no taller than their lines; rows with a tall
    // picture or code, and rows in group mode, are handled below.
    if (!m_grouped && lineCount > 1 && single <= lineHeight &&
        po.LastYPosition + total > po.pageBottom()) {
        // A row of several lines that does not fit goes on at its next line on the next
        // page, below the titles; a fresh page always takes at least one line.
        int from = 0;
        for (;;) {
            const int room =
                qMax(m_rowsOnPage == 0 ? 1 : 0, (po.pageBottom() - po.LastYPosition) / lineHeight);
            if (room == 0) {
                startPage(po, false);
                continue;
            }
            const int to = qMin(lineCount, from + room);
            drawPart(from, to, (to - from) * lineHeight);
            from = to;
            if (from >= lineCount)
                break;
            startPage(po, false);
        }
    } else {
        // A row that does not fit goes to the next page, unless the page has no row yet:
        // then it prints here, cut off at the bottom, instead of pushing blank pages for ever.
        if (!m_grouped && m_rowsOnPage > 0 && po.LastYPosition + total > po.pageBottom())
            startPage(po, false);
        drawPart(0, lineCount, total);
    }
    // The record line closes the row, and BottomOfList tells DrawColumnLines where the column
    // lines end.
    po.DrawRecordLine();
    po.BottomOfList = po.LastYPosition - po.lineWidthH;
    po.LastYPosition += po.LineSpace;
    ++m_rowsOnPage;
    return true;
}

// Splits the columns greedily: each column, shifted left as its group will be, must end inside the
// printable width. Example: room 1000, columns at 0, 400 and 800, each 350 wide: the third ends at
// 1150, so groups are (1, 2) and (3, 3). A single column wider than the room forms a group alone.
std::vector<std::pair<int, int>> ListPrinter::columnGroups(const TPrintObject& po) const
{
    std::vector<std::pair<int, int>> groups;
    const int last = int(po.columns.size()) - 1;
    if (last < 1)
        return groups;
    const bool framed =
        (m_settings.options & TPrintObject::kVerticalLines) || m_settings.theme != 0;
    const int room =
        po.TotalPageWidthPixels - po.LeftMargin - po.RightMargin - (framed ? po.ColumnSpace : 0);
    int first = 1;
    for (int i = 2; i <= last; ++i) {
        const int shift = po.columns[size_t(first)].X - po.columns[1].X;
        const PrintColumn& c = po.columns[size_t(i)];
        if (c.X - shift + c.Width > room) {
            groups.emplace_back(first, i - 1);
            first = i;
        }
    }
    groups.emplace_back(first, last);
    return groups;
}

int ListPrinter::runGroups(TPrintObject& po, PrintCanvas& canvas, bool dry,
                           const std::vector<std::pair<int, int>>& groups)
{
    const ListPrintSettings& s = m_settings;
    const bool framed = (s.options & TPrintObject::kVerticalLines) || s.theme != 0;
    m_allColumns = po.columns;
    m_grouped = true;
    // Copies the group's columns shifted so its first starts where column 1 did, and marks its
    // pages with a letter: a, b, c.
    const auto useGroup = [&](size_t g) {
        const auto [first, last] = groups[g];
        const int shift = m_allColumns[size_t(first)].X - m_allColumns[1].X;
        po.columns.assign(1, PrintColumn());
        for (int i = first; i <= last; ++i) {
            PrintColumn c = m_allColumns[size_t(i)];
            c.X -= shift;
            po.columns.push_back(c);
        }
        po.TotalWidth =
            po.columns.back().X + po.columns.back().Width + (framed ? po.ColumnSpace : 0);
        m_groupFirst = first;
        po.PageSuffix = QString(QChar(char16_t(u'a' + g)));
    };
    const int groupCount = int(groups.size());
    // The dry run counted every group page, so dividing by the number of groups gives the row
    // pages shown as the total.
    po.AantalPaginas = dry ? 0 : m_countedPages / groupCount;
    int pages = 0;
    int rowPage = 0;
    size_t next = 0;
    const int total = int(m_records.size());
    do {
        ++rowPage;
        size_t end = next;
        // Each row page is printed once per group, each on a new sheet with its own titles.
        for (int g = 0; g < groupCount; ++g) {
            if (pages > 0) {
                po.BottomOfList = po.LastYPosition;
                po.DrawColumnLines(1, int(po.columns.size()) - 1);
                po.NewPage();
            }
            useGroup(size_t(g));
            po.PagNum = rowPage;
            startPage(po, true); // every group page shows its column titles
            ++pages;
            if (g == 0) {
                // The first group decides which rows the page holds; the others repeat them.
                while (end < m_records.size() && printRow(po, m_records[end], int(end) + 1, true)) {
                    ++end;
                    // A progress callback returning false cancels the print with -1.
                    if (m_progress && !m_progress(int(end), total))
                        return -1;
                }
            } else {
                // The other groups repeat exactly the rows of the first, so the parts of a record
                // stay on matching pages.
                for (size_t i = next; i < end; ++i)
                    printRow(po, m_records[i], int(i) + 1, true);
            }
            // Totals follow the last rows on each group's page.
            if (end >= m_records.size() && (s.options & kTotalsLine))
                printTotals(po);
        }
        next = end;
    } while (next < m_records.size());
    po.BottomOfList = po.LastYPosition;
    po.DrawColumnLines(1, int(po.columns.size()) - 1);
    m_grouped = false;
    if (!dry && !canvas.finish())
        return -1;
    // The result counts every group page, not only the row pages.
    return pages;
}

TotalsScope ListPrinter::totalsScope() const
{
    // 1 totals the selected records, 2 those shown, any other value all records.
    return m_totalsScope == 1   ? TotalsScope::Selected
           : m_totalsScope == 2 ? TotalsScope::Shown
                                : TotalsScope::All;
}

// Only columns of numeric kind 5 get a total; without any, nothing is printed.
void ListPrinter::printTotals(TPrintObject& po)
{
    std::vector<int> numeric;
    for (int i = 1; i < int(po.columns.size()); ++i)
        if (m_file.fields.isValid(po.columns[size_t(i)].Knr) &&
            m_file.fields.IsFieldKind(5, po.columns[size_t(i)].Knr))
            numeric.push_back(i);
    if (numeric.empty())
        return;
    const int lineHeight = po.GetLineHeightPixels();
    // The totals line moves to a new page when its rule, 6 pixels of room and one line do not fit.
    if (po.LastYPosition + lineHeight + po.LineSpace + 6 > po.pageBottom())
        startPage(po, false);
    const int top = po.LastYPosition;
    const TotalsScope scope = totalsScope();
    for (const int i : numeric) {
        const PrintColumn& c = po.columns[size_t(i)];
        const int left = c.X + po.LeftMargin - po.ColumnSpace;
        // The rule runs from the column's left edge to the start of the next column, or for the
        // last column to the end of the list.
        const int right =
            i + 1 < int(po.columns.size())
                ? po.columns[size_t(i) + 1].X + po.LeftMargin - po.ColumnSpace - po.LineWidthV
                : po.LeftMargin + po.TotalWidth;
        po.DrawLine(left, top + 4, right, top + 4, 2);
        po.LastYPosition = top + 6 + po.LineSpace;
        po.WriteColumnText(2, i, formattedColumnTotal(*m_engine, c.Knr, scope),
                           m_settings.fontColour);
    }
    po.LastYPosition = top + 6 + po.LineSpace + lineHeight;
}

// Sets up the print object from the settings, lays out the columns and prints every row; returns
// the page count, or -1 when cancelled or the canvas cannot finish.
int ListPrinter::run(PrintCanvas& canvas, bool dry)
{
    const ListPrintSettings& s = m_settings;
    TPrintObject po(canvas);
    po.LijstOpties = s.options;
    po.theme = ListTheme(s.theme);
    po.LineSpace = s.lineSpace;
    po.lineWidthH = (s.options & TPrintObject::kHorizontalLines) ? s.lineWidth : 0;
    po.LineWidthV = (s.options & TPrintObject::kVerticalLines) ? s.lineWidth : 0;
    // GraySet is the title and bar grey: 20% shading gives (100 - 20) * 2.55 = 204.
    po.GraySet = int(std::lround((100 - s.shadingPercent) * 2.55));
    po.SetMargins(s.topMm, s.bottomMm, s.leftMm, s.rightMm);
    m_date = dateformat::format((s.options & TPrintObject::kTime) ? u"d mmm yyyy  hh:nn"
                                                                  : u"dd mmm yyyy",
                                m_now, m_file.numberFormat);
    layoutColumns(po);
    if ((s.options & kAutoFontSize) && !m_fitted) {
        autoFit(po); // once: the real pass keeps the size the dry run found
        m_fitted = true;
    }
    // The too-wide flag is cleared when column groups take over.
    m_tooWide = po.TotalWidth > po.TotalPageWidthPixels - po.LeftMargin - po.RightMargin;
    if (s.options & kColumnGroups) {
        const auto groups = columnGroups(po);
        if (groups.size() > 1) {
            m_tooWide = false;
            po.StartProefPrint(dry);
            return runGroups(po, canvas, dry, groups);
        }
    }
    po.StartProefPrint(dry);
    po.AantalPaginas = dry ? 0 : m_countedPages;
    po.PagNum = 1;
    startPage(po, true);
    int row = 0;
    int printed = 1;
    for (int r : m_records) {
        // A progress callback returning false cancels the print with -1.
        if (m_progress && !m_progress(++row, int(m_records.size())))
            return -1;
        printRow(po, r, printed++);
    }
    if (s.options & kTotalsLine)
        printTotals(po);
    po.BottomOfList = po.LastYPosition;
    po.DrawColumnLines(1, int(po.columns.size()) - 1);
    if (!dry && !canvas.finish())
        return -1;
    // The last page number is the page count, since pages are numbered from 1.
    return po.PagNum;
}

// An empty family or a size outside 2 to 500 points is taken from the fallback font.
PrintFont printFont(const FontRecord& f, const PrintFont& fallback)
{
    PrintFont font{f.name(), f.pointSize(), f.style()};
    if (font.family.isEmpty())
        font.family = fallback.family;
    if (font.pointSize < 2 || font.pointSize > 500)
        font.pointSize = fallback.pointSize;
    return font;
}

#include "listprint.h"

#include "barcode.h"
#include "imageprovider.h"
#include "printobject.h"
#include "qrcode.h"

#include "calc/formulaengine.h"
#include "calc/veldvoorwaarde.h"
#include "core/addressfile.h"
#include "core/ansi.h"
#include "core/clock.h"
#include "core/dateformat.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

constexpr int kRecordIdField = 255;
constexpr quint32 kAutoFontSize = 0x800;
const QRegularExpression& lineBreaks()
{
    static const QRegularExpression re(QStringLiteral("\r\n|\n|\r"));
    return re;
}

// Stored colours have red in the low byte.
QColor storedColour(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}


bool isTextType(int type)
{
    return type == 0 || type == 7 || type == 15 || type == 64;
}

QImage qrImage(const QrMatrix& m)
{
    QImage image(m.side, m.side, QImage::Format_RGB32);
    for (int y = 0; y < m.side; ++y)
        for (int x = 0; x < m.side; ++x)
            image.setPixel(x, y, m.at(x, y) ? 0xFF000000 : 0xFFFFFFFF);
    return image;
}

} // namespace

ListPrintSettings ListPrintSettings::fromFile(const AddressFile& file)
{
    ListPrintSettings s;
    const FixedBlock<168>& b = file.listPrintSettings;
    if (!(b == FixedBlock<168>())) {
        s.options = b.u32(0);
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
        s.theme = qBound(0, int(b.i32(156)), 5);
        s.columnSpace = b.u16(164);
        if (s.options & 0x1000000) {
            const QString more = file.options.value(QStringLiteral("LPE"), 0);
            s.ownText += more;
        }
    }
    const int count = file.chosenPrint[0];
    for (int i = 1; i <= count && i < AddressFile::kChosenFieldsSize; ++i) {
        const int f = file.chosenPrint[size_t(i)];
        if (file.fields.isValid(f) || f == kRecordIdField)
            s.fields.push_back(f);
    }
    if (s.fields.empty())
        for (int f = 1; f <= file.fieldCount(); ++f)
            s.fields.push_back(f);
    return s;
}

ListPrinter::ListPrinter(const AddressFile& file, ListPrintSettings settings,
                         std::vector<int> records)
    : m_file(file), m_settings(std::move(settings)), m_records(std::move(records)),
      m_engine(std::make_unique<FormulaEngine>(file)), m_now(file.clock().now())
{}

ListPrinter::~ListPrinter() = default;

void ListPrinter::warn(const QString& text)
{
    if (!m_warnings.contains(text))
        m_warnings.append(text);
}

QString ListPrinter::cellText(int recordIndex, int field) const
{
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    if (field == kRecordIdField)
        return QString::number(rec.RecID());
    if (!m_file.fields.isValid(field))
        return QString();
    return m_engine->displayText(rec, field);
}

int ListPrinter::dryRun(PrintCanvas& canvas)
{
    m_countedPages = run(canvas, true);
    return m_countedPages;
}

int ListPrinter::print(PrintCanvas& canvas)
{
    return run(canvas, false);
}

void ListPrinter::layoutColumns(TPrintObject& po)
{
    const ListPrintSettings& s = m_settings;
    po.setFont(s.font);
    po.ColumnSpace =
        (s.options & TPrintObject::kAutoColumnSpace) ? po.GetTextWidth(u"n"_qs) / 2 : s.columnSpace;
    po.columns.assign(1, PrintColumn());
    const bool framed = (s.options & TPrintObject::kVerticalLines) || s.theme != 0;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const int f = s.fields[i];
        PrintColumn c;
        c.Knr = f;
        if (i == 0) {
            c.X = framed ? po.ColumnSpace + po.LineWidthV : 0;
        } else {
            const PrintColumn& p = po.columns.back();
            c.X = p.X + p.Width + 2 * po.ColumnSpace + po.LineWidthV;
        }
        if (isQrField(m_file, f)) {
            c.Width = po.MMtoPixelsHor(qrSettings(m_file, f).sizeMm);
        } else if (f == kRecordIdField) {
            qint32 highest = 0;
            for (int r : m_records)
                highest = qMax(highest, m_file.records.RecordAt(r).RecID());
            c.Width = po.GetTextWidth(QString(QString::number(highest).size(), u'8'));
        } else {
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
                if (text.contains(u'\n') || text.contains(u'\r')) {
                    for (const QString& line : text.split(lineBreaks()))
                        widest = qMax(widest, po.GetTextWidth(line));
                } else {
                    widest = qMax(widest, po.GetTextWidth(text));
                }
            }
            c.Width = widest + 2 * indent;
            po.setFont(s.font);
            // A text field wraps at its length in characters when its values are wider.
            const auto& def = m_file.fields.at(f);
            // (at least ten characters: short fields are not worth wrapping)
            const int wrapAt = po.GetTextWidth(QString(qMax(10, int(def.width())), u'h'));
            if (!(s.options & TPrintObject::kNoWrap) && isTextType(def.type()) && c.Width > wrapAt)
                c.Width = wrapAt;
        }
        const QString caption = f == kRecordIdField ? QString() : m_file.plainFieldName(f);
        c.Width = qMax(c.Width, po.GetTextWidth(caption));
        if (c.Width == 0)
            c.Width = 30;
        po.columns.push_back(c);
    }
    const PrintColumn& last = po.columns.back();
    po.TotalWidth = po.columns.size() > 1 ? last.X + last.Width : 0;
    if (framed)
        po.TotalWidth += po.ColumnSpace;
}

void ListPrinter::autoFit(TPrintObject& po)
{
    // The factor by which the columns may grow or must shrink to fill the printable width.
    const auto scale = [&] {
        int sum = 0;
        for (size_t i = 1; i < po.columns.size(); ++i)
            sum += po.columns[i].Width;
        const int room = po.TotalPageWidthPixels - po.LeftMargin - po.RightMargin;
        return sum > 0 ? double(room + sum - po.TotalWidth) / sum : 1.0;
    };
    int size = m_settings.font.pointSize;
    for (int pass = 0; pass < 2; ++pass) {
        const int next = qBound(2, int(std::lround(size * scale())), 72);
        if (next == size)
            break;
        size = next;
        m_settings.font.pointSize = size;
        layoutColumns(po);
    }
    if (scale() < 1 && size > 2) {
        m_settings.font.pointSize = size - 1;
        layoutColumns(po);
    }
}

void ListPrinter::startPage(TPrintObject& po, bool first)
{
    const ListPrintSettings& s = m_settings;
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
    m_rowsOnPage = 0;
    if (!(first || (s.options & TPrintObject::kTitlesEveryPage)))
        return;
    const bool lined = (po.LijstOpties & TPrintObject::kHorizontalLines) || po.IsBlockTheme();
    if (lined)
        po.LastYPosition += po.lineWidthH;
    po.LastYPosition += po.LineSpace;
    const bool shading = !(s.options & TPrintObject::kNoShading);
    for (int i = 1; i < int(po.columns.size()); ++i) {
        if (shading && (po.theme != ListTheme::Columns || po.ShadeThis(i)))
            po.ShadeCell(i, QColor(po.GraySet, po.GraySet, po.GraySet), 0);
        const int f = po.columns[size_t(i)].Knr;
        if (f != kRecordIdField)
            po.WriteColumnText(0, i, m_file.plainFieldName(f),
                               shading && s.shadingPercent < 50 ? QColor(Qt::black) : s.fontColour);
    }
    if (lined) {
        po.LastYPosition = po.TopOfList - po.LineSpace;
        po.DrawRecordLine();
        po.LastYPosition += po.LineSpace + po.lineWidthH;
    }
    po.NextLine();
    const quint32 saved = po.LijstOpties;
    const int savedWidth = po.lineWidthH;
    if (po.theme == ListTheme::Columns || po.theme == ListTheme::Bars) {
        po.LijstOpties |= TPrintObject::kHorizontalLines;
        po.lineWidthH = s.lineWidth;
    }
    po.DrawRecordLine();
    po.LastYPosition += po.LineSpace;
    po.LijstOpties = saved;
    po.lineWidthH = savedWidth;
}

void ListPrinter::printRow(TPrintObject& po, int recordIndex, int printed)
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
        std::optional<CellLook> look; // conditional formatting
    };
    std::vector<Cell> cells(po.columns.size());
    int single = lineHeight;
    int lineCount = 1;
    // A column that starts past the right margin prints nothing, so it must not make the row
    // taller either.
    const int edge = po.TotalPageWidthPixels - po.RightMargin - po.LeftMargin;
    for (size_t i = 1; i < po.columns.size(); ++i) {
        const PrintColumn& c = po.columns[i];
        Cell& cell = cells[i];
        cell.font = s.font;
        if (c.X >= edge)
            continue;
        const int f = c.Knr;
        if (isQrField(m_file, f)) {
            cell.qr = true;
            cell.qrSide = c.Width;
            if (!cellText(recordIndex, f).isEmpty())
                single = qMax(single, po.MMtoPixelsVer(qrSettings(m_file, f).sizeMm));
            continue;
        }
        const auto kix = barcodeSettings(m_file, f);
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
        cell.look = printLook(m_file, m_engine.get(), recordIndex, f);
        if (cell.look && cell.look->style >= 0)
            cell.font.style = TVeldVoorwaarde::fontStyle(cell.look->style);
        if (s.options & TPrintObject::kNoWrap)
            text.replace(lineBreaks(), u" "_qs);
        cell.lines =
            (s.options & TPrintObject::kNoWrap) ? QStringList{text} : po.wrapLines(text, c.Width);
        lineCount = qMax(lineCount, int(cell.lines.size()));
    }
    const int total = qMax(single, lineCount * lineHeight);
    // A row that does not fit goes to the next page, unless the page has no row yet: then it
    // prints here, cut off at the bottom, instead of pushing blank pages for ever.
    if (m_rowsOnPage > 0 && po.LastYPosition + total > po.pageBottom())
        startPage(po, false);
    const int top = po.LastYPosition;
    const bool shading = !(s.options & TPrintObject::kNoShading);
    const QColor grey(po.GraySet, po.GraySet, po.GraySet);
    const int light = int(std::lround((100 - s.shadingPercent / 2.0) * 2.55));
    for (size_t i = 1; i < po.columns.size(); ++i) {
        const int col = int(i);
        po.LastYPosition = top;
        if (shading) {
            std::optional<QColor> fill;
            if ((po.theme == ListTheme::Columns && po.ShadeThis(col)) ||
                (po.theme == ListTheme::Bars && po.ShadeThis(printed)))
                fill = grey;
            else if ((po.theme == ListTheme::Luxury && po.ShadeThis(printed)) ||
                     (po.theme == ListTheme::Blocks && po.ShadeThis(col + printed)))
                fill = QColor(light, light, light);
            if (fill)
                po.ShadeCell(col, *fill, total);
        }
        const Cell& cell = cells[i];
        const PrintColumn& c = po.columns[i];
        if (cell.look && cell.look->background >= 0)
            po.ShadeCell(col, storedColour(cell.look->background), total);
        if (cell.qr) {
            const QString text = cellText(recordIndex, c.Knr);
            const QrSettings q = qrSettings(m_file, c.Knr);
            const QrMatrix m = encodeQr(text, q.quietZone, QrEncoding(q.encoding));
            if (!m.fault.isEmpty()) {
                warn(QStringLiteral("QR-Code: %1 (%2)").arg(m.fault, m_file.plainFieldName(c.Knr)));
                po.WriteColumnText(0, col, m.fault, Qt::red);
            } else if (!m.isEmpty()) {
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
        for (int l = 0; l < cell.lines.size(); ++l) {
            po.LastYPosition = top + l * lineHeight;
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
    po.LastYPosition = top + total;
    po.DrawRecordLine();
    po.BottomOfList = po.LastYPosition - po.lineWidthH;
    po.LastYPosition += po.LineSpace;
    ++m_rowsOnPage;
}

int ListPrinter::run(PrintCanvas& canvas, bool dry)
{
    const ListPrintSettings& s = m_settings;
    TPrintObject po(canvas);
    po.LijstOpties = s.options;
    po.theme = ListTheme(s.theme);
    po.LineSpace = s.lineSpace;
    po.lineWidthH = (s.options & TPrintObject::kHorizontalLines) ? s.lineWidth : 0;
    po.LineWidthV = (s.options & TPrintObject::kVerticalLines) ? s.lineWidth : 0;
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
    po.StartProefPrint(dry);
    po.AantalPaginas = dry ? 0 : m_countedPages;
    po.PagNum = 1;
    startPage(po, true);
    int row = 0;
    int printed = 1;
    for (int r : m_records) {
        if (m_progress && !m_progress(++row, int(m_records.size())))
            return -1;
        printRow(po, r, printed++);
    }
    po.BottomOfList = po.LastYPosition;
    po.DrawColumnLines(1, int(po.columns.size()) - 1);
    if (!dry && !canvas.finish())
        return -1;
    return po.PagNum;
}

PrintFont printFont(const FontRecord& f, const PrintFont& fallback)
{
    PrintFont font{f.name(), f.pointSize(), f.style()};
    if (font.family.isEmpty())
        font.family = fallback.family;
    if (font.pointSize < 2 || font.pointSize > 500)
        font.pointSize = fallback.pointSize;
    return font;
}

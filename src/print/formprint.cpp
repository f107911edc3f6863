#include "formprint.h"

#include "barcode.h"
#include "printobject.h"
#include "qrcode.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dateformat.h"

#include <cmath>

namespace {

QImage qrPicture(const QrMatrix& m)
{
    QImage image(m.side, m.side, QImage::Format_RGB32);
    for (int y = 0; y < m.side; ++y)
        for (int x = 0; x < m.side; ++x)
            image.setPixel(x, y, m.at(x, y) ? 0xFF000000 : 0xFFFFFFFF);
    return image;
}

} // namespace

FormPrintSettings FormPrintSettings::fromFile(const AddressFile& file)
{
    FormPrintSettings s;
    const QStringList parts = file.options.value(QStringLiteral("FPR"), 0).split(u'\t');
    const auto number = [&](int i, int fallback, int low, int high) {
        bool ok = false;
        const int v = parts.value(i).toInt(&ok);
        return ok && v >= low && v <= high ? v : fallback;
    };
    if (parts.size() >= 8) {
        s.options = quint32(parts[0].toLongLong());
        s.ownText = parts[1];
        s.ownText.replace(QStringLiteral("\u00FF\u00FD"), QStringLiteral("\t"));
        s.topMm = number(2, 15, 0, 500);
        s.bottomMm = number(3, 15, 0, 500);
        s.leftMm = number(4, 15, 0, 500);
        s.rightMm = number(5, 15, 0, 500);
        s.lineSpace = qMax(2, number(6, 2, 0, 500));
        s.columnSpace = number(7, 10, 0, 500);
        s.lineWidth = number(8, 1, 0, 99);
        s.shadingPercent = number(13, 5, 0, 100);
        const QStringList keys = parts.value(10).split(u';');
        for (int i = 1; i < keys.size(); ++i)
            if (const int f = file.fields.fieldOfKey(keys[i].toInt()); f > 0)
                s.fields.push_back(f);
    }
    if (s.fields.empty())
        for (int f = 1; f <= file.fieldCount(); ++f)
            s.fields.push_back(f);
    return s;
}

FormPrinter::FormPrinter(const AddressFile& file, FormPrintSettings settings,
                         std::vector<int> records)
    : m_file(file), m_settings(std::move(settings)), m_records(std::move(records)),
      m_engine(std::make_unique<FormulaEngine>(file)), m_now(file.clock().now())
{}

FormPrinter::~FormPrinter() = default;

int FormPrinter::dryRun(PrintCanvas& canvas)
{
    m_countedPages = run(canvas, true);
    return m_countedPages;
}

int FormPrinter::print(PrintCanvas& canvas)
{
    return run(canvas, false);
}

void FormPrinter::newPage(TPrintObject& po)
{
    po.NewPage();
    ++po.PagNum;
    po.SetTopOfPage();
    po.PrintExtraInfo(m_fileName, m_settings.ownText, m_date);
    m_pageEmpty = true;
}

void FormPrinter::printRecord(TPrintObject& po, int recordIndex, bool first)
{
    const FormPrintSettings& s = m_settings;
    if (!first && (s.options & kRecordOnNewPage) && !m_pageEmpty)
        newPage(po);
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    const int lineHeight = po.GetLineHeightPixels();
    const PrintColumn& value = po.columns[1];
    for (const int f : s.fields) {
        const bool qr = isQrField(m_file, f);
        const QString text = qr || barcodeSettings(m_file, f) ? KixStr(m_file, recordIndex, f)
                                                              : m_engine->displayText(rec, f);
        if (text.isEmpty() && (s.options & kLeaveEmptyOut))
            continue;
        QStringList lines;
        int height = lineHeight;
        QrMatrix matrix;
        if (qr) {
            const QrSettings q = qrSettings(m_file, f);
            matrix = encodeQr(m_engine->displayText(rec, f), q.quietZone, QrEncoding(q.encoding));
            if (!matrix.fault.isEmpty()) {
                m_warnings.removeAll(QStringLiteral("QR-Code: ") + matrix.fault);
                m_warnings.append(QStringLiteral("QR-Code: ") + matrix.fault);
                lines = QStringList{matrix.fault};
            } else if (!matrix.isEmpty()) {
                height = qMax(height, po.MMtoPixelsVer(q.sizeMm));
            }
        } else {
            lines = po.wrapLines(text, value.Width);
            height = qMax(height, int(lines.size()) * lineHeight);
        }
        // A field that does not fit starts a new page, unless the page is still empty: then
        // it prints here, cut off at the bottom.
        if (!m_pageEmpty && po.LastYPosition + height > po.pageBottom())
            newPage(po);
        const int top = po.LastYPosition;
        po.WriteLine(0, top, m_file.plainFieldName(f));
        if (!matrix.isEmpty()) {
            const int side =
                qMin(po.MMtoPixelsHor(qrSettings(m_file, f).sizeMm), po.pageBottom() - top);
            po.DrawImage(QRect(value.X + po.LeftMargin, top, side, side), qrPicture(matrix));
        }
        for (int l = 0; l < lines.size() && top + l * lineHeight < po.pageBottom(); ++l) {
            po.LastYPosition = top + l * lineHeight;
            po.WriteColumnText(0, 1, lines[l]);
        }
        po.LastYPosition = top + height + po.LineSpace;
        m_pageEmpty = false;
    }
    // Records are set apart by a line.
    po.LastYPosition += po.LineSpace;
    po.DrawLine(po.LeftMargin, po.LastYPosition, po.LeftMargin + po.TotalWidth, po.LastYPosition,
                qMax(1, s.lineWidth));
    po.LastYPosition += po.LineSpace + qMax(1, s.lineWidth);
}

int FormPrinter::run(PrintCanvas& canvas, bool dry)
{
    const FormPrintSettings& s = m_settings;
    TPrintObject po(canvas);
    po.LijstOpties = s.options & (TPrintObject::kHeaderItems | TPrintObject::kHeaderEveryPage |
                                  TPrintObject::kTime);
    po.LineSpace = s.lineSpace;
    po.SetMargins(s.topMm, s.bottomMm, s.leftMm, s.rightMm);
    po.setFont(s.font);
    po.ColumnSpace = (s.options & TPrintObject::kAutoColumnSpace)
                         ? po.GetTextWidth(QStringLiteral("n")) / 2
                         : s.columnSpace;
    int captions = 0;
    for (const int f : s.fields)
        captions = qMax(captions, po.GetTextWidth(m_file.plainFieldName(f)));
    PrintColumn value;
    value.X = captions + 3 * po.ColumnSpace;
    value.Width = qMax(30, po.TotalWidth - value.X - po.ColumnSpace);
    po.columns.assign(1, PrintColumn());
    po.columns.push_back(value);
    m_date = dateformat::format((s.options & TPrintObject::kTime) ? u"d mmm yyyy  hh:nn"
                                                                  : u"dd mmm yyyy",
                                m_now, m_file.numberFormat);
    po.StartProefPrint(dry);
    po.AantalPaginas = dry ? 0 : m_countedPages;
    po.PagNum = 1;
    po.SetTopOfPage();
    po.PrintExtraInfo(m_fileName, s.ownText, m_date);
    m_pageEmpty = true;
    bool first = true;
    for (const int r : m_records) {
        printRecord(po, r, first);
        first = false;
    }
    if (!dry && !canvas.finish())
        return -1;
    return po.PagNum;
}

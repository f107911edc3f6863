/*
 * Prints records as a form: each chosen field's caption in a first column and its value in a
 * second, as wrapped text, a picture, barcode text or a QR code, with a line between records.
 * FormPrintSettings reads and writes its settings as the tab-separated "FPR" option under key 0.
 * FormPrinter lays out the same way in both modes: dryRun counts pages, and print shows that count
 * as the page total (0 when no dry run was made). The print object's current Y position and
 * m_pageEmpty carry the layout state from one printRecord call to the next.
 */
#include "formprint.h"

#include "barcode.h"
#include "imageprovider.h"
#include "printobject.h"
#include "qrcode.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dateformat.h"
#include "search/simplesearch.h"

#include <QFont>
#include <cmath>

namespace {

QImage qrPicture(const QrMatrix& m)
{
    // One pixel per module, black when set and white when not; printRecord draws it into a square
    // of the QR size.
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
    // Values are read only when there are at least 8 parts. A missing or invalid number falls back
    // to its default, so a left margin of "abc" gives 15.
    const QStringList parts = file.options.value(QStringLiteral("FPR"), 0).split(u'\t');
    const auto number = [&](int i, int fallback, int low, int high) {
        bool ok = false;
        const int v = parts.value(i).toInt(&ok);
        return ok && v >= low && v <= high ? v : fallback;
    };
    if (parts.size() >= 8) {
        s.options = quint32(parts[0].toLongLong());
        s.ownText = parts[1];
        // Tabs in the own text are stored as the pair U+00FF U+00FD so they cannot split the
        // option; store does the reverse.
        s.ownText.replace(QStringLiteral("\u00FF\u00FD"), QStringLiteral("\t"));
        s.topMm = number(2, 15, 0, 500);
        s.bottomMm = number(3, 15, 0, 500);
        s.leftMm = number(4, 15, 0, 500);
        s.rightMm = number(5, 15, 0, 500);
        // The line space is at least 2, even when 0 or 1 is stored.
        s.lineSpace = qMax(2, number(6, 2, 0, 500));
        s.columnSpace = number(7, 10, 0, 500);
        s.lineWidth = number(8, 1, 0, 99);
        s.shadingPercent = number(13, 5, 0, 100);
        s.pictureHeightMm = number(11, 30, 10, 500);
        s.memoLineLimit = qMax(2, number(12, 15, 0, 9999));
        QFont font;
        // The font is taken only when it parses and has a family. Style bits are 1 bold, 2 italic,
        // 4 underline and 8 strike-out, the same as store uses.
        if (!parts.value(9).isEmpty() && font.fromString(parts[9]) && !font.family().isEmpty())
            s.font = PrintFont{font.family(), qMax(2, font.pointSize()),
                               quint8((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) |
                                      (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0))};
        // Part 10 is a count followed by field keys, separated by ";". The count is skipped, and
        // keys that match no field are dropped.
        const QStringList keys = parts.value(10).split(u';');
        for (int i = 1; i < keys.size(); ++i)
            if (const int f = file.fields.fieldOfKey(keys[i].toInt()); f > 0)
                s.fields.push_back(f);
    }
    // Without any usable field, every field from 1 to fieldCount is printed.
    if (s.fields.empty())
        for (int f = 1; f <= file.fieldCount(); ++f)
            s.fields.push_back(f);
    return s;
}

bool FormPrintSettings::store(AddressFile& file) const
{
    const QString tag = QStringLiteral("FPR");
    const QString before = file.options.value(tag, 0);
    QFont f(font.family, font.pointSize);
    f.setBold(font.style & 1);
    f.setItalic(font.style & 2);
    f.setUnderline(font.style & 4);
    f.setStrikeOut(font.style & 8);
    QStringList keys{QString::number(fields.size())};
    for (const int field : fields)
        keys << QString::number(file.fields.isValid(field) ? file.fields.at(field).key() : 0);
    // The own text is cut to 124 characters before its tabs are escaped.
    QString text = ownText.left(124);
    text.replace(u'\t', QStringLiteral("\u00FF\u00FD"));
    const QStringList parts{QString::number(options),
                            text,
                            QString::number(topMm),
                            QString::number(bottomMm),
                            QString::number(leftMm),
                            QString::number(rightMm),
                            QString::number(lineSpace),
                            QString::number(columnSpace),
                            QString::number(lineWidth),
                            f.toString(),
                            keys.join(u';'),
                            QString::number(qBound(10, pictureHeightMm, 500)),
                            QString::number(memoLineLimit < 2 ? 15 : memoLineLimit),
                            QString::number(qBound(0, shadingPercent, 100))};
    const QString value = parts.join(u'\t');
    file.options.SetData(tag, 0, value);
    // True only when the option text really changed.
    return value != before;
}

// The time is read once, so both runs and every page show the same date.
FormPrinter::FormPrinter(const AddressFile& file, FormPrintSettings settings,
                         std::vector<int> records)
    : m_file(file), m_settings(std::move(settings)), m_records(std::move(records)),
      m_engine(std::make_unique<FormulaEngine>(file)), m_now(file.clock().now())
{}

FormPrinter::~FormPrinter() = default;

int FormPrinter::dryRun(PrintCanvas& canvas)
{
    // The dry run's page count becomes the real run's page total.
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
    // The fresh page counts as empty, so the next field does not break to yet another page.
    m_pageEmpty = true;
}

void FormPrinter::printRecord(TPrintObject& po, int recordIndex, bool first)
{
    const FormPrintSettings& s = m_settings;
    // With kRecordOnNewPage, every record after the first starts a new page, unless the page has
    // nothing on it yet.
    if (!first && (s.options & kRecordOnNewPage) && !m_pageEmpty)
        newPage(po);
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    const int lineHeight = po.GetLineHeightPixels();
    const PrintColumn& value = po.columns[1];
    for (const int f : s.fields) {
        const bool qr = isQrField(m_file, f);
        const int type = m_file.fields.isValid(f) ? m_file.fields.at(f).type() : -1;
        QImage picture;
        // Pictures are fetched only for type 11 fields when an image provider is set, sized to the
        // value column width and the picture height setting.
        if (m_images && type == 11)
            picture = m_images->picture(m_file, recordIndex, f,
                                        QSize(value.Width, po.MMtoPixelsVer(s.pictureHeightMm)));
        const QString text = qr || barcodeSettings(m_file, f) ? KixStr(m_file, recordIndex, f)
                             : m_memos && type == 10          ? m_memos->memoText(rec, f)
                                                              : m_engine->displayText(rec, f);
        // With kLeaveEmptyOut, a field with neither text nor picture is skipped completely,
        // caption included.
        if (text.isEmpty() && picture.isNull() && (s.options & kLeaveEmptyOut))
            continue;
        QStringList lines;
        int height = lineHeight;
        QrMatrix matrix;
        if (qr) {
            const QrSettings q = qrSettings(m_file, f);
            // The QR code encodes the display text, not KixStr with its lead characters. A fault
            // appears once in the warnings, moved to the end, and is printed in place of the code.
            matrix = encodeQr(m_engine->displayText(rec, f), q.quietZone, QrEncoding(q.encoding));
            if (!matrix.fault.isEmpty()) {
                m_warnings.removeAll(QStringLiteral("QR-Code: ") + matrix.fault);
                m_warnings.append(QStringLiteral("QR-Code: ") + matrix.fault);
                lines = QStringList{matrix.fault};
            } else if (!matrix.isEmpty()) {
                height = qMax(height, po.MMtoPixelsVer(q.sizeMm));
            }
        } else if (!picture.isNull()) {
            height = qMax(height, picture.height());
        } else {
            // The text is wrapped to the value column width: 4 lines of 50 pixels give a height of
            // 200.
            lines = po.wrapLines(text, value.Width);
            height = qMax(height, int(lines.size()) * lineHeight);
        }
        // A field that does not fit starts a new page, unless the page is still empty: then
        // it prints here, cut off at the bottom. Lines of text that fill more than a page
        // (a long memo) go on over the following pages instead.
        const bool pageLong = lines.size() > 1 && height > po.pageBottom() - po.LastYPosition;
        // A long text needs room only for its first line before it may start here.
        if (!m_pageEmpty && po.LastYPosition + (pageLong ? lineHeight : height) > po.pageBottom())
            newPage(po);
        const int top = po.LastYPosition;
        po.WriteLine(0, top, m_file.plainFieldName(f));
        if (!picture.isNull()) {
            // A picture taller than the rest of the page is cut to fit, with its width scaled to
            // match: 400×300 with 150 pixels left is drawn as 200×150.
            const int h = qMin(picture.height(), po.pageBottom() - top);
            const int w = picture.width() * h / qMax(1, picture.height());
            po.DrawImage(QRect(value.X + po.LeftMargin, top, w, h), picture);
        }
        if (!matrix.isEmpty()) {
            const int side =
                qMin(po.MMtoPixelsHor(qrSettings(m_file, f).sizeMm), po.pageBottom() - top);
            po.DrawImage(QRect(value.X + po.LeftMargin, top, side, side), qrPicture(matrix));
        }
        // Line by line, breaking to a new page whenever the next line would pass the bottom; pages
        // that get a line are then marked as not empty.
        if (pageLong) {
            po.LastYPosition = top;
            for (const QString& line : lines) {
                if (po.LastYPosition + lineHeight > po.pageBottom()) {
                    newPage(po);
                    m_pageEmpty = false;
                }
                po.WriteColumnText(0, 1, line);
                po.NextLine();
            }
            po.LastYPosition += po.LineSpace;
            m_pageEmpty = false;
            continue;
        }
        // Lines past the page bottom are dropped; then Y moves below the tallest part (text,
        // picture or QR code) plus the line space.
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
    // Only the header, header-on-every-page and time bits are passed to the print object.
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
    // The value column starts three column spaces after the widest printed caption and fills the
    // rest of the width, less one column space, with at least 30 pixels.
    value.X = captions + 3 * po.ColumnSpace;
    value.Width = qMax(30, po.TotalWidth - value.X - po.ColumnSpace);
    po.columns.assign(1, PrintColumn());
    po.columns.push_back(value);
    m_date = dateformat::format((s.options & TPrintObject::kTime) ? u"d mmm yyyy  hh:nn"
                                                                  : u"dd mmm yyyy",
                                m_now, m_file.numberFormat);
    po.StartProefPrint(dry);
    // The page total is 0 during the dry run; the real run uses the count from the last dryRun.
    po.AantalPaginas = dry ? 0 : m_countedPages;
    po.PagNum = 1;
    po.SetTopOfPage();
    po.PrintExtraInfo(m_fileName, s.ownText, m_date);
    m_pageEmpty = true;
    bool first = true;
    int done = 0;
    for (const int r : m_records) {
        // The progress callback gets the number done and the total; returning false cancels the
        // run with -1, as does a canvas that fails to finish.
        if (m_progress && !m_progress(++done, int(m_records.size())))
            return -1;
        printRecord(po, r, first);
        first = false;
    }
    if (!dry && !canvas.finish())
        return -1;
    return po.PagNum;
}

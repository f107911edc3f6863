/*
 * Lays out address-file records as labels on sheets. `LabelLayout::fromFile` decodes the file's
 * byte blocks into text lines, free texts and background pictures, and `quick` builds a plain
 * stacked layout instead. `labelRun` gives every copy of every record a page, row and column, so
 * `dryRun` only counts pages, while `print` walks the same plan, starting pages and calling
 * `printLabel` per slot. `printLabel` draws backgrounds and pictures, then the free texts, then
 * the field lines, and the outline last. Background images are loaded once and kept in
 * `m_backgroundImages` for every later label of the job.
 */
#include "labelprint.h"

#include "barcode.h"
#include "imageprovider.h"
#include "listprint.h"
#include "qrcode.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dateformat.h"
#include "core/fieldtypes.h"
#include "core/holidays.h"
#include "core/numberformat.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace {

// Field number 255 means the record ID rather than a file field: `fromFile` keeps it although it
// is no field, and `valueText` prints `RecID()` for it.
constexpr int kRecordIdField = 255;

// Breaks each line at blanks so that it fits `width`; a word wider than that stays whole
// (it is cut at the label's edge when printed).
QStringList wrapLines(const PrintCanvas& canvas, const QStringList& lines, int width)
{
    QStringList out;
    for (const QString& line : lines) {
        // A line that already fits is passed through unchanged and never split.
        if (canvas.textWidth(line) <= width) {
            out << line;
            continue;
        }
        QString current;
        // Splitting on single blanks turns a run of blanks into empty words, which are joined back
        // with one blank each.
        for (const QString& word : line.split(u' ')) {
            const QString tried = current.isEmpty() ? word : current + u' ' + word;
            // The first word always goes into `current`, even when wider than `width`. Example:
            // when "ab cd" fits but "ab cd ef" does not, the result is "ab cd" and then "ef".
            if (!current.isEmpty() && canvas.textWidth(tried) > width) {
                out << current;
                current = word;
            } else {
                current = tried;
            }
        }
        // The last partial line is always kept.
        out << current;
    }
    return out;
}

} // namespace

// Only the first occurrence of each code is handled, in table order, so text inserted by an
// earlier code is searched by the later ones. Example: "Printed #D" becomes "Printed " followed by
// the date as "dd mmm yyyy".
QString expandLabelCodes(QString text, const QDateTime& now, const QString& caption,
                         const QString& holiday)
{
    const NumberFormat nf;
    const auto date = [&](const char16_t* pattern) { return dateformat::format(pattern, now, nf); };
    // Every value is computed up front, even when the text holds no code.
    const std::pair<char16_t, QString> codes[] = {
        {u'D', date(u"dd mmm yyyy")},
        {u'T', date(u"hh:mm")},
        {u'W', QString::number(now.date().weekNumber())},
        {u'B', caption},
        {u'N', date(u"ddd")},
        {u'M', date(u"dddd")},
        {u'A', date(u"dd/mm/yyyy")},
        {u'J', date(u"yyyy")},
        {u'U', dateformat::format(u"hh:mm", now.toUTC(), nf)},
        {u'F', holiday},
    };
    for (const auto& [code, value] : codes) {
        const QString mark = QString(u'#') + QChar(code);
        const qsizetype at = text.indexOf(mark);
        if (at < 0)
            continue;
        // "&#X" escapes a code: the ampersand is dropped and "#X" stays in the text as written.
        if (at > 0 && text[at - 1] == u'&')
            text.remove(at - 1, 1);
        else
            text.replace(at, 2, value);
    }
    return text;
}

LabelLayout LabelLayout::fromFile(const AddressFile& file)
{
    LabelLayout l;
    const auto& b = file.labelSettings;
    // Fixed byte offsets in `labelSettings`: 32-bit values at 0 and 4, line count at 8, option
    // bytes at 9 and 10, font record from 12.
    l.sheetFileId = b.i32(0);
    l.sheetId = b.i32(4);
    l.optionsA = b.u8(9);
    l.optionsB = b.u8(10);
    FontRecord f;
    f.assign(b.data() + 12);
    l.font = printFont(f, l.font);
    // The layout block holds room for 100 items when the file has more than 50 fields, otherwise
    // 50; the stored count is capped to that.
    const int room = file.fieldCount() > 50 ? 100 : 50;
    const int count = std::min(int(b.u8(8)), room);
    for (int i = 0; i < count; ++i) {
        // Each item is `kLabelLayoutItem` bytes: field at byte 0, 16-bit top and left
        // (little-endian, tenths of a millimetre) at 2 and 4, style at 6, 32-bit size at 8.
        const uchar* p = file.labelLayout.data() + i * AddressFile::kLabelLayoutItem;
        LabelLine line;
        line.field = p[0];
        line.top = p[2] | (p[3] << 8);
        line.left = p[4] | (p[5] << 8);
        line.style = p[6];
        line.size = qint32(p[8] | (p[9] << 8) | (p[10] << 16) | (quint32(p[11]) << 24));
        // Lines whose field is no longer valid are dropped, except the record ID line.
        if (line.field == kRecordIdField || file.fields.isValid(line.field))
            l.lines.push_back(line);
    }
    // Free texts exist only when the header flag is set; without it the free-text font equals the
    // main font.
    if (file.header.flags() & AddressFileHeader::kLabelExtraPresent) {
        l.extraFont = printFont(file.labelExtraFont, l.font);
        // Ten free-text slots of 8 bytes each; their texts come from option "XSV" with a 1-based
        // index.
        for (int i = 0; i < 10; ++i) {
            const uchar* p = file.labelExtraFields.data() + 8 * i;
            LabelExtraText t;
            t.flags = p[0];
            t.top = p[1] | (p[2] << 8);
            t.left = p[3] | (p[4] << 8);
            t.style = p[5];
            t.text = file.options.value(QStringLiteral("XSV"), i + 1);
            // A slot is kept only when flagged as shown and its text is non-empty.
            if ((t.flags & LabelExtraText::kShown) && !t.text.isEmpty())
                l.extras.push_back(t);
        }
    } else {
        l.extraFont = l.font;
    }
    // Three background slots of 20 bytes: four little-endian 32-bit values (top, left, height,
    // width), the keep-proportions byte at 16, and the file name from option "SFG" with a 1-based
    // index.
    for (int i = 0; i < 3; ++i) {
        const uchar* p = file.labelGroups.data() + 20 * i;
        LabelBackground b;
        b.top = qint32(p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24));
        b.left = qint32(p[4] | (p[5] << 8) | (p[6] << 16) | (quint32(p[7]) << 24));
        b.height = qint32(p[8] | (p[9] << 8) | (p[10] << 16) | (quint32(p[11]) << 24));
        b.width = qint32(p[12] | (p[13] << 8) | (p[14] << 16) | (quint32(p[15]) << 24));
        b.keepProportions = p[16];
        b.file = file.options.value(QStringLiteral("SFG"), i + 1);
        // Backgrounds without a positive size or a file name are skipped.
        if (b.width > 0 && b.height > 0 && !b.file.isEmpty())
            l.backgrounds.push_back(b);
    }
    // Lines end up ordered by top, then left; the stable sort keeps the file order for identical
    // positions. `printLabel` relies on this order for relative spacing, which compares each line
    // with the one before it.
    std::stable_sort(l.lines.begin(), l.lines.end(), [](const LabelLine& x, const LabelLine& y) {
        return x.top != y.top ? x.top < y.top : x.left < y.left;
    });
    return l;
}

LabelLayout LabelLayout::quick(const std::vector<int>& fields, const PrintFont& font)
{
    LabelLayout l;
    // Quick layouts are never centred: text starts at the label's top-left corner.
    l.optionsA = kNoVerticalCentre | kNoHorizontalCentre;
    l.font = font;
    // A line of text is about 1.2 times its point size: points to tenths of a millimetre.
    const int pitch = int(std::lround(font.pointSize * 1.2 * 254.0 / 72.0));
    int top = 0;
    for (int f : fields) {
        l.lines.push_back({f, top, 0, 0, 0});
        top += pitch;
    }
    return l;
}

// Fills slots left to right, then row by row, starting at the 1-based `startRow`/`startColumn`
// when they are in range and at 1 otherwise.
std::vector<LabelSlot> labelRun(const std::vector<int>& records, const LabelSheet& sheet,
                                const LabelRunOptions& o)
{
    const int across = std::max(1, int(sheet.across));
    const int down = std::max(1, int(sheet.down));
    // Counts as started whenever either start value is positive, even one that is out of range.
    const bool started = o.startRow > 0 || o.startColumn > 0;
    int row = o.startRow >= 1 && o.startRow <= down ? o.startRow : 1;
    int column = o.startColumn >= 1 && o.startColumn <= across ? o.startColumn : 1;
    int page = 1;
    const int copies = std::max(1, o.copies);
    std::vector<LabelSlot> placed;
    placed.reserve(records.size() * size_t(copies));
    auto place = [&](int record) {
        // A new page begins only when another label needs a row past `down`, so a full last page
        // never adds an empty one.
        if (row > down) {
            ++page;
            row = 1;
        }
        placed.push_back({record, page, row, column});
        if (++column > across) {
            column = 1;
            ++row;
        }
    };
    // Example with records {a, b}, two copies and three across: collated and started gives a b / a
    // b on two rows; collated without a start gives a b a / b; uncollated gives a a b / b.
    if (o.collate) {
        for (int pass = 0; pass < copies; ++pass) {
            // A pass that ended inside a row: the next one begins on a fresh row.
            if (pass > 0 && started && column != 1) {
                column = 1;
                ++row;
            }
            for (int r : records)
                place(r);
        }
    } else {
        for (int r : records)
            for (int c = 0; c < copies; ++c)
                place(r);
    }
    return placed;
}

LabelPrinter::LabelPrinter(const AddressFile& file, LabelSheet sheet, LabelLayout layout,
                           std::vector<int> records, LabelRunOptions options)
    : m_file(file), m_sheet(std::move(sheet)), m_layout(std::move(layout)),
      m_records(std::move(records)), m_options(options),
      m_engine(std::make_unique<FormulaEngine>(file)), m_now(file.clock().now())
{}

LabelPrinter::~LabelPrinter() = default;

bool LabelPrinter::landscape() const
{
    // An explicit portrait flag wins over landscape; without either, a sheet with fewer rows than
    // columns is printed landscape (for example 2 down and 3 across).
    if (m_sheet.options & LabelSheet::kPortrait)
        return false;
    if (m_sheet.options & LabelSheet::kLandscape)
        return true;
    return m_sheet.down > 0 && m_sheet.down < m_sheet.across;
}

int LabelPrinter::px(double mm, int resolution) const
{
    // Millimetres to device pixels: 25.4 mm at 300 dpi gives 300.
    return int(std::lround(mm * resolution / 25.4));
}

QString LabelPrinter::valueText(int record, int field) const
{
    const TGegevens& rec = m_file.records.RecordAt(record);
    if (field == kRecordIdField)
        return QString::number(rec.RecID());
    // Fields that are not valid print as empty text.
    if (!m_file.fields.isValid(field))
        return QString();
    return m_engine->displayText(rec, field);
}

bool LabelPrinter::isPictureLine(const LabelLine& line) const
{
    // Only graphic fields and QR fields are drawn as pictures; everything else goes through the
    // text path in `printLabel`.
    if (!m_file.fields.isValid(line.field))
        return false;
    return m_file.fields.at(line.field).type() == quint8(FieldType::Grafisch) ||
           isQrField(m_file, line.field);
}

void LabelPrinter::drawPictures(PrintCanvas& canvas, int record, QPoint origin, int lineMax)
{
    const int rx = canvas.resolutionX();
    const int ry = canvas.resolutionY();
    // The cache is rebuilt only when its size differs from the layout's, so files are loaded once
    // per job. Missing files stay as null entries, so their warning is added once.
    if (m_backgroundImages.size() != m_layout.backgrounds.size()) {
        m_backgroundImages.clear();
        for (const LabelBackground& b : m_layout.backgrounds) {
            // Relative file names are resolved against `m_folder` when it is set.
            const QString path = QFileInfo(b.file).isAbsolute() || m_folder.isEmpty()
                                     ? b.file
                                     : QDir(m_folder).filePath(b.file);
            QImage image(path);
            if (image.isNull()) {
                const QString w = QStringLiteral("Afbeelding niet gevonden: %1").arg(path);
                if (!m_warnings.contains(w))
                    m_warnings.append(w);
            }
            m_backgroundImages.push_back(image);
        }
    }
    for (size_t i = 0; i < m_layout.backgrounds.size(); ++i) {
        const LabelBackground& b = m_layout.backgrounds[i];
        const QImage& image = m_backgroundImages[i];
        if (image.isNull())
            continue;
        // Layout sizes are tenths of a millimetre and 254 tenths make an inch. Example: 500 tenths
        // at 300 dpi gives 591 px.
        QSize box(int(std::lround(b.width * rx / 254.0)), int(std::lround(b.height * ry / 254.0)));
        if (b.keepProportions)
            box = image.size().scaled(box, Qt::KeepAspectRatio);
        const QPoint at(origin.x() + int(std::lround(b.left * rx / 254.0)),
                        origin.y() + int(std::lround(b.top * ry / 254.0)));
        // Height is cut at the label's bottom, `lineMax`; width is not cut.
        box.setHeight(std::min(box.height(), lineMax - at.y()));
        // A box cut to zero or less height is not drawn.
        if (!box.isEmpty())
            canvas.drawImage(QRect(at, box), image);
    }
    for (const LabelLine& line : m_layout.lines) {
        if (!isPictureLine(line))
            continue;
        const QPoint at(origin.x() + int(std::lround(line.left * rx / 254.0)),
                        origin.y() + int(std::lround(line.top * ry / 254.0)));
        if (isQrField(m_file, line.field)) {
            const QrSettings q = qrSettings(m_file, line.field);
            // A size on the line overrides the QR settings' size in millimetres.
            const int tenths = line.size > 0 ? line.size : q.sizeMm * 10;
            const int side = std::min(int(std::lround(tenths * rx / 254.0)), lineMax - at.y());
            const QrMatrix m =
                encodeQr(valueText(record, line.field), q.quietZone, QrEncoding(q.encoding));
            // An encoding fault gives one warning per message and field, and that code is not
            // drawn.
            if (!m.fault.isEmpty()) {
                const QString w = QStringLiteral("QR-Code: %1 (%2)")
                                      .arg(m.fault, m_file.plainFieldName(line.field));
                if (!m_warnings.contains(w))
                    m_warnings.append(w);
                continue;
            }
            if (m.isEmpty() || side <= 0)
                continue;
            // Whole pixels per module keep modules even. Example: side 100 and 29 modules give
            // factor 3, drawn at 87 px. Below factor 1 it warns and squeezes the code into `side`.
            const int factor = side / m.side;
            if (factor < 1 && !m_warnings.contains(qrTooSmallMessage()))
                m_warnings.append(qrTooSmallMessage());
            const int drawn = factor < 1 ? side : factor * m.side;
            // One pixel per module; `drawImage` scales it to `drawn`.
            QImage image(m.side, m.side, QImage::Format_RGB32);
            for (int y = 0; y < m.side; ++y)
                for (int x = 0; x < m.side; ++x)
                    image.setPixel(x, y, m.at(x, y) ? 0xFF000000 : 0xFFFFFFFF);
            canvas.drawImage(QRect(at, QSize(drawn, drawn)), image);
        } else if (m_images && line.size > 0) {
            const int side = int(std::lround(line.size * rx / 254.0));
            const QImage image = m_images->picture(m_file, record, line.field,
                                                   QSize(side, std::min(side, lineMax - at.y())));
            if (!image.isNull())
                canvas.drawImage(QRect(at, image.size()), image);
        }
    }
}

QPoint LabelPrinter::labelOrigin(const PrintCanvas& canvas, int row, int column) const
{
    const int rx = canvas.resolutionX();
    const int ry = canvas.resolutionY();
    double side = m_sheet.sizes[LabelSheet::SideMargin];
    double top = m_sheet.sizes[LabelSheet::TopMargin];
    // For envelopes the margins follow the feed method: 1, 2, 3 and 6 add the spare width to the
    // side margin, 5 adds half of it; method 1 replaces the top margin with the spare height, 2
    // with half of it.
    if (m_sheet.isEnvelope()) {
        // Envelopes lie in the feed as the printer takes them: shift to where they are.
        const double pageW = canvas.sheetSize().width() * 25.4 / rx;
        const double pageH = canvas.sheetSize().height() * 25.4 / ry;
        const double spareW = pageW - m_sheet.sizes[LabelSheet::Width];
        const double spareH = pageH - m_sheet.sizes[LabelSheet::Height];
        const int method = m_sheet.feedMethod();
        if (spareW > 0) {
            if (method == 1 || method == 2 || method == 3 || method == 6)
                side += spareW;
            else if (method == 5)
                side += spareW / 2;
        }
        if (spareH > 0) {
            if (method == 1)
                top = spareH;
            else if (method == 2)
                top = spareH / 2;
        }
    }
    // Coordinates are relative to the printable area, so the gutters are subtracted. Example:
    // column 2, pitch 70 mm, side margin 5 mm is 75 mm, or 886 px at 300 dpi, before the gutter.
    const QMargins g = canvas.gutters();
    // Column 1 stays inside the printable area.
    const int x = std::max(
        0, px((column - 1) * m_sheet.sizes[LabelSheet::HorizontalPitch] + side, rx) - g.left());
    // Unlike `x`, `y` is not held at zero; `printLabel`'s bottom guard relies on that for row 1.
    const int y = px((row - 1) * m_sheet.sizes[LabelSheet::VerticalPitch] + top, ry) - g.top();
    return {x, y};
}

int LabelPrinter::dryRun(PrintCanvas&)
{
    // Pages come from the slot plan alone; the canvas is not touched.
    const auto placed = labelRun(m_records, m_sheet, m_options);
    return placed.empty() ? 0 : placed.back().page;
}

int LabelPrinter::print(PrintCanvas& canvas)
{
    const auto placed = labelRun(m_records, m_sheet, m_options);
    int page = 1;
    for (const LabelSlot& s : placed) {
        // Pages are started before the first label placed on each later page.
        while (page < s.page) {
            canvas.newPage();
            ++page;
        }
        printLabel(canvas, s.record, s.row, s.column);
    }
    // A failing `finish` returns -1; otherwise the result is the page count, or 0 for no slots.
    if (!canvas.finish())
        return -1;
    return placed.empty() ? 0 : page;
}

void LabelPrinter::printLabel(PrintCanvas& canvas, int record, int row, int column)
{
    const int rx = canvas.resolutionX();
    const int ry = canvas.resolutionY();
    const QPoint origin = labelOrigin(canvas, row, column);
    const int labelW = px(m_sheet.sizes[LabelSheet::Width], rx);
    const int labelH = px(m_sheet.sizes[LabelSheet::Height], ry);
    const int lineMax = origin.y() + labelH;
    const quint8 a = m_layout.optionsA;
    const auto tenthsX = [&](int t) { return int(std::lround(t * rx / 254.0)); };
    const auto tenthsY = [&](int t) { return int(std::lround(t * ry / 254.0)); };

    // Pictures go first, so texts print over them.
    drawPictures(canvas, record, origin, lineMax);

    // The free texts, at their place or centred, cut to the label's width.
    if (!m_layout.extras.empty()) {
        // The holiday name is looked up for the job's date; it is empty when the file has no
        // holiday table.
        const QString holiday =
            m_file.holidays ? m_file.holidays->holidayName(m_now.date()) : QString();
        for (const LabelExtraText& t : m_layout.extras) {
            PrintFont f = m_layout.extraFont;
            f.style |= t.style;
            canvas.setFont(f);
            QString text = expandLabelCodes(t.text, m_now, m_fileName, holiday);
            // Characters are dropped from the end until the text fits the label's width.
            while (!text.isEmpty() && canvas.textWidth(text) > labelW)
                text.chop(1);
            const int y = origin.y() + tenthsY(t.top);
            // A free text that is empty or would pass the label's bottom is skipped.
            if (text.isEmpty() || y + canvas.lineHeight() > lineMax)
                continue;
            // A non-centred text keeps its left position unless that would push it past the
            // label's right edge.
            const int x = (t.flags & LabelExtraText::kCentred)
                              ? (labelW - canvas.textWidth(text)) / 2
                              : std::min(tenthsX(t.left), labelW - canvas.textWidth(text));
            canvas.drawText(origin.x() + x, y, text, Qt::black);
        }
    }

    // The text lines with what they show, and where each lands.
    struct Item
    {
        const LabelLine* line;
        QString caption;
        QStringList value;
        int x = 0;
        int y = 0;
        int width = 0;
    };
    std::vector<Item> items;
    for (const LabelLine& line : m_layout.lines) {
        if (isPictureLine(line))
            continue;
        Item it{&line, {}, {}};
        // Barcode fields never get a caption.
        const bool barcode =
            m_file.fields.isValid(line.field) &&
            m_file.fields.at(line.field).type() == quint8(FieldType::Streepjescode);
        // The field's caption byte: 1 or 2 asks for a caption; with 2, and without all-captions,
        // the name becomes its own first line.
        const int mode = m_file.fields.isValid(line.field)
                             ? m_file.fields.at(line.field).u8(FieldDef::LabelCaptionOff)
                             : 0;
        const QString text = valueText(record, line.field);
        // Multi-line values become separate lines, and a trailing carriage return is dropped from
        // each.
        it.value = text.split(u'\n');
        for (QString& v : it.value)
            if (v.endsWith(u'\r'))
                v.chop(1);
        if (!barcode && ((a & LabelLayout::kAllCaptions) || mode == 1 || mode == 2)) {
            const QString name = line.field == kRecordIdField ? QStringLiteral("Record ID")
                                                              : m_file.plainFieldName(line.field);
            if (mode == 2 && !(a & LabelLayout::kAllCaptions))
                it.value.prepend(name);
            else
                it.caption = name + u' ';
        }
        items.push_back(std::move(it));
    }
    // With no text lines, only the outline is added.
    if (items.empty()) {
        drawOutline(canvas, origin, labelW, labelH);
        return;
    }

    // Empty lines give their row to the lines below.
    std::map<int, int> shift; // top -> tenths moved up
    // A row counts as empty only when every item at its top is empty; each following row moves up
    // by the distance the empty rows took. Example: rows at 0, 50 and 100 with 50 empty give
    // shifts 0, 0 and 50, so row 100 prints at 50. An empty last row moves nothing.
    if (m_layout.optionsB & LabelLayout::kSkipEmptyLines) {
        std::map<int, bool> rowEmpty;
        for (const Item& it : items) {
            const bool empty = it.caption.isEmpty() && it.value.join(QString()).isEmpty();
            auto [pos, fresh] = rowEmpty.emplace(it.line->top, empty);
            if (!fresh)
                pos->second = pos->second && empty;
        }
        int moved = 0;
        for (auto r = rowEmpty.begin(); r != rowEmpty.end(); ++r) {
            shift[r->first] = moved;
            const auto next = std::next(r);
            if (r->second && next != rowEmpty.end())
                moved += next->first - r->first;
        }
    }
    const auto topOf = [&](const Item& it) {
        return it.line->top - (shift.empty() ? 0 : shift[it.line->top]);
    };

    PrintFont font = m_layout.font;
    int highest = INT_MAX, lowest = INT_MIN, lowestHeight = 0;
    for (Item& it : items) {
        // Captions are measured in the base font and values in the line's styled font; wrapping
        // uses the width left after the line's left offset and its caption.
        canvas.setFont(m_layout.font);
        const int captionWidth = canvas.textWidth(it.caption);
        font.style = m_layout.font.style | it.line->style;
        canvas.setFont(font);
        if (a & LabelLayout::kWrap)
            it.value = wrapLines(canvas, it.value, labelW - tenthsX(it.line->left) - captionWidth);
        const int top = topOf(it);
        highest = std::min(highest, top);
        // With `>=`, the last item on the lowest row sets the block's bottom line height.
        if (top >= lowest) {
            lowest = top;
            lowestHeight = canvas.lineHeight() * int(it.value.size());
        }
        int w = 0;
        for (const QString& v : it.value)
            w = std::max(w, canvas.textWidth(v));
        it.width = w;
    }
    // Example: tops 0 and 100 tenths at 300 dpi give 118 px, plus 2 lines of 40 px, so blockH is
    // 198.
    const int blockH = tenthsY(lowest - highest) + lowestHeight;
    const int vOffset =
        (a & LabelLayout::kNoVerticalCentre) ? 0 : (labelH - blockH) / 2 - tenthsY(highest);

    // Horizontal positions, relative spacing along a row.
    canvas.setFont(m_layout.font);
    for (size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        it.x = tenthsX(it.line->left);
        // On a shared row, the item follows the previous item's real caption and value width, plus
        // the designed gap minus the width of the previous field's name, at least 1 px.
        if ((a & LabelLayout::kRelativeSpacing) && i > 0 &&
            items[i - 1].line->top == it.line->top) {
            const Item& prev = items[i - 1];
            const QString designed = prev.line->field == kRecordIdField
                                         ? QStringLiteral("Record ID")
                                         : m_file.plainFieldName(prev.line->field);
            const int gap =
                std::max(1, tenthsX(it.line->left - prev.line->left) - canvas.textWidth(designed));
            it.x = prev.x + canvas.textWidth(prev.caption) + prev.width + gap;
        }
        it.y = tenthsY(topOf(it));
    }
    int deltaX = 0;
    if (!(a & LabelLayout::kNoHorizontalCentre)) {
        int minStart = INT_MAX, maxEnd = INT_MIN;
        for (const Item& it : items) {
            minStart = std::min(minStart, it.x);
            maxEnd = std::max(maxEnd, it.x + canvas.textWidth(it.caption) + it.width);
        }
        // Example: labelW 600, minStart 50, maxEnd 350 give deltaX 100, so the span runs from 150
        // to 450. A negative shift instead moves the leftmost item to the label's left edge.
        deltaX = (labelW + minStart - maxEnd) / 2 - minStart;
        if (deltaX < 0)
            deltaX = -minStart;
    }

    // Keep the bottom row on the page: a label whose text would pass the printable bottom
    // moves up, never above its own top.
    int lift = 0;
    // The printable bottom is measured from the printable area's top. The lift is the overshoot,
    // but never more than the distance from the text's top up to the label's top; for row 1 that
    // top is held at zero.
    if (!(a & LabelLayout::kNoBottomGuard)) {
        const int printableBottom =
            canvas.sheetSize().height() - canvas.gutters().top() - canvas.gutters().bottom();
        const int textBottom = origin.y() + vOffset + tenthsY(highest) + blockH;
        const int textTop = origin.y() + vOffset + tenthsY(highest);
        if (textBottom > printableBottom)
            lift =
                std::min(textBottom - printableBottom,
                         std::max(0, textTop - (row == 1 ? std::max(0, origin.y()) : origin.y())));
    }

    const int right = origin.x() + labelW;
    for (const Item& it : items) {
        font.style = m_layout.font.style | it.line->style;
        int x = origin.x() + it.x + deltaX;
        int y = origin.y() + it.y + vOffset - lift;
        if (!it.caption.isEmpty()) {
            canvas.setFont(m_layout.font);
            const int cw = canvas.textWidth(it.caption);
            // Right-aligned captions end where the value begins.
            const int cx =
                (a & LabelLayout::kRightAlignCaptions) ? std::max(origin.x(), x - cw) : x;
            // A caption that does not fit in height and width is left out entirely.
            if (y + canvas.lineHeight() <= lineMax && cx + cw <= right)
                canvas.drawText(cx, y, it.caption, Qt::black);
            if (!(a & LabelLayout::kRightAlignCaptions))
                x += cw;
        }
        canvas.setFont(font);
        const int lh = canvas.lineHeight();
        // The first value line always prints, even past the label's bottom.
        for (qsizetype n = 0; n < it.value.size(); ++n) {
            // Never into the next label: at least the first line, then what fits.
            if (n > 0 && y + lh > lineMax)
                break;
            QString v = it.value[n];
            // Each value line is shortened at its end until it ends before the label's right edge.
            while (!v.isEmpty() && x + canvas.textWidth(v) > right)
                v.chop(1);
            if (!v.isEmpty())
                canvas.drawText(x, y, v, Qt::black);
            y += lh;
        }
    }

    drawOutline(canvas, origin, labelW, labelH);
}

void LabelPrinter::drawOutline(PrintCanvas& canvas, QPoint origin, int labelW, int labelH) const
{
    // Outlines are drawn when either the run options or the layout asks for them.
    if (!m_options.outlines && !(m_layout.optionsB & LabelLayout::kOutlines))
        return;
    const QRect r(origin, QSize(labelW, labelH));
    // `QRect` right and bottom are left + width − 1 and top + height − 1, so the frame stays
    // inside the label's box.
    canvas.drawLine(r.left(), r.top(), r.right(), r.top(), 1, Qt::black);
    canvas.drawLine(r.right(), r.top(), r.right(), r.bottom(), 1, Qt::black);
    canvas.drawLine(r.left(), r.bottom(), r.right(), r.bottom(), 1, Qt::black);
    canvas.drawLine(r.left(), r.top(), r.left(), r.bottom(), 1, Qt::black);
}

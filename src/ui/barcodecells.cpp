/*
 * Paints barcode fields inside table cells: QR fields as a bitmap encoded from the record's print
 * text, other barcode fields as text in a barcode font. drawCell returns false whenever it draws
 * nothing, so the caller can tell whether the cell was painted. QR bitmaps are cached across
 * calls, keyed by quiet zone, encoding and text.
 */
#include "barcodecells.h"

#include "core/addressfile.h"
#include "print/barcode.h"
#include "print/qrcode.h"

#include <QCache>
#include <QFont>
#include <QPainter>

namespace {

constexpr int kBarcodeType = 38;
constexpr quint8 kDisplayToggle = 0x01;

} // namespace

namespace barcodecells {

QFont barcodeFont(const FontRecord& f)
{
    // A missing font name falls back to "KIX Barcode", and a point size outside 2..499 becomes 10.
    QFont font(f.name().isEmpty() ? QStringLiteral("KIX Barcode") : f.name(),
               f.pointSize() > 1 && f.pointSize() < 500 ? f.pointSize() : 10);
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    font.setBold(f.style() & 1);
    font.setItalic(f.style() & 2);
    font.setUnderline(f.style() & 4);
    font.setStrikeOut(f.style() & 8);
    return font;
}

bool showsCode(const AddressFile& file, int field)
{
    // Only barcode-type fields with the display bit set in their flags byte are drawn as codes.
    return file.fields.isValid(field) && file.fields.at(field).type() == kBarcodeType &&
           (file.fields.at(field).u8(FieldDef::Flags18Off) & kDisplayToggle);
}

QImage qrPicture(const AddressFile& file, int field, const QString& text, QString* fault)
{
    if (text.isEmpty())
        return QImage();
    const QrSettings q = qrSettings(file, field);
    // Painting asks for the same codes again and again while scrolling.
    static QCache<QString, QImage> cache(400);
    // The key holds every input to encodeQr, so a change of quiet zone or encoding makes a new
    // entry; the tab separators keep "1", "23" apart from "12", "3".
    const QString key = QStringLiteral("%1\t%2\t%3").arg(q.quietZone).arg(q.encoding).arg(text);
    if (const QImage* hit = cache.object(key))
        return *hit;
    const QrMatrix m = encodeQr(text, q.quietZone, QrEncoding(q.encoding));
    if (fault)
        *fault = m.fault;
    if (m.isEmpty())
        return QImage();
    QImage image(m.side, m.side, QImage::Format_RGB32);
    for (int y = 0; y < m.side; ++y)
        for (int x = 0; x < m.side; ++x)
            image.setPixel(x, y, m.at(x, y) ? 0xFF000000 : 0xFFFFFFFF);
    // Only successful encodings are cached; each costs 1, so up to 400 codes are kept.
    cache.insert(key, new QImage(image));
    return image;
}

bool drawCell(QPainter* p, const QRect& box, const AddressFile& file, int recordIndex, int field,
              int alignment)
{
    if (!showsCode(file, field) || !file.records.isRecord(recordIndex))
        return false;
    if (isQrField(file, field)) {
        const QString text = file.records.RecordAt(recordIndex).PrintStr(field);
        const QImage code = qrPicture(file, field, text);
        if (code.isNull())
            return false;
        // Whole pixels per module where the cell allows, else scaled down.
        const int room = qMin(box.width(), box.height()) - 2;
        const int factor = room / code.width();
        const int side = factor >= 1 ? factor * code.width() : qMax(1, room);
        QRect place(0, 0, side, side);
        place.moveCenter(box.center());
        // Centred by default; left or right alignment keeps a 1-pixel margin from the cell edge.
        if (alignment & Qt::AlignLeft)
            place.moveLeft(box.left() + 1);
        else if (alignment & Qt::AlignRight)
            place.moveRight(box.right() - 1);
        p->fillRect(place, Qt::white);
        p->drawImage(place, code);
        return true;
    }
    const auto kix = barcodeSettings(file, field);
    if (!kix)
        return false;
    const QString code = KixStr(file, recordIndex, field);
    if (code.isEmpty())
        return false;
    p->setFont(barcodeFont(kix->letter()));
    p->setPen(Qt::black);
    // The code is inset 2 pixels on each side and is always vertically centred on a single line.
    p->drawText(box.adjusted(2, 0, -2, 0),
                (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                code);
    return true;
}

} // namespace barcodecells

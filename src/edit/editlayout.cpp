/*
 * Converts a file's stored layout from the resolution it was saved at to the screen's. That covers
 * field positions, memo and picture widths, free labels and shapes in the options, and a manually
 * placed background picture. The new resolution is then written to the header, so a second call
 * with the same screen changes nothing. BackgroundPicture reads and writes its settings as
 * tab-separated parts of the "BSA" entry and works out the picture's rectangle on a page.
 */
#include "editlayout.h"

#include "core/addressfile.h"

#include <QDir>
#include <QStringList>

#include <cmath>

namespace editlayout {

int scaledPosition(int value, int storedDpi, int screenDpi)
{
    // A stored resolution of 0 or 1, or a screen value of 0 or less, leaves positions unchanged.
    if (storedDpi <= 1 || screenDpi <= 0 || storedDpi == screenDpi)
        return value;
    // Trace for 96 to 120 dpi: 120 / 96 = 1.25, and 1.25 × 1.04 = 1.3, so position 100 becomes
    // 130. Going down, the factor is multiplied by 0.96154 instead.
    const double factor = double(screenDpi) / storedDpi * (storedDpi < screenDpi ? 1.04 : 0.96154);
    return int(std::nearbyint(value * factor));
}

namespace {

constexpr int kMemoType = 10;
constexpr int kPictureType = 11;

quint16 scaled16(int value, int storedDpi, int screenDpi)
{
    // The result is clamped into the quint16 range, so a large factor cannot wrap.
    return quint16(std::clamp(scaledPosition(value, storedDpi, screenDpi), 0, 65535));
}

} // namespace

bool rescaleToScreen(AddressFile& file, int screenDpi)
{
    const int stored = file.header.i32(AddressFileHeader::ResolutionOff);
    if (stored <= 1 || screenDpi <= 0 || stored == screenDpi)
        return false;
    for (int f = 1; f <= file.fields.count(); ++f) {
        FieldDef& d = file.fields.at(f);
        // 0 means "not placed": it stays 0.
        if (const int x = d.u16(FieldDef::PosXOff); x > 0)
            d.setU16(FieldDef::PosXOff, std::max<quint16>(1, scaled16(x, stored, screenDpi)));
        if (const int y = d.u16(FieldDef::PosYOff); y > 0)
            d.setU16(FieldDef::PosYOff, std::max<quint16>(1, scaled16(y, stored, screenDpi)));
        if (d.type() == kMemoType || d.type() == kPictureType) {
            const int width = d.u8(FieldDef::EditWidthOff);
            // Memo and picture fields have their edit-width byte scaled too, clamped to 0..255.
            d.setU8(FieldDef::EditWidthOff,
                    quint8(std::clamp(scaledPosition(width, stored, screenDpi), 0, 255)));
        }
    }
    // Free labels ("FLB": x and y are parts 3 and 4) and lines and rectangles ("BVL": x, y,
    // width and height are parts 1..4) are placed in the same pixels.
    const auto rescaleParts = [&](const QString& tag, int count, int first, int last) {
        for (int n = 1; n <= count; ++n) {
            // Up to count numbered entries are rescaled. Empty entries are skipped, and parts that
            // are not numbers are left as they are.
            const QString value = file.options.value(tag, n);
            if (value.isEmpty())
                continue;
            QStringList parts = value.split(u'\t');
            for (int i = first; i <= last && i < parts.size(); ++i) {
                bool ok = false;
                const int v = parts.at(i).trimmed().toInt(&ok);
                if (ok)
                    parts[i] = QString::number(scaledPosition(v, stored, screenDpi));
            }
            file.options.SetData(tag, n, parts.join(u'\t'));
        }
    };
    rescaleParts(QStringLiteral("FLB"), 29, 3, 4);
    rescaleParts(QStringLiteral("BVL"), 30, 1, 4);
    BackgroundPicture picture = BackgroundPicture::read(file.options);
    if (picture.style == BackgroundPicture::Manual) {
        picture.top = scaledPosition(picture.top, stored, screenDpi);
        picture.left = scaledPosition(picture.left, stored, screenDpi);
        picture.width = scaledPosition(picture.width, stored, screenDpi);
        picture.height = scaledPosition(picture.height, stored, screenDpi);
        picture.store(file.options);
    }
    // The resolution is written only after every position has been scaled with the old value.
    file.header.setI32(AddressFileHeader::ResolutionOff, screenDpi);
    return true;
}

BackgroundPicture BackgroundPicture::read(const TMynData& store)
{
    BackgroundPicture p;
    const QString tag = QStringLiteral("BSA");
    p.fileName = store.part(tag, 0, 6).trimmed();
    // Without a file name the picture keeps its default settings.
    if (p.fileName.isEmpty())
        return p;
    bool ok = false;
    const int style = store.part(tag, 0, 0).trimmed().toInt(&ok);
    // An unreadable or out-of-range style becomes FitCentre.
    p.style = ok && style >= FitCentre && style <= Original ? style : FitCentre;
    p.top = store.part(tag, 0, 1).trimmed().toInt();
    p.left = store.part(tag, 0, 2).trimmed().toInt();
    p.width = store.part(tag, 0, 3).trimmed().toInt();
    p.height = store.part(tag, 0, 4).trimmed().toInt();
    p.options = store.part(tag, 0, 5).trimmed().toInt();
    return p;
}

void BackgroundPicture::store(TMynData& store) const
{
    const QString tag = QStringLiteral("BSA");
    // A blank file name removes the entry altogether.
    if (fileName.trimmed().isEmpty()) {
        store.DelData(tag, 0);
        return;
    }
    QStringList parts;
    // The parts go in the order read() expects: style (with a negative style written as 0), top,
    // left, width, height and options, then the escaped name as part 6.
    for (const int n : {style < 0 ? 0 : style, top, left, width, height, options})
        parts << QString::number(n);
    parts << TMynData::escapePart(fileName);
    store.SetData(tag, 0, parts.join(u'\t'));
}

QString BackgroundPicture::path(const QString& folder) const
{
    // An absolute name, or an empty folder, gives the name unchanged.
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || folder.isEmpty())
        return fileName;
    return QDir(folder).filePath(fileName);
}

QRect BackgroundPicture::placement(QSize picture, QSize page) const
{
    // None, or a picture with an empty size, gives an empty rectangle.
    if (style == None || picture.isEmpty())
        return {};
    switch (style) {
    case Stretch:
        return QRect(QPoint(0, 0), page);
    case Manual:
        // A manual width or height below 1 is raised to 1.
        return QRect(left, top, std::max(1, width), std::max(1, height));
    case Original:
        return QRect(QPoint(0, 0), picture);
    default: {
        // As large as the page allows, keeping the picture's shape.
        const QSize size = picture.scaled(page, Qt::KeepAspectRatio);
        const int room = page.width() - size.width();
        // y is always 0. Trace: a 400×400 picture on an 800×600 page scales to 600×600, leaving
        // room 200, so FitLeft puts it at x 0, FitRight at 200 and the centred styles at 100.
        const int x = style == FitLeft ? 0 : style == FitRight ? room : room / 2;
        return QRect(QPoint(x, 0), size);
    }
    }
}

} // namespace editlayout

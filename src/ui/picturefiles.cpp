/*
 * Reads picture files for display and caches them for the grid. load checks the file's size and
 * side-file state, reads the EXIF orientation only for the states that carry one, asks the reader
 * for a reduced decode when the box is smaller, then turns the picture upright with rotateFlip and
 * scales down whatever is still too large. GridPictures ties this to the open file: picture finds
 * the record's side file and hands load to the cache as its loader. setFile empties the cache, so
 * no picture of the previous file is shown.
 */
#include "picturefiles.h"

#include "core/addressfile.h"
#include "media/exifdata.h"
#include "media/sidefiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

namespace picturefiles {

QImage rotateFlip(const QImage& image, int code)
{
    // Null images and codes outside 1..7 come back unchanged.
    if (image.isNull() || code <= 0 || code > 7)
        return image;
    QImage out = image;
    // Codes 4..7 mirror first and then turn by code - 4 quarters, so code 6 mirrors and then turns
    // 180°.
    if (code >= 4)
        out = out.mirrored(true, false);
    const int turns = code >= 4 ? code - 4 : code; // quarter turns clockwise
    if (turns > 0)
        out = out.transformed(QTransform().rotate(90.0 * turns));
    return out;
}

QImage load(const QString& path, QSize box, int* orientationCode)
{
    if (orientationCode)
        *orientationCode = 0;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < sidefile::kMinPictureBytes)
        return QImage();
    const int state = sidefile::pictureState(path);
    if (state == 2 || state == 6) // metafiles cannot be read here
        return QImage();
    int code = 0;
    // Only side-file states 4 and 5 take an EXIF orientation; every other state keeps code 0.
    if (state == 4 || state == 5)
        code = exif::rotateFlipCode(exif::orientation(path));
    QImageReader reader(path);
    // Auto-transform is off so the orientation is applied once, by rotateFlip, with the same code
    // that is reported back.
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    if (box.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        QSize size = reader.size();
        // Odd codes turn the picture a quarter, so the stored size is transposed to its upright
        // shape before fitting and the fitted size is transposed back for the reader, which scales
        // before turning. Example: a 4000x3000 file with code 1 in a 300x300 box is fitted as
        // 3000x4000 to 225x300, and the reader is asked for 300x225.
        if (code == 1 || code == 3 || code == 5 || code == 7)
            size.transpose();
        if (size.isValid() && (size.width() > box.width() || size.height() > box.height())) {
            // expandedTo keeps a very thin picture at least 1 pixel wide and high.
            QSize scaled = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            if (code == 1 || code == 3 || code == 5 || code == 7)
                scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    image = rotateFlip(image, code);
    // Catches readers without scaled-size support and sizes they could not report, so the result
    // still fits the box.
    if (box.isValid() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (orientationCode)
        *orientationCode = code;
    return image;
}

QString openFilter()
{
    return QStringLiteral("Afbeeldingen (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.ico *.BMP "
                          "*.JPG *.JPEG *.PNG *.GIF *.TIF *.TIFF *.ICO);;Alle bestanden (*)");
}

} // namespace picturefiles

void GridPictures::setFile(AddressFile* file, const QString& path)
{
    m_file = file;
    m_path = path;
    m_cache.FlushCache();
}

QImage GridPictures::picture(int recordIndex, int field, QSize box)
{
    if (!m_file || !m_file->records.isRecord(recordIndex) || box.isEmpty())
        return QImage();
    SideFiles side(*m_file, m_path);
    // A side-file state of 0 returns here without touching the cache or the disk.
    if (side.state(recordIndex, field) == 0)
        return QImage();
    const qint32 id = m_file->records.RecordAt(recordIndex).RecID();
    const bool ready = m_cache.GetItem(
        id, field, box.width(), box.height(), [&](int w, int h, QImage& out, int& outW, int& outH) {
            const QString name = side.path(recordIndex, field);
            if (name.isEmpty())
                return false;
            // Counts only reads done through this loader.
            ++m_loads;
            out = picturefiles::load(name, QSize(w, h));
            // Small pictures grow to the box, so that the next paint finds them fitting.
            if (!out.isNull() && out.width() < w - 4 && out.height() < h - 4)
                out = out.scaled(QSize(w, h), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // The loader reports the size it actually produced, and a null picture reports
            // failure, which makes picture return a null image.
            outW = out.width();
            outH = out.height();
            return !out.isNull();
        });
    return ready ? m_cache.ShowBitmap() : QImage();
}

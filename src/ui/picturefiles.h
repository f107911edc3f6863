#pragma once

#include "media/graphcache.h"

#include <QImage>
#include <QString>

class AddressFile;

namespace picturefiles {

/// Turns and mirrors a picture by a rotate-flip code (1 rotate 90°, 2 rotate 180°, 3 rotate
/// 270°, 4 mirror horizontally, 5..7 the rotations of 1..3 after the mirror).
QImage rotateFlip(const QImage& image, int code);

/// Loads a picture file shown upright: a JPEG's EXIF orientation is applied. With a `box`
/// the picture is read at most that large, keeping its proportions (a big JPEG is decoded at
/// a reduced size). A file of 100 bytes or less, a metafile or an unreadable file gives a
/// null image. `orientationCode` receives the rotate-flip code that was applied.
QImage load(const QString& path, QSize box = QSize(), int* orientationCode = nullptr);

/// The file name filter of the pictures the program reads.
QString openFilter();

} // namespace picturefiles

/// The picture cache of the grid: pictures of picture fields, read lazily when a cell is
/// painted and kept for the cells painted most recently.
class GridPictures final
{
public:
    /// The open file and where it is stored (its side files lie next to it).
    void setFile(AddressFile* file, const QString& path);
    const QString& path() const { return m_path; }
    /// The record's picture of the field fitted into `box`; a null image when none.
    QImage picture(int recordIndex, int field, QSize box);
    /// After a picture changed.
    void reset(qint32 recordId, int field) { m_cache.Reset(recordId, field); }
    void flush() { m_cache.FlushCache(); }
    /// How many pictures were read from disk (for the benchmark).
    int loads() const { return m_loads; }

private:
    AddressFile* m_file = nullptr;
    QString m_path;
    TGraphCache<QImage> m_cache;
    int m_loads = 0;
};

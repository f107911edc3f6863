/*
 * Loads the picture of a picture field from its side file, turned upright and no larger than the
 * requested box, decoding large photos at reduced size.
 */
#include "sidefilepictures.h"

#include <QImageReader>

SideFilePictures::SideFilePictures(AddressFile& file, const QString& addressFilePath)
    : m_side(file, addressFilePath)
{}

QImage SideFilePictures::picture(const AddressFile&, int recordIndex, int field, QSize box)
{
    if (box.isEmpty() || m_side.state(recordIndex, field) == 0)
        return QImage();
    const QString name = m_side.path(recordIndex, field);
    if (name.isEmpty())
        return QImage();
    QImageReader reader(name);
    reader.setAutoTransform(true); // upright as the camera held it
    QSize size = reader.size();
    // reader.size() gives the stored orientation, and a 90-degree turn swaps it. The scaled size
    // is swapped back because it is requested before the turn. Example: stored 4000x3000 and
    // turned, box 300x300: upright 3000x4000, fitted 225x300, requested as 300x225.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // A large photo is decoded at the size it prints, not at full size.
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height())) {
        QSize scaled = size.scaled(box, Qt::KeepAspectRatio);
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    // This catches an image whose size was not known beforehand or that still came out larger than
    // the box.
    if (!image.isNull() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

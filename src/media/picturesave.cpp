/*
 * Maps a picture field's state to how a changed picture is written back. plan picks the output
 * format, the state the field ends in and the JPEG options, and writerFormat turns that format
 * into the extension string an image writer takes.
 */
#include "picturesave.h"

QString PictureSavePlan::writerFormat() const
{
    // plan never chooses Gif: states 7 and 8 both go to Png. Unwritable gives an empty string, so
    // there is no writer format for metafiles.
    switch (format) {
    case Format::Jpeg:
        return QStringLiteral("jpg");
    case Format::Gif:
        return QStringLiteral("gif");
    case Format::Png:
        return QStringLiteral("png");
    case Format::Tiff:
        return QStringLiteral("tif");
    case Format::Bmp:
        return QStringLiteral("bmp");
    case Format::Ico:
        return QStringLiteral("ico");
    case Format::Unwritable:
        break;
    }
    return QString();
}

namespace picturesave {

PictureSavePlan plan(int state, bool bitmapAsJpeg)
{
    PictureSavePlan p;
    switch (state) {
    case 1:
        if (!bitmapAsJpeg) {
            p.format = PictureSavePlan::Format::Bmp;
            p.state = 1;
            break;
        }
        // With bitmapAsJpeg, a state-1 bitmap takes the JPEG path below and keeps its EXIF block,
        // because state is not 0.
        [[fallthrough]];
    case 0: // a new picture without a format of its own (pasted)
    case 4:
    case 5:
        p.format = PictureSavePlan::Format::Jpeg;
        p.state = 4;
        p.quality = kJpegQuality;
        p.keepExif = state != 0;
        break;
    case 3:
        p.format = PictureSavePlan::Format::Ico;
        p.state = 3;
        break;
    case 7: // no GIF writer on this platform: the picture becomes a PNG
    case 8:
        p.format = PictureSavePlan::Format::Png;
        p.state = 8;
        break;
    case 9:
    case 10:
        p.format = PictureSavePlan::Format::Tiff;
        p.state = 9;
        break;
    default: // 2 and 6: metafiles
        p.format = PictureSavePlan::Format::Unwritable;
        p.state = state;
        break;
    }
    return p;
}

} // namespace picturesave

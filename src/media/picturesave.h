#pragma once

#include <QString>

/// How a picture field's picture is written back when it was changed in the picture window
/// (rotated, pasted, converted): in which format, under which state, and what else happens.
struct PictureSavePlan
{
    enum class Format
    {
        Jpeg,
        Gif,
        Png,
        Tiff,
        Bmp,
        Ico,
        Unwritable, // metafiles: this platform cannot write them; the file stays as it is
    };
    Format format = Format::Unwritable;
    int state = 0;         // the field's state afterwards
    int quality = -1;      // JPEG quality, -1 for other formats
    bool keepExif = false; // carry the EXIF block of the old file over (orientation cleared)
    /// The extension of the format for writers that need it ("jpg", "png", ...).
    QString writerFormat() const;
};

namespace picturesave {

/// JPEG quality of saved pictures.
constexpr int kJpegQuality = 95;
/// The size of a renewed EXIF thumbnail.
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;

/// The plan for a picture of `state`. A bitmap (state 1) becomes a JPEG only when
/// `bitmapAsJpeg` (the answer to "Bewaar bitmap als JPG bestand (nee, is BMP bestand) ?").
PictureSavePlan plan(int state, bool bitmapAsJpeg);

} // namespace picturesave

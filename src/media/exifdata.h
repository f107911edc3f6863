#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

/// What a picture's EXIF block tells: camera, moment, orientation, exposure, GPS position
/// and the embedded thumbnail. Read through exiv2; every failure gives an empty summary.
struct ExifSummary
{
    bool present = false; // the file had EXIF data
    int orientation = 0;  // 1..8, 0 when absent
    QString make;
    QString model;
    QDateTime taken; // DateTimeOriginal, else DateTime
    double exposureSeconds = 0;
    double fNumber = 0;
    double focalLength = 0;
    int iso = 0;
    int flash = -1; // the flash tag, -1 when absent
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    QString comment;
    QByteArray thumbnail; // JPEG bytes, empty when none

    QString camera() const;
};

namespace exif {

/// Reads the EXIF data of a picture file.
ExifSummary read(const QString& path);
/// The orientation tag only (1..8), 0 when absent or unreadable.
int orientation(const QString& path);

/// The rotate-flip code (1 rotate 90°, 2 rotate 180°, 3 rotate 270°, 4 mirror horizontally,
/// 5 rotate 90° and mirror, 6 rotate 180° and mirror, 7 rotate 270° and mirror) that shows a
/// picture with this orientation tag upright; 0 for 1 and unknown values.
int rotateFlipCode(int orientation);

/// "Normaal", "180° gedraaid", ... for an orientation tag.
QString orientationText(int orientation);
/// A position as degrees, minutes and seconds with N/S and E/W.
QString gpsText(double latitude, double longitude);
/// Exposure as "1/n sec." (or "x sec." for long ones), aperture and focal length.
QString exposureText(const ExifSummary& summary);
/// "Ja"/"Nee" with ", Flits aan" / ", Flits uit" / ", Automatisch" from the flash tag.
QString flashText(int flash);

/// Reads a position typed as "latitude, longitude" in decimal degrees (a decimal comma is
/// taken when the parts are separated by a semicolon or a blank). Returns 0, or the message code
/// of the fault: 180 unreadable, 181 latitude outside -90..90, 182 longitude outside -180..180.
int parseGpsInput(const QString& text, double* latitude, double* longitude);

/// The `key: value` lines the command-line tool prints (camera, date, orientation, gps).
QString summaryLines(const ExifSummary& summary);

/// Writes the orientation tag (1..8) into a picture file; false on failure.
bool writeOrientation(const QString& path, int orientation);
/// Sets or (with no values) removes the GPS position of a picture file.
bool writeGps(const QString& path, std::optional<double> latitude, std::optional<double> longitude);
/// Writes camera make, model and moment (used to make pictures for tests).
bool writeCamera(const QString& path, const QString& make, const QString& model,
                 const QDateTime& taken);

/// Carries the EXIF block of `from` over to the newly written JPEG `to`: the orientation tag
/// is cleared (the pixels are upright now), a thumbnail present in `from` is replaced by
/// `thumbnailJpeg` (when given), and the comment "Saved with Lumidex" is added when there is
/// none. Nothing is done when `from` has no EXIF data.
bool carryOver(const QString& from, const QString& to, const QByteArray& thumbnailJpeg);

} // namespace exif

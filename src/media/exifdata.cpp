/*
 * Reads and writes a picture's EXIF data through exiv2 and formats it for display. Every exiv2
 * call runs inside try/catch with the log muted, so failures surface only as an empty summary or
 * false. Reading goes through openImage and find with the helpers text, number, rational and
 * coordinate; writing goes through modify, which opens the file, lets a lambda change a copy of
 * the EXIF data and writes it back. dms and parseGpsInput convert positions between decimal
 * degrees and the degree-minute-second rationals of the GPS tags.
 */
#include "exifdata.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <exiv2/exiv2.hpp>

namespace {

// exiv2 reports through exceptions and a log handler; neither may reach the program.
void silence()
{
    static const bool once = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)once;
}

std::string native(const QString& path)
{
    // exiv2 takes a std::string path, so the name is converted to the file system's encoding, as
    // QFile itself would use.
    return QFile::encodeName(path).toStdString();
}

Exiv2::Image::AutoPtr openImage(const QString& path)
{
    silence();
    // exiv2 reports failures by throwing, so every caller wraps this in try. Metadata is read at
    // once so exifData() is filled for the caller.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(native(path));
    if (image.get())
        image->readMetadata();
    return image;
}

const Exiv2::Exifdatum* find(const Exiv2::ExifData& data, const char* key)
{
    // A key that is present but holds no values counts as absent, so callers may read element 0
    // without a further check.
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end() || it->count() == 0)
        return nullptr;
    return &*it;
}

QString text(const Exiv2::ExifData& data, const char* key)
{
    const Exiv2::Exifdatum* d = find(data, key);
    return d ? QString::fromStdString(d->toString()).trimmed() : QString();
}

double rational(const Exiv2::Exifdatum& d, long n)
{
    const Exiv2::Rational r = d.toRational(n);
    // A zero denominator yields 0 instead of dividing by zero; 1/250 gives 0.004.
    return r.second == 0 ? 0.0 : double(r.first) / double(r.second);
}

double number(const Exiv2::ExifData& data, const char* key)
{
    const Exiv2::Exifdatum* d = find(data, key);
    return d ? rational(*d, 0) : 0.0;
}

std::optional<double> coordinate(const Exiv2::ExifData& data, const char* key, const char* refKey,
                                 char negative)
{
    const Exiv2::Exifdatum* d = find(data, key);
    if (!d || d->count() < 3)
        return std::nullopt;
    // Degrees, minutes and seconds arrive as three rationals; 52/1, 22/1, 3600/100 give 52 + 22/60
    // + 36/3600 ≈ 52.377.
    double v = rational(*d, 0) + rational(*d, 1) / 60.0 + rational(*d, 2) / 3600.0;
    const QString ref = text(data, refKey);
    // The reference letter only sets the sign: S for latitude or W for longitude makes the value
    // negative.
    if (!ref.isEmpty() && ref.at(0).toUpper() == QLatin1Char(negative))
        v = -v;
    return v;
}

// Inverse of coordinate for writing: the sign is dropped, because the reference tag carries it,
// and seconds keep four decimals. Example: 52.375 gives 52/1 22/1 300000/10000.
std::string dms(double value)
{
    value = std::fabs(value);
    const int degrees = int(value);
    const double minutesFull = (value - degrees) * 60.0;
    const int minutes = int(minutesFull);
    const long seconds = std::lround((minutesFull - minutes) * 60.0 * 10000.0);
    return std::to_string(degrees) + "/1 " + std::to_string(minutes) + "/1 " +
           std::to_string(seconds) + "/10000";
}

// Works on a copy of the EXIF data and writes the whole set back; an exception from opening, the
// change or the write gives false.
template <typename Change> bool modify(const QString& path, Change change)
{
    try {
        Exiv2::Image::AutoPtr image = openImage(path);
        if (!image.get())
            return false;
        Exiv2::ExifData data = image->exifData();
        change(data);
        image->setExifData(data);
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QString ExifSummary::camera() const
{
    // When the model already begins with the make, ignoring case, only the model is shown: make
    // ABC with model ABC 100 gives ABC 100. An empty make always matches, which also gives the
    // model alone.
    if (model.startsWith(make, Qt::CaseInsensitive))
        return model;
    return QStringList{make, model}.join(u' ').trimmed();
}

namespace exif {

ExifSummary read(const QString& path)
{
    ExifSummary s;
    try {
        Exiv2::Image::AutoPtr image = openImage(path);
        if (!image.get())
            return s;
        const Exiv2::ExifData& data = image->exifData();
        if (data.empty())
            return s;
        s.present = true;
        if (const Exiv2::Exifdatum* d = find(data, "Exif.Image.Orientation")) {
            const long v = d->toLong(0);
            s.orientation = v >= 1 && v <= 8 ? int(v) : 0;
        }
        s.make = text(data, "Exif.Image.Make");
        s.model = text(data, "Exif.Image.Model");
        QString when = text(data, "Exif.Photo.DateTimeOriginal");
        // Falls back to Exif.Image.DateTime; a text that does not parse in this format leaves
        // taken invalid.
        if (when.isEmpty())
            when = text(data, "Exif.Image.DateTime");
        s.taken = QDateTime::fromString(when, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        s.exposureSeconds = number(data, "Exif.Photo.ExposureTime");
        s.fNumber = number(data, "Exif.Photo.FNumber");
        s.focalLength = number(data, "Exif.Photo.FocalLength");
        if (const Exiv2::Exifdatum* d = find(data, "Exif.Photo.ISOSpeedRatings"))
            s.iso = int(d->toLong(0));
        if (const Exiv2::Exifdatum* d = find(data, "Exif.Photo.Flash"))
            s.flash = int(d->toLong(0));
        s.latitude =
            coordinate(data, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S');
        s.longitude =
            coordinate(data, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W');
        // A position needs both halves; one without the other is dropped.
        if (!s.latitude || !s.longitude) {
            s.latitude.reset();
            s.longitude.reset();
        }
        if (const Exiv2::Exifdatum* d = find(data, "Exif.GPSInfo.GPSAltitude")) {
            double alt = rational(*d, 0);
            if (const Exiv2::Exifdatum* ref = find(data, "Exif.GPSInfo.GPSAltitudeRef");
                ref && ref->toLong(0) == 1)
                alt = -alt;
            s.altitude = alt;
        }
        s.comment = text(data, "Exif.Photo.UserComment");
        const Exiv2::ExifThumbC thumb(data);
        const Exiv2::DataBuf buf = thumb.copy();
        if (buf.size_ > 0)
            s.thumbnail = QByteArray(reinterpret_cast<const char*>(buf.pData_), int(buf.size_));
    } catch (...) {
        // Any exception discards the partial results and returns a fresh, empty summary.
        return ExifSummary{};
    }
    return s;
}

int orientation(const QString& path)
{
    return read(path).orientation;
}

int rotateFlipCode(int orientation)
{
    // Indexed directly by the tag, so index 0 is padding, and tag 1 maps to 0, which means no
    // change.
    static const int codes[] = {0, 0, 4, 2, 6, 7, 1, 5, 3};
    return orientation >= 1 && orientation <= 8 ? codes[orientation] : 0;
}

QString orientationText(int orientation)
{
    switch (orientation) {
    case 1:
        return QStringLiteral("Normaal");
    case 2:
        return QStringLiteral("Horizontaal gespiegeld");
    case 3:
        return QStringLiteral("180° gedraaid");
    case 4:
        return QStringLiteral("Verticaal gespiegeld");
    case 5:
        return QStringLiteral("Gespiegeld, 90° linksom gedraaid");
    case 6:
        return QStringLiteral("90° rechtsom gedraaid");
    case 7:
        return QStringLiteral("Gespiegeld, 90° rechtsom gedraaid");
    case 8:
        return QStringLiteral("90° linksom gedraaid");
    default:
        return QStringLiteral("Onbekend");
    }
}

QString gpsText(double latitude, double longitude)
{
    auto part = [](double v) {
        v = std::fabs(v);
        const int degrees = int(v);
        const double minutesFull = (v - degrees) * 60.0;
        int minutes = int(minutesFull);
        double seconds = (minutesFull - minutes) * 60.0;
        // 59.999 seconds would print as 60.00.
        if (seconds >= 59.995) {
            seconds = 0;
            ++minutes;
        }
        return QString::asprintf("%d°%.2d'%4.2f\"", degrees, minutes, seconds);
    };
    return part(latitude) + (latitude < 0 ? u'S' : u'N') + u' ' + part(longitude) +
           (longitude < 0 ? u'W' : u'E');
}

QString exposureText(const ExifSummary& s)
{
    QString out;
    if (s.exposureSeconds > 0) {
        // Exposures of a second or more print as seconds; shorter ones print as a fraction when
        // 1/x lies within 0.01 of a whole number. Example: 0.004 gives 1/250 sec.; 0.003 gives
        // 333.33, not within 0.01 of 333, so the result is 0.003 sec. (≈ 1/333).
        if (s.exposureSeconds >= 1) {
            out = QString::number(s.exposureSeconds, 'g', 3) + QStringLiteral(" sec.");
        } else {
            const double inverse = 1.0 / s.exposureSeconds;
            const long n = std::lround(inverse);
            if (std::fabs(inverse - double(n)) < 0.01)
                out = QStringLiteral("1/%1 sec.").arg(n);
            else
                out = QStringLiteral("%1 sec. (≈ 1/%2)")
                          .arg(QString::number(s.exposureSeconds, 'g', 3))
                          .arg(n);
        }
    }
    if (s.fNumber > 0)
        out += QStringLiteral("  f/") + QString::number(s.fNumber, 'f', 1);
    if (s.focalLength > 0)
        out += u' ' + QString::number(s.focalLength, 'g', 4) + QStringLiteral("mm");
    // Every part is added with leading blanks, and trimming removes them when earlier parts are
    // missing.
    return out.trimmed();
}

QString flashText(int flash)
{
    if (flash < 0)
        return QString();
    // Bit 0 tells whether the flash fired and bits 3 and 4 give the mode. Example: 0x19 gives Ja,
    // Automatisch.
    QString out = (flash & 0x01) ? QStringLiteral("Ja") : QStringLiteral("Nee");
    switch ((flash >> 3) & 0x03) {
    case 1:
        out += QStringLiteral(", Flits aan");
        break;
    case 2:
        out += QStringLiteral(", Flits uit");
        break;
    case 3:
        out += QStringLiteral(", Automatisch");
        break;
    default:
        break;
    }
    return out;
}

int parseGpsInput(const QString& text, double* latitude, double* longitude)
{
    QString t = text.trimmed();
    QStringList parts;
    // A semicolon always separates the two parts; otherwise a single comma does, and with more
    // commas the parts are split at blanks and their commas read as decimal points. Example: 52,37
    // 4,89 gives 52.37 and 4.89.
    if (t.contains(u';'))
        parts = t.split(u';');
    else if (t.count(u',') == 1)
        parts = t.split(u',');
    else
        parts = t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return 180;
    bool okLat = false;
    bool okLon = false;
    const double lat = parts[0].trimmed().replace(u',', u'.').toDouble(&okLat);
    const double lon = parts[1].trimmed().replace(u',', u'.').toDouble(&okLon);
    if (!okLat || !okLon || !std::isfinite(lat) || !std::isfinite(lon))
        return 180;
    if (std::fabs(lat) > 90)
        return 181;
    if (std::fabs(lon) > 180)
        return 182;
    *latitude = lat;
    *longitude = lon;
    return 0;
}

QString summaryLines(const ExifSummary& s)
{
    QString out;
    out += QStringLiteral("camera: ") + s.camera() + u'\n';
    out +=
        QStringLiteral("date: ") +
        (s.taken.isValid() ? s.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()) +
        u'\n';
    out += QStringLiteral("orientation: ") +
           (s.orientation
                ? QStringLiteral("%1 (%2)").arg(s.orientation).arg(orientationText(s.orientation))
                : QString()) +
           u'\n';
    out += QStringLiteral("gps: ") +
           (s.latitude ? gpsText(*s.latitude, *s.longitude) : QStringLiteral("Niet aanwezig")) +
           u'\n';
    return out;
}

bool writeOrientation(const QString& path, int orientation)
{
    if (orientation < 1 || orientation > 8)
        return false;
    return modify(path, [orientation](Exiv2::ExifData& data) {
        data["Exif.Image.Orientation"] = uint16_t(orientation);
    });
}

bool writeGps(const QString& path, std::optional<double> latitude, std::optional<double> longitude)
{
    // Both values or neither: one alone is refused, as are values out of range, before the file is
    // opened.
    if (latitude.has_value() != longitude.has_value())
        return false;
    if (latitude && (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180))
        return false;
    return modify(path, [&](Exiv2::ExifData& data) {
        // The old position is always erased first, so a call with no values leaves the picture
        // without one.
        for (const char* key : {"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef",
                                "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef"}) {
            const auto it = data.findKey(Exiv2::ExifKey(key));
            if (it != data.end())
                data.erase(it);
        }
        if (!latitude)
            return;
        // The reference tags carry the sign; the rationals from dms are always positive.
        data["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
        data["Exif.GPSInfo.GPSLatitudeRef"] = *latitude < 0 ? "S" : "N";
        data["Exif.GPSInfo.GPSLongitudeRef"] = *longitude < 0 ? "W" : "E";
        Exiv2::URationalValue lat;
        lat.read(dms(*latitude));
        data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
        Exiv2::URationalValue lon;
        lon.read(dms(*longitude));
        data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
    });
}

bool writeCamera(const QString& path, const QString& make, const QString& model,
                 const QDateTime& taken)
{
    return modify(path, [&](Exiv2::ExifData& data) {
        data["Exif.Image.Make"] = make.toStdString();
        data["Exif.Image.Model"] = model.toStdString();
        data["Exif.Photo.DateTimeOriginal"] =
            taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
    });
}

bool carryOver(const QString& from, const QString& to, const QByteArray& thumbnailJpeg)
{
    try {
        Exiv2::Image::AutoPtr source = openImage(from);
        // A source without EXIF data counts as success, because there is nothing to carry over.
        if (!source.get() || source->exifData().empty())
            return true;
        Exiv2::ExifData data = source->exifData();
        // The pixels of the target are upright already, so the tag is set to 1, shown as Normaal.
        data["Exif.Image.Orientation"] = uint16_t(1);
        Exiv2::ExifThumb thumb(data);
        const bool hadThumbnail = thumb.copy().size_ > 0;
        // A thumbnail is only replaced where the source had one; none is added to a source without
        // one.
        if (hadThumbnail && !thumbnailJpeg.isEmpty())
            thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnailJpeg.constData()),
                                   long(thumbnailJpeg.size()));
        if (text(data, "Exif.Photo.UserComment").isEmpty())
            data["Exif.Photo.UserComment"] = "charset=Ascii Saved with Lumidex";
        // The target's EXIF block is replaced by the edited copy of the source's.
        Exiv2::Image::AutoPtr target = openImage(to);
        if (!target.get())
            return false;
        target->setExifData(data);
        target->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace exif

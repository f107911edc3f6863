/*
 * Reads and writes the program's installation settings through one QSettings object in INI form.
 * Typed accessors sit on two primitives, LeesString and LeesInteger, which turn missing or
 * malformed values into defaults instead of failing. The recent-file list is spread over eight
 * numbered keys and rewritten as a whole. The window placement is packed into a fixed 20-byte
 * little-endian value. Option words are merged so that bits owned elsewhere survive a save.
 * Changes are held by QSettings until sync() or until the object is destroyed.
 */
#include "programsettings.h"

#include "documentstate.h"

#include "core/bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Number of recent-file slots: "LastFile" for the first, then "LastFile2" to "LastFile8".
constexpr int kRecentCount = 8;
// Layout of "FormSet": four little-endian 32-bit integers at offsets 0, 4, 8 and 12, then the
// state byte at 16; bytes 17 to 19 are written as zero.
constexpr int kFormSetSize = 20;
enum FormSetOffset
{
    TopOff = 0,
    LeftOff = 4,
    HeightOff = 8,
    WidthOff = 12,
    StateOff = 16
};

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Slot 0 uses the bare name and slot i appends i+1, so index 1 gives "LastFile2" and index 7 gives
// "LastFile8"; no "LastFile1" key is ever used.
QString recentKey(int index)
{
    return index == 0 ? key(settingname::LastFile)
                      : key(settingname::LastFile) + QString::number(index + 1);
}

// An empty folder stays empty, so callers can still see that it is missing; "a/b" becomes "a/b/"
// and "a/b/" is returned unchanged.
QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// cleanPath drops a trailing slash first, so for "/x/y/" the parent checked is "/x". A relative
// path always fails, which sends GetLumidexMap to the program folder.
bool parentExists(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    return QDir::isAbsolutePath(clean) && QFileInfo(QFileInfo(clean).absolutePath()).isDir();
}

} // namespace

TMyReg::TMyReg()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Orvelle"), QStringLiteral("Lumidex3")))
{}

TMyReg::TMyReg(const QString& fileName)
    : m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{}

TMyReg::~TMyReg() = default;

QString TMyReg::fileName() const
{
    return m_settings->fileName();
}

bool TMyReg::sync()
{
    // The status is read after the flush, so a write failure shows up here and not in
    // SchrijfString or SchrijfInteger.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString TMyReg::LeesString(const QString& name) const
{
    const QVariant v = m_settings->value(name);
    // An unquoted comma in a hand-edited file makes QSettings return a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

void TMyReg::SchrijfString(const QString& name, const QString& value)
{
    m_settings->setValue(name, value);
}

qint32 TMyReg::LeesInteger(const QString& name) const
{
    bool ok = false;
    // A hand-written "4294967295" parses as a 64-bit value and wraps to -1, the same as a stored
    // 0xFFFFFFFF; a missing or non-numeric value leaves ok false and gives 0.
    const qint64 v = m_settings->value(name).toLongLong(&ok);
    // Values are 32-bit; an unsigned option word written by hand wraps like the stored one.
    return ok ? qint32(quint32(quint64(v))) : 0;
}

void TMyReg::SchrijfInteger(const QString& name, qint32 value)
{
    m_settings->setValue(name, value);
}

std::optional<WindowPlacement> TMyReg::LeesWinState() const
{
    const QByteArray bytes = m_settings->value(key(settingname::FormSet)).toByteArray();
    // Any other length, including a missing value (an empty array), gives no placement rather than
    // a partly read one.
    if (bytes.size() != kFormSetSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    WindowPlacement w;
    w.top = le::i32(p + TopOff);
    w.left = le::i32(p + LeftOff);
    w.height = le::i32(p + HeightOff);
    w.width = le::i32(p + WidthOff);
    w.state = le::u8(p + StateOff);
    return w;
}

void TMyReg::SchrijfWinState(const WindowPlacement& placement)
{
    // Zero-filled so the bytes after the state byte are stored as zero.
    QByteArray bytes(kFormSetSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    le::setI32(p + TopOff, placement.top);
    le::setI32(p + LeftOff, placement.left);
    le::setI32(p + HeightOff, placement.height);
    le::setI32(p + WidthOff, placement.width);
    le::setU8(p + StateOff, placement.state);
    m_settings->setValue(key(settingname::FormSet), bytes);
}

QStringList TMyReg::recentFiles() const
{
    QStringList files;
    // Empty slots are skipped, so gaps in the stored numbering close up in the returned list.
    for (int i = 0; i < kRecentCount; ++i) {
        const QString f = LeesString(recentKey(i));
        if (!f.isEmpty())
            files.append(f);
    }
    return files;
}

void TMyReg::setRecentFiles(const QStringList& files)
{
    int written = 0;
    for (const QString& f : files) {
        // Stops after eight entries have been written; empty strings do not take up a slot.
        if (written == kRecentCount)
            break;
        if (!f.isEmpty())
            SchrijfString(recentKey(written++), f);
    }
    // Clears every slot after the last one written, so older entries cannot reappear on the next
    // read.
    for (int i = written; i < kRecentCount; ++i)
        m_settings->remove(recentKey(i));
}

void TMyReg::SetLastPath(const QString& fileName)
{
    // The same rules as the menu's list: equal ignoring case moves up, backups never count.
    RecentFiles recent;
    recent.setEntries(recentFiles());
    // The list is rewritten only when add reports a change.
    if (recent.add(fileName))
        setRecentFiles(recent.entries());
}

QString TMyReg::GetLastFile() const
{
    // Returns only the newest entry, and nothing with start action 0 or 1 even when a last file is
    // stored.
    return GetStartActie() == 2 ? LeesString(key(settingname::LastFile)) : QString();
}

int TMyReg::GetStartActie() const
{
    const int v = LeesInteger(key(settingname::StartActie));
    // Negative values, values above 2 and unparsable ones (which read as 0) all give 0.
    return v >= 0 && v <= 2 ? v : 0;
}

quint32 TMyReg::options() const
{
    return quint32(LeesInteger(key(settingname::LmdxOptie)));
}

void TMyReg::SaveOptie(quint32 options)
{
    using programoption::kKeptOnSave;
    // Example: stored 0x00001001 and argument 0 keep the bit 0x1000, which is in kKeptOnSave, and
    // clear 0x1; the result is 0x00001000.
    const quint32 merged = (this->options() & kKeptOnSave) | (options & ~kKeptOnSave);
    SchrijfInteger(key(settingname::LmdxOptie), qint32(merged));
}

void TMyReg::setOptionBits(quint32 bits, bool on)
{
    // Reads the stored word each time, so bits outside `bits` keep their stored values.
    const quint32 v = on ? options() | bits : options() & ~bits;
    SchrijfInteger(key(settingname::LmdxOptie), qint32(v));
}

bool TMyReg::ShowToolBar() const
{
    return !(options() & programoption::kHideToolbar);
}

int TMyReg::editRaster() const
{
    const int v = LeesInteger(key(settingname::EditRaster));
    // A missing value (0) and anything above 99 read as 5.
    return v >= 1 && v <= 99 ? v : 5;
}

bool TMyReg::setEditRaster(int raster)
{
    if (raster < 1 || raster > 99)
        return false;
    SchrijfInteger(key(settingname::EditRaster), raster);
    return true;
}

QString TMyReg::theme() const
{
    const QString t = LeesString(key(settingname::LXRThema));
    return t.isEmpty() ? QStringLiteral("Windows") : t;
}

int TMyReg::LumidexUpDate() const
{
    // Stored as minutes + 1 so that a missing value (0) can mean the default of 5.
    const int v = LeesInteger(key(settingname::LumidexUpdate));
    // Stored 6 gives 5 minutes, stored 1 gives 0 (no checks); a missing value (0) or one above 100
    // gives 5.
    return v >= 1 && v <= 100 ? v - 1 : 5;
}

void TMyReg::setLumidexUpDate(int minutes)
{
    // The value is bounded to 0..99 before the +1, so 150 is stored as 100 and reads back as 99,
    // and a negative value is stored as 1 and reads back as 0.
    SchrijfInteger(key(settingname::LumidexUpdate), qBound(0, minutes, 99) + 1);
}

// The stored folder wins when it begins with the placeholder (it is resolved by the path
// service) or exists. Otherwise the first existing candidate data folder is stored and used.
// A result that is empty, relative or whose parent is gone falls back to the program's folder.
QString TMyReg::GetLumidexMap(const QString& programFolder, const QStringList& dataFolders)
{
    const QString stored = LeesString(key(settingname::LumidexMap));
    // A value with the placeholder prefix is returned without an existence check and is never
    // replaced by a candidate.
    if (stored.startsWith(QLatin1String("?:")))
        return withSlash(stored);

    QString result = stored;
    // Only when the stored folder does not exist is the first existing candidate taken and written
    // back, so later calls find it already stored; if none exists, the stored text stays.
    if (!isFolder(result)) {
        for (const QString& candidate : dataFolders) {
            if (isFolder(candidate)) {
                result = withSlash(candidate);
                SchrijfString(key(settingname::LumidexMap), result);
                break;
            }
        }
    }
    // Example: a stored relative "data" that is no folder, with no existing candidate, fails
    // parentExists and yields the program folder.
    if (result.isEmpty() || !parentExists(result))
        result = programFolder;
    return withSlash(result);
}

QStringList TMyReg::defaultDataFolders()
{
    QStringList folders;
    for (const QString& base :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(base + QStringLiteral("/lumidex"));
    // An installation under another prefix (/opt, a home folder) keeps its shipped files
    // beside the program: <prefix>/bin/lumidex finds <prefix>/share/lumidex.
    if (QCoreApplication::instance()) {
        // applicationDirPath needs an application object, hence the instance check; without one
        // only the XDG folders are returned.
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/../share/lumidex"));
        // Avoids listing the folder twice when the installation prefix is one of the XDG data
        // folders.
        if (!folders.contains(installed))
            folders.append(installed);
    }
    return folders;
}

#include "filepaden.h"

#include "core/fielddef.h"
#include "programsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace {

const QString kPlaceholder = QStringLiteral("?:");

QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

/// The folder part of a name including its "/", empty for a bare name.
QString folderOf(const QString& name)
{
    return name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString hex(quint32 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString systemVolumeRoot(const QString& path)
{
    // A file that is about to be made has no volume yet; its nearest existing folder has.
    QFileInfo info(QDir::cleanPath(path));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return QString();
        info = QFileInfo(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    return storage.isValid() ? storage.rootPath() : QString();
}

QString replacePlaceholder(const QString& path, const QString& drive)
{
    QString rest = path.mid(kPlaceholder.size());
    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    return drive + rest;
}

// %NAME% becomes the variable's value; an unknown or empty name is left as written, and its
// closing "%" may open the next name.
QString expandEnvironment(const QString& path)
{
    QString out;
    qsizetype i = 0;
    while (i < path.size()) {
        const qsizetype open = path.indexOf(QLatin1Char('%'), i);
        if (open < 0) {
            out += path.mid(i);
            break;
        }
        out += path.mid(i, open - i);
        const qsizetype close = path.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) {
            out += path.mid(open);
            break;
        }
        const QString name = path.mid(open + 1, close - open - 1);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            out += qEnvironmentVariable(name.toLocal8Bit().constData());
            i = close + 1;
        } else {
            out += path.mid(open, close - open);
            i = close;
        }
    }
    return out;
}

bool hasScheme(const QString& name)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(name).hasMatch() ||
           name.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

} // namespace

TFilePaden::TFilePaden(TMyReg& settings, QString programFolder, QStringList dataFolders,
                       VolumeRoot volumeRoot)
    : m_settings(settings), m_programFolder(withSlash(programFolder)),
      m_dataFolders(std::move(dataFolders)),
      m_volumeRoot(volumeRoot ? std::move(volumeRoot) : VolumeRoot(systemVolumeRoot))
{
    m_driveExec = driveOf(m_programFolder);
    m_driveLx3 = m_driveExec;
}

QString TFilePaden::driveOf(const QString& path) const
{
    QString root = m_volumeRoot(path);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

void TFilePaden::setFilePath(const QString& fileName)
{
    QString full = fileName;
    if (full.startsWith(kPlaceholder))
        full = replacePlaceholder(full, m_driveLx3);
    else if (QDir::isAbsolutePath(full))
        m_driveLx3 = driveOf(full);

    if (!m_fdata[1].isEmpty()) {
        QFile::remove(m_fdata[1]);
        m_fdata[1].clear();
    }
    m_fdata[0] = full;
    const QString suffix = QFileInfo(full).suffix();
    m_noFname = full.isEmpty() || (suffix.compare(QLatin1String("LX3"), Qt::CaseInsensitive) != 0 &&
                                   suffix.compare(QLatin1String("LX4"), Qt::CaseInsensitive) != 0);
    m_uOpenen = 2;
}

QString TFilePaden::FilePath() const
{
    return m_noFname ? QString() : m_fdata[0];
}

QString TFilePaden::FPonly() const
{
    return folderOf(m_fdata[0]);
}

QString TFilePaden::Fname() const
{
    return m_noFname ? QString() : m_fdata[0].mid(folderOf(m_fdata[0]).size());
}

QString TFilePaden::Caption_Fname() const
{
    // Shown also for files without a name of their own (a template, an imported text file).
    QString name = m_fdata[0].mid(folderOf(m_fdata[0]).size());
    if (name.endsWith(QLatin1String(".LX3"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString TFilePaden::SetDriveLetter(const QString& path, bool useFileDrive) const
{
    if (path.isEmpty())
        return FPonly();
    QString resolved = path;
    if (resolved.startsWith(kPlaceholder))
        resolved = replacePlaceholder(resolved, useFileDrive ? m_driveLx3 : m_driveExec);
    return expandEnvironment(resolved);
}

QString TFilePaden::DefaultMap(const QString& name, int mode) const
{
    if (!name.isEmpty()) {
        const QString resolved = SetDriveLetter(name);
        const QString folder = (mode & 0x01) ? resolved : folderOf(resolved);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return withSlash(folder);
    }
    if (!(mode & 0x02) && !FPonly().isEmpty())
        return FPonly();
    return Workmap();
}

QString TFilePaden::Workmap() const
{
    const QString work = m_settings.LeesString(QString::fromLatin1(settingname::LumidexWork));
    if (!work.isEmpty())
        return withSlash(SetDriveLetter(work));
    if (!FPonly().isEmpty())
        return FPonly();
    return withSlash(QDir::homePath());
}

QString TFilePaden::dataFolder() const
{
    return withSlash(SetDriveLetter(m_settings.GetLumidexMap(m_programFolder, m_dataFolders)));
}

// Candidate folders form a cycle: 0 the data folder, 1 the program's folder, 2 the open file's
// folder. The search starts at the low byte of `preference` and tries all three, or with bit
// 0x1000 only that one. A file found nowhere is given in the first folder tried when a data
// folder is set (so that a message names the place the user chose), else in the last.
QString TFilePaden::ExtraDataPath(const QString& name, int preference) const
{
    if (name.isEmpty())
        return QString();
    const QString resolved = SetDriveLetter(name);
    if (QDir::isAbsolutePath(resolved))
        return resolved;

    const QString candidates[3] = {dataFolder(), m_programFolder, FPonly()};
    const bool dataFolderSet =
        !m_settings.LeesString(QString::fromLatin1(settingname::LumidexMap)).isEmpty();
    const int start = (preference & 0xFF) % 3;
    const int tries = (preference & 0x1000) ? 1 : 3;
    QString first;
    QString last;
    for (int i = 0; i < tries; ++i) {
        const QString& folder = candidates[(start + i) % 3];
        if (folder.isEmpty()) // no open file: never look in the current directory
            continue;
        const QString path = folder + resolved;
        if (QFileInfo::exists(path))
            return path;
        if (first.isEmpty())
            first = path;
        last = path;
    }
    return dataFolderSet ? first : last;
}

QString TFilePaden::MakeFullPath(const QString& name) const
{
    if (name.isEmpty() || hasScheme(name) || QDir::isAbsolutePath(name))
        return name;
    const QString resolved = SetDriveLetter(name);
    // Any relative name, also one with a folder part, counts from the open file's folder: the
    // program's working directory has no meaning to the user.
    if (QDir::isAbsolutePath(resolved) || FPonly().isEmpty())
        return resolved;
    return FPonly() + resolved;
}

QString TFilePaden::PFL_Fname(bool alternative, quint32 fileId)
{
    if (!m_noFname) {
        const QString& name = m_fdata[0];
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return name.left(dot) + QStringLiteral(".PFL");
    }
    if (!alternative)
        return QString();
    m_fdata[1] = Workmap() + hex(fileId, 8) + QStringLiteral(".PFL");
    return m_fdata[1];
}

QString TFilePaden::MemoGraphName(quint32 fileId, quint32 recordId, const FieldDef& field,
                                  int kind) const
{
    return sideFileName(FPonly(), fileId, recordId, field, kind);
}

QString TFilePaden::sideFileSuffix(const FieldDef& field)
{
    // Fields numbered for their side files use that number; older fields use their key.
    const qint32 number = field.value32();
    return number >= 1 && number <= 100 ? hex(quint32(number), 2)
                                        : hex(quint32(field.key()) + 256, 3);
}

QString TFilePaden::sideFileName(const QString& folder, quint32 fileId, quint32 recordId,
                                 const FieldDef& field, int kind)
{
    const QString extension = sideFileExtension(kind);
    if (extension.isEmpty() || folder.isEmpty())
        return QString();
    return folder + hex(fileId, 8) + hex(recordId, 8) + sideFileSuffix(field) + extension;
}

QString TFilePaden::sideFileExtension(int kind)
{
    static const char* const extensions[] = {".bmp", ".wmf", ".ico", ".jpg",  ".jpeg", ".emf",
                                             ".gif", ".png", ".tif", ".tiff", ".lxm"};
    if (kind < 1 || kind > 11)
        return QString();
    return QString::fromLatin1(extensions[kind - 1]);
}

#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class FieldDef;
class TMyReg;

/// The path service: where the program finds and puts files.
///
/// Stored paths may begin with the placeholder "?:" so that an installation with its files can
/// move between disks. Linux has no drive letters; "?:" stands for the mount point of the
/// volume holding the open address file (before a file is opened: the volume of the program's
/// folder). On the root file system that is "", so "?:/werk" is "/werk"; on a stick mounted at
/// /media/anna/STICK it is "/media/anna/STICK/werk". %NAME% is replaced by the environment
/// variable NAME afterwards (unknown names stay as written).
class TFilePaden final
{
public:
    /// The mount point of the volume holding a path ("/" for the root file system, empty when
    /// unknown). The default asks the system; tests give their own.
    using VolumeRoot = std::function<QString(const QString& path)>;

    /// `programFolder` holds the program's own files (the executable's folder, or the source
    /// tree's data folder for a development build); `dataFolders` are the candidates for the
    /// data folder when none is stored (see TMyReg::GetLumidexMap).
    TFilePaden(TMyReg& settings, QString programFolder, QStringList dataFolders,
               VolumeRoot volumeRoot = {});

    /// Records the open file's name. A name beginning with "?:" gets the open file's volume;
    /// an absolute name makes its volume the file's volume. An alternative profile file of the
    /// previous unnamed file is deleted.
    void setFilePath(const QString& fileName);
    /// The full name of the open file, empty when it has no name of its own.
    QString FilePath() const;
    /// Whether the open file has no name of its own: none given, or not ".LX3"/".LX4".
    bool NoFname() const { return m_noFname; }
    /// Folder of the open file with a trailing "/", empty when no file name is set.
    QString FPonly() const;
    /// File name without folder, empty when `NoFname`.
    QString Fname() const;
    /// File name for window captions: without a ".LX3" extension.
    QString Caption_Fname() const;
    /// 2 after a file name was set; the open command sets 0 after a successful open.
    int UOpenen() const { return m_uOpenen; }
    void setUOpenen(int value) { m_uOpenen = value; }
    /// The placeholder's meaning for the program's folder and for the open file.
    QString DriveEXEC() const { return m_driveExec; }
    QString DriveLX3() const { return m_driveLx3; }

    /// Resolves the placeholder (to the open file's volume, or with `useFileDrive` false the
    /// program's) and environment variables. An empty path gives the open file's folder.
    QString SetDriveLetter(const QString& path, bool useFileDrive = true) const;
    /// The folder to offer in a file dialog, with a trailing "/". Mode bit 0x01: `name` is a
    /// folder, not a file; bit 0x02: fall back to the work folder even with a file open.
    QString DefaultMap(const QString& name, int mode) const;
    /// The work folder ("LumidexWork"), with a trailing "/". Without one: the open file's
    /// folder, else the home folder.
    QString Workmap() const;
    /// The data folder ("LumidexMap", placeholder resolved), with a trailing "/".
    QString dataFolder() const;
    /// The full name of a program data file; see the .cpp for the search.
    QString ExtraDataPath(const QString& name, int preference = 0) const;
    /// A URL or absolute name stays; otherwise the placeholder is resolved and a relative name
    /// is taken relative to the open file's folder.
    QString MakeFullPath(const QString& name) const;
    /// The profile file of the open file (".PFL" in place of its extension). For an unnamed
    /// file and `alternative`: work folder + file ID in 8 hex digits + ".PFL", deleted again
    /// when the next file name is set. Empty otherwise.
    QString PFL_Fname(bool alternative, quint32 fileId);
    /// The side file holding a memo or picture value: the open file's folder + file ID and
    /// record ID in 8 upper-case hex digits each + the field's suffix + the extension of
    /// `kind`. Empty for a kind outside 1..11 or when the open file has no folder.
    QString MemoGraphName(quint32 fileId, quint32 recordId, const FieldDef& field, int kind) const;
    /// ".bmp" (1) .. ".tiff" (10) for pictures, ".lxm" (11) for memos; empty otherwise.
    static QString sideFileExtension(int kind);
    /// The field's part of a side-file name: its side-file number (offset 32) in 2 hex digits
    /// when 1..100, else its key + 256 in 3 hex digits.
    static QString sideFileSuffix(const FieldDef& field);
    /// `folder` (with a trailing "/") + file ID and record ID in 8 upper-case hex digits each
    /// + `sideFileSuffix` + the extension of `kind`; empty for a kind outside 1..11 or an
    /// empty folder.
    static QString sideFileName(const QString& folder, quint32 fileId, quint32 recordId,
                                const FieldDef& field, int kind);

private:
    QString driveOf(const QString& path) const;

    TMyReg& m_settings;
    QString m_programFolder;
    QStringList m_dataFolders;
    VolumeRoot m_volumeRoot;
    QStringList m_fdata{QString(), QString()}; // open file, alternative profile file
    QString m_driveExec;
    QString m_driveLx3;
    bool m_noFname = true;
    int m_uOpenen = 0;
};

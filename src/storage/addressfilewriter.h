#pragma once

#include "loadresult.h"

#include <QByteArray>
#include <functional>

class AddressFile;
class FileCipher;
class LockFile;
class QIODevice;

/// The steps of replacing a file on disk, in order.
enum class SaveStep
{
    OpenTemp,
    SyncTemp,
    Backup,
    Rename,
    SyncFolder
};

struct SaveOptions
{
    /// Write only the records with the selection mark (they get the IDs 0, 1, 2, ...).
    bool selectionOnly = false;
    /// Give the file a new file ID (a new name, or asked for).
    bool newIdentity = false;
    /// Renumber the record IDs 0..n-1 in list order ("Reset Record ID").
    bool renumber = false;
    /// The unlocked cipher of an encrypted file; required when the file is saved encrypted.
    const FileCipher* cipher = nullptr;
    /// The lock the caller holds on the target. Without it (or when it is the lock of another
    /// file) the save takes the target's lock for as long as it runs, and refuses when
    /// another instance holds it: only one save at a time replaces a file.
    const LockFile* lock = nullptr;
    /// Called before each step of SaveAddressFile; returning false makes that step fail as
    /// an I/O error would. For tests of the failure paths.
    std::function<bool(SaveStep)> beforeStep;
};

/// Writes the model to `path` through a temporary ".LX0" file that is flushed to disk and
/// then renamed over the target; the previous version is kept as ".BAK". On failure the
/// target is untouched. `path` empty is not allowed; its extension must be ".LX3".
///
/// The temporary file has a name of its own, is created exclusively and never through a
/// symbolic link. A target that is a symbolic link is saved through: the file it names is
/// replaced and the link stays. A target that is not a regular file, or that is read-only,
/// is refused.
SaveResult SaveAddressFile(AddressFile& file, const QString& path, const SaveOptions& options = {});
/// The backup saving left beside `path` (".BAK", or ".bak" from elsewhere) when there is
/// one; empty when there is none or `path` is itself a backup.
QString backupBeside(const QString& path);
/// Writes the complete file to a device (the core of SaveAddressFile; tests use it directly).
SaveResult writeAddressFile(AddressFile& file, QIODevice& device, const SaveOptions& options = {});
/// The complete file as bytes.
QByteArray addressFileBytes(AddressFile& file, const SaveOptions& options = {});

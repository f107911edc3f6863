#pragma once

#include "loadresult.h"

#include <QByteArray>
#include <functional>

class AddressFile;
class FileCipher;
class QIODevice;

/// The steps of replacing a file on disk, in order.
enum class SaveStep { OpenTemp, SyncTemp, Backup, Rename, SyncFolder };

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
    /// Called before each step of SaveAddressFile; returning false makes that step fail as
    /// an I/O error would. For tests of the failure paths.
    std::function<bool(SaveStep)> beforeStep;
};

/// Writes the model to `path` through a temporary ".LX0" file that is flushed to disk and
/// then renamed over the target; the previous version is kept as ".BAK". On failure the
/// target is untouched. `path` empty is not allowed.
SaveResult SaveAddressFile(AddressFile& file, const QString& path, const SaveOptions& options = {});
/// Writes the complete file to a device (the core of SaveAddressFile; tests use it directly).
SaveResult writeAddressFile(AddressFile& file, QIODevice& device, const SaveOptions& options = {});
/// The complete file as bytes.
QByteArray addressFileBytes(AddressFile& file, const SaveOptions& options = {});

#pragma once

#include <QString>

class AddressFile;

/// What the automatic export after saving did.
struct AutoExportResult
{
    bool ran = false; // false: the file asks for no automatic export
    bool ok = true;
    QString path;    // the export written (or meant to be)
    QString message; // Dutch, when not ok
    QString warning; // Dutch, when characters did not fit the encoding
};

namespace autoexport {

/// The export file of an address file saved at `savedPath`: its name with ".txt", ".csv" or
/// ".prn" for export kind 1, 2 or 3, in the folder of option "XBM" when that is set.
QString targetPath(const AddressFile& file, const QString& savedPath);

/// Runs the automatic export the file asks for after it was saved at `savedPath`: the text
/// export profile the file names (from the profile file beside it; without one, the kind's
/// own preset) into `targetPath`. A failure never touches the saved file; it is reported.
AutoExportResult run(const AddressFile& file, const QString& savedPath);

} // namespace autoexport

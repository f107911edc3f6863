#pragma once

#include "exchange/importtarget.h"
#include "sidefiles.h"

/// Takes the files that imported memo and picture values name into the side files of the
/// file they are imported into. A relative name is read beside the imported text.
class ImportedSideFiles final : public ImportFileTaker
{
public:
    ImportedSideFiles(AddressFile& file, const QString& addressFilePath, QString textFolder)
        : m_sides(file, addressFilePath), m_textFolder(std::move(textFolder))
    {}

    /// Whether the file has a folder for side files at all.
    bool available() const { return !m_sides.folder().isEmpty(); }
    bool takeFile(int recordIndex, int field, const QString& source) override;

private:
    SideFiles m_sides;
    QString m_textFolder;
};

#pragma once

#include "exchange/recordclipboard.h"
#include "sidefiles.h"

/// Copies the memo and picture files of pasted records into the side files of the file they
/// are pasted into, through the side-file store (temporary file, state, journal line).
class PastedSideFiles final : public SideFileCopier
{
public:
    PastedSideFiles(AddressFile& file, const QString& addressFilePath)
        : m_sides(file, addressFilePath)
    {}

    bool copySideFile(const QString& sourceBase, int state, int targetIndex, int field) override;

private:
    SideFiles m_sides;
};

#pragma once

#include "imageprovider.h"

#include "media/memotexts.h"
#include "media/sidefiles.h"

/// The pictures of picture fields, read from their side files at the size a page wants.
class SideFilePictures final : public PrintImageProvider
{
public:
    /// `addressFilePath`: where the address file is stored (its side files lie next to it).
    SideFilePictures(AddressFile& file, const QString& addressFilePath);
    QImage picture(const AddressFile& file, int recordIndex, int field, QSize box) override;

private:
    SideFiles m_side;
};

/// What a print job reads besides the records: the pictures and memo texts of side files.
struct PrintSources
{
    PrintSources(AddressFile& file, const QString& addressFilePath)
        : pictures(file, addressFilePath), memos(file, sidefile::folderOf(addressFilePath))
    {}
    template <class Job> void attach(Job& job)
    {
        job.setImageProvider(&pictures);
        job.setMemos(&memos);
    }
    SideFilePictures pictures;
    SideFileMemos memos;
};

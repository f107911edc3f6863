#pragma once

#include <QImage>

class AddressFile;

/// Gives print jobs the picture of a picture field (loaded and scaled by the image cache).
class PrintImageProvider
{
public:
    virtual ~PrintImageProvider() = default;
    /// The record's picture for the field fitted into `box`; a null image when none.
    virtual QImage picture(const AddressFile& file, int recordIndex, int field, QSize box) = 0;
};

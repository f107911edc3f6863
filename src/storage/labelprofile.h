#pragma once

#include "profilefile.h"

#include <QByteArray>
#include <QString>

class AddressFile;

/// The payload of a label profile: the label lines (with each text field's caption mode),
/// the label settings, and when in use the free texts and the background pictures.
namespace labelprofile {

constexpr qint32 kCaptionModesMark = 19460;
/// Item option bits: which optional parts follow the settings.
constexpr quint32 kHasExtraTexts = 0x1;
constexpr quint32 kHasBackgrounds = 0x2;

/// The payload of the file's label layout; fills in the item's field count, mark and parts.
QByteArray save(const AddressFile& file, ProfileItem& item);
/// Applies a payload to the file. Checks every size against the data and every field number
/// against the file before anything changes; false with a message otherwise.
bool apply(AddressFile& file, const ProfileItem& item, const QByteArray& data,
           QString* error = nullptr);

} // namespace labelprofile

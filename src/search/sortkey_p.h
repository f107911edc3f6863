#pragma once

#include "sortkey.h"

class AddressFile;

// Helpers the sort key and sort dialog sources share.
namespace sortkey::detail {

inline constexpr int kSortOptionsOff = 6; // general settings, 16 bits
inline constexpr int kGridFlagsOff = 4;
inline constexpr quint8 kListNotSortSetting = 0x10;
inline constexpr int kAutoSortOff = 37;
inline constexpr quint8 kRecordIdColumnShown = 0x40; // header display byte
inline constexpr int kFoldLimit = 40;
inline constexpr int kExtraMax = 4094;

// The sort keys' upper-casing: "a".."z" and ä, ö, ü only.
inline char16_t upperUnit(char16_t u)
{
    if ((u >= u'a' && u <= u'z') || u == 0xE4 || u == 0xF6 || u == 0xFC)
        return char16_t(u - 32);
    return u;
}

QString recordIdName();
bool isTextDisplayType(int type);
QString extraPart(QStringView s, const ExtraOption& o, int* from = nullptr);
QString listName(const AddressFile& file, int field);
qint64 numericPart(QStringView part);

} // namespace sortkey::detail

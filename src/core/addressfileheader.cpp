/*
 * Font names live as short ANSI text in the record's first 32 bytes; the edit font is copied whole
 * to and from offset EditFontOff.
 */
#include "addressfileheader.h"

#include "ansi.h"

#include <cstring>

QString FontRecord::name() const { return ansi::readShortText(data(), 32); }

void FontRecord::setName(const QString& name) { ansi::writeShortText(data(), 32, name); }

FontRecord GeneralSettings::editFont() const
{
    FontRecord f;
    f.assign(data() + EditFontOff);
    return f;
}

void GeneralSettings::setEditFont(const FontRecord& f)
{
    std::memcpy(data() + EditFontOff, f.data(), FontRecord::size);
}

/*
 * Turns a file's label layout into a profile payload and writes such a payload back into a file.
 * The payload is laid out in this order: the label lines (room for 50 or 100 lines of `kLine`
 * bytes each), 56 bytes of label settings, then optionally 44 font bytes, 80 field bytes and the
 * "XSV" option block, then optionally 60 group bytes and the "SFG" option block. `save` sets bits
 * in `item.options` to say which optional parts follow, and `apply` reads the same bits to find
 * them. Each text field's caption mode leaves its field definition and travels in bytes 8..11 of
 * its label line. `apply` moves it back and zeroes those bytes.
 */
#include "labelprofile.h"

#include "core/addressfile.h"
#include "core/bytes.h"
#include "core/fieldtypes.h"

#include <cstring>

namespace labelprofile {
namespace {

constexpr int kLine = AddressFile::kLabelLayoutItem;

// For example, 60 fields give room for 100 lines and 50 fields give room for 50. `save` and
// `apply` must agree on this so that the settings are found at `room * kLine`.
int lineRoom(int fieldCount)
{
    return fieldCount > 50 ? 100 : 50;
}

bool isPictureField(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return false;
    const FieldDef& d = file.fields.at(field);
    return d.type() == quint8(FieldType::Grafisch) ||
           (d.type() == quint8(FieldType::Streepjescode) &&
            (d.u8(FieldDef::Flags65Off) & FieldTable::kQrBit));
}

// The 60 group bytes form three 20-byte groups. A nonzero 32-bit value at offset 12 of any group
// counts as a background in use.
bool hasBackground(const AddressFile& file)
{
    for (int i = 0; i < 3; ++i)
        if (le::i32(file.labelGroups.data() + 20 * i + 12) != 0)
            return true;
    return false;
}

QByteArray block(const AddressFile& file, const QString& tag)
{
    return file.options.SaveDataType(tag);
}

// Reads a text block written by the option store: 32-bit byte count, then UTF-8 lines.
bool takeBlock(const QByteArray& data, qsizetype& at, QString& text)
{
    // The 4-byte length must fit, and so must the `n` bytes it announces. A negative or oversized
    // count leaves `at` and `text` untouched.
    if (data.size() - at < 4)
        return false;
    const qint32 n = le::i32(reinterpret_cast<const uchar*>(data.constData()) + at);
    if (n < 0 || n > data.size() - at - 4)
        return false;
    text = QString::fromUtf8(data.constData() + at + 4, n);
    at += 4 + n;
    return true;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QByteArray save(const AddressFile& file, ProfileItem& item)
{
    // The room comes from the current field count. `apply` later recomputes it from
    // `item.extra[0]`.
    const int room = lineRoom(file.fieldCount());
    QByteArray lines(reinterpret_cast<const char*>(file.labelLayout.data()), room * kLine);
    // Byte 8 of the settings holds the number of lines in use, capped at the room.
    const int count = std::min(int(file.labelSettings.u8(8)), room);
    for (int i = 0; i < count; ++i) {
        auto* p = reinterpret_cast<uchar*>(lines.data()) + i * kLine;
        // Picture and QR-code fields carry no caption mode, so their line bytes are copied as they
        // are.
        if (file.fields.isValid(p[0]) && !isPictureField(file, p[0]))
            le::setI32(p + 8, file.fields.at(p[0]).u8(FieldDef::LabelCaptionOff));
    }
    QByteArray out = lines;
    out.append(reinterpret_cast<const char*>(file.labelSettings.data()), 56);
    item.options = 0;
    if (file.header.hasFlag(AddressFileHeader::kLabelExtraPresent)) {
        item.options |= kHasExtraTexts;
        out.append(reinterpret_cast<const char*>(file.labelExtraFont.data()), 44);
        out.append(reinterpret_cast<const char*>(file.labelExtraFields.data()), 80);
        out.append(block(file, QStringLiteral("XSV")));
    }
    if (hasBackground(file)) {
        item.options |= kHasBackgrounds;
        out.append(reinterpret_cast<const char*>(file.labelGroups.data()), 60);
        out.append(block(file, QStringLiteral("SFG")));
    }
    item.kind = 1;
    // `apply` needs the field count to find where the settings start, and the mark to know that
    // the lines carry caption modes.
    item.extra[0] = file.fieldCount();
    item.extra[2] = kCaptionModesMark;
    return out;
}

bool apply(AddressFile& file, const ProfileItem& item, const QByteArray& data, QString* error)
{
    const QString damaged = QStringLiteral("Fouten bij lezen profiel bestand (.PFL)!");
    // The room is sized from the profile's field count, not the file's. A profile saved with 60
    // fields has its settings at `100 * kLine`, even if the file now has 40 fields.
    const int room = lineRoom(item.extra[0]);
    qsizetype at = room * kLine + 56;
    if (data.size() < at)
        return fail(error, damaged);
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int count = bytes[room * kLine + 8];
    // The count must fit both the profile's room and the current file's room.
    if (count > room || count > lineRoom(file.fieldCount()))
        return fail(error, damaged);
    for (int i = 0; i < count; ++i) {
        const int field = bytes[i * kLine];
        // A field number of 255 passes without a check. Any other number must name a field of this
        // file.
        if (field != 255 && !file.fields.isValid(field))
            return fail(error, QStringLiteral(
                                   "Geopend profiel komt niet overeen met huidige velddefinitie!"));
    }
    QString extraTexts, backgrounds;
    // These offsets are kept so that the copy steps below can find each part after the whole size
    // check.
    const qsizetype extraAt = at;
    if (item.options & kHasExtraTexts) {
        at += 44 + 80;
        if (data.size() < at || !takeBlock(data, at, extraTexts))
            return fail(error, damaged);
    }
    const qsizetype backgroundAt = at;
    if (item.options & kHasBackgrounds) {
        at += 60;
        if (data.size() < at || !takeBlock(data, at, backgrounds))
            return fail(error, damaged);
    }

    // Everything checked: apply.
    std::memset(file.labelLayout.data(), 0, AddressFile::kLabelLayoutItem * 100);
    std::memcpy(file.labelLayout.data(), bytes, size_t(count) * kLine);
    std::memcpy(file.labelSettings.data(), bytes + room * kLine, 56);
    for (int i = 0; i < count; ++i) {
        uchar* p = file.labelLayout.data() + i * kLine;
        if (!file.fields.isValid(p[0]) || isPictureField(file, p[0]))
            continue;
        // Caption modes are restored only from profiles carrying the mark. A stored 7 becomes 2
        // and a -1 becomes 0.
        if (item.extra[2] == kCaptionModesMark)
            file.fields.at(p[0]).setU8(FieldDef::LabelCaptionOff,
                                       quint8(std::clamp(le::i32(p + 8), 0, 2)));
        // The carrier bytes are zeroed for every text field, so the file's layout never keeps a
        // caption mode in them.
        le::setI32(p + 8, 0);
    }
    // The flag is cleared first and set again only when the profile has free texts. A profile
    // without them leaves the flag off.
    quint32 flags = file.header.flags() & ~AddressFileHeader::kLabelExtraPresent;
    if (item.options & kHasExtraTexts) {
        file.labelExtraFont.assign(bytes + extraAt);
        std::memcpy(file.labelExtraFields.data(), bytes + extraAt + 44, 80);
        // The old block is deleted before the new one is added, so the file keeps a single "XSV"
        // block.
        file.options.DelData(QStringLiteral("XSV"), -1);
        file.options.AddData(extraTexts, file.fields);
        flags |= AddressFileHeader::kLabelExtraPresent;
    }
    file.header.setFlags(flags);
    if (item.options & kHasBackgrounds) {
        std::memcpy(file.labelGroups.data(), bytes + backgroundAt, 60);
        file.options.DelData(QStringLiteral("SFG"), -1);
        file.options.AddData(backgrounds, file.fields);
    } else {
        // Without backgrounds in the profile the groups are zeroed, so `hasBackground` reports
        // none afterwards.
        std::memset(file.labelGroups.data(), 0, 60);
    }
    file.options.SetData(QStringLiteral("EPN"), 0, item.name);
    return true;
}

} // namespace labelprofile

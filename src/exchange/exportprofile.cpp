/*
 * Converts a text export profile between its fixed 204-byte layout and ExportSettings. Each
 * setting sits at a fixed offset from Offset. The separator choices are stored as one flag byte
 * per option, in the order of kFieldSeparators and kRecordSeparators. decode rejects bytes of the
 * wrong size or with too many fields. encode caps the field list at the same limit, so its output
 * is always accepted by decode.
 */
#include "exportprofile.h"

#include "core/ansi.h"
#include "core/bytes.h"

namespace exportprofile {

namespace {

enum Offset : int
{
    FieldsOff = 0,
    FieldSeparatorOff = 101,  // semicolon, comma, tab, each on a new line, other, aligned
    RecordSeparatorOff = 108, // new line, empty line, none, text
    OptionsOff = 113,         // header, logic as text, plain names, text indicator
    DateOff = 120,
    PresetOff = 124,
    ScopeOff = 128, // 0 the selection, 1 all records
    OtherSeparatorOff = 132,
    RecordTextOff = 163,
    EncodingOff = 194, // 0 default, 1 ANSI, 2 UTF-8, 3 UTF-16
    ExtraOff = 195,    // 0x1 line breaks removed from values
    ReloadOff = 202,
};
constexpr int kShortText = 31;
constexpr int kMaxFields = 100;

using FS = ExportSettings::FieldSeparator;
using RS = ExportSettings::RecordSeparator;
// In the order of their bytes.
constexpr FS kFieldSeparators[] = {FS::Semicolon,     FS::Comma, FS::Tab,
                                   FS::EachOnNewLine, FS::Other, FS::Aligned};
constexpr RS kRecordSeparators[] = {RS::NewLine, RS::EmptyLine, RS::None, RS::Text};

} // namespace

std::optional<ExportSettings> decode(const QByteArray& bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    // Byte 0 holds the field count, and the field numbers follow in bytes 1 to count. With at most
    // 100 fields they end before the separator flags at 101.
    const int count = p[FieldsOff];
    if (count > kMaxFields)
        return std::nullopt;
    ExportSettings s;
    for (int i = 1; i <= count; ++i)
        s.fields.push_back(p[FieldsOff + i]);
    // The first set byte counts, as the dialog's radio buttons allow only one.
    s.fieldSeparator = FS::Tab;
    // The loop runs from the last flag to the first, so the lowest set flag wins. For example,
    // flags at 0 and 2 give Semicolon. When no flag is set the result stays Tab.
    for (int i = 5; i >= 0; --i)
        if (p[FieldSeparatorOff + i])
            s.fieldSeparator = kFieldSeparators[i];
    s.recordSeparator = RS::NewLine;
    // Same scheme as the field separators: the lowest set flag wins, and NewLine is used when none
    // is set.
    for (int i = 3; i >= 0; --i)
        if (p[RecordSeparatorOff + i])
            s.recordSeparator = kRecordSeparators[i];
    s.header = p[OptionsOff] != 0;
    s.logicAsText = p[OptionsOff + 1] != 0;
    s.plainNames = p[OptionsOff + 2] != 0;
    s.quote = p[OptionsOff + 3] != 0;
    // Only a stored 0 means the selection. Any other value means all records.
    s.selectionOnly = le::i32(p + ScopeOff) == 0;
    s.otherSeparator = ansi::readShortText(p + OtherSeparatorOff, kShortText);
    s.recordText = ansi::readShortText(p + RecordTextOff, kShortText);
    // The stored values 0 and 1, and any unknown value, all decode as Ansi.
    switch (p[EncodingOff]) {
    case 2:
        s.encoding = TextEncoding::Utf8;
        break;
    case 3:
        s.encoding = TextEncoding::Utf16;
        break;
    default:
        s.encoding = TextEncoding::Ansi;
        break;
    }
    // Only bit 0 of the extra byte is read. Its other bits are ignored.
    s.removeLineBreaks = p[ExtraOff] & 0x01;
    return s;
}

QByteArray encode(const ExportSettings& s)
{
    QByteArray bytes(kSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    // Capping at 100 keeps the count within one byte and keeps the field bytes clear of offset
    // 101.
    const int count = int(std::min<size_t>(s.fields.size(), kMaxFields));
    p[FieldsOff] = uchar(count);
    for (int i = 0; i < count; ++i)
        p[FieldsOff + 1 + i] = uchar(s.fields[size_t(i)]);
    for (int i = 0; i < 6; ++i)
        p[FieldSeparatorOff + i] = kFieldSeparators[i] == s.fieldSeparator;
    for (int i = 0; i < 4; ++i)
        p[RecordSeparatorOff + i] = kRecordSeparators[i] == s.recordSeparator;
    p[OptionsOff] = s.header;
    p[OptionsOff + 1] = s.logicAsText;
    p[OptionsOff + 2] = s.plainNames;
    p[OptionsOff + 3] = s.quote;
    le::setI32(p + ScopeOff, s.selectionOnly ? 0 : 1);
    ansi::writeShortText(p + OtherSeparatorOff, kShortText, s.otherSeparator);
    ansi::writeShortText(p + RecordTextOff, kShortText, s.recordText);
    // encode never writes 0; Ansi is stored as 1.
    p[EncodingOff] = s.encoding == TextEncoding::Utf8    ? 2
                     : s.encoding == TextEncoding::Utf16 ? 3
                                                         : 1;
    p[ExtraOff] = s.removeLineBreaks ? 0x01 : 0;
    // The reload byte is always set to 1, and decode does not read it.
    p[ReloadOff] = 1;
    return bytes;
}

} // namespace exportprofile

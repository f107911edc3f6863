/*
 * Named, typed accessors over three fixed byte blocks of an address file: the 124-byte header, a
 * 44-byte font record and the 84-byte general settings. Each getter and setter reads or writes a
 * value of fixed width at a fixed offset through the FixedBlock helpers, so the widths in the
 * accessors must agree with the gaps between the offsets. Header flags at offset 44 are tested
 * with masks, and two single bytes near the end carry the row-height and encryption bits.
 */
#pragma once

#include "bytes.h"

/// The 124-byte header at the start of an address file, with its fields named.
class AddressFileHeader final : public FixedBlock<124>
{
public:
    // The gap to the next offset is the field's width: the version and field count take one byte
    // each, the record size two, the record count four.
    enum Offset
    {
        FileIdOff = 0,
        VersionOff = 4,
        FieldCountOff = 5,
        RecordSizeOff = 6,
        RecordCountOff = 8,
        NextIdOff = 12,
        CreatedOff = 16,
        ChangedOff = 20,
        ResolutionOff = 24,
        OldPasswordOff = 28, // 12 bytes
        RecordsOffsetOff = 40,
        FlagsOff = 44,
        ChosenFieldsOff = 48, // 51 bytes
        DecimalSeparatorOff = 99,
        DisplayOff = 100, // 8 bytes
        ListColourOff = 108,
        ProfileFlagsOff = 112,
        ExportProfileOff = 113,
        FieldTableOffsetOff = 116,
        AutoSaveOff = 120,
        PictureOptionsOff = 121,
        StorageFlagsOff = 122,
        ProtectionOff = 123,
    };
    // A new AddressFile stamps its header with this version.
    static constexpr int kCurrentVersion = 16;

    // Header flags (offset 44).
    static constexpr quint32 kProtectionMask = 0x00000003;
    // Eight bits, bits 6 to 13 of the flag word.
    static constexpr quint32 kQuickSearchColumnMask = 0x00003FC0;
    static constexpr quint32 kLabelExtraPresent = 0x00004000;
    static constexpr quint32 kRecordsNotFollowing = 0x00008000;
    static constexpr quint32 kEmailPresent = 0x00010000;
    static constexpr quint32 kCurrentWriter = 0x00020000;
    static constexpr quint32 kLabelGroupsPresent = 0x00040000;
    static constexpr quint32 kPrintItemsPresent = 0x00080000;
    static constexpr quint32 kIndexPresent = 0x00100000;
    static constexpr quint32 kCurrentFieldLayout = 0x00200000;
    // The eight section bits together, excluding the protection and quick-search column bits.
    static constexpr quint32 kSectionFlags =
        kLabelExtraPresent | kRecordsNotFollowing | kEmailPresent | kCurrentWriter |
        kLabelGroupsPresent | kPrintItemsPresent | kIndexPresent | kCurrentFieldLayout;
    static constexpr quint8 kRowHeightsPresent = 0x02; // storage flags (offset 122)
    static constexpr quint8 kEncrypted = 0x01;         // protection byte (offset 123)

    qint32 fileId() const { return i32(FileIdOff); }
    void setFileId(qint32 v) { setI32(FileIdOff, v); }
    // Stored as one byte, so only 0..255; setVersion keeps the low byte.
    int version() const { return u8(VersionOff); }
    void setVersion(int v) { setU8(VersionOff, quint8(v)); }
    // Also one byte: a count above 255 would not survive setFieldCount.
    int fieldCount() const { return u8(FieldCountOff); }
    void setFieldCount(int n) { setU8(FieldCountOff, quint8(n)); }
    // Sixteen bits, so a record size is at most 65535 bytes.
    int recordSize() const { return u16(RecordSizeOff); }
    void setRecordSize(int n) { setU16(RecordSizeOff, quint16(n)); }
    qint32 recordCount() const { return i32(RecordCountOff); }
    void setRecordCount(qint32 n) { setI32(RecordCountOff, n); }
    quint32 nextId() const { return u32(NextIdOff); }
    void setNextId(quint32 v) { setU32(NextIdOff, v); }
    qint32 created() const { return i32(CreatedOff); }
    void setCreated(qint32 v) { setI32(CreatedOff, v); }
    qint32 changed() const { return i32(ChangedOff); }
    void setChanged(qint32 v) { setI32(ChangedOff, v); }
    qint32 recordsOffset() const { return i32(RecordsOffsetOff); }
    void setRecordsOffset(qint32 v) { setI32(RecordsOffsetOff, v); }
    quint32 flags() const { return u32(FlagsOff); }
    void setFlags(quint32 v) { setU32(FlagsOff, v); }
    // True when any bit of f is set, which for a multi-bit mask is weaker than all bits being set.
    bool hasFlag(quint32 f) const { return flags() & f; }
    qint32 fieldTableOffset() const { return i32(FieldTableOffsetOff); }
    void setFieldTableOffset(qint32 v) { setI32(FieldTableOffsetOff, v); }
    // The low two bits of the flag word, giving 0..3.
    int protectionMode() const { return int(flags() & kProtectionMask); }
    quint8 protectionByte() const { return u8(ProtectionOff); }
    // Only bit 0 of byte 123 counts; the other bits are ignored here.
    bool isEncrypted() const { return protectionByte() & kEncrypted; }
    quint8 storageFlags() const { return u8(StorageFlagsOff); }
};

/// A stored font: name (length-prefixed, up to 31 characters), size, colour, style.
class FontRecord final : public FixedBlock<44>
{
public:
    QString name() const;
    void setName(const QString& name);
    // The size follows directly after the 32-byte name, then colour at 36 and style at 40.
    qint32 pointSize() const { return i32(32); }
    void setPointSize(qint32 v) { setI32(32, v); }
    qint32 colour() const { return i32(36); }
    void setColour(qint32 v) { setI32(36, v); }
    quint8 style() const { return u8(40); }
    void setStyle(quint8 v) { setU8(40, v); }
};

/// The 84-byte block of per-file list, grid, search and edit-screen options.
class GeneralSettings final : public FixedBlock<84>
{
public:
    static constexpr int QuickSearchOff = 0; // bits 0..2 the quick-search mode
    static constexpr int ListFlagsOff = 1;   // bit 0x01: the quick search ignores case
    static constexpr int SortOptionsOff = 6; // the 16-bit sort option word
    static constexpr int NextFieldKeyOff = 8;
    static constexpr int EditFontOff = 40;
    /// The sort option word of a new file: empty values last, numbers by value, punctuation
    /// ignored, folded letters without a marker, dates in year-month-day order.
    static constexpr quint16 kDefaultSortOptions = 0x210E;

    // setFieldName draws new field keys from this counter and then raises it by one.
    qint32 nextFieldKey() const { return i32(NextFieldKeyOff); }
    void setNextFieldKey(qint32 v) { setI32(NextFieldKeyOff, v); }
    quint16 sortOptions() const { return u16(SortOptionsOff); }
    void setSortOptions(quint16 v) { setU16(SortOptionsOff, v); }
    FontRecord editFont() const;
    void setEditFont(const FontRecord& f);
};

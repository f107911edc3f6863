#pragma once

#include "bytes.h"

#include <optional>
#include <vector>

/// The 68-byte stored definition of one field, with its bytes named.
class FieldDef final : public FixedBlock<68>
{
public:
    enum Offset
    {
        KeyOff = 0,
        DefaultChoiceOff = 4,
        TypeOff = 8,
        WidthOff = 9,
        PosXOff = 10,
        PosYOff = 12,
        StoredOffsetOff = 14,
        GridColumnOff = 16,
        Flags1Off = 17,
        Flags18Off = 18,
        AlignOff = 19,
        ColumnFlagsOff = 20,
        // The query form's options share the column flag byte: 0x40 hidden on the query
        // form, 0x10 history button.
        QueryFlagsOff = 20,
        ColumnWidthOff = 22,
        DisplayOff = 24,
        OptionsOff = 25,
        // The sort composition of the field: the count byte (bits 0..1 number of follow-up
        // fields, bit 7 the swap flag of the field itself), three follow-up bytes (bits 0..6
        // the field, 127 = «Record ID»; bit 7 its swap flag) and the reverse mask (bits 0..2:
        // follow-up 1..3 sorted the other way round; the high four bits are not sorting's).
        SortCountOff = 25,
        SortFollowUpOff = 26,
        SortReverseOff = 29,
        Value32Off = 32, // counter, lowest value, number of choices, formula result, age options
        Value36Off = 36, // highest value, pending start value, barcode block marker
        CaptionPosOff = 40,
        TabOrderOff = 41,
        ColourOff = 44,
        AutoFillOptionsOff = 48,
        AutoFillFieldOff = 49,
        AutoFillCharsOff = 50,
        Byte51Off = 51,
        LinkColumnOff = 52,
        Flags2Off = 53,
        EditWidthOff = 54,
        Flags3Off = 55,
        MemOffsetOff = 56,
        WorkValueOff = 60,
        MinDigitsOff = 64,
        Flags65Off = 65,
        TextLineOff = 66,
        LabelCaptionOff = 67,
    };
    /// Bytes that follow each definition in the file; always zero.
    static constexpr int kTrailer = 8;
    static constexpr quint8 kGlobalBit = 0x80; // Flags3
    static constexpr quint8 kMasterBit = 0x40; // Flags3

    qint32 key() const { return i32(KeyOff); }
    void setKey(qint32 v) { setI32(KeyOff, v); }
    quint8 type() const { return u8(TypeOff); }
    void setType(quint8 v) { setU8(TypeOff, v); }
    quint8 width() const { return u8(WidthOff); }
    void setWidth(quint8 v) { setU8(WidthOff, v); }
    quint16 storedOffset() const { return u16(StoredOffsetOff); }
    void setStoredOffset(quint16 v) { setU16(StoredOffsetOff, v); }
    quint8 flags1() const { return u8(Flags1Off); }
    quint8 flags2() const { return u8(Flags2Off); }
    quint8 flags3() const { return u8(Flags3Off); }
    qint32 value32() const { return i32(Value32Off); }
    qint32 value36() const { return i32(Value36Off); }
    qint32 memOffset() const { return i32(MemOffsetOff); }
    void setMemOffset(qint32 v) { setI32(MemOffsetOff, v); }
    quint8 textLine() const { return u8(TextLineOff); }
    void setTextLine(quint8 v) { setU8(TextLineOff, v); }

    bool isGlobal() const { return flags3() & kGlobalBit; }
    bool isMasterField() const { return flags3() & kMasterBit; }
    /// Size of the value in the record's fixed part (0 = stored in a text line or nowhere).
    int fixedSize() const;
};

/// The fields 1..N of a file, each with its definition and, for barcode fields, the
/// 64-byte barcode settings block kept as read.
class FieldTable final
{
public:
    static constexpr int kMaxFields = 100;
    static constexpr int kBarcodeBlockSize = 64;
    using BarcodeBlock = FixedBlock<kBarcodeBlockSize>;
    /// The bytes of a barcode settings block.
    enum BarcodeOffset
    {
        BarcodeOptionsOff = 0, // copy mode (bits 0..2), 0x8 begin/end char, 0x10 complete only,
                               // 0x20 no barcode font on labels, 0x40 none in lists
        BarcodeCountOff = 4,   // int32: number of source fields, 0..5
        BarcodeSourcesOff = 8, // 5 x (field number byte, option byte)
        BarcodeLeadCharOff = 18,
        BarcodeFontOff = 20, // 44-byte font record
    };
    static constexpr int kBarcodeMaxSources = 5;
    static constexpr quint8 kQrBit = 0x80; // FieldDef byte 65 of a barcode field

    int count() const { return int(m_defs.size()); }
    bool isValid(int field) const { return field >= 1 && field <= count(); }
    /// Field numbers are 1-based.
    const FieldDef& at(int field) const { return m_defs[size_t(field - 1)]; }
    FieldDef& at(int field) { return m_defs[size_t(field - 1)]; }

    void clear();
    void append(const FieldDef& def);

    const std::optional<BarcodeBlock>& barcode(int field) const
    {
        return m_barcodes[size_t(field - 1)];
    }
    void setBarcode(int field, std::optional<BarcodeBlock> block)
    {
        m_barcodes[size_t(field - 1)] = block;
    }

    /// The number of the field with that key, 0 when none.
    int fieldOfKey(qint32 key) const;
    bool anyGlobal() const;

    /// Gives every field with a fixed-part value its offset (starting behind the 4-byte record
    /// ID) in the in-memory offset (56) and returns the resulting record size.
    int computeLayout();

    /// The type classes other code asks about instead of listing codes; false for a field
    /// number outside 1..N.
    bool IsFieldKind(int kind, int field) const;

private:
    std::vector<FieldDef> m_defs;
    std::vector<std::optional<BarcodeBlock>> m_barcodes;
};

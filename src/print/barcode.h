#pragma once

#include "core/addressfileheader.h"
#include "core/fielddef.h"

#include <QString>
#include <optional>
#include <vector>

class AddressFile;
class RecordEditor;

/// When the code of a barcode field is composed from its source fields.
enum class BarcodeCopy : quint8
{
    Never = 0,
    Always = 1,
    WhenEmpty = 2,
};

/// The barcode settings of one field ("kix barcode"): a view with names over the stored
/// 64-byte block.
class TKixBarCode final
{
public:
    static constexpr quint8 kLeadCharOn = 0x08;
    static constexpr quint8 kCompleteOnly = 0x10;
    static constexpr quint8 kNoFontOnLabels = 0x20;
    static constexpr quint8 kNoFontInLists = 0x40;

    static constexpr quint8 kSourceLastWord = 0x01; // copy mode 1 in bits 0..2
    static constexpr quint8 kSourceDashToX = 0x08;
    static constexpr quint8 kSourceX = 0x10;
    static constexpr quint8 kSourceSpace = 0x20;

    /// A new block: everything 0, the font "KIX Barcode", 10 points, black.
    TKixBarCode();
    explicit TKixBarCode(const FieldTable::BarcodeBlock& block) : m_block(block) {}
    const FieldTable::BarcodeBlock& block() const { return m_block; }

    quint8 Opties() const { return m_block.u8(FieldTable::BarcodeOptionsOff); }
    void setOpties(quint8 v) { m_block.setU8(FieldTable::BarcodeOptionsOff, v); }
    BarcodeCopy copyMode() const { return BarcodeCopy(Opties() & 0x7); }
    int aantal() const;
    void setAantal(int n) { m_block.setI32(FieldTable::BarcodeCountOff, n); }
    int sourceField(int i) const { return m_block.u8(FieldTable::BarcodeSourcesOff + 2 * i); }
    quint8 sourceOptions(int i) const
    {
        return m_block.u8(FieldTable::BarcodeSourcesOff + 2 * i + 1);
    }
    void setSource(int i, int field, quint8 options);
    /// The begin/end character, QChar() when none.
    QChar LeadChar() const;
    void setLeadChar(QChar c);
    FontRecord letter() const;
    void setLetter(const FontRecord& f);

private:
    FieldTable::BarcodeBlock m_block;
};

/// The "QRC" option of a QR field: quiet zone in modules, encoding, size in millimetres.
struct QrSettings
{
    int quietZone = 2;
    int encoding = 0;
    int sizeMm = 20;
};

bool isBarcodeField(const AddressFile& file, int field);
bool isQrField(const AddressFile& file, int field);
std::optional<TKixBarCode> barcodeSettings(const AddressFile& file, int field);
QrSettings qrSettings(const AddressFile& file, int field);
void setQrSettings(AddressFile& file, int field, const QrSettings& s);
/// The "KIX" white space beside the code text in lists, tenths of a millimetre.
int kixWhiteSpace(const AddressFile& file, int field);

/// The code text to show or print: empty without settings, with the begin/end character
/// around the stored value when that is on.
QString KixStr(const AddressFile& file, int recordIndex, int field);

/// The composed value, or nothing when it is not to be stored (incomplete with "complete
/// only" on, or no settings).
std::optional<QString> composedBarcode(const AddressFile& file, int field, int recordIndex);
/// Composes and stores the value; true when a value was stored.
bool ComposeBarcode(AddressFile& file, int field, int recordIndex);
/// Composes every barcode field that follows `changedField` for that record (after an edit).
int composeAfterEdit(AddressFile& file, int recordIndex, int changedField);

/// Stores a field's barcode settings as the settings dialog's OK does: the block, the QR bit,
/// and the "QRC" or "KIX" option (`kixTenths`: white space beside the code text in lists, in
/// tenths of a millimetre, 0 = none). A field without a key gets one.
void storeBarcodeSettings(AddressFile& file, int field, const TKixBarCode& settings, bool qr,
                          const QrSettings& q, int kixTenths);
/// Composes the field for each record of `records` through the edit path, as one undo step
/// ("&Update..."); returns the number of values that changed.
int composeBarcodes(RecordEditor& editor, int field, const std::vector<int>& records);

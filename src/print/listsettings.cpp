/*
 * Lets a list-settings dialog edit the file's grid settings as raw bits and write them back. The
 * binding tables tie each dialog label to a byte block, an offset and a mask. ListSettingsCopy
 * copies a file's settings block, header, field table and grid font, plus option texts, column
 * order and index entries. Its setters change only that copy, often keeping two related bits in
 * step. storeSettings then writes the copy into the file, keeping the header and grid-column bytes
 * the dialog does not own, and returns flags that tell the grid what to rebuild; kRepaint is
 * always among them.
 */
#include "listsettings.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>

namespace listsettings {

namespace {

// Tags of the file's option lines: header texts and look (KOP), index entries (InX), per-field
// currency and hint (KID, parts 0 and 4), per-field date formats (DAT) and check box characters
// (ALG).
const QString kKop = QStringLiteral("KOP");
const QString kInx = QStringLiteral("InX");
const QString kKid = QStringLiteral("KID");
const QString kDat = QStringLiteral("DAT");
const QString kAlg = QStringLiteral("ALG");

// addIndex refuses entries once the list holds this many; makeIndex adds at most 26 + 10 + 1 = 37.
constexpr int kMaxIndexEntries = 100;
// setColumnWidth clamps a fixed width into 10..25000; a width of 0 or less clears the fixed-width
// flag instead.
constexpr int kMinColumnWidth = 10;
// setRowHeight keeps the old stored height for explicit heights below 5, though it still turns
// automatic height off.
constexpr int kMinRowHeight = 5;

// General settings bytes the dialog works with beyond its bound check boxes.
constexpr int kSearchByte = 0;
// Check boxes in the list and own check characters exclude each other: the setters below clear one
// when the other is switched on.
constexpr quint8 kRowNumbersBit = 0x20;
constexpr int kRowByte = 4;
constexpr quint8 kAutoRowHeightBit = 0x02;
constexpr int kCheckCharByte = 23;
constexpr quint8 kOwnCheckCharsBit = 0x40;
constexpr int kLookByte = 24;
constexpr quint8 kCheckBoxesInListBit = 0x04;
// The stored row height, read only while the automatic bit in byte 4 is clear.
constexpr int kDefaultRowHeightOff = 34;
constexpr int kHeaderPanelByte = 22;
// Set by setRowColouring for any colouring choice above 0.
constexpr quint8 kNoHorizontalLines = 0x08; // row byte

// Header display byte 100: the frozen columns (low six bits, 0x80 when set) and the record-ID
// column (0x40).
constexpr quint8 kRecordIdColumn = 0x40;
// Example: display byte 0x83 means frozen set with 3 columns; 0x03 without 0x80 reads as 0 frozen.
constexpr quint8 kFrozenSet = 0x80;
constexpr quint8 kFrozenCount = 0x3F;
// The quick-search column sits in the header flag bits of kQuickSearchColumnMask from bit 6 up:
// column 2 becomes 2 << 6 = 0x80 before masking.
constexpr int kQuickSearchShift = 6;

// Field definition bits.
constexpr quint8 kFixedWidth = 0x01;     // column flags (20)
// Set by storeSettings when a wrapping column first enters the list, together with a row-height
// rebuild.
constexpr quint8 kListedWraps = 0x80;    // column flags (20): the column's cells wrap
constexpr quint8 kOwnColour = 0x10;      // flags 1 (17)
constexpr quint8 kWrapBit = 0x08;        // flags 1 (17)
// ageShown reads this bit too; fieldBindings binds it to different check boxes by field kind.
constexpr quint8 kSecondaryBit = 0x20;   // flags 1 (17): age, "J" only, extra blanks
constexpr quint8 kCurrencyBit = 0x04;    // flags 1 (17): currency symbol or fixed decimals
constexpr quint8 kLeadingZeroBit = 0x80; // flags 2 (53)
// setAge keeps only kAgeKept of the old value and always ORs in kAgeShown, so every other bit is
// rebuilt from the unit choices.
constexpr qint32 kAgeShown = 0xF00;
constexpr qint32 kAgeKept = 0x1000;
// Index into separators(); setSeparator sets the wrap bit when it is chosen, and choosing another
// separator leaves the bit as it is.
constexpr int kLineSeparator = 21; // "¶ Regel" makes the choice list's cells wrap

// -1 for an invalid field number, so the predicates below reject unknown fields without reading a
// definition.
int typeOf(const FieldTable& t, int f)
{
    return t.isValid(f) ? t.at(f).type() : -1;
}
bool isFormula(int type)
{
    return type == 40 || type == 41;
}
// The low byte of value32 holds a formula's result kind; thousands() tests its low nibble against
// 4.
int formulaResult(const FieldDef& d)
{
    return d.value32() & 0xFF;
}
bool formulaDate(const FieldDef& d)
{
    return d.value32() & 0x1000;
}

// Each FieldBinding pairs a binding with one of these predicates, which take the field table and a
// field number.
bool allFields(const FieldTable&, int)
{
    return true;
}
bool textSwap(const FieldTable& t, int f)
{
    return t.IsFieldKind(2, f);
}
bool picture(const FieldTable& t, int f)
{
    return typeOf(t, f) == 11;
}
// qrBarcode and plainBarcode split barcode fields on Flags65 bit 0x80, so at most one of the two
// bindings matches a field.
bool qrBarcode(const FieldTable& t, int f)
{
    return typeOf(t, f) == 38 && t.barcode(f) && (t.at(f).u8(FieldDef::Flags65Off) & 0x80);
}
bool plainBarcode(const FieldTable& t, int f)
{
    return typeOf(t, f) == 38 && t.barcode(f) && !(t.at(f).u8(FieldDef::Flags65Off) & 0x80);
}
// Types 26 to 31, 34, both formula types and 50 can carry a column total.
bool totalled(const FieldTable& t, int f)
{
    const int type = typeOf(t, f);
    return (type >= 26 && type <= 31) || type == 34 || isFormula(type) || type == 50;
}
// Every totalled type except 34 qualifies; a formula does only when it does not give a date and
// its result nibble is not 4.
bool thousands(const FieldTable& t, int f)
{
    const int type = typeOf(t, f);
    if (!totalled(t, f) || type == 34)
        return false;
    if (isFormula(type))
        return !formulaDate(t.at(f)) && (formulaResult(t.at(f)) & 0x0F) != 4;
    return true;
}
bool wrapping(const FieldTable& t, int f)
{
    return t.IsFieldKind(19, f);
}
// Types 0, 15 and 64 qualify only while value32 is at most 1.
bool password(const FieldTable& t, int f)
{
    const int type = typeOf(t, f);
    return (type == 0 || type == 15 || type == 64) && t.at(f).value32() <= 1;
}
bool logic(const FieldTable& t, int f)
{
    const int type = typeOf(t, f);
    return (type >= 1 && type <= 6) || type == 10 || type == 11 || type == 99;
}
bool choiceList(const FieldTable& t, int f)
{
    return typeOf(t, f) == 24;
}
bool number(const FieldTable& t, int f)
{
    return t.IsFieldKind(11, f);
}

// Example: offset 4 and mask 0x0300 read the 16-bit value there; 0x1234 yields 0x0200.
template <class Table> quint32 readBits(const Table& block, int offset, quint32 mask)
{
    // Masks beyond a byte read the 16- or 32-bit value at the offset.
    if (mask <= 0xFF)
        return block.u8(offset) & mask;
    if (mask <= 0xFFFF)
        return block.u16(offset) & mask;
    return block.u32(offset) & mask;
}

// The tab-joined InX line of one entry; the condition is upper-cased, as addIndex stores it.
QString lineOfIndex(const IndexEntry& e)
{
    return e.subject + u'\t' + e.condition.toUpper() + u'\t' + e.hint;
}

} // namespace

// Built on first call and shared afterwards. Entries give label, store, byte offset and mask.
const std::vector<Binding>& generalBindings()
{
    using S = Store;
    // A true in the fifth place inverts a check box: it is checked when the masked bits are zero.
    // A true in the sixth place appears on the multi-bit masks (0x03, 0x07, 0x0C, 0xC0), which
    // choice() and setChoice() read as numbers. Mask 0xFF makes a whole byte the switch:
    // setChecked writes 1 or 0.
    static const std::vector<Binding> kBindings = {
        // "Alg&emeen"
        {"Verti&cale lijnen", S::Settings, 4, 0x04, true},
        {"&Horizontale lijnen", S::Settings, 4, 0x08, true},
        {"C&ursor volgt record", S::Settings, 2, 0xFF},
        {"Auto&matisch", S::Settings, kRowByte, kAutoRowHeightBit},
        {"Klikbo&x in lijst ipv J of N (veldtype klikbox)", S::Settings, kLookByte,
         kCheckBoxesInListBit},
        {"Klikbox karakter J =", S::Settings, kCheckCharByte, kOwnCheckCharsBit},
        {"&Klikbox in selectie kolom", S::Settings, kLookByte, 0x20},
        {"Lijs&t instelling = Sorteer instelling", S::Settings, 4, 0x10, true},
        {"&Rijen kleuren:", S::Settings, kLookByte, 0xC0, false, true},
        {"Geen cursor indicatoren", S::Settings, 1, 0x02},
        {"Herbereken kolombreedte", S::Settings, 0, 0x80},
        {"Hoog contrast scheidingslijnen", S::Settings, 23, 0x10},
        {"Indicatie gekoppeld record", S::Settings, 21, 0x02, true},
        {"Record gewijzigd", S::Settings, 1, 0x20, true},
        {"Open cursor", S::Settings, 1, 0x40, true},
        // "&Snel zoeken"
        {"I&dentieke hoofdletters / kleine letters", S::Settings, 1, 0x01, true},
        {"&Zoek resultaat bevat de tekens die u typt", S::Settings, 3, 0xFF},
        {"Snel zoeken in", S::Settings, kSearchByte, 0x07, false, true},
        {"\"Vaste\" kolom(men) uitgezonderd", S::Settings, kSearchByte, 0x08},
        {"&Wis zoektekst na 10 seconden", S::Settings, kSearchByte, 0x10, true},
        {"Filter uitschakelen als niets gevonden", S::Settings, kSearchByte, 0x40, true},
        // "&Bewerken"
        {"Na openen bestand naar", S::Header, AddressFileHeader::StorageFlagsOff, 0x0C, false,
         true},
        {"Lijst volgt bewer&kscherm", S::Settings, kLookByte, 0x02},
        {"Niet in lijst,  eerste vel&d", S::Settings, kLookByte, 0x08},
        {"Open bewerks&cherm bij nieuw record", S::Settings, 4, 0x20, true},
        {"E&nter toets activeert:", S::Settings, kLookByte, 0x10, false, true},
        {"Sluit be&werkscherm", S::Settings, 4, 0xC0, false, true},
        {"Nieuw record met PgDn bij laatste record", S::Settings, 4, 0x01},
        {"Dubbelklik = Open bewerkscherm", S::Settings, 1, 0x04, true},
        {"Spatiebalk = Bewerk veld in lijst", S::Settings, 1, 0x08, true},
        {"Klik in geselecteerd veld = Bewerk veld in lijst", S::Settings, 1, 0x10, true},
        {"Toon bewerkscherm na openen bestand", S::Settings, 23, 0x20},
        // "Velden i&n lijst" and "Koptekst"
        {"Regelnummers ipv record ID", S::Settings, kSearchByte, kRowNumbersBit},
        {"Koptekst weergeven", S::Settings, kHeaderPanelByte, 0x01},
    };
    // Shared by reference; callers must not expect a fresh copy per call.
    return kBindings;
}

const std::vector<FieldBinding>& fieldBindings()
{
    using S = Store;
    // Several entries share one bit, such as Flags18 bit 0x01 and Flags1 kSecondaryBit; the paired
    // predicate decides which meaning a field gets, and allFields entries apply to every field.
    static const std::vector<FieldBinding> kBindings = {
        {{"&Uitlijnen", S::Field, FieldDef::AlignOff, 0x03, false, true}, allFields},
        {{"Leestekens", S::Field, FieldDef::Flags1Off, 0x01}, allFields},
        {{"Tweede naam", S::Field, FieldDef::ColumnFlagsOff, 0x04}, allFields},
        {{"Uitlijnen:", S::Field, FieldDef::ColumnFlagsOff, 0x30, false, true}, allFields},
        {{"&Wissel naam", S::Field, FieldDef::Flags18Off, 0x01}, textSwap},
        {{"Toon afbeelding in lijst", S::Field, FieldDef::Flags18Off, 0x01}, picture},
        {{"&QR-code in Lijst", S::Field, FieldDef::Flags18Off, 0x01}, qrBarcode},
        {{"&Kix/Barcode font in lijst", S::Field, FieldDef::Flags18Off, 0x01}, plainBarcode},
        {{"Bereken &totaal", S::Field, FieldDef::Flags18Off, 0x01}, totalled},
        {{"Scheiding Duizendtallen", S::Field, FieldDef::Flags2Off, 0x40}, thousands},
        {{"&Regelterugloop", S::Field, FieldDef::Flags1Off, kWrapBit}, wrapping},
        {{"&Wachtwoord Mode", S::Field, FieldDef::Flags65Off, 0x04}, password},
        {{"&Toon alleen \"J\"", S::Field, FieldDef::Flags1Off, kSecondaryBit}, logic},
        {{"&Extra spaties", S::Field, FieldDef::Flags1Off, kSecondaryBit}, choiceList},
        {{"Nul waarde verbergen", S::Field, FieldDef::Flags65Off, 0x01}, number},
    };
    return kBindings;
}

// In the order of the low three bits of indexOptions; addIndex picks value 2 when the index is
// hidden.
QStringList indexPositions()
{
    return {QStringLiteral("Index verbergen"), QStringLiteral("Index bovenaan lijst"),
            QStringLiteral("Index onderaan lijst"), QStringLiteral("Index Linkerzijde lijst"),
            QStringLiteral("Index Rechterzijde lijst")};
}

QStringList separators()
{
    // The list is split on ';', so the semicolon entry is written as \x01 and swapped back
    // afterwards. This yields 23 entries, index 21 being kLineSeparator and 22 the last, which
    // separator() caps at.
    return QString::fromUtf8("|;spatie;-;+;×;:;_;*;\x01;komma;/;\\;>;<;»;«;^;=;&;$;#;¶ Regel;Geen")
        .split(u';')
        .replaceInStrings(QStringLiteral("\x01"), QStringLiteral(";"));
}

const std::vector<AgeUnit>& ageUnits()
{
    // Each unit is a bit of value32; a true flag marks a unit stored inverted (set when off),
    // which ageUnit and setAge both honour.
    static const std::vector<AgeUnit> kUnits = {
        {"Jaren", 0x08, false},     {"Maanden", 0x04, false},     {"Weken", 0x02, false},
        {"Dagen", 0x01, false},     {"Felicitatie", 0x10, false}, {"Weeknr", 0x20, false},
        {"Feestdagen", 0x40, true},
    };
    return kUnits;
}

// ---- the working copy

ListSettingsCopy::ListSettingsCopy(const AddressFile& file)
    : settings(file.settings), header(file.header), fields(file.fields), gridFont(file.gridFont)
{
    // The column list holds the fields with a nonzero grid column, sorted by that number with ties
    // kept in field order. Example: grid columns 2, 0, 1 on fields 1..3 give {3, 1}; with the
    // record-ID flag set it becomes {0, 3, 1}.
    const int n = fields.count();
    std::vector<std::pair<int, int>> order;
    for (int f = 1; f <= n; ++f) {
        const FieldDef& d = fields.at(f);
        if (const int c = d.u8(FieldDef::GridColumnOff); c > 0)
            order.emplace_back(c, f);
        // One entry per field at index f - 1, empty for fields without a key, so later setters
        // index these lists by field - 1.
        currency << (d.key() ? file.options.part(kKid, d.key(), 0) : QString());
        hints << (d.key() ? file.options.part(kKid, d.key(), 4) : QString());
        dateFormats << (d.key() ? file.options.part(kDat, d.key(), 0) : QString());
    }
    std::stable_sort(order.begin(), order.end());
    if (header.u8(AddressFileHeader::DisplayOff) & kRecordIdColumn)
        columns.push_back(0);
    for (const auto& [unused, f] : order)
        columns.push_back(f);

    // Both characters empty: the defaults come back.
    yesChar = file.options.part(kAlg, 0, 0);
    noChar = file.options.part(kAlg, 0, 1);
    if (yesChar.isEmpty() && noChar.isEmpty()) {
        yesChar = QStringLiteral("✔");
        noChar = QStringLiteral("❌");
    }
    // Header texts under KOP keys 0..2; the look is kept under key 99.
    for (int i = 0; i < 3; ++i)
        headerTexts[size_t(i)] = file.options.value(kKop, i);
    headerLook = file.options.value(kKop, 99);

    indexOptions = file.index.options;
    // Bits 8 to 15 of the index flags name the preferred entry by its InX id; preferredIndex keeps
    // its 1-based position in index, 0 for none.
    const int preferredId = int((file.index.flags >> 8) & 0xFF);
    // Item 0 stands for all records; storeSettings rewrites it itself, so it is never among the
    // editable entries.
    for (size_t i = 1; i < file.index.items.size(); ++i) {
        const IndexItem& item = file.index.items[i];
        const int id = item.i32(8);
        IndexEntry e;
        e.field = item.u8(0);
        e.subject = file.options.part(kInx, id, 0);
        e.condition = file.options.part(kInx, id, 1);
        e.hint = file.options.part(kInx, id, 2);
        index.push_back(e);
        if (preferredId > 0 && id == preferredId)
            preferredIndex = int(index.size());
    }
}

// Picks the block a binding addresses; field is read only for Store::Field and must then be a
// valid field number.
uchar* ListSettingsCopy::bytes(const Binding& b, int field)
{
    switch (b.store) {
    case Store::Settings:
        return settings.data();
    case Store::Header:
        return header.data();
    case Store::Field:
        return fields.at(field).data();
    }
    return nullptr;
}

const uchar* ListSettingsCopy::bytes(const Binding& b, int field) const
{
    return const_cast<ListSettingsCopy*>(this)->bytes(b, field);
}

// With clear true, a check box is checked when the masked bits are zero.
bool ListSettingsCopy::checked(const Binding& b, int field) const
{
    const bool set = bytes(b, field)[b.offset] & b.mask;
    return set != b.clear;
}

// Only the byte at offset is written. Example: mask 0x04 with clear and on true stores 0 in that
// bit; mask 0xFF with on stores exactly 1.
void ListSettingsCopy::setChecked(const Binding& b, bool on, int field)
{
    uchar* p = bytes(b, field) + b.offset;
    // A whole-byte switch stores 1 for on.
    const quint8 bits = b.mask == 0xFF ? 0x01 : quint8(b.mask);
    *p = quint8((*p & ~b.mask) | ((on != b.clear) ? bits : 0));
}

// Shifts the masked bits down to a number: mask 0xC0 over the byte 0x80 gives 2.
int ListSettingsCopy::choice(const Binding& b, int field) const
{
    return (bytes(b, field)[b.offset] & b.mask) >> std::countr_zero(b.mask);
}

// Example: index 3 with mask 0x0C writes 0x0C; index 5 gives 0x14, which the mask cuts to 0x04,
// i.e. choice 1.
void ListSettingsCopy::setChoice(const Binding& b, int index, int field)
{
    uchar* p = bytes(b, field) + b.offset;
    const quint32 value = (quint32(index) << std::countr_zero(b.mask)) & b.mask;
    *p = quint8((*p & ~b.mask) | value);
}

// 0 stands for automatic width; a stored width counts only while the fixed-width flag is set.
int ListSettingsCopy::columnWidth(int field) const
{
    const FieldDef& d = fields.at(field);
    return (d.u8(FieldDef::ColumnFlagsOff) & kFixedWidth) ? d.u16(FieldDef::ColumnWidthOff) : 0;
}

void ListSettingsCopy::setColumnWidth(int field, int width)
{
    FieldDef& d = fields.at(field);
    quint8 flags = d.u8(FieldDef::ColumnFlagsOff) & ~kFixedWidth;
    // A width of 0 or less clears the fixed flag and leaves the old width bytes in place.
    if (width > 0) {
        flags |= kFixedWidth;
        d.setU16(FieldDef::ColumnWidthOff, quint16(std::clamp(width, kMinColumnWidth, 25000)));
        // A choice list with a fixed width wraps its entries in the cell.
        if (d.type() == 24)
            d.setU8(FieldDef::Flags1Off, d.flags1() | kWrapBit);
    }
    d.setU8(FieldDef::ColumnFlagsOff, flags);
}

// -1 means no own colour; a stored colour counts only while kOwnColour is set.
qint32 ListSettingsCopy::columnColour(int field) const
{
    const FieldDef& d = fields.at(field);
    return (d.flags1() & kOwnColour) ? d.i32(FieldDef::ColourOff) : -1;
}

// A negative colour clears the flag and zeroes the stored colour; any other value sets both.
void ListSettingsCopy::setColumnColour(int field, qint32 colour)
{
    FieldDef& d = fields.at(field);
    if (colour < 0) {
        d.setU8(FieldDef::Flags1Off, d.flags1() & ~kOwnColour);
        d.setI32(FieldDef::ColourOff, 0);
    } else {
        d.setU8(FieldDef::Flags1Off, d.flags1() | kOwnColour);
        d.setI32(FieldDef::ColourOff, colour);
    }
}

bool ListSettingsCopy::ageShown(int field) const
{
    return fields.at(field).flags1() & kSecondaryBit;
}

// For the inverted unit the box is on while its bit is clear.
bool ListSettingsCopy::ageUnit(int field, const AgeUnit& unit) const
{
    return bool(fields.at(field).value32() & unit.bit) != unit.clear;
}

// units follows ageUnits() in order; extra entries on either side are ignored. With no
// non-inverted unit chosen, years (0x08) is added. Example: all false gives the kept bit, 0x40 for
// the inverted unit, 0x08 and kAgeShown.
void ListSettingsCopy::setAge(int field, bool shown, const std::vector<bool>& units)
{
    FieldDef& d = fields.at(field);
    d.setU8(FieldDef::Flags1Off, shown ? d.flags1() | kSecondaryBit : d.flags1() & ~kSecondaryBit);
    qint32 options = d.value32() & kAgeKept;
    const auto& all = ageUnits();
    bool anyUnit = false;
    for (size_t i = 0; i < all.size() && i < units.size(); ++i) {
        if (units[i] != all[i].clear)
            options |= all[i].bit;
        anyUnit = anyUnit || (!all[i].clear && units[i]);
    }
    if (!anyUnit)
        options |= 0x08; // years
    d.setI32(FieldDef::Value32Off, options | kAgeShown);
}

// Value36 and Byte51 are reset whether the symbol is shown or not; the symbol lands in
// currency[field - 1], which storeSettings writes as KID part 0.
void ListSettingsCopy::setCurrency(int field, bool shown, const QString& symbol)
{
    FieldDef& d = fields.at(field);
    d.setU8(FieldDef::Flags1Off, shown ? d.flags1() | kCurrencyBit : d.flags1() & ~kCurrencyBit);
    d.setI32(FieldDef::Value36Off, 0);
    d.setU8(FieldDef::Byte51Off, 12);
    currency[field - 1] = symbol;
}

// The low nibble of the display byte, 0..15; setDecimals keeps the high nibble.
int ListSettingsCopy::decimals(int field) const
{
    return fields.at(field).u8(FieldDef::DisplayOff) & 0x0F;
}

// fixed shares kCurrencyBit with the currency setting.
void ListSettingsCopy::setDecimals(int field, int decimals, bool fixed)
{
    FieldDef& d = fields.at(field);
    const quint8 old = d.u8(FieldDef::DisplayOff);
    d.setU8(FieldDef::DisplayOff, quint8((old & 0xF0) | std::clamp(decimals, 0, 15)));
    d.setU8(FieldDef::Flags1Off, fixed ? d.flags1() | kCurrencyBit : d.flags1() & ~kCurrencyBit);
}

int ListSettingsCopy::leadingZeros(int field) const
{
    const FieldDef& d = fields.at(field);
    return (d.flags2() & kLeadingZeroBit) ? d.u8(FieldDef::MinDigitsOff) : 0;
}

// Digits go up to 15, 11 for type 28, and for type 32 the field width capped at 50, with at least
// 1. Example: type 32 of width 8 and 12 digits stores 8. Zero or fewer only clears the flag and
// keeps the old count.
void ListSettingsCopy::setLeadingZeros(int field, int digits)
{
    FieldDef& d = fields.at(field);
    if (digits <= 0) {
        d.setU8(FieldDef::Flags2Off, d.flags2() & ~kLeadingZeroBit);
        return;
    }
    int most = 15;
    if (d.type() == 32)
        most = std::min(50, int(d.width()));
    else if (d.type() == 28)
        most = 15 - 4;
    d.setU8(FieldDef::Flags2Off, d.flags2() | kLeadingZeroBit);
    d.setU8(FieldDef::MinDigitsOff, quint8(std::clamp(digits, 1, std::max(1, most))));
}

int ListSettingsCopy::separator(int field) const
{
    // Caps the stored index at 22, the last entry of separators().
    return std::min<int>(fields.at(field).u8(FieldDef::Byte51Off), int(separators().size()) - 1);
}

void ListSettingsCopy::setSeparator(int field, int index)
{
    FieldDef& d = fields.at(field);
    d.setU8(FieldDef::Byte51Off, quint8(index));
    if (index == kLineSeparator)
        d.setU8(FieldDef::Flags1Off, d.flags1() | kWrapBit);
}

int ListSettingsCopy::rowHeight() const
{
    // 0 means automatic.
    return (settings.u8(kRowByte) & kAutoRowHeightBit) ? 0 : settings.u8(kDefaultRowHeightOff);
}

void ListSettingsCopy::setRowHeight(int height)
{
    // A non-positive height turns automatic on and keeps the stored height.
    if (height <= 0) {
        settings.setU8(kRowByte, settings.u8(kRowByte) | kAutoRowHeightBit);
        return;
    }
    settings.setU8(kRowByte, settings.u8(kRowByte) & ~kAutoRowHeightBit);
    // Lower heights are ignored.
    if (height >= kMinRowHeight)
        settings.setU8(kDefaultRowHeightOff, quint8(std::min(height, 255)));
}

int ListSettingsCopy::frozenColumns() const
{
    const quint8 d = header.u8(AddressFileHeader::DisplayOff);
    return (d & kFrozenSet) ? d & kFrozenCount : 0;
}

// Keeps only the record-ID bit of the display byte; n is clamped to 0..63 and 0 clears the frozen
// flag. Example: n = 70 with the record-ID column stores 0x40 | 0x80 | 63 = 0xFF.
void ListSettingsCopy::setFrozenColumns(int n)
{
    const quint8 kept = header.u8(AddressFileHeader::DisplayOff) & kRecordIdColumn;
    n = std::clamp(n, 0, int(kFrozenCount));
    header.setU8(AddressFileHeader::DisplayOff, quint8(kept | (n > 0 ? kFrozenSet | n : 0)));
}

int ListSettingsCopy::quickSearchColumn() const
{
    return int((header.flags() & AddressFileHeader::kQuickSearchColumnMask) >> kQuickSearchShift);
}

void ListSettingsCopy::setQuickSearchColumn(int column)
{
    // After clamping to 0..255 the mask drops any bits outside it.
    const quint32 bits = (quint32(std::clamp(column, 0, 255)) << kQuickSearchShift) &
                         AddressFileHeader::kQuickSearchColumnMask;
    header.setFlags((header.flags() & ~AddressFileHeader::kQuickSearchColumnMask) | bits);
}

int ListSettingsCopy::afterOpen() const
{
    // Bits 2 and 3 of the storage flags, the same bits the "Na openen bestand naar" binding edits.
    return (header.u8(AddressFileHeader::StorageFlagsOff) >> 2) & 0x03;
}

void ListSettingsCopy::setAfterOpen(int choice)
{
    const quint8 old = header.u8(AddressFileHeader::StorageFlagsOff);
    header.setU8(AddressFileHeader::StorageFlagsOff,
                 quint8((old & ~0x0C) | ((std::clamp(choice, 0, 3)) << 2)));
}

bool ListSettingsCopy::rowNumbers() const
{
    return settings.u8(kSearchByte) & kRowNumbersBit;
}

void ListSettingsCopy::setRowNumbers(bool on)
{
    const quint8 old = settings.u8(kSearchByte);
    settings.setU8(kSearchByte, on ? old | kRowNumbersBit : old & ~kRowNumbersBit);
    // The record-ID entry of the chooser comes and goes with it.
    const auto id = std::find(columns.begin(), columns.end(), 0);
    // Inserted at the front, where the constructor puts the record-ID entry.
    if (on && id == columns.end())
        columns.insert(columns.begin(), 0);
    else if (!on && id != columns.end())
        columns.erase(id);
}

void ListSettingsCopy::setCheckBoxesInList(bool on)
{
    const quint8 look = settings.u8(kLookByte);
    settings.setU8(kLookByte, on ? look | kCheckBoxesInListBit : look & ~kCheckBoxesInListBit);
    // Only switching on clears the other setting; switching off leaves it alone.
    if (on)
        settings.setU8(kCheckCharByte, settings.u8(kCheckCharByte) & ~kOwnCheckCharsBit);
}

void ListSettingsCopy::setOwnCheckChars(bool on)
{
    const quint8 chars = settings.u8(kCheckCharByte);
    settings.setU8(kCheckCharByte, on ? chars | kOwnCheckCharsBit : chars & ~kOwnCheckCharsBit);
    if (on)
        settings.setU8(kLookByte, settings.u8(kLookByte) & ~kCheckBoxesInListBit);
}

void ListSettingsCopy::setRowColouring(int choice)
{
    // The choice goes into the top two bits of the look byte; the lower six are kept.
    const quint8 look = settings.u8(kLookByte) & 0x3F;
    settings.setU8(kLookByte, quint8(look | ((std::clamp(choice, 0, 3)) << 6)));
    if (choice > 0)
        settings.setU8(kRowByte, settings.u8(kRowByte) | kNoHorizontalLines);
}

bool ListSettingsCopy::addIndex(const IndexEntry& entry)
{
    // Blank subjects and a full list are refused.
    if (entry.subject.trimmed().isEmpty() || int(index.size()) >= kMaxIndexEntries)
        return false;
    IndexEntry e = entry;
    e.condition = e.condition.toUpper();
    index.push_back(e);
    // Whenever the index is hidden (position 0), adding an entry makes it show.
    if ((indexOptions & 0x07) == 0)
        indexOptions = (indexOptions & ~0x07) | 2; // "Index onderaan lijst"
    return true;
}

bool ListSettingsCopy::makeIndex(int field, bool digits)
{
    // Works only on an empty index. Adds A to Z with condition "X*", optionally 0 to 9, then a "?"
    // entry whose condition depends on digits: 37 entries with digits, 27 without.
    if (!index.empty() || !fields.isValid(field))
        return false;
    const auto add = [&](QChar c) { addIndex({QString(c), QString(c) + u'*', QString(), field}); };
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        add(QChar(c));
    if (digits)
        for (char16_t c = u'0'; c <= u'9'; ++c)
            add(QChar(c));
    addIndex({QStringLiteral("?"), digits ? QStringLiteral("**%") : QStringLiteral("**#"),
              QString(), field});
    return true;
}

void ListSettingsCopy::moveIndex(int from, int to)
{
    const int n = int(index.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // preferredIndex is 1-based; an entry between from and to moves one place against the move.
    // Example: preferred at 3 (0-based), moving 1 to 4 gives 2, so preferredIndex goes from 4 to
    // 3.
    const int preferred = preferredIndex - 1;
    IndexEntry e = index[size_t(from)];
    index.erase(index.begin() + from);
    index.insert(index.begin() + to, e);
    // The preference stays with its entry.
    if (preferred == from)
        preferredIndex = to + 1;
    else if (preferred >= std::min(from, to) && preferred <= std::max(from, to))
        preferredIndex += from < to ? -1 : 1;
}

void ListSettingsCopy::removeIndex(int position)
{
    if (position < 0 || position >= int(index.size()))
        return;
    index.erase(index.begin() + position);
    // Removing the preferred entry clears the preference; removing one before it moves it down by
    // one.
    if (preferredIndex == position + 1)
        preferredIndex = 0;
    else if (preferredIndex > position + 1)
        --preferredIndex;
}

void ListSettingsCopy::togglePreferred(int position)
{
    if (position < 0 || position >= int(index.size()))
        return;
    // Choosing the preferred entry again clears the preference.
    preferredIndex = preferredIndex == position + 1 ? 0 : position + 1;
}

// ---- storing

quint32 storeSettings(AddressFile& file, const ListSettingsCopy& copy, bool* changed)
{
    // Other bits are added below as the comparisons with the old state find changes.
    quint32 rebuild = kRepaint;
    // The state before writing, compared at the end to derive the rebuild flags and *changed.
    const GeneralSettings oldSettings = file.settings;
    const AddressFileHeader oldHeader = file.header;
    const FieldTable oldFields = file.fields;
    const QStringList oldOptions = file.options.lines();

    // The whole settings block is replaced, but in the header only the display byte, storage flags
    // and quick-search bits.
    file.settings = copy.settings;
    // The header keeps everything the dialog does not own.
    const auto copyHeaderByte = [&](int off) { file.header.setU8(off, copy.header.u8(off)); };
    copyHeaderByte(AddressFileHeader::DisplayOff);
    copyHeaderByte(AddressFileHeader::StorageFlagsOff);
    file.header.setFlags((file.header.flags() & ~AddressFileHeader::kQuickSearchColumnMask) |
                         (copy.header.flags() & AddressFileHeader::kQuickSearchColumnMask));
    if (!(file.gridFont == copy.gridFont)) {
        file.gridFont = copy.gridFont;
        rebuild |= kColumns;
    }

    // Field settings and options keyed by field.
    qint32 nextKey = file.settings.nextFieldKey();
    // Field definitions are copied whole except their grid column, which the column chooser below
    // sets; only fields present in both tables are handled.
    for (int f = 1; f <= file.fields.count() && f <= copy.fields.count(); ++f) {
        FieldDef& d = file.fields.at(f);
        const quint8 column = d.u8(FieldDef::GridColumnOff);
        d = copy.fields.at(f);
        d.setU8(FieldDef::GridColumnOff, column);
        const int i = f - 1;
        // SetKID is called only when the text differs from what the option holds now.
        const auto setKid = [&](int part, const QString& value) {
            const QString now = d.key() ? file.options.part(kKid, d.key(), part) : QString();
            if (now != value)
                file.options.SetKID(file.fields, nextKey, f, part, value);
        };
        if (i < copy.currency.size())
            setKid(0, copy.currency[i]);
        if (i < copy.hints.size())
            setKid(4, copy.hints[i]);
        // A changed date format on a field without a key first gives it nextKey; the advanced
        // counter is stored back after the loop.
        if (i < copy.dateFormats.size() &&
            (d.key() ? file.options.part(kDat, d.key(), 0) : QString()) != copy.dateFormats[i]) {
            if (d.key() == 0)
                d.setKey(nextKey++);
            file.options.SetData(kDat, d.key(), copy.dateFormats[i]);
        }
    }
    file.settings.setNextFieldKey(nextKey);

    // The column chooser.
    std::vector<int> before;
    {
        std::vector<std::pair<int, int>> order;
        for (int f = 1; f <= oldFields.count(); ++f)
            if (const int c = oldFields.at(f).u8(FieldDef::GridColumnOff); c > 0)
                order.emplace_back(c, f);
        std::stable_sort(order.begin(), order.end());
        if (oldHeader.u8(AddressFileHeader::DisplayOff) & kRecordIdColumn)
            before.push_back(0);
        for (const auto& [unused, f] : order)
            before.push_back(f);
    }
    // On a change, every grid column is cleared and renumbered from 1 in chooser order; 0 sets the
    // record-ID bit and invalid fields are skipped.
    if (copy.columns != before) {
        std::vector<bool> wasListed(size_t(file.fields.count() + 1), false);
        for (int f : before)
            if (f > 0 && f <= file.fields.count())
                wasListed[size_t(f)] = true;
        for (int f = 1; f <= file.fields.count(); ++f)
            file.fields.at(f).setU8(FieldDef::GridColumnOff, 0);
        quint8 display = file.header.u8(AddressFileHeader::DisplayOff) & ~kRecordIdColumn;
        int next = 1;
        for (int f : copy.columns) {
            if (f == 0) {
                display |= kRecordIdColumn;
                continue;
            }
            if (!file.fields.isValid(f))
                continue;
            FieldDef& d = file.fields.at(f);
            d.setU8(FieldDef::GridColumnOff, quint8(next++));
            const bool wraps = (file.fields.IsFieldKind(19, f) && (d.flags1() & kWrapBit)) ||
                               (d.type() == 24 && (d.u8(FieldDef::ColumnFlagsOff) & kFixedWidth));
            // Only columns that were not listed before get kListedWraps and a row-height rebuild.
            if (wraps && !wasListed[size_t(f)]) {
                d.setU8(FieldDef::ColumnFlagsOff, d.u8(FieldDef::ColumnFlagsOff) | kListedWraps);
                rebuild |= kRowHeights;
            }
        }
        // A list without fields would show nothing, so field 1 becomes the only column.
        if (next == 1 && file.fields.count() > 0)
            file.fields.at(1).setU8(FieldDef::GridColumnOff, 1);
        file.header.setU8(AddressFileHeader::DisplayOff, display);
        rebuild |= kColumns;
    }

    // Check box characters.
    const QString alg = copy.yesChar + u'\t' + copy.noChar;
    // Compared with what a fresh copy reads, so the default characters are not written to a file
    // that stores none when the user left them.
    const ListSettingsCopy read(file);
    if (copy.yesChar != read.yesChar || copy.noChar != read.noChar)
        file.options.SetData(kAlg, 0, alg);

    // The header panel: off when it has nothing to show.
    const bool noTexts = std::all_of(copy.headerTexts.begin(), copy.headerTexts.end(),
                                     [](const QString& t) { return t.trimmed().isEmpty(); });
    // All three header texts blank: the panel bit is cleared and the look line removed; the three
    // text lines are written either way.
    if (noTexts)
        file.settings.setU8(kHeaderPanelByte, file.settings.u8(kHeaderPanelByte) & ~0x01);
    for (int i = 0; i < 3; ++i)
        file.options.SetData(kKop, i, copy.headerTexts[size_t(i)]);
    if (noTexts)
        file.options.DelData(kKop, 99);
    else
        file.options.SetData(kKop, 99, copy.headerLook);

    // The index: rebuilt in list order, entry 0 fixed.
    std::vector<IndexEntry> entries = copy.index;
    int preferred = copy.preferredIndex;
    // Sorted by subject, ignoring case; the preferred entry is looked up again by value in the
    // sorted list.
    if (copy.sortIndex) {
        const IndexEntry* pref = preferred > 0 && preferred <= int(entries.size())
                                     ? &copy.index[size_t(preferred - 1)]
                                     : nullptr;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const IndexEntry& a, const IndexEntry& b) {
                             return QString::compare(a.subject, b.subject, Qt::CaseInsensitive) < 0;
                         });
        if (pref)
            preferred = int(std::find(entries.begin(), entries.end(), *pref) - entries.begin()) + 1;
    }
    const ListSettingsCopy current(file);
    // Rewrites only when entries, options or preference differ from the file now. All InX lines
    // go, item 0 and its line are written, then each entry gets i + 1 as its item id and its InX
    // key.
    if (entries != current.index || copy.indexOptions != file.index.options ||
        preferred != current.preferredIndex) {
        file.options.DelData(kInx, -1);
        file.index.items.clear();
        file.index.items.emplace_back(); // entry 0: all records
        file.options.SetData(kInx, 0, QStringLiteral(" * \t*"));
        for (size_t i = 0; i < entries.size(); ++i) {
            IndexItem item;
            item.setU8(0, quint8(entries[i].field));
            item.setI32(8, qint32(i + 1));
            file.index.items.push_back(item);
            file.options.SetData(kInx, int(i + 1), lineOfIndex(entries[i]));
        }
        // No entries forces the position bits to 0, hiding the index. Example: preferred 3 puts
        // 0x0300 into bits 8 to 15.
        file.index.options = entries.empty() ? copy.indexOptions & ~0x07 : copy.indexOptions;
        file.index.flags = (file.index.flags & ~0xFF00u) | (quint32(preferred & 0xFF) << 8);
        rebuild |= kIndex;
    }
    // TMP option lines are removed on every store.
    file.options.DelData(QStringLiteral("TMP"), -1);

    // What the grid has to redo.
    if (oldSettings.u8(kDefaultRowHeightOff) != file.settings.u8(kDefaultRowHeightOff))
        rebuild |= kRowHeight;
    // Flagged only when automatic height is switched on, not off.
    if (!(oldSettings.u8(kRowByte) & kAutoRowHeightBit) &&
        (file.settings.u8(kRowByte) & kAutoRowHeightBit))
        rebuild |= kAutoRowHeight;
    if (oldSettings.u8(kHeaderPanelByte) != file.settings.u8(kHeaderPanelByte))
        rebuild |= kHeaderPanel;
    // Compares the KOP lines for keys 0, 1, 2 and 99 before and after; the pattern allows leading
    // zeros in the key.
    for (int i : {0, 1, 2, 99})
        if (QStringList(oldOptions)
                .filter(QRegularExpression(QStringLiteral("^KOP0*%1#").arg(i)))
                .join(QString()) !=
            file.options.lines()
                .filter(QRegularExpression(QStringLiteral("^KOP0*%1#").arg(i)))
                .join(QString()))
            rebuild |= kHeaderPanel;
    // Any changed field definition redoes the columns; a barcode field whose Flags18 bit changed
    // also redoes its display.
    for (int f = 1; f <= file.fields.count() && f <= oldFields.count(); ++f) {
        const FieldDef& a = oldFields.at(f);
        const FieldDef& b = file.fields.at(f);
        if (a == b)
            continue;
        rebuild |= kColumns;
        if (b.type() == 38 &&
            (a.u8(FieldDef::Flags18Off) & 0x01) != (b.u8(FieldDef::Flags18Off) & 0x01))
            rebuild |= kBarcodeDisplay;
    }
    if (oldHeader.u8(AddressFileHeader::DisplayOff) !=
        file.header.u8(AddressFileHeader::DisplayOff))
        rebuild |= kColumns;
    // Changes in settings bytes 0, 1 or 3 or in the quick-search bits redo quick search.
    if (oldSettings.u8(kSearchByte) != file.settings.u8(kSearchByte) ||
        oldSettings.u8(1) != file.settings.u8(1) || oldSettings.u8(3) != file.settings.u8(3) ||
        (oldHeader.flags() & AddressFileHeader::kQuickSearchColumnMask) !=
            (file.header.flags() & AddressFileHeader::kQuickSearchColumnMask))
        rebuild |= kQuickSearch;
    if ((oldSettings.u8(kSearchByte) & kRowNumbersBit) !=
            (file.settings.u8(kSearchByte) & kRowNumbersBit) ||
        oldSettings.u8(kLookByte) != file.settings.u8(kLookByte))
        rebuild |= kColumns;

    // Counting rebuild bits beyond kRepaint also reports a grid font change, which the compared
    // blocks and option lines do not include.
    if (changed)
        *changed = !(oldSettings == file.settings) || !(oldHeader == file.header) ||
                   oldOptions != file.options.lines() || (rebuild & ~kRepaint) != 0;
    return rebuild;
}

} // namespace listsettings

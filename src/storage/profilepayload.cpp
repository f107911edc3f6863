/*
 * Turns parts of an open address file into profile data and back, with one save/apply pair per
 * profile kind: kind 2 for list printing, kind 3 for the list view and kind 4 for a selection.
 * Each save function returns the data bytes and fills in the ProfileItem's kind, options and extra
 * words. The matching apply function reads those to learn which optional parts the data holds and
 * which field count it was made for. Apply functions parse and check everything through Reader
 * before touching the file, so a failure returns a message and leaves the file as it was.
 */
#include "profilepayload.h"

#include "core/addressfile.h"
#include "core/bytes.h"

#include <cstring>

namespace profilepayload {
namespace {

const QString kDamaged = QStringLiteral("Fouten bij lezen profiel bestand (.PFL)!");
const QString kOtherFields =
    QStringLiteral("Geopend profiel komt niet overeen met huidige velddefinitie!");
constexpr int kRuleSize = PrintItem::size;
constexpr int kIndexItemSize = IndexItem::size;
// Option bit saying that a selection is stored as cell lines rather than as record IDs.
constexpr quint32 kSelectionCells = 0x1;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

/// Reads a payload front to back; every read checks what is left first.
class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}
    // Rejects negative counts and reads past the end; the returned pointer points into the data
    // the Reader refers to, so that QByteArray must outlive it.
    bool bytes(int n, const uchar** out)
    {
        if (n < 0 || m_data.size() - m_at < n)
            return false;
        *out = reinterpret_cast<const uchar*>(m_data.constData()) + m_at;
        m_at += n;
        return true;
    }
    bool i32(qint32* out)
    {
        const uchar* p;
        if (!bytes(4, &p))
            return false;
        *out = le::i32(p);
        return true;
    }
    // An option store text block: a 32-bit byte count, then UTF-8 lines.
    bool block(QString* out)
    {
        qint32 n;
        const uchar* p;
        if (!i32(&n) || !bytes(n, &p))
            return false;
        *out = QString::fromUtf8(reinterpret_cast<const char*>(p), n);
        return true;
    }

private:
    const QByteArray& m_data;
    qsizetype m_at = 0;
};

void appendI32(QByteArray& out, qint32 v)
{
    uchar b[4];
    le::setI32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

template <int N> void appendBlock(QByteArray& out, const FixedBlock<N>& block)
{
    out.append(reinterpret_cast<const char*>(block.data()), N);
}

// Slot counts include slot 0, which stays unused: up to 50 fields give 51 slots and 60 fields give
// 101.
int fieldSlots(int fieldCount)
{
    return fieldCount > 50 ? 101 : 51;
}

// The bytes of a field definition that are the list's view of the field.
void copyViewBytes(FieldDef& to, const uchar* from)
{
    // These bytes are copied whole; the two flag bytes below take only some bits from the saved
    // field.
    for (int off :
         {int(FieldDef::GridColumnOff), int(FieldDef::Flags1Off), int(FieldDef::Flags18Off),
          int(FieldDef::AlignOff), int(FieldDef::ColumnFlagsOff), int(FieldDef::ColumnWidthOff),
          int(FieldDef::ColumnWidthOff) + 1, int(FieldDef::ColourOff), int(FieldDef::ColourOff) + 1,
          int(FieldDef::ColourOff) + 2, int(FieldDef::ColourOff) + 3})
        to.setU8(off, from[off]);
    // For Flags2 only bits 0xC0 come from the saved field: a current 0x3F with a saved 0x80
    // becomes 0xBF. Flags65 likewise takes only bits 0x05.
    const quint8 flags2 = to.u8(FieldDef::Flags2Off) & ~0xC0;
    to.setU8(FieldDef::Flags2Off, quint8(flags2 | (from[FieldDef::Flags2Off] & 0xC0)));
    const quint8 flags65 = to.u8(FieldDef::Flags65Off) & ~0x05;
    to.setU8(FieldDef::Flags65Off, quint8(flags65 | (from[FieldDef::Flags65Off] & 0x05)));
}

} // namespace

// ---- kind 2

QByteArray saveListPrint(const AddressFile& file, ProfileItem& item)
{
    FixedBlock<168> block = file.listPrintSettings;
    // Bytes 104..154 of the stored block hold the first 51 bytes of the chosen print fields.
    std::memcpy(block.data() + 104, file.chosenPrint.data(), 51);
    QByteArray out;
    appendBlock(out, block);
    // Files with more than 50 fields also store the full chosen list; extra[0] later tells apply
    // whether it follows.
    if (file.fieldCount() > 50)
        out.append(reinterpret_cast<const char*>(file.chosenPrint.data()),
                   AddressFile::kChosenFieldsSize);
    out.append(file.options.SaveDataType(QStringLiteral("LPE")));
    item.kind = 2;
    // Bit 0x1000000 marks that the LPE texts follow the lists.
    item.options = 0x1000000;
    item.extra[0] = file.fieldCount();
    return out;
}

bool applyListPrint(AddressFile& file, const ProfileItem& item, const QByteArray& data,
                    QString* error)
{
    Reader in(data);
    const uchar* block;
    if (!in.bytes(168, &block))
        return fail(error, kDamaged);
    AddressFile::ChosenFields chosen{};
    const uchar* list = block + 104;
    int listSize = 51;
    // The saved field count, not the open file's count, decides which list is read.
    if (item.extra[0] > 50) {
        if (!in.bytes(AddressFile::kChosenFieldsSize, &list))
            return fail(error, kDamaged);
        listSize = AddressFile::kChosenFieldsSize;
    }
    std::memcpy(chosen.data(), list, size_t(listSize));
    // The count and every field of the choice must fit the open file.
    if (chosen[0] >= listSize)
        return fail(error, kDamaged);
    for (int i = 1; i <= chosen[0]; ++i)
        if (chosen[size_t(i)] != 255 && !file.fields.isValid(chosen[size_t(i)]))
            return fail(error, kOtherFields);
    QString extra;
    const bool hasExtra = item.options & 0x1000000;
    if (hasExtra && !in.block(&extra))
        return fail(error, kDamaged);

    file.listPrintSettings.assign(block);
    file.chosenPrint = chosen;
    if (hasExtra) {
        file.options.DelData(QStringLiteral("LPE"), -1);
        file.options.AddData(extra, file.fields);
    }
    // The LPN entry 0 records the name of the profile just applied.
    file.options.SetData(QStringLiteral("LPN"), 0, item.name);
    return true;
}

// ---- kind 3

QByteArray saveListView(const AddressFile& file, quint32 parts, ProfileItem& item)
{
    QByteArray out;
    appendBlock(out, file.settings);
    out.append(file.options.SaveDataType(QStringLiteral("NGR")));
    // The table layout is settings, NGR texts, slotCount field definitions with slot 0 zeroed,
    // then the grid font; fields beyond slotCount - 1 are not stored.
    const int slotCount = fieldSlots(file.fieldCount());
    QByteArray table(slotCount * FieldDef::size, '\0');
    for (int f = 1; f < slotCount && f <= file.fieldCount(); ++f)
        std::memcpy(table.data() + f * FieldDef::size, file.fields.at(f).data(), FieldDef::size);
    out.append(table);
    appendBlock(out, file.gridFont);

    // Rules and an index only when there are any.
    if (file.printItems.empty())
        parts &= ~kRules;
    if (file.index.items.empty())
        parts &= ~kIndex;
    if (parts & kRules) {
        // The marker 8 and the rule size are written so apply can check them before reading the
        // rules.
        appendI32(out, 8);
        appendI32(out, qint32(file.printItems.size()));
        appendI32(out, kRuleSize);
        for (const PrintItem& rule : file.printItems)
            appendBlock(out, rule);
        out.append(file.options.SaveDataType(QStringLiteral("VVO")));
    }
    if (parts & kIndex) {
        // The index count is stored as entries minus one; apply reads count + 1 entries.
        appendI32(out, qint32(file.index.items.size()) - 1);
        appendI32(out, file.index.options);
        appendI32(out, qint32(file.index.flags));
        for (const IndexItem& entry : file.index.items)
            appendBlock(out, entry);
        out.append(file.options.SaveDataType(QStringLiteral("InX")));
    }
    if (parts & kHeaderTexts)
        out.append(file.options.SaveDataType(QStringLiteral("KOP")));
    if (parts & kDateFormats)
        out.append(file.options.SaveDataType(QStringLiteral("DAT")));

    item.kind = 3;
    item.options = parts;
    // The extra words keep the field count, the header flags, the display byte and the list
    // colour.
    item.extra[0] = file.fieldCount();
    item.extra[1] = qint32(file.header.flags());
    item.extra[2] = file.header.u8(AddressFileHeader::DisplayOff);
    item.extra[3] = file.header.i32(AddressFileHeader::ListColourOff);
    return out;
}

bool applyListView(AddressFile& file, const ProfileItem& item, const QByteArray& data,
                   QString* error)
{
    // The view needs the exact same field count, and so the same slot count as when it was saved.
    if (item.extra[0] != file.fieldCount())
        return fail(error, kOtherFields);
    Reader in(data);
    const uchar* settings;
    const uchar* table;
    const uchar* font;
    QString groups;
    const int slotCount = fieldSlots(item.extra[0]);
    if (!in.bytes(GeneralSettings::size, &settings) || !in.block(&groups) ||
        !in.bytes(slotCount * FieldDef::size, &table) || !in.bytes(FontRecord::size, &font))
        return fail(error, kDamaged);
    // A view fits only the fields it was made for: same types in the same places.
    for (int f = 1; f <= file.fieldCount(); ++f)
        if (table[f * FieldDef::size + FieldDef::TypeOff] != file.fields.at(f).type())
            return fail(error, kOtherFields);

    std::vector<PrintItem> rules;
    QString ruleTexts, indexTexts, headerTexts, dateTexts;
    IndexBlock index;
    if (item.options & kRules) {
        qint32 mark, count, size;
        if (!in.i32(&mark) || !in.i32(&count) || !in.i32(&size) || mark != 8 || size != kRuleSize ||
            count < 0 || count > 10000)
            return fail(error, kDamaged);
        for (int i = 0; i < count; ++i) {
            const uchar* p;
            if (!in.bytes(kRuleSize, &p))
                return fail(error, kDamaged);
            rules.emplace_back().assign(p);
        }
        if (!in.block(&ruleTexts))
            return fail(error, kDamaged);
    }
    if (item.options & kIndex) {
        qint32 count, options, flags;
        // Index counts of 0..100 allow 1 to 101 entries. Entry 0's field byte is not checked; in
        // later entries a nonzero field must exist.
        if (!in.i32(&count) || !in.i32(&options) || !in.i32(&flags) || count < 0 || count > 100)
            return fail(error, kDamaged);
        index.options = options;
        index.flags = quint32(flags);
        for (int i = 0; i <= count; ++i) {
            const uchar* p;
            if (!in.bytes(kIndexItemSize, &p))
                return fail(error, kDamaged);
            index.items.emplace_back().assign(p);
            const int field = p[0];
            if (i > 0 && field != 0 && !file.fields.isValid(field))
                return fail(error, kOtherFields);
        }
        if (!in.block(&indexTexts))
            return fail(error, kDamaged);
    }
    if ((item.options & kHeaderTexts) && !in.block(&headerTexts))
        return fail(error, kDamaged);
    if ((item.options & kDateFormats) && !in.block(&dateTexts))
        return fail(error, kDamaged);

    // Everything read: apply. The next field key stays the file's own.
    const qint32 nextKey = file.settings.nextFieldKey();
    file.settings.assign(settings);
    file.settings.setNextFieldKey(nextKey);
    file.options.DelData(QStringLiteral("NGR"), -1);
    file.options.AddData(groups, file.fields);
    for (int f = 1; f <= file.fieldCount(); ++f)
        copyViewBytes(file.fields.at(f), table + f * FieldDef::size);
    file.gridFont.assign(font);
    file.header.setU8(AddressFileHeader::DisplayOff, quint8(item.extra[2]));
    file.header.setI32(AddressFileHeader::ListColourOff, item.extra[3]);
    // Only the quick-search column bits are taken from the saved header flags; all other flags
    // stay.
    const quint32 searchBits = AddressFileHeader::kQuickSearchColumnMask;
    file.header.setFlags((file.header.flags() & ~searchBits) |
                         (quint32(item.extra[1]) & searchBits));
    if (item.options & kRules) {
        file.printItems = std::move(rules);
        file.options.DelData(QStringLiteral("VVO"), -1);
        file.options.AddData(ruleTexts, file.fields);
    }
    if (item.options & kIndex) {
        file.index = std::move(index);
        file.options.DelData(QStringLiteral("InX"), -1);
        file.options.AddData(indexTexts, file.fields);
    }
    if (item.options & kHeaderTexts) {
        file.options.DelData(QStringLiteral("KOP"), -1);
        file.options.AddData(headerTexts, file.fields);
    }
    if (item.options & kDateFormats) {
        file.options.DelData(QStringLiteral("DAT"), -1);
        file.options.AddData(dateTexts, file.fields);
    }
    return true;
}

// ---- kind 4

QByteArray saveSelection(const AddressFile& file, ProfileItem& item)
{
    item.kind = 4;
    item.extra[0] = file.fieldCount();
    QByteArray records;
    QStringList cells;
    // Records run from 1 to count - 1, as in applySelection.
    for (int i = 1; i < file.records.count(); ++i) {
        const TGegevens& rec = file.records.RecordAt(i);
        if (rec.GetSelected())
            appendI32(records, rec.RecID());
        else if (rec.NrCelsSelected() > 0)
            cells << QString::number(rec.RecID()) + u';' + rec.SortStr;
    }
    // Whole-record selection wins: if any record is selected, only the 4-byte IDs are stored and
    // cell selections are not saved.
    if (!records.isEmpty()) {
        item.options = 0;
        return records;
    }
    item.options = kSelectionCells;
    // Cell lines read "ID;SortStr" in Latin-1, joined by CRLF; with no selection at all the data
    // is empty and the flag is set.
    return cells.isEmpty() ? QByteArray() : cells.join(QStringLiteral("\r\n")).toLatin1();
}

bool applySelection(AddressFile& file, const ProfileItem& item, const QByteArray& data,
                    QString* error)
{
    if (item.options & kSelectionCells) {
        const QStringList lines =
            QString::fromLatin1(data).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Every line is checked first, with an integer ID before a semicolon at position 1 or
        // later, so damaged data changes nothing.
        for (const QString& line : lines) {
            const qsizetype semi = line.indexOf(u';');
            bool ok = false;
            if (semi <= 0 || (line.left(semi).toInt(&ok), !ok))
                return fail(error, kDamaged);
        }
        // A cell selection and a record selection never exist together.
        for (int i = 1; i < file.records.count(); ++i) {
            file.records.RecordAt(i).SortStr.clear();
            file.records.RecordAt(i).SetSelected(false);
        }
        for (const QString& line : lines) {
            const qsizetype semi = line.indexOf(u';');
            // IDs with no matching record are skipped.
            const int index = file.records.IndexOfRecordID(line.left(semi).toInt());
            if (file.records.isRecord(index))
                file.records.RecordAt(index).SortStr = line.mid(semi + 1);
        }
        return true;
    }
    // Record-ID data must be whole 4-byte words; empty data clears the selection.
    if (data.size() % 4 != 0)
        return fail(error, kDamaged);
    for (int i = 1; i < file.records.count(); ++i)
        file.records.RecordAt(i).SetSelected(false);
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    for (qsizetype at = 0; at < data.size(); at += 4) {
        const int index = file.records.IndexOfRecordID(le::i32(p + at));
        if (file.records.isRecord(index))
            file.records.RecordAt(index).SetSelected(true);
    }
    return true;
}

} // namespace profilepayload

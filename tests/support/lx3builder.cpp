/*
 * Assembles a complete address file image in memory, byte by byte, from field and record
 * descriptions, writing every section in file order through the little-endian Out writer and
 * noting each section's start in m_layout. addField and addRecord collect the input; build()
 * writes a zeroed header, then settings, list-print and label sections, the optional sections, the
 * field table, the option store, the records, the global record and the row heights. It then goes
 * back and fills the 124-byte header with counts, dates, flags and the offsets of the records and
 * the field table. Each record is a fixed part laid out by computedOffsets, or by a field's stored
 * offset when one is set, followed by a UTF-8 text block that holds the text-type values. build()
 * resets m_layout, so the layout always describes the last build only.
 */
#include "lx3builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// build() reserves this many zero bytes first and overwrites them once all the section offsets are
// known.
constexpr int kHeaderSize = 124;
// Each field definition takes this many bytes, then 8 zero bytes, then a barcode block when the
// field has one.
constexpr int kFieldDefSize = 68;
// 20 bytes of kind, count and pattern plus a 44-byte font record.
constexpr int kBarcodeBlockSize = 64;

// Header flags the builder uses.
constexpr quint32 kLabelExtra = 0x00004000;
constexpr quint32 kRecordsElsewhere = 0x00008000;
constexpr quint32 kEmail = 0x00010000;
constexpr quint32 kCurrentWriter = 0x00020000;
constexpr quint32 kLabelGroups = 0x00040000;
constexpr quint32 kPrintItems = 0x00080000;
constexpr quint32 kIndex = 0x00100000;
constexpr quint32 kCurrentFieldLayout = 0x00200000;

/// Appends little-endian values.
class Out
{
public:
    // The current length is also the file offset of the next byte written, which is what the
    // Layout fields record.
    qsizetype pos() const { return bytes.size(); }
    void u8(quint8 v) { bytes.append(char(v)); }
    // Low byte first; u32 and u64 are built from two halves the same way, so every multi-byte
    // value comes out little-endian.
    void u16(quint16 v)
    {
        u8(quint8(v));
        u8(quint8(v >> 8));
    }
    void i16(qint16 v) { u16(quint16(v)); }
    void u32(quint32 v)
    {
        u16(quint16(v));
        u16(quint16(v >> 16));
    }
    void i32(qint32 v) { u32(quint32(v)); }
    void u64(quint64 v)
    {
        u32(quint32(v));
        u32(quint32(v >> 32));
    }
    void raw(const QByteArray& b) { bytes.append(b); }
    void zeros(qsizetype n) { bytes.append(QByteArray(n, '\0')); }
    /// A byte pattern for blocks whose content only has to survive unchanged.
    void pattern(qsizetype n, int seed)
    {
        // Deterministic filler so a reader's round trip can be compared byte for byte: seed 1
        // gives 1, 8, 15, 22, …, and the mask wraps it past 255.
        for (qsizetype i = 0; i < n; ++i)
            u8(quint8((i * 7 + seed) & 0xFF));
    }
    void textBlock(const QByteArray& utf8)
    {
        // A 32-bit byte count, then the bytes, with no terminator.
        i32(qint32(utf8.size()));
        raw(utf8);
    }
    /// Font record: name (length byte + up to 31 characters), size, colour, style, padding.
    void font(const QByteArray& name, qint32 size, qint32 colour, quint8 style)
    {
        // The length byte, the name, then zeros up to 31 name bytes, so the record is always 1 +
        // 31 + 4 + 4 + 1 + 3 = 44 bytes long.
        u8(quint8(name.size()));
        raw(name);
        zeros(31 - name.size());
        i32(size);
        i32(colour);
        u8(style);
        zeros(3);
    }

    QByteArray bytes;
};

// Overwrites a byte in place; `at` has to lie inside the array already.
void putU8(QByteArray& b, qsizetype at, quint8 v)
{
    b[at] = char(v);
}

// Produces exactly `capacity` bytes: a length byte, at most capacity - 1 Latin-1 characters, then
// zeros. For example, "Ab" with capacity 5 gives 02 'A' 'b' 00 00.
QByteArray shortText(const QString& text, int capacity)
{
    const QByteArray latin = text.left(capacity - 1).toLatin1();
    QByteArray out(capacity, '\0');
    out[0] = char(latin.size());
    std::memcpy(out.data() + 1, latin.constData(), size_t(latin.size()));
    return out;
}

// Writes the lowest `size` bytes of v, low byte first, and drops the higher ones; 0x1234 with size
// 1 gives the single byte 0x34.
QByteArray littleEndian(quint64 v, int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

// Copies the double's IEEE bit pattern into an integer with memcpy, then writes its 8 bytes low
// byte first.
QByteArray doubleBytes(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    return littleEndian(bits, 8);
}

// A count byte followed by up to size - 1 field numbers, zero-padded to `size`. The count is
// clipped, so {3, 1} with size 101 gives 02 03 01 and then 98 zeros.
QByteArray chosenList(const QList<quint8>& fields, int size)
{
    QByteArray out(size, '\0');
    const int n = int(qMin<qsizetype>(fields.size(), size - 1));
    out[0] = char(n);
    for (int i = 0; i < n; ++i)
        out[i + 1] = char(fields[i]);
    return out;
}

// Turning CRLF into LF first makes each break a single U+00FF U+00FE pair rather than two. The
// text block joins its lines with CRLF, so a raw break left inside a value would split it across
// two lines.
QString storedLineBreaks(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\n', QStringLiteral("\u00FF\u00FE"));
    return s;
}

} // namespace

// The types whose values go into the record's text block instead of the fixed part. addField gives
// these fields a line number, and fixedPart skips their values unless they are raw bytes.
bool Lx3Builder::isTextType(int type)
{
    switch (type) {
    case 0:
    case 7:
    case 15:
    case 32:
    case 38:
    case 41:
    case 42:
    case 64:
        return true;
    default:
        return false;
    }
}

// The byte count a field takes in the fixed part; 0 means it has no slot there, and
// computedOffsets gives it offset 0.
int Lx3Builder::fixedSize(const Field& f)
{
    switch (f.type) {
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 99:
        return 1;
    case 24:
        // Type 24 needs 8 bytes when its width is 8 or its value32 is above 32 (40 gives 8, 32
        // gives 4), and 4 bytes otherwise.
        return (f.width == 8 || f.value32 > 32) ? 8 : 4;
    case 25:
    case 26:
    case 30:
    case 31:
    case 35:
    case 36:
        return 4;
    case 27:
        return 10;
    case 28:
    case 50:
    case 55:
    case 56:
        return 8;
    case 33:
        return 9;
    case 34:
        // Type 34 takes 4 bytes when bit 0x04 of flags1 is set and 6 bytes otherwise.
        return (f.flags1 & 0x04) ? 4 : 6;
    case 37:
        return 8;
    default:
        return 0;
    }
}

// A zero key takes m_nextKey. m_nextKey then always moves past the largest key seen, so an
// explicit key of 10 makes the next automatic key 11. The field's 1-based number is the count
// after the push.
int Lx3Builder::addField(Field field)
{
    if (field.key == 0)
        field.key = m_nextKey;
    m_nextKey = qMax(m_nextKey, field.key + 1);
    if (isTextType(field.type) && field.textLine == 0) {
        int top = 0;
        for (const Field& f : m_fields)
            top = qMax(top, int(f.textLine));
        field.textLine = quint8(top + 1);
    }
    m_fields.push_back(field);
    return int(m_fields.size());
}

// The returned reference points into m_records and is only valid until the next addRecord, which
// can reallocate the vector.
Lx3Builder::Record& Lx3Builder::addRecord(qint32 id)
{
    m_records.emplace_back();
    m_records.back().id = id;
    return m_records.back();
}

// Offsets start at 4, behind the record ID, and advance by each field's fixed size. Types 26, 3
// and 0 give offsets 4, 8 and 0, and computedRecordSize gives 4 + 4 + 1 = 9.
std::vector<int> Lx3Builder::computedOffsets() const
{
    std::vector<int> out;
    int offset = 4;
    for (const Field& f : m_fields) {
        const int size = fixedSize(f);
        out.push_back(size > 0 ? offset : 0);
        offset += size;
    }
    return out;
}

int Lx3Builder::computedRecordSize() const
{
    int size = 4;
    for (const Field& f : m_fields)
        size += fixedSize(f);
    return size;
}

// Packs a DOS date into the high 16 bits and a DOS time into the low 16 bits, with seconds halved
// so odd seconds round down. For 2023-03-04 10:20:30 the date is (43<<9)|(3<<5)|4 = 22116 and the
// time is (10<<11)|(20<<5)|15 = 21135.
qint32 Lx3Builder::dosDateTime(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const quint32 date = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    const quint32 time = quint32((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return qint32((date << 16) | time);
}

QByteArray Lx3Builder::extended(double value)
{
    // |value| = m * 2^e with 0.5 <= m < 1; the 64-bit mantissa with its explicit integer bit
    // is m * 2^64, and the value is 1.xxx * 2^(e - 1).
    quint64 mantissa = 0;
    int exponent = 0;
    // Zero keeps an all-zero mantissa and exponent. 1.0 gives m = 0.5 and e = 1, so the mantissa
    // is 2^63 (only the explicit integer bit set) and the exponent is 16383.
    if (value != 0) {
        int e = 0;
        const double m = std::frexp(std::fabs(value), &e);
        mantissa = quint64(std::ldexp(m, 64));
        exponent = e - 1 + 16383;
    }
    QByteArray out = littleEndian(mantissa, 8);
    // The sign comes from signbit rather than a comparison, so -0.0 still gets the 0x8000 sign
    // bit.
    const quint16 se = quint16((std::signbit(value) ? 0x8000 : 0) | exponent);
    out.append(littleEndian(se, 2));
    return out;
}

// Overwrites four bytes, low byte first; at + 3 has to lie inside the array.
void Lx3Builder::putI32(QByteArray& bytes, qsizetype at, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((quint32(value) >> (8 * i)) & 0xFF);
}

void Lx3Builder::putU16(QByteArray& bytes, qsizetype at, quint16 value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// Starts from recordSize zero bytes with the ID at offset 0, then places each value at its field's
// stored offset, or at the computed offset when none is stored.
QByteArray Lx3Builder::fixedPart(const Record& record, int recordSize) const
{
    QByteArray out(recordSize, '\0');
    putI32(out, 0, record.id);
    const std::vector<int> computed = computedOffsets();
    for (const auto& [number, value] : record.values) {
        const Field& f = m_fields[size_t(number - 1)];
        // Text values of text-type fields belong in the text block; only raw bytes are forced into
        // the fixed part for these fields.
        if (isTextType(f.type) && !std::holds_alternative<QByteArray>(value))
            continue;
        const int size = fixedSize(f);
        const int offset = f.storedOffset.value_or(computed[size_t(number - 1)]);
        QByteArray bytes;
        if (const auto* raw = std::get_if<QByteArray>(&value)) {
            bytes = *raw;
        } else if (const auto* text = std::get_if<QString>(&value)) {
            bytes = shortText(*text, size);
        } else if (const auto* real = std::get_if<double>(&value)) {
            // Type 27 takes the 10-byte extended form; every other double is written as 8 bytes.
            bytes = f.type == 27 ? extended(*real) : doubleBytes(*real);
        } else {
            // Integers are cut to the field's fixed size, and a field of size 0 gets no bytes at
            // all.
            bytes = littleEndian(quint64(std::get<qint64>(value)), size);
        }
        // Bytes that would overwrite the ID or run past recordSize are dropped. A shrunken record
        // size or a stored offset below 4 therefore leaves those bytes zero instead of growing the
        // record.
        if (offset >= 4 && offset + bytes.size() <= recordSize)
            std::memcpy(out.data() + offset, bytes.constData(), size_t(bytes.size()));
    }
    return out;
}

QByteArray Lx3Builder::textBlock(const Record& record) const
{
    Out out;
    // With a forced length, only the 32-bit count is written and no text follows it.
    if (record.storedTextLength) {
        out.i32(*record.storedTextLength);
        return out.bytes;
    }
    QStringList lines;
    // Pads the list with empty lines until the 1-based line exists, then sets that line.
    auto put = [&lines](int line, const QString& text) {
        while (lines.size() < line)
            lines.append(QString());
        lines[line - 1] = text;
    };
    for (const auto& [number, value] : record.values) {
        const Field& f = m_fields[size_t(number - 1)];
        if (isTextType(f.type) && f.textLine > 0)
            if (const auto* text = std::get_if<QString>(&value))
                put(f.textLine, storedLineBreaks(*text));
    }
    // Extra lines go in after the field values, so a record line with the same number replaces the
    // field's text.
    for (const auto& [line, text] : record.lines)
        put(line, text);
    // Trailing empty lines are trimmed, so a record with no text gets a block with length 0.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    out.textBlock(lines.join(QStringLiteral("\r\n")).toUtf8());
    return out.bytes;
}

QByteArray Lx3Builder::build()
{
    // A fresh Layout leaves -1 for every section this build skips.
    m_layout = Layout();
    const int n = fieldCount();
    // 51 fields or more doubles the label items to 100 and adds the per-field choice arrays.
    const bool big = n >= 51;
    const int recordSize = m_recordSize.value_or(computedRecordSize());
    m_layout.recordSize = recordSize;
    const std::vector<int> computed = computedOffsets();
    bool anyGlobal = false;
    for (const Field& f : m_fields)
        anyGlobal = anyGlobal || f.isGlobal;
    // One past the largest record ID, or 0 when there are no records.
    quint32 nextId = 0;
    for (const Record& r : m_records)
        nextId = qMax(nextId, quint32(r.id) + 1);

    QStringList options;
    for (const Field& f : m_fields)
        if (!f.name.isEmpty())
            options.append(QStringLiteral("KOL%1#%2").arg(f.key).arg(f.name));
    if (m_allSections)
        options << QStringLiteral("XSV1#Extra regel") << QStringLiteral("SFG1#Groep een")
                << QStringLiteral("InX1#Alles");
    // Case-insensitive order; the stable sort keeps entries that differ only in case in their
    // insertion order.
    std::stable_sort(options.begin(), options.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });

    quint32 flags = kCurrentWriter | kCurrentFieldLayout;
    if (m_allSections)
        flags |= kLabelExtra | kEmail | kLabelGroups | kPrintItems | kIndex;
    if (m_gapRecords > 0)
        flags |= kRecordsElsewhere;

    Out out;
    out.zeros(kHeaderSize); // filled in at the end, when the offsets are known
    out.u16(0);             // format word
    // Versions 15 and lower have no file information block, and fileInfo stays -1.
    if (m_version >= 16) {
        m_layout.fileInfo = out.pos();
        // No passwords; line 6 is the build number of the writer.
        out.textBlock(QByteArray("\r\n\r\n\r\n\r\n\r\n\r\n19513"));
    }

    // General settings: list, grid and search bytes, the next field key, the edit-screen font.
    m_layout.settings = out.pos();
    // 8 pattern bytes, the next field key, 28 pattern bytes and two 44-byte fonts: 128 bytes.
    out.pattern(8, 1);
    out.i32(m_nextKey);
    out.pattern(28, 2);
    out.font("Segoe UI", 9, 0, 0);
    out.font("Arial", 10, 0x00112233, 0x01); // grid font

    m_layout.listPrint = out.pos();
    out.pattern(104, 3);
    // Entries 0..50 of the print choice; files with 51 or more fields keep the whole list in
    // the per-field arrays as well.
    out.raw(chosenList(m_chosenPrint, 101).left(51));
    // 104 + 51 = 155 bytes have been written so far, so 13 filler bytes bring the block to 168.
    out.pattern(168 - 155, 4);
    out.pattern(56, 5); // label settings

    // Label layout: 12-byte items, each starting with a field number (255 = none) and a flag
    // byte; the rest is the label code's business and only has to survive.
    m_layout.labelLayout = out.pos();
    // Each item is 1 + 1 + 2 + 2 + 2 + 4 = 12 bytes.
    const int labelItems = big ? 100 : 50;
    for (int i = 0; i < labelItems; ++i) {
        out.u8(i < n ? quint8(i + 1) : 255);
        out.u8(quint8(i & 3));
        out.i16(qint16(10 * i));
        out.i16(qint16(-5 * i));
        out.i16(qint16(i));
        out.i32(1000 * i);
    }
    if (m_allSections) {
        // A 44-byte font followed by ten 8-byte items.
        m_layout.labelExtra = out.pos();
        out.font("Courier New", 8, 0x00445566, 0x02);
        for (int i = 0; i < 10; ++i) {
            out.u8(quint8(i == 0 ? 1 : 0));
            out.u8(quint8(i));
            out.u16(quint16(20 * i));
            out.u16(quint16(30 * i));
            out.u8(2);
            out.u8(0);
        }
        m_layout.email = out.pos();
        for (int i = 0; i < 9; ++i)
            out.i32(i == 5 ? 0x01 : 100 + i); // offset 20: the "present" bit
        // Three 20-byte groups.
        m_layout.labelGroups = out.pos();
        for (int i = 0; i < 3; ++i) {
            out.i32(2 - i);
            out.i32(10 * i);
            out.i32(20 * i);
            out.i32(30 * i);
            out.u8(quint8(i));
            out.zeros(3);
        }
        m_layout.printItems = out.pos();
        // Two values, then the item size 84; each item is 1 + 1 + 82 pattern bytes.
        out.i32(1);
        out.i32(2);
        out.i32(84);
        for (int i = 0; i < 2; ++i) {
            out.u8(1);
            out.u8(quint8(i));
            out.pattern(82, 6 + i);
        }
        m_layout.index = out.pos();
        const int indexItems = 3;
        // The count is stored as items - 1. The field numbers are capped at n, so a file with no
        // fields writes 0.
        out.i32(indexItems - 1);
        out.i32(7);
        out.u32(0x0100);
        for (int i = 0; i < indexItems; ++i) {
            out.u8(quint8(qMin(i + 1, n)));
            out.zeros(3);
            out.i32(i);
            out.i32(100 + i);
        }
    }

    // The junk sits before the table; fieldTable points past it, and so does header offset 116.
    out.pattern(m_gapFields, 9);
    m_layout.fieldTable = out.pos();
    int barcodes = 0;
    for (int i = 0; i < n; ++i) {
        const Field& f = m_fields[size_t(i)];
        const bool block = f.type == 38 && f.barcodeBlock;
        QByteArray d(kFieldDefSize, '\0');
        putI32(d, 0, f.key);
        putU8(d, 8, f.type);
        putU8(d, 9, f.width);
        // Offset 14 takes the stored override when one is set, while offset 56 below always holds
        // the computed offset, so a bent offset shows up as a mismatch between the two.
        putU16(d, 14, quint16(f.storedOffset.value_or(computed[size_t(i)])));
        // The field number is 1-based and capped at 255 to fit a byte.
        putU8(d, 16, quint8(qMin(i + 1, 255)));
        putU8(d, 17, f.flags1);
        putI32(d, 32, f.value32);
        putI32(d, 36, block ? 1 : f.value36);
        putU8(d, 53, (f.type == 30 || f.type == 31) ? 0x24 : 0);
        putU8(d, 55, quint8((f.isGlobal ? 0x80 : 0) | (f.isMaster ? 0x40 : 0)));
        putI32(d, 56, computed[size_t(i)]);
        // Barcode blocks are numbered 0, 1, … in field order; every other field stores -1.
        putI32(d, 60, block ? barcodes++ : -1);
        putU8(d, 66, f.textLine);
        out.raw(d);
        out.zeros(8);
        if (block) {
            // Barcode settings: a kind, a small count, text and a font size in range.
            Out b;
            b.i32(1);
            b.i32(2);
            b.pattern(12, 10);
            b.font("Code", 12, 0, 0);
            // With the 44-byte font, 64 - 20 - 44 leaves no pattern bytes, and the term keeps the
            // block at kBarcodeBlockSize.
            b.pattern(kBarcodeBlockSize - 20 - 44, 11);
            out.raw(b.bytes);
        }
    }
    if (big) {
        m_layout.perFieldArrays = out.pos();
        // The full 101-byte lists, copy list first and then print list; the header and list-print
        // sections hold only their first 51 bytes.
        out.raw(chosenList(m_chosenCopy, 101));
        out.raw(chosenList(m_chosenPrint, 101));
    }
    m_layout.optionStore = out.pos();
    out.textBlock(options.join(QStringLiteral("\r\n")).toUtf8());

    // The junk sits before the records; the records offset in the header points past it.
    out.pattern(m_gapRecords, 12);
    m_layout.records = out.pos();
    for (const Record& r : m_records) {
        m_layout.recordStarts.push_back(out.pos());
        out.raw(fixedPart(r, recordSize));
        out.raw(textBlock(r));
    }
    // Written only when some field is global and setWriteGlobalRecord has not turned it off.
    if (anyGlobal && m_writeGlobal) {
        m_layout.globalRecord = out.pos();
        out.raw(fixedPart(m_global, recordSize));
        out.raw(textBlock(m_global));
    }
    // A 32-bit line height, then one 16-bit height per record in record order.
    if (m_rowLineHeight) {
        m_layout.rowHeights = out.pos();
        out.i32(*m_rowLineHeight);
        for (const Record& r : m_records)
            out.i16(r.rowHeight);
    }
    m_layout.size = out.pos();

    // Back-fills the zeroed header now that every offset is known.
    QByteArray& b = out.bytes;
    const qint32 created = dosDateTime(m_created);
    putI32(b, 0, created);
    putU8(b, 4, quint8(m_version));
    putU8(b, 5, quint8(n));
    putU16(b, 6, quint16(recordSize));
    // Tests can store a count that differs from the number of records actually written.
    putI32(b, 8, m_recordCount.value_or(qint32(m_records.size())));
    putI32(b, 12, qint32(nextId));
    putI32(b, 16, created);
    putI32(b, 20, dosDateTime(m_changed));
    putI32(b, 24, 96);
    putI32(b, 40, qint32(m_layout.records));
    putI32(b, 44, qint32(flags));
    // Bytes 48 to 98 take the count byte and the first 50 copy-list entries.
    b.replace(48, 51, chosenList(m_chosenCopy, 101).left(51));
    putU8(b, 99, ',');
    putI32(b, 108, 15722722);
    putU8(b, 112, 0x20);
    putI32(b, 116, qint32(m_layout.fieldTable));
    // The row-height flag bit is set only when a row-height section was written.
    putU8(b, 122, m_rowLineHeight ? 0x02 : 0x00);
    return b;
}

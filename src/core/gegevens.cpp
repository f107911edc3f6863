/*
 * Keeps one record as a byte block: a fixed part whose first four bytes hold the record ID and
 * whose later bytes hold typed field values at each field's offset, followed by UTF-8 text lines
 * joined by CR LF, one line per text field. The block is either owned in m_own or borrowed from
 * outside, and mutableData copies a borrowed block before any write. Reads go VeldStr → holderFor
 * (global fields live in the owner's global record) → ownValue, which decodes by type code. Writes
 * go through SetVeldStr (parsing text) or SetVeldValue (typed), and both end in markChanged. Cell
 * selection is kept separately in SortStr.
 */
#include "gegevens.h"

#include "addressfile.h"
#include "ansi.h"
#include "bytes.h"
#include "extended.h"
#include "fieldformat.h"
#include "fieldtypes.h"
#include "money.h"
#include "mystring.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Separator between stored text lines. A value itself must never contain it, which is why breaks
// inside a value are turned into U+00FF U+00FE.
const QByteArray kCrLf("\r\n");
// A line break inside one stored value.
const QString kStoredBreak = QStringLiteral("\u00FF\u00FE");

QString storedBreaksToCrLf(QString s)
{
    if (s.contains(QChar(0xFF)))
        s.replace(kStoredBreak, QStringLiteral("\r\n"));
    return s;
}

// Example: "x\r\ny" gives "x" + one stored break + "y". Replacing the single "\r" and "\n" first
// would turn that one break into two. An unchanged string is returned shared, without a copy.
QString lineBreaksToStored(QString s)
{
    // Most values hold no break at all: one look at each character settles that.
    if (std::none_of(s.cbegin(), s.cend(),
                     [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\f'; }))
        return s;
    // The order matters: CR LF before LF CR before the single characters.
    for (const char* b : {"\r\n", "\n\r", "\r", "\n", "\f"})
        if (s.contains(QLatin1String(b)))
            s.replace(QLatin1String(b), kStoredBreak);
    return s;
}

// Empty input gives no lines at all, not one empty line. "a\r\n\r\nb" gives "a", "" and "b", and
// "a\r\n" gives "a" and "".
QByteArrayList splitCrLf(QByteArrayView text)
{
    QByteArrayList out;
    if (text.isEmpty())
        return out;
    qsizetype start = 0;
    while (true) {
        const qsizetype i = text.indexOf(kCrLf, start);
        if (i < 0) {
            out.append(text.sliced(start).toByteArray());
            return out;
        }
        out.append(text.sliced(start, i - start).toByteArray());
        start = i + 2;
    }
}

// Drops trailing empty lines: the stored form never ends in a line break.
void purgeTrailing(QByteArray& blob, qsizetype textStart)
{
    // Stops at textStart, so fixed-part bytes that happen to be CR LF are never cut. LineCount
    // depends on this trimming, because it counts one line per LF.
    qsizetype end = blob.size();
    while (end - textStart >= 2 && blob[end - 2] == '\r' && blob[end - 1] == '\n')
        end -= 2;
    blob.truncate(end);
}


// Accepts "h", "h:m" or "h:m:s" with an optional leading minus. Minutes and seconds must be 0..59,
// and more than three parts fail. Example: "1:30" → 3600 + 30·60 = 5400; "-0:45" → -2700.
bool parseTimeSeconds(QStringView text, qint64* out)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text = text.mid(1);
    }
    const QList<QStringView> parts = text.split(u':');
    if (parts.isEmpty() || parts.size() > 3)
        return false;
    qint64 total = 0;
    const qint64 unit[3] = {3600, 60, 1};
    for (int i = 0; i < parts.size(); ++i) {
        qint64 v = 0;
        if (!NumberFormat::parseInteger(parts[i], 0, i == 0 ? 596523 : 59, &v))
            return false;
        total += v * unit[i];
    }
    *out = negative ? -total : total;
    return true;
}

// Shows hours and minutes only; seconds are dropped. Example: 5430 → "01:30", -2700 → "-00:45".
// Hours above 99 simply take more digits.
QString secondsToTime(qint64 secs)
{
    const bool negative = secs < 0;
    const qint64 a = negative ? -secs : secs;
    return (negative ? QStringLiteral("-") : QString()) +
           QString::number(a / 3600).rightJustified(2, u'0') + u':' +
           QString::number((a % 3600) / 60).rightJustified(2, u'0');
}

// The value reported when nothing can be read. Text types and types 1, 2, 33, 34 and 37 give empty
// text; 27, 50, 55 and 56 give real 0; 28 gives money 0. Unknown codes (no name, and not 42) give
// an Empty value, and every other code gives integer 0.
FieldValue zeroValue(int type)
{
    if (fieldtypes::isTextLineType(type) || type == 1 || type == 2 || type == 33 ||
        type == 34 || type == 37)
        return FieldValue::text(QString());
    if (type == 27 || type == 50 || type == 55 || type == 56)
        return FieldValue::real(0);
    if (type == 28)
        return FieldValue::money(0);
    if (fieldtypes::TypeName(type).isEmpty() && type != 42)
        return {};
    return FieldValue::integer(0);
}

} // namespace

// Reads the bits as unsigned and pads to eight upper-case hex digits: 255 → "000000FF", -1 →
// "FFFFFFFF".
QString masterLinkHex(qint32 v)
{
    return QString::number(quint32(v), 16).toUpper().rightJustified(8, u'0');
}

// ---- TextLines

int TextLines::LineCount() const
{
    // One line more than the number of LFs, so "a\r\nb" has 2 lines. Empty text has 0 lines rather
    // than 1.
    if (m_size == 0)
        return 0;
    int n = 1;
    const char* p = m_data;
    const char* end = m_data + m_size;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
        ++n;
        ++p;
    }
    return n;
}

// n is zero-based. The byte before each LF is dropped as the CR, and the last line runs to the end
// of the text. An index past the last line gives an empty view, the same as an empty line.
QByteArrayView TextLines::lineBytes(int n) const
{
    if (n < 0 || m_size == 0)
        return {};
    const char* p = m_data;
    const char* end = m_data + m_size;
    for (int i = 0; i < n; ++i) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!nl)
            return {};
        p = nl + 1;
    }
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = nl ? nl - 1 : end; // lines end in CR LF
    return QByteArrayView(p, stop - p);
}

QString TextLines::GetData(int n) const { return QString::fromUtf8(lineBytes(n)); }

int TextLines::HasCrLf(int n) const
{
    // U+00FF is C3 BF in UTF-8.
    const QByteArrayView b = lineBytes(n);
    int count = 0;
    for (qsizetype i = 0; i + 1 < b.size(); ++i)
        if (uchar(b[i]) == 0xC3 && uchar(b[i + 1]) == 0xBF)
            ++count;
    return count;
}

// ---- life cycle and raw access

void TGegevens::adopt(QByteArray&& block)
{
    // m_fixed is left unchanged, so the caller must make sure the new block still starts with a
    // fixed part of that size.
    m_own = std::move(block);
    m_data = m_own.constData();
    m_size = m_own.size();
}

char* TGegevens::mutableData()
{
    // A borrowed block, or a view whose size no longer matches m_own, is copied into m_own first,
    // so outside memory is never written.
    if (m_data != m_own.constData() || m_size != m_own.size())
        m_own = QByteArray(m_data, m_size);
    char* d = m_own.data(); // detaches a shared copy
    m_data = d;
    return d;
}

// The caller's bytes are used in place, so they must outlive this record until a later adopt or
// mutableData copies them.
void TGegevens::borrow(const char* data, int fixedSize, qsizetype size)
{
    m_own.clear();
    m_data = data;
    m_size = size;
    m_fixed = quint16(fixedSize);
}

// The size is clamped to 0..65535 because m_fixed is 16 bits. Without clear, the leading fixed
// bytes that still fit are kept and the text lines are carried over, and StrMaster stays as it
// was. With clear, everything is zeroed and StrMaster is reset.
void TGegevens::Nieuw(int size, bool clear)
{
    size = qBound(0, size, 65535);
    if (clear) {
        adopt(QByteArray(size, '\0'));
        StrMaster = 0;
    } else {
        QByteArray block(size, '\0');
        std::memcpy(block.data(), m_data, size_t(qMin<qsizetype>(m_fixed, size)));
        block.append(textView());
        adopt(std::move(block));
    }
    m_fixed = quint16(size);
    attr = 0;
    CelHoogte = 0;
    SortStr.clear();
}

// Keeps a zeroed fixed part of the same size and drops all text lines.
void TGegevens::Einde()
{
    adopt(QByteArray(m_fixed, '\0'));
    SortStr.clear();
}

// A fixed part shorter than 4 bytes has no ID, so it reports 0 and setRecID does nothing.
qint32 TGegevens::RecID() const { return m_fixed >= 4 ? le::i32(V()) : 0; }

void TGegevens::setRecID(qint32 id)
{
    if (m_fixed >= 4)
        le::setI32(V(), id);
}

// The view points into the current block, so any call that rebuilds the block (setText, Nieuw,
// Einde, ClearFields, the Set… methods) leaves it dangling.
TextLines TGegevens::StrData() const { return TextLines(textData(), m_size - m_fixed); }

// Rebuilds the block as the current fixed bytes followed by the new text.
void TGegevens::setText(QByteArrayView utf8)
{
    QByteArray block;
    block.reserve(m_fixed + utf8.size());
    block.append(m_data, m_fixed);
    block.append(utf8);
    purgeTrailing(block, m_fixed);
    adopt(std::move(block));
}

QStringList TGegevens::textLines() const
{
    return TMyString::splitLines(QString::fromUtf8(textView()));
}

// Works in two passes. The first converts breaks and adds up an upper bound: the UTF-8 space per
// line plus 2 bytes for its separator. The second encodes straight into one buffer, which is then
// cut to the bytes actually written.
void TGegevens::setTextLines(const QStringList& lines)
{
    // Straight into the UTF-8 text: no joined copy and no copy per line in between.
    // A line without breaks is shared, not copied, by lineBreaksToStored.
    QStringList stored;
    stored.reserve(lines.size());
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    qsizetype size = 0;
    for (const QString& l : lines) {
        stored.append(lineBreaksToStored(l));
        size += utf8.requiredSpace(stored.back().size()) + 2;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (i > 0) {
            *out++ = '\r';
            *out++ = '\n';
        }
        out = utf8.appendToBuffer(out, stored[i]);
    }
    bytes.truncate(out - bytes.data());
    setText(bytes);
}

int TGegevens::SetStrData(int line, const QString& text)
{
    if (line <= 0) {
        if (text.isEmpty())
            return 0;
        int top = StrMaster;
        if (m_owner)
            for (int f = 1; f <= m_owner->fields.count(); ++f)
                top = qMax(top, int(m_owner->fields.at(f).textLine()));
        if ((attr & kIsMaster) && StrMaster == 0)
            ++top;
        line = top + 1;
    }
    if (line > 255)
        return 0; // a field's text line is one byte
    QByteArrayList lines = splitCrLf(textView());
    while (lines.size() < line)
        lines.append(QByteArray());
    lines[line - 1] = lineBreaksToStored(text).toUtf8();
    setText(lines.join(kCrLf));
    return line;
}

// Later lines move up by one. StrMaster follows that shift: deleting its line clears it, and
// deleting an earlier line lowers it by one.
void TGegevens::DelStrData(int line)
{
    QByteArrayList lines = splitCrLf(textView());
    if (line < 1 || line > lines.size())
        return;
    lines.removeAt(line - 1);
    setText(lines.join(kCrLf));
    if (StrMaster == line)
        StrMaster = 0;
    else if (StrMaster > line)
        --StrMaster;
}

// Rebuilds the text lines in the order of list. Each entry's part before the first ';' is an old
// 1-based line number, and numbers out of range give empty lines. Example: lines A, B, C with
// entries "3;…" and "1;…" become C, A. The master line is kept aside and appended as the new last
// line, with StrMaster pointing to it.
void TGegevens::StrDataUpdate(const TMyString& list)
{
    QByteArrayList lines = splitCrLf(textView());
    if (lines.isEmpty())
        return;
    QByteArray master;
    if (StrMaster > 0 && StrMaster <= lines.size())
        master = lines[StrMaster - 1];
    StrMaster = 0;
    attr &= ~kHasMasterLink;
    QByteArrayList kept;
    for (int i = 0; i < list.LineCount(); ++i) {
        const int old = list.GetData(i).section(u';', 0, 0).toInt();
        kept.append(old >= 1 && old <= lines.size() ? lines[old - 1] : QByteArray());
    }
    setText(kept.join(kCrLf));
    // If every kept line is empty, setText has trimmed the text to nothing. The master line is
    // then dropped, and the master-link flag stays cleared.
    if (!master.isEmpty() && StrData().LineCount() > 0) {
        QByteArrayList now = splitCrLf(textView());
        now.append(master);
        setText(now.join(kCrLf));
        StrMaster = quint8(qMin(255, int(now.size())));
        attr |= kHasMasterLink;
    }
}

// ---- values

TGegevens* TGegevens::holderFor(int field)
{
    // Fields marked global are stored once in the owner's global record instead of in each record.
    // The global record itself carries kGlobalHolder, so it answers for itself instead of
    // redirecting to itself again.
    if (m_owner && !(attr & kGlobalHolder) && m_owner->fields.at(field).isGlobal())
        return &m_owner->globals.Data();
    return this;
}

// Unlike the non-const form, this may return null when the owner has no global record, and the
// callers check for it.
const TGegevens* TGegevens::holderFor(int field) const
{
    if (m_owner && !(attr & kGlobalHolder) && m_owner->fields.at(field).isGlobal())
        return m_owner->globals.dataIfAny();
    return this;
}

QString TGegevens::StrDirect(int field) const
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return {};
    const int line = m_owner->fields.at(field).textLine();
    return line > 0 ? StrData().GetData(line - 1) : QString();
}

QString TGegevens::StrDirectEX(int field) const
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return {};
    const TGegevens* h = holderFor(field);
    return h ? h->StrDirect(field) : QString();
}

// The line SetStrData picked is written back into the field definition, so a newly allocated line
// is shared by every record of the file.
void TGegevens::SetStrDirectEX(int field, const QString& text)
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return;
    TGegevens* h = holderFor(field);
    FieldDef& d = m_owner->fields.at(field);
    const int line = h->SetStrData(d.textLine(), text);
    if (line > 0)
        d.setTextLine(quint8(line));
}

// Field 255 is the record ID and is answered before any field check. A global field whose holder
// record is missing gets its type's zero value.
FieldValue TGegevens::VeldStr(int field, int mode) const
{
    if (field == 255)
        return FieldValue::integer(RecID());
    if (!m_owner || !m_owner->fields.isValid(field))
        return {};
    const TGegevens* h = holderFor(field);
    if (!h)
        return zeroValue(m_owner->fields.at(field).type());
    return h->ownValue(field, mode);
}

// Text types read their line with stored breaks turned into CR LF. Fixed types are decoded at
// memOffset. An offset under 4 would overlap the record ID, and a slot past the fixed part would
// read outside it, so both give the zero value. A 4-byte type 24 is read unsigned.
FieldValue TGegevens::ownValue(int field, int mode) const
{
    const FieldDef& d = m_owner->fields.at(field);
    const int type = d.type();
    if (type == 40 || type == 41)
        return FieldValue::integer(0); // computed by the formula engine
    if (fieldtypes::isTextLineType(type)) {
        const int line = d.textLine();
        return FieldValue::text(line > 0 ? storedBreaksToCrLf(StrData().GetData(line - 1))
                                         : QString());
    }
    const int size = d.fixedSize();
    const int off = d.memOffset();
    if (size == 0 || off < 4 || off + size > m_fixed)
        return zeroValue(type);
    const uchar* p = V() + off;
    switch (type) {
    case 1:
    case 2:
    case 33:
    case 37:
        return FieldValue::text(ansi::readShortText(p, size));
    case 34:
        if (d.flags1() & 0x04)
            return FieldValue::text(secondsToTime(le::i32(p)));
        return FieldValue::text(ansi::readShortText(p, size));
    case 24:
        return FieldValue::integer(size == 8 ? le::i64(p) : qint64(le::u32(p)));
    case 25:
    case 26:
    case 30:
    case 31:
    case 35:
    case 36:
        return FieldValue::integer(le::i32(p));
    case 27:
        return FieldValue::real(extended::toDouble(p));
    case 28:
        return FieldValue::money(le::i64(p));
    case 50:
    case 55:
    case 56: {
        double v;
        std::memcpy(&v, p, 8); // IEEE double, little-endian like the file
        return FieldValue::real(v);
    }
    default:
        if (fieldtypes::isLogicByteType(type))
            return FieldValue::integer(p[0]);
        return zeroValue(type);
    }
}

// Does nothing unless the owner tracks changes. Setting kChanged always clears kChangedSaved, so a
// saved record becomes unsaved again.
void TGegevens::markChanged()
{
    if (m_owner && m_owner->changeTracking) {
        attr |= kChanged;
        attr &= ~kChangedSaved;
    }
}

// Fails only when non-empty text gets no line (beyond 255). Empty text for a field without a line
// succeeds and stores nothing.
bool TGegevens::storeText(int field, const QString& value)
{
    FieldDef& d = m_owner->fields.at(field);
    const int line = SetStrData(d.textLine(), value);
    if (line == 0 && !value.isEmpty())
        return false;
    if (line > 0)
        d.setTextLine(quint8(line));
    return true;
}

bool TGegevens::SetVeldStr(int field, const QString& value)
{
    // For field 255 the text is not used: the record gets the header's next ID.
    if (field == 255) {
        if (m_owner)
            setRecID(qint32(m_owner->header.nextId()));
        return true;
    }
    if (!m_owner || !m_owner->fields.isValid(field))
        return false;
    TGegevens* h = holderFor(field);
    // A global field is written in the holder record, so that record is the one marked changed.
    if (h != this)
        return h->SetVeldStr(field, value);
    FieldDef& d = m_owner->fields.at(field);
    const int type = d.type();
    if (fieldtypes::isTextLineType(type)) {
        if (!storeText(field, value))
            return false;
        markChanged();
        return true;
    }
    const int size = d.fixedSize();
    const int off = d.memOffset();
    if (size == 0 || off < 4 || off + size > m_fixed)
        return false;
    uchar* p = V() + off;
    // Numbers are parsed from the trimmed text, while short texts are stored as given. Empty
    // trimmed text stores zero.
    const QString trimmed = value.trimmed();
    const bool empty = trimmed.isEmpty();
    const NumberFormat& nf = m_owner->numberFormat;
    switch (type) {
    case 1:
    case 2:
    case 33:
    case 37:
        // After the write, the field's width byte is set to the slot size.
        ansi::writeShortText(p, size, value);
        d.setWidth(quint8(size));
        break;
    case 34:
        if (d.flags1() & 0x04) {
            qint64 secs = 0;
            if (!empty && !parseTimeSeconds(value, &secs))
                return false;
            le::setI32(p, qint32(secs));
        } else {
            ansi::writeShortText(p, size, value);
            d.setWidth(quint8(size));
        }
        break;
    // Parsed over the full 64-bit range. A 4-byte slot keeps only the low 32 bits.
    case 24: {
        qint64 v = 0;
        if (!empty && !NumberFormat::parseInteger(trimmed, std::numeric_limits<qint64>::min(),
                                                  std::numeric_limits<qint64>::max(), &v))
            return false;
        if (size == 8)
            le::setI64(p, v);
        else
            le::setU32(p, quint32(v));
        break;
    }
    // Values outside the 32-bit range are refused rather than cut off.
    case 25:
    case 26:
    case 30:
    case 31:
    case 35:
    case 36: {
        qint64 v = 0;
        if (!empty && !NumberFormat::parseInteger(trimmed, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max(), &v))
            return false;
        le::setI32(p, qint32(v));
        break;
    }
    case 27: {
        double v = 0;
        if (!empty && !nf.parseReal(trimmed, &v))
            return false;
        extended::fromDouble(p, v);
        break;
    }
    case 28: {
        qint64 v = 0;
        // Parsed with the file's decimal separator into the raw money amount.
        if (!empty && !money::parse(trimmed, nf.decimalSeparator, &v))
            return false;
        le::setI64(p, v);
        break;
    }
    case 50:
    case 55:
    case 56: {
        double v = 0;
        if (!empty && !nf.parseReal(trimmed, &v))
            return false;
        std::memcpy(p, &v, 8);
        break;
    }
    // Accepts "J" → 129 and "N" → 128 in any case, or a number 0..255. Empty text gives 0, and
    // non-logic types are refused.
    default: {
        if (!fieldtypes::isLogicByteType(type))
            return false;
        qint64 v = 0;
        if (trimmed.compare(QStringLiteral("J"), Qt::CaseInsensitive) == 0)
            v = 129;
        else if (trimmed.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0)
            v = 128;
        else if (!empty && !NumberFormat::parseInteger(trimmed, 0, 255, &v))
            return false; // a value that does not fit the byte is refused, not truncated
        p[0] = uchar(v);
        break;
    }
    }
    markChanged();
    return true;
}

// Empty and Text values go through SetVeldStr parsing. Money fits only type 28, and Real only
// types 27, 50, 55 and 56. An Integer into type 28 is scaled to the raw amount, for example 5 →
// 50000, and is refused when the product would overflow.
bool TGegevens::SetVeldValue(int field, const FieldValue& value)
{
    switch (value.kind()) {
    case FieldValue::Kind::Empty:
        return SetVeldStr(field, QString());
    case FieldValue::Kind::Text:
        return SetVeldStr(field, value.toText());
    default:
        break;
    }
    if (!m_owner || !m_owner->fields.isValid(field))
        return false;
    TGegevens* h = holderFor(field);
    if (h != this)
        return h->SetVeldValue(field, value);
    const FieldDef& d = m_owner->fields.at(field);
    const int type = d.type();
    const int size = d.fixedSize();
    const int off = d.memOffset();
    if (size == 0 || off < 4 || off + size > m_fixed)
        return false;
    uchar* p = V() + off;
    if (value.kind() == FieldValue::Kind::Money) {
        if (type != 28)
            return false;
        le::setI64(p, value.moneyRaw());
    } else if (value.kind() == FieldValue::Kind::Real) {
        if (type == 27)
            extended::fromDouble(p, value.toReal());
        else if (type == 50 || type == 55 || type == 56) {
            const double v = value.toReal();
            std::memcpy(p, &v, 8);
        } else
            return false;
    } else {
        const qint64 v = value.toInteger();
        if (type == 24) {
            if (size == 8)
                le::setI64(p, v);
            else
                le::setU32(p, quint32(v));
        } else if (type == 25 || type == 26 || type == 30 || type == 31 || type == 35 ||
                   type == 36) {
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                return false;
            le::setI32(p, qint32(v));
        } else if (type == 28) {
            if (v > std::numeric_limits<qint64>::max() / 10000 ||
                v < std::numeric_limits<qint64>::min() / 10000)
                return false;
            le::setI64(p, v * 10000);
        } else if (fieldtypes::isLogicByteType(type) && v >= 0 && v <= 255) {
            p[0] = uchar(v);
        } else {
            return false;
        }
    }
    markChanged();
    return true;
}

QString TGegevens::PrintStr(int field, bool checkBox) const
{
    return fieldformat::PrintStr(*this, field, checkBox);
}

QString TGegevens::StraightStr(int field, int mode) const
{
    return fieldformat::StraightStr(*this, field, mode);
}

// Counts the raw line of this record, so each stored break counts as two characters. A global
// field is not redirected here.
int TGegevens::StrLength(int field) const
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return 0;
    return int(StrDirect(field).size());
}

int TGegevens::HasCrLf(int field) const
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return 0;
    const int line = m_owner->fields.at(field).textLine();
    return line > 0 ? StrData().HasCrLf(line - 1) : 0;
}

// Gives 1 for yes, 0 for no and -1 otherwise. Types 1 and 2 hold "J"/"N" text, while byte types
// hold 129/128.
int TGegevens::LogicValue(int field) const
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return -1;
    const int type = m_owner->fields.at(field).type();
    const FieldValue v = VeldStr(field);
    if (type == 1 || type == 2) {
        if (v.toText() == u"J")
            return 1;
        if (v.toText() == u"N")
            return 0;
        return -1;
    }
    if (fieldtypes::isLogicByteType(type)) {
        if (v.toInteger() == 129)
            return 1;
        if (v.toInteger() == 128)
            return 0;
    }
    return -1;
}

// Global fields always count as empty. Types 30, 31, 35, 36, 55 and 56 count as empty unless check
// bit 0x1 asks for them to be tested. A type 26 value equal to its positive value32 also counts as
// empty.
bool TGegevens::VeldLeeg(int field, int check) const
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return true;
    const FieldDef& d = m_owner->fields.at(field);
    if (d.isGlobal())
        return true;
    const int type = d.type();
    const FieldValue v = VeldStr(field);
    switch (type) {
    case 0:
    case 7:
    case 15:
    case 32:
    case 38:
    case 64:
    case 1:
    case 2:
    case 37:
        return v.toText().isEmpty();
    case 3:
    case 4:
    case 5:
    case 6:
    case 99: {
        const qint64 b = v.toInteger();
        if (b != 128 && b != 129)
            return true;
        // With bit 0x2, a yes/no holding its type's default counts as empty. Type 4 holding 129 →
        // empty, while type 3 holding 129 → not empty.
        if (check & 0x2) {
            const bool defaultYes = type == 4 || type == 6;
            return (b == 129) == defaultYes;
        }
        return false;
    }
    case 10:
    case 11:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 50:
        if (type == 26 && d.value32() > 0 && v.toInteger() == d.value32())
            return true;
        if (v.kind() == FieldValue::Kind::Real)
            return v.toReal() == 0;
        return v.toInteger() == 0;
    case 30:
    case 31:
    case 35:
    case 36:
    case 55:
    case 56:
        if (!(check & 0x1))
            return true;
        return v.kind() == FieldValue::Kind::Real ? v.toReal() == 0 : v.toInteger() == 0;
    case 33:
    case 34: {
        QString s = v.toText();
        s.remove(u' ');
        return s.isEmpty() || s == u":" || s == u"--" || s == u"00:00" || s == u"00:00:00";
    }
    case 40:
        return true; // no display value until formulas are computed
    case 41:
        return (check & 0x2) ? true : StrDirect(field).isEmpty();
    default:
        return true;
    }
}

// A record is empty when every field is empty by VeldLeeg(f, 0). For fields of kind 20, holding
// the field's default also counts as empty: type 25 its default choice, other types part 6 of the
// "KID" option for the field's key. A field with key 0 has no default text, so any value in it
// makes the record non-empty.
bool TGegevens::IsLeeg() const
{
    if (!m_owner)
        return true;
    const FieldTable& fields = m_owner->fields;
    for (int f = 1; f <= fields.count(); ++f) {
        if (VeldLeeg(f, 0))
            continue;
        if (!fields.IsFieldKind(20, f))
            return false;
        const FieldDef& d = fields.at(f);
        const FieldValue v = VeldStr(f);
        if (d.type() == 25) {
            const qint32 def = le::i32(d.data() + FieldDef::DefaultChoiceOff);
            if (def > 0 && d.value32() > 0 && v.toInteger() == def)
                continue;
            return false;
        }
        const QString defText = d.key() ? m_owner->options.part(QStringLiteral("KID"), d.key(), 6)
                                        : QString();
        QString own;
        switch (v.kind()) {
        case FieldValue::Kind::Text:
            own = v.toText();
            break;
        case FieldValue::Kind::Money:
            own = money::toPlainText(v.moneyRaw());
            break;
        case FieldValue::Kind::Real:
            own = QString::number(v.toReal());
            break;
        default:
            own = QString::number(v.toInteger());
        }
        if (defText.isEmpty() || own != defText)
            return false;
    }
    return true;
}

// ---- selection of cells

bool TGegevens::SelectCel(int field)
{
    // Toggles a "#key;" mark in SortStr and returns true when the cell is now selected. Example:
    // key 12 → "#12;". The closing ';' keeps "#2;" from matching inside "#12;".
    if (!m_owner || !m_owner->fields.isValid(field))
        return false;
    const QString mark = u'#' + QString::number(m_owner->fields.at(field).key()) + u';';
    const qsizetype i = SortStr.indexOf(mark);
    if (i >= 0) {
        SortStr.remove(i, mark.size());
        return false;
    }
    SortStr += mark;
    return true;
}

bool TGegevens::CelSelected(int field) const
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return false;
    return SortStr.contains(u'#' + QString::number(m_owner->fields.at(field).key()) + u';');
}

// i counts marks in the order they were added. The result is the field key, not the field number,
// and -1 when i is out of range or a mark is malformed.
int TGegevens::GetSelectedCel(int i) const
{
    const QStringList marks = SortStr.split(u';', Qt::SkipEmptyParts);
    if (i < 0 || i >= marks.size() || !marks[i].startsWith(u'#'))
        return -1;
    bool ok = false;
    const int key = marks[i].mid(1).toInt(&ok);
    return ok ? key : -1;
}

QString TGegevens::SelectString(qint32 masterRecID) const
{
    if (GetSelected())
        return QStringLiteral("*");
    if ((attr & kIsMaster) && RecID() == masterRecID)
        return QStringLiteral("›");
    return QStringLiteral(" ");
}

// Zeroes the fixed part and drops all text lines but restores the record ID. The master link is
// cleared because its line is gone.
void TGegevens::ClearFields()
{
    const qint32 id = RecID();
    adopt(QByteArray(m_fixed, '\0'));
    setRecID(id);
    StrMaster = 0;
    attr &= ~kHasMasterLink;
    markChanged();
}

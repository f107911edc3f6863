#include "sortkey.h"

#include "core/accents.h"

#include "formulavalues.h"
#include "sortkey_p.h"

#include "core/addressfile.h"
#include "core/dateformat.h"
#include "core/decimaltext.h"
#include "core/fieldformat.h"
#include "core/fieldtypes.h"
#include "core/money.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace sortkey {

namespace detail {

QString recordIdName()
{
    return QStringLiteral("«Record ID»");
}
bool isTextDisplayType(int type)
{
    return type == 0 || type == 7 || type == 15 || type == 64;
}
// The part of `s` an extra option selects, before any numeric step.
QString extraPart(QStringView s, const ExtraOption& o, int* from)
{
    const int len = int(s.size());
    int start = o.start;
    if (o.flags & ExtraOption::FromEnd)
        start = len - start + 1;
    const int length = (o.flags & ExtraOption::UseLength) ? o.length : len;
    const int first = qMax(start, 1) - 1;
    if (from)
        *from = qMin(first, len);
    if (first >= len || length <= 0)
        return {};
    return s.mid(first, qMin(length, len - first)).toString();
}
QString listName(const AddressFile& file, int field)
{
    QString name = file.plainFieldName(field).trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

qint64 numericPart(QStringView part)
{
    QString t = sortUpper(part);
    t.remove(u'X');
    return integerValue(t.trimmed());
}

} // namespace detail

using namespace detail;

namespace {

constexpr quint8 kSwapDisplay = 0x01; // FieldDef byte 18

// Class bytes of a component. The empty ones are never complemented, so an empty value
// stays first (or last with "empty last") in a reversed follow-up field too.
constexpr char kEmptyLow = char(0x00);
constexpr char kNumber = char(0x02);
constexpr char kText = char(0x03);
constexpr char kEmptyHigh = char(0xFF);

// Follow-up fields are not appended to a key that already holds this many bytes.
constexpr size_t kFollowUpLimit = 512;

// ---- number encoding

// A number is its sign, its significant digits d1 d2 ... (no leading or trailing zeros) and
// the exponent e of 0.d1d2... x 10^e. Zero is one byte between the negative and the positive
// numbers; a positive number is 0x81, the biased exponent (two bytes) and the digits ended by
// 0x00, which sorts below every digit: of two numbers with the same exponent and one digit row
// a prefix of the other, the shorter is the smaller. A negative number is the complement.
void appendDigits(std::string& out, bool negative, const char* digits, size_t n, int exponent)
{
    out += kNumber;
    while (n > 0 && digits[n - 1] == '0')
        --n;
    if (n == 0) {
        out += char(0x80);
        return;
    }
    const int biased = std::clamp(exponent + 0x8000, 0, 0xFFFF);
    const uchar flip = negative ? 0xFF : 0x00;
    out += negative ? char(0x7F) : char(0x81);
    out += char(uchar(biased >> 8) ^ flip);
    out += char(uchar(biased) ^ flip);
    for (size_t i = 0; i < n; ++i)
        out += char(uchar(digits[i]) ^ flip);
    out += char(flip);
}

// value = magnitude x 10^-scale
void appendScaled(std::string& out, bool negative, quint64 magnitude, int scale)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    const size_t n = size_t(r.ptr - buf);
    if (magnitude == 0) {
        appendDigits(out, false, buf, 0, 0);
        return;
    }
    appendDigits(out, negative, buf, n, int(n) - scale);
}

void appendInteger(std::string& out, qint64 v)
{
    appendScaled(out, v < 0, decimaltext::magnitudeOf(v), 0);
}

void appendMoney(std::string& out, qint64 raw)
{
    appendScaled(out, raw < 0, decimaltext::magnitudeOf(raw), 4);
}

// The shortest digits that read back as `v` (17 at most); two doubles order like these.
bool shortestDigits(double v, std::string* digits, int* exponent)
{
    char buf[40];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string_view s(buf, size_t(r.ptr - buf));
    const size_t e = s.find('e');
    if (e == std::string_view::npos)
        return false;
    digits->clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            *digits += s[i];
    int x = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x);
    *exponent = x + 1;
    return true;
}

// False for NaN, which is no number.
bool appendReal(std::string& out, double v)
{
    if (std::isnan(v))
        return false;
    if (v == 0) {
        appendDigits(out, false, "", 0, 0);
        return true;
    }
    if (std::isinf(v)) {
        appendDigits(out, v < 0, "1", 1, 30000); // beyond every finite double
        return true;
    }
    std::string digits;
    int exponent = 0;
    if (!shortestDigits(v, &digits, &exponent))
        return false;
    appendDigits(out, v < 0, digits.data(), digits.size(), exponent);
    return true;
}

void appendDecimal(std::string& out, const decimaltext::Decimal& d)
{
    std::string all = d.intDigits + d.fracDigits;
    const size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        appendDigits(out, false, "", 0, 0);
        return;
    }
    const int exponent = int(d.intDigits.size()) - int(first);
    appendDigits(out, d.negative, all.data() + first, all.size() - first, exponent);
}

// A number as plain text with "." and no exponent.
QString plainNumber(bool negative, const std::string& digits, int exponent)
{
    std::string s;
    if (exponent <= 0)
        s = "0." + std::string(size_t(-exponent), '0') + digits;
    else if (size_t(exponent) >= digits.size())
        s = digits + std::string(size_t(exponent) - digits.size(), '0');
    else
        s = digits.substr(0, size_t(exponent)) + '.' + digits.substr(size_t(exponent));
    if (negative)
        s.insert(s.begin(), '-');
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString realText(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    std::string digits;
    int exponent = 0;
    if (!std::isfinite(v) || !shortestDigits(v, &digits, &exponent))
        return QString::number(v).toUpper();
    return plainNumber(v < 0, digits, exponent);
}

// ---- text encoding

// Each UTF-16 code unit in the UTF-8 pattern (surrogates as their own three bytes), which keeps
// the order of the code units; U+0000 becomes 00 FF and the text ends in 00 01.
void appendText(std::string& out, QStringView s, bool upper)
{
    out += kText;
    for (const QChar qc : s) {
        char16_t u = qc.unicode();
        if (upper)
            u = upperUnit(u);
        if (u == 0) {
            out += char(0x00);
            out += char(0xFF);
        } else if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    out += char(0x00);
    out += char(0x01);
}

QString trimControls(const QString& s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && s[a].unicode() <= 0x20)
        ++a;
    while (b > a && s[b - 1].unicode() <= 0x20)
        --b;
    return (a == 0 && b == s.size()) ? s : s.mid(a, b - a);
}

// ---- the key builder

enum class Kind
{
    RecordId,
    Integer,
    Real,
    Money,
    Digits,
    Date,
    Formula,
    Display
};

Kind kindOf(int type)
{
    switch (type) {
    case 26:
    case 30:
    case 31:
    case 35:
    case 36:
        return Kind::Integer;
    case 27:
    case 50:
    case 55:
    case 56:
        return Kind::Real;
    case 28:
        return Kind::Money;
    case 32:
        return Kind::Digits;
    case 33:
        return Kind::Date;
    case 40:
    case 41:
        return Kind::Formula;
    default:
        return Kind::Display;
    }
}

struct Component
{
    int field = 0; // 0 = «Record ID»
    Kind kind = Kind::RecordId;
    bool swap = false;
    bool reverse = false;
    bool master = false;
    bool swappable = false;
    int storedLine = 0; // a text shown as stored: its text line, else 0
    std::optional<ExtraOption> extra;
};

class KeyBuilder
{
public:
    KeyBuilder(AddressFile& file, const SortRequest& request);
    bool valid() const { return m_valid; }
    /// Leaves out a last component «Record ID» when the ties between records with equal keys
    /// (broken by list index) come out the same without it: ascending, and the IDs ascending
    /// in list order. Shorter keys compare faster.
    void dropIdThatFollowsListOrder();
    /// True when the key is one integer compared as a number: then integerValue() orders
    /// the records as their keys would.
    bool integerOnly() const
    {
        return m_components.size() == 1 && m_components[0].kind == Kind::Integer && m_numeric &&
               !m_group && !m_components[0].extra && !m_components[0].reverse;
    }
    qint64 integerValue(int index)
    {
        const TGegevens& rec = m_file.records.RecordAt(index);
        return holder(rec, m_components[0]).VeldStr(m_components[0].field).toInteger();
    }
    void append(int index, std::string& out);
    QString text(const TGegevens& rec, const Component& c, bool* fromNumber);
    Component component(int field, bool swap, bool reverse, const ExtraOption& extra) const;

private:
    void appendComponent(std::string& out, const TGegevens& rec, const Component& c);
    const TGegevens& holder(const TGegevens& rec, const Component& c);
    /// The stored text of a date field, read in place when it is plain ASCII.
    QStringView storedDate(const TGegevens& h, const Component& c);
    QString displayText(const TGegevens& rec, const Component& c);

    AddressFile& m_file;
    const FormulaValues* m_formulas = nullptr;
    bool m_valid = true;
    bool m_ascending = true;
    bool m_group = false;
    bool m_upper = true;
    bool m_numeric = false;
    bool m_ignore = false;
    bool m_fold = true;
    bool m_markers = true;
    bool m_emptyLast = false;
    DateOrder m_dateOrder = DateOrder::DayMonthYear;
    QString m_ignored;
    std::vector<Component> m_components;
    QHash<qint32, int> m_indexOfId;
    bool m_idsKnown = false;
    char16_t m_date[256];
    QString m_dateText;
};

KeyBuilder::KeyBuilder(AddressFile& file, const SortRequest& request)
    : m_file(file), m_formulas(request.formulas)
{
    const quint16 word = request.optionWord.value_or(optionWord(file));
    m_ascending = request.ascending;
    m_group = request.groupSelected;
    m_upper = !(word & CaseSensitive);
    m_numeric = word & NumericKeys;
    m_ignore = word & IgnoreCharacters;
    m_fold = !(word & KeepAccents);
    m_markers = !(word & NoAccentMarkers);
    m_emptyLast = word & EmptyLast;
    m_dateOrder = dateOrder(word);
    if (m_ignore)
        m_ignored = ignoredCharacters(file);

    const int field = request.field;
    if (field == 0 || field == kRecordId) {
        m_components.push_back(Component{}); // the ID is unique: no follow-ups
        return;
    }
    if (!file.fields.isValid(field)) {
        m_valid = false;
        return;
    }
    const FieldDef& def = file.fields.at(field);
    const quint8 count = def.u8(kCountOff);
    const ExtraOptions extras = extraOptions(file, field);
    const std::vector<int> columns = gridColumnFields(file);
    const bool listRules = listSettingIsSortSetting(file);
    const int column = columnOfField(columns, field);
    const bool swap =
        (column >= 1 && listRules) ? (def.u8(FieldDef::Flags18Off) & kSwapDisplay) : (count & 0x80);
    m_components.push_back(component(field, swap, false, extras[0]));

    std::vector<FollowUp> followUps;
    if (request.followUps) {
        followUps = *request.followUps;
    } else if (count == 0 && listRules && column >= 1) {
        // No composition of its own: the columns beside the field's column follow it.
        const int last = int(columns.size()) - 1;
        int step = 1;
        int pos = column + 1;
        if (pos > last) {
            pos = column - 1;
            step = -1;
        }
        for (int k = 0; k < kMaxFollowUps && pos >= 1 && pos <= last; ++k, pos += step) {
            const int f = columns[size_t(pos)];
            if (f >= 1)
                followUps.push_back(
                    {f, bool(file.fields.at(f).u8(FieldDef::Flags18Off) & kSwapDisplay), false});
        }
    } else if (count & 0x7F) {
        followUps = composition(def).followUps;
    }
    for (size_t k = 0; k < followUps.size() && k < size_t(kMaxFollowUps); ++k) {
        const FollowUp& f = followUps[k];
        if (f.field != 0 && f.field != kRecordId && !file.fields.isValid(f.field))
            continue;
        m_components.push_back(component(f.field, f.swap, f.reverse, extras[k + 1]));
    }
}

void KeyBuilder::dropIdThatFollowsListOrder()
{
    if (!m_ascending || m_components.size() < 2 || m_components.back().kind != Kind::RecordId ||
        m_components.back().reverse || m_components.back().extra)
        return;
    const RecordList& list = m_file.records;
    for (int i = 2; i < list.count(); ++i)
        if (list.RecordAt(i - 1).RecID() >= list.RecordAt(i).RecID())
            return;
    m_components.pop_back();
}

Component KeyBuilder::component(int field, bool swap, bool reverse, const ExtraOption& extra) const
{
    Component c;
    c.reverse = reverse;
    if (extra.isSet())
        c.extra = extra;
    if (field == 0 || field == kRecordId)
        return c;
    const FieldDef& d = m_file.fields.at(field);
    c.field = field;
    c.kind = kindOf(d.type());
    c.swap = swap;
    c.swappable = isTextDisplayType(d.type());
    c.master = d.isMasterField();
    if (c.swappable && !swap && !d.isGlobal() && fieldtypes::isTextLineType(d.type()))
        c.storedLine = d.textLine();
    return c;
}

const TGegevens& KeyBuilder::holder(const TGegevens& rec, const Component& c)
{
    if (!c.master || rec.StrMaster == 0)
        return rec;
    if (!m_idsKnown) {
        // One pass instead of a search per record.
        const RecordList& list = m_file.records;
        m_indexOfId.reserve(list.recordCount());
        for (int i = list.count() - 1; i >= 1; --i)
            m_indexOfId.insert(list.RecordAt(i).RecID(), i);
        m_idsKnown = true;
    }
    const qint32 id = qint32(rec.GetStrNummer().mid(1, 8).toUInt(nullptr, 16));
    const int index = m_indexOfId.value(id, -1);
    return index > 0 ? m_file.records.RecordAt(index) : rec;
}

QStringView KeyBuilder::storedDate(const TGegevens& h, const Component& c)
{
    // A date is a short text in the fixed part: a length byte, then single-byte characters.
    const FieldDef& d = m_file.fields.at(c.field);
    const int size = d.fixedSize();
    const int off = d.memOffset();
    if (!d.isGlobal() && size > 0 && off >= 4 && off + size <= h.fixedSize()) {
        const uchar* p = h.V() + off;
        const int length = qMin(int(p[0]), size - 1);
        if (std::all_of(p + 1, p + 1 + length, [](uchar ch) { return ch < 0x80; })) {
            std::copy(p + 1, p + 1 + length, m_date);
            return QStringView(m_date, length);
        }
    }
    m_dateText = h.VeldStr(c.field).toText();
    return m_dateText;
}

QString KeyBuilder::displayText(const TGegevens& rec, const Component& c)
{
    if (!c.swappable)
        return fieldformat::PrintStr(rec, c.field, false);
    // The swap flag is the field's display option; it is set for the time of one value.
    FieldDef& d = m_file.fields.at(c.field);
    const quint8 saved = d.u8(FieldDef::Flags18Off);
    d.setU8(FieldDef::Flags18Off, c.swap ? (saved | kSwapDisplay) : (saved & ~kSwapDisplay));
    QString s = fieldformat::PrintStr(rec, c.field, false);
    d.setU8(FieldDef::Flags18Off, saved);
    return s;
}

// Year, month and day in the chosen order, "-" between them, a missing part as two blanks.
// Written into `buf` (10 characters at most); returns the length, 0 for an empty date.
int dateKey(QStringView stored, DateOrder order, char16_t* buf)
{
    const dateformat::DateParts p = dateformat::parseStoredDate(stored);
    if (p.isEmpty())
        return 0;
    int n = 0;
    const auto part = [&](int v, int width) {
        if (v <= 0) {
            buf[n++] = u' ';
            buf[n++] = u' ';
            return;
        }
        char digits[12];
        const int len = int(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
        for (int i = len; i < width; ++i)
            buf[n++] = u'0';
        for (int i = 0; i < len && n < 10; ++i)
            buf[n++] = char16_t(digits[i]);
    };
    const int parts[3][2] = {{p.day, 2}, {p.month, 2}, {p.year, 4}};
    static constexpr int kOrder[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
    const int* o = kOrder[int(order)];
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            buf[n++] = u'-';
        part(parts[o[k]][0], parts[o[k]][1]);
    }
    return n;
}

QString dateKey(QStringView stored, DateOrder order)
{
    char16_t buf[16];
    const int n = dateKey(stored, order, buf);
    return QString(reinterpret_cast<const QChar*>(buf), n);
}

// Removes every character of `ignored` from `s`; untouched (and not copied) when it holds none.
void removeIgnored(QString& s, const QString& ignored)
{
    const auto isIgnored = [&ignored](QChar c) { return ignored.contains(c); };
    qsizetype i = 0;
    while (i < s.size() && !isIgnored(s[i]))
        ++i;
    if (i == s.size())
        return;
    s.removeIf(isIgnored);
}

QString digitsKey(QString s)
{
    s.remove(u' ');
    if (s.startsWith(u'-'))
        return u'-' + s.mid(1).rightJustified(12, u'0');
    return s.rightJustified(12, u'0');
}

// A display text read as a number: grouping separators dropped, the decimal separator or ".".
bool displayNumber(QString text, const NumberFormat& nf, decimaltext::Decimal* out)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    if (nf.thousandsSeparator != nf.decimalSeparator)
        text.remove(nf.thousandsSeparator);
    return decimaltext::decimalFromText(text, nf, out);
}

// The text a component is built from. `fromNumber` tells that the text is the plain form of a
// numeric value (its characters are then not ignored, it is a number again after an extra
// option).
QString KeyBuilder::text(const TGegevens& rec, const Component& c, bool* fromNumber)
{
    *fromNumber = false;
    const TGegevens& h = holder(rec, c);
    const QChar sep = m_file.numberFormat.decimalSeparator;
    switch (c.kind) {
    case Kind::RecordId:
        *fromNumber = true;
        return QString::number(h.RecID());
    case Kind::Integer:
        *fromNumber = m_numeric;
        return QString::number(h.VeldStr(c.field).toInteger());
    case Kind::Real: {
        *fromNumber = m_numeric;
        QString s = realText(h.VeldStr(c.field).toReal());
        return m_numeric ? s : s.replace(u'.', sep);
    }
    case Kind::Money: {
        *fromNumber = m_numeric;
        QString s = money::toPlainText(h.VeldStr(c.field).moneyRaw());
        return m_numeric ? s : s.replace(u'.', sep);
    }
    case Kind::Digits:
        return h.VeldStr(c.field).toText();
    case Kind::Date:
        return dateKey(h.VeldStr(c.field).toText(), m_dateOrder);
    case Kind::Formula:
        return m_formulas ? m_formulas->formulaDisplay(h, c.field)
                          : fieldformat::PrintStr(h, c.field, false);
    case Kind::Display: {
        const QString s = displayText(h, c);
        return m_fold ? foldAccents(s, m_markers) : s;
    }
    }
    return {};
}

void KeyBuilder::appendComponent(std::string& out, const TGegevens& rec, const Component& c)
{
    const size_t start = out.size();
    // Numbers straight from their value: the common case, no text in between.
    if (!c.extra && (c.kind == Kind::RecordId || m_numeric)) {
        const TGegevens& h = holder(rec, c);
        switch (c.kind) {
        case Kind::RecordId:
            appendInteger(out, h.RecID());
            break;
        case Kind::Integer:
            appendInteger(out, h.VeldStr(c.field).toInteger());
            break;
        case Kind::Money:
            appendMoney(out, h.VeldStr(c.field).moneyRaw());
            break;
        case Kind::Real:
            appendReal(out, h.VeldStr(c.field).toReal());
            break;
        case Kind::Formula:
            if (m_formulas)
                if (const std::optional<double> v = m_formulas->formulaNumber(h, c.field))
                    appendReal(out, *v);
            break;
        default:
            break;
        }
    }
    if (out.size() == start && c.kind == Kind::Date && !c.extra) {
        // Dates without a text in between, unless ignoring characters would change the key.
        char16_t buf[16];
        const int n = dateKey(storedDate(holder(rec, c), c), m_dateOrder, buf);
        const QStringView key(buf, n);
        const bool plain = !m_ignore || n == 0 ||
                           (buf[0] > u' ' && buf[n - 1] > u' ' &&
                            std::none_of(key.begin(), key.end(),
                                         [this](QChar ch) { return m_ignored.contains(ch); }));
        if (plain && n == 0) {
            out += (m_emptyLast && m_ascending) ? kEmptyHigh : kEmptyLow;
            return;
        }
        if (plain)
            appendText(out, key, m_upper);
    }
    if (out.size() == start && c.storedLine > 0 && !c.extra && !m_ignore &&
        (!c.master || rec.StrMaster == 0)) {
        // A text shown as stored, straight from its stored bytes when they are all ASCII:
        // nothing to fold, and upper-casing moves a..z by a fixed distance.
        const QByteArrayView b = rec.StrData().lineBytes(c.storedLine - 1);
        if (b.isEmpty()) {
            out += (m_emptyLast && m_ascending) ? kEmptyHigh : kEmptyLow;
            return;
        }
        if (std::all_of(b.begin(), b.end(), [](char ch) { return ch > 0; })) {
            out += kText;
            for (const char ch : b)
                out += (m_upper && ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch;
            out += char(0x00);
            out += char(0x01);
        }
    }
    if (out.size() == start) {
        bool fromNumber = false;
        QString s = text(rec, c, &fromNumber);
        bool done = false;
        if (c.kind == Kind::Formula && m_numeric && !c.extra) {
            decimaltext::Decimal d;
            if (displayNumber(s, m_file.numberFormat, &d)) {
                appendDecimal(out, d);
                done = true;
            }
        }
        if (!done && m_ignore && !fromNumber) {
            s = trimControls(s);
            removeIgnored(s, m_ignored);
        }
        if (!done && !s.isEmpty() && c.extra) {
            s = extraPart(s, *c.extra);
            if (c.extra->flags & ExtraOption::Numeric) {
                appendInteger(out, numericPart(s));
                done = true;
            }
        }
        if (!done && !s.isEmpty() && (m_numeric || c.kind == Kind::RecordId)) {
            decimaltext::Decimal d;
            const bool reads =
                fromNumber ? decimaltext::decimalFromText(s, m_file.numberFormat, &d)
                           : c.kind == Kind::Formula && displayNumber(s, m_file.numberFormat, &d);
            if (reads) {
                appendDecimal(out, d);
                done = true;
            } else if (c.kind == Kind::Digits) {
                s = digitsKey(s);
            }
        }
        if (!done) {
            if (s.isEmpty()) {
                out += (m_emptyLast && m_ascending) ? kEmptyHigh : kEmptyLow;
                return;
            }
            appendText(out, s, m_upper);
        }
    }
    if (c.reverse)
        for (size_t i = start; i < out.size(); ++i)
            out[i] = char(~uchar(out[i]));
}

void KeyBuilder::append(int index, std::string& out)
{
    const TGegevens& rec = m_file.records.RecordAt(index);
    if (m_group)
        out += char((rec.GetSelected() == m_ascending) ? 0 : 1);
    const size_t keyStart = out.size();
    for (size_t k = 0; k < m_components.size(); ++k) {
        if (k > 0 && out.size() - keyStart >= kFollowUpLimit)
            break;
        appendComponent(out, rec, m_components[k]);
    }
}

// ---- sorting the keys

// A key's first 24 bytes, big-endian and zero-filled, decide most comparisons without
// touching the rest, which lives in one arena (keys of up to 24 bytes have none there).
struct Entry
{
    quint64 head[3];
    quint32 length;
    qint32 index;
    size_t offset;
};

constexpr size_t kInline = sizeof(Entry::head);

// An entry of a key of at most 16 bytes.
struct ShortEntry
{
    quint64 head[2];
    quint32 length;
    qint32 index;
};

quint64 bigEndian(const char* p, size_t n)
{
    quint64 h = 0;
    for (size_t i = 0; i < 8; ++i)
        h = (h << 8) | (i < n ? uchar(p[i]) : 0);
    return h;
}

} // namespace

// ---- sorting

std::string recordKey(AddressFile& file, const SortRequest& request, int index)
{
    KeyBuilder builder(file, request);
    std::string key;
    if (builder.valid() && file.records.isRecord(index))
        builder.append(index, key);
    return key;
}

std::vector<int> sortedOrder(AddressFile& file, const SortRequest& request,
                             const Progress& progress)
{
    KeyBuilder builder(file, request);
    const int count = file.records.count();
    if (!builder.valid() || count < 2)
        return {};
    builder.dropIdThatFollowsListOrder();
    const qint64 total = count - 1;
    if (builder.integerOnly()) {
        // One number: sorted as numbers, without keys in between.
        std::vector<std::pair<qint64, int>> values;
        values.reserve(size_t(total));
        for (int i = 1; i < count; ++i) {
            if (progress && (i & 0xFFFF) == 0 && !progress(i, total))
                return {};
            values.emplace_back(builder.integerValue(i), i);
        }
        if (request.ascending)
            std::sort(values.begin(), values.end());
        else
            std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : a.second < b.second;
            });
        std::vector<int> order;
        order.reserve(values.size());
        for (const auto& v : values)
            order.push_back(v.second);
        if (progress)
            progress(total, total);
        return order;
    }
    std::string arena;
    std::string key;
    // While every key fits in 16 bytes (numbers, dates, short texts) the entries are smaller
    // and so is the sort's work; the first longer key moves them to the full form.
    std::vector<ShortEntry> shortEntries;
    std::vector<Entry> entries;
    bool allShort = true;
    shortEntries.reserve(size_t(total));
    for (int i = 1; i < count; ++i) {
        if (progress && (i & 0xFFFF) == 0 && !progress(i, total))
            return {};
        key.clear();
        builder.append(i, key);
        if (allShort && key.size() <= sizeof(ShortEntry::head)) {
            ShortEntry e{{}, quint32(key.size()), i};
            for (size_t w = 0; w < 2 && w * 8 < key.size(); ++w)
                e.head[w] = bigEndian(key.data() + w * 8, key.size() - w * 8);
            shortEntries.push_back(e);
            continue;
        }
        if (allShort) {
            allShort = false;
            entries.reserve(size_t(total));
            for (const ShortEntry& e : shortEntries)
                entries.push_back({{e.head[0], e.head[1], 0}, e.length, e.index, 0});
            shortEntries = {};
        }
        Entry e{{}, quint32(key.size()), i, arena.size()};
        for (size_t w = 0; w < 3 && w * 8 < key.size(); ++w)
            e.head[w] = bigEndian(key.data() + w * 8, key.size() - w * 8);
        if (key.size() > kInline)
            arena.append(key, kInline, std::string::npos);
        entries.push_back(e);
        if (i == 4096 && count > 8192)
            // Room for the rest at once, from the keys so far: no copies as the arena grows.
            arena.reserve(size_t(double(arena.size()) / i * double(total) * 1.1) + 4096);
    }
    if (allShort) {
        const auto compare = [](const ShortEntry& a, const ShortEntry& b) {
            if (a.head[0] != b.head[0])
                return a.head[0] < b.head[0] ? -1 : 1;
            if (a.head[1] != b.head[1])
                return a.head[1] < b.head[1] ? -1 : 1;
            return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
        };
        if (request.ascending)
            std::sort(shortEntries.begin(), shortEntries.end(),
                      [&](const ShortEntry& a, const ShortEntry& b) {
                          const int c = compare(a, b);
                          return c != 0 ? c < 0 : a.index < b.index;
                      });
        else
            std::sort(shortEntries.begin(), shortEntries.end(),
                      [&](const ShortEntry& a, const ShortEntry& b) {
                          const int c = compare(a, b);
                          return c != 0 ? c > 0 : a.index < b.index;
                      });
        std::vector<int> order;
        order.reserve(shortEntries.size());
        for (const ShortEntry& e : shortEntries)
            order.push_back(e.index);
        if (progress)
            progress(total, total);
        return order;
    }
    const char* base = arena.data();
    // Ordered by key, then by list index: records with equal keys keep their order.
    const auto compare = [base](const Entry& a, const Entry& b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0] ? -1 : 1;
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1] ? -1 : 1;
        if (a.head[2] != b.head[2])
            return a.head[2] < b.head[2] ? -1 : 1;
        const quint32 common = qMin(a.length, b.length);
        if (common > kInline) {
            const int r = std::memcmp(base + a.offset, base + b.offset, common - kInline);
            if (r != 0)
                return r;
        }
        return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    };
    if (request.ascending)
        std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            const int c = compare(a, b);
            return c != 0 ? c < 0 : a.index < b.index;
        });
    else
        std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            const int c = compare(a, b);
            return c != 0 ? c > 0 : a.index < b.index;
        });
    std::vector<int> order;
    order.reserve(entries.size());
    for (const Entry& e : entries)
        order.push_back(e.index);
    if (progress)
        progress(total, total);
    return order;
}

bool sortRecords(AddressFile& file, const SortRequest& request, const Progress& progress)
{
    const bool recordId = request.field == 0 || request.field == kRecordId;
    if (!recordId && !file.fields.isValid(request.field))
        return false;
    if (file.records.recordCount() < 2)
        return true;
    std::vector<int> order = sortedOrder(file, request, progress);
    if (order.empty())
        return false;
    // In place, cycle by cycle: list index p + 1 receives the record at order[p]; a done
    // place is marked by order[p] = p + 1. No second list of records is made.
    std::vector<TGegevens>& items = file.records.items();
    for (size_t p = 0; p < order.size(); ++p) {
        const int target = int(p) + 1;
        if (order[p] == target)
            continue;
        TGegevens held = std::move(items[size_t(target)]);
        int q = target;
        while (true) {
            const int from = order[size_t(q - 1)];
            order[size_t(q - 1)] = q;
            if (from == target) {
                items[size_t(q)] = std::move(held);
                break;
            }
            items[size_t(q)] = std::move(items[size_t(from)]);
            q = from;
        }
    }
    file.records.invalidateRowCache();
    return true;
}

QString componentText(AddressFile& file, int index, int field, bool swap)
{
    if (!file.records.isRecord(index))
        return {};
    SortRequest request;
    request.field = field;
    KeyBuilder builder(file, request);
    if (!builder.valid())
        return {};
    const Component c = builder.component(field, swap, false, ExtraOption{});
    bool fromNumber = false;
    return builder.text(file.records.RecordAt(index), c, &fromNumber);
}

} // namespace sortkey

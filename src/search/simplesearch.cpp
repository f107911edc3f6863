#include "simplesearch.h"

#include "core/addressfile.h"
#include "filtercondition.h"
#include "selection.h"
#include "textmatch.h"

#include "core/dateformat.h"
#include "core/fieldtypes.h"
#include "core/numberformat.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int kMemoType = 10;
constexpr int kPictureType = 11;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// The fields a record is searched in, in field-number order; memo fields only as memo text.
std::vector<int> searchedFields(const AddressFile& file, const SimpleSearch& search)
{
    std::vector<int> out;
    for (int f = 1; f <= file.fieldCount(); ++f) {
        const int type = file.fields.at(f).type();
        if (type == kMemoType) {
            if (search.memos)
                out.push_back(f);
            continue;
        }
        // A picture field shows only whether it has a picture.
        if (search.allFields
                ? type != kPictureType
                : std::find(search.fields.begin(), search.fields.end(), f) != search.fields.end())
            out.push_back(f);
    }
    return out;
}

QString selectStatus(bool newSelection, int matched, int added)
{
    if (newSelection)
        return (matched ? QString::number(matched) : QStringLiteral("Geen")) +
               QStringLiteral(" record(s) geselecteerd.");
    const QString count = added
                              ? QString::number(added)
                              : (matched ? QStringLiteral("Geen nieuwe") : QStringLiteral("Geen"));
    return count + QStringLiteral(" toegevoegd.");
}

// ---- the quick test on stored bytes

// Upper-casing of ASCII bytes; other bytes stay.
struct UpperTable
{
    uchar map[256];
    constexpr UpperTable() : map()
    {
        for (int c = 0; c < 256; ++c)
            map[c] = uchar(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
};
constexpr UpperTable kUpper;

bool isAsciiWordByte(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

enum class Answer
{
    No,
    Yes,
    Unknown,
};

// Looks for an ASCII search text in stored text bytes (UTF-8; the lines of a record joined by
// CR LF; a line break inside a value stored as U+00FF). It answers only when every byte is
// ASCII or such a stored break: ASCII has nothing to fold and upper-cases by a fixed distance,
// so the answer is the one the full test gives on the field's text, where the break is CR LF
// (no word character, never part of a search text without line breaks).
Answer findAscii(QByteArrayView bytes, QByteArrayView needle, bool upper, bool wholeWords,
                 bool storedBreaks = true)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    // Eight bytes at a time while they are all ASCII.
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    for (; i < n; ++i) {
        if (p[i] < 0x80)
            continue;
        if (storedBreaks && p[i] == 0xC3 && i + 1 < n && p[i + 1] == 0xBF) {
            ++i;
            continue;
        }
        return Answer::Unknown;
    }
    const auto* q = reinterpret_cast<const uchar*>(needle.data());
    const qsizetype m = needle.size();
    if (m == 0 || m > n)
        return Answer::No;
    const uchar first = q[0];
    const uchar* map = upper ? kUpper.map : nullptr;
    for (qsizetype at = 0; at + m <= n; ++at) {
        if ((map ? map[p[at]] : p[at]) != first)
            continue;
        qsizetype k = 1;
        if (map)
            while (k < m && map[p[at + k]] == q[k])
                ++k;
        else
            while (k < m && p[at + k] == q[k])
                ++k;
        if (k < m)
            continue;
        if (!wholeWords || ((at == 0 || !isAsciiWordByte(p[at - 1])) &&
                            (at + m == n || !isAsciiWordByte(p[at + m]))))
            return Answer::Yes;
    }
    return Answer::No;
}

// The raw bytes of a value in the fixed part, as a key of the answers already known.
struct RawKey
{
    quint64 lo = 0;
    quint64 hi = 0;
    bool operator==(const RawKey& o) const { return lo == o.lo && hi == o.hi; }
};
struct RawKeyHash
{
    size_t operator()(const RawKey& k) const
    {
        return size_t((k.lo ^ (k.hi * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull >> 7);
    }
};

// The characters a date pattern can put in a display text besides digits; empty when it
// shows names of months or days. Follows the date formatting: quoted parts as they stand,
// "/" as the date separator, runs of d, m, y, h, n, s and w as numbers.
QString datePatternCharacters(QStringView pattern, const NumberFormat& nf)
{
    QString out;
    bool names = false;
    dateformat::walkPattern(
        pattern, nf.dateSeparator, [&out](QStringView text) { out += text; },
        [&names](char16_t letter, int run, bool afterHour) {
            names = run >= 3 && (letter == u'd' || (letter == u'm' && !afterHour));
            return !names;
        });
    if (names)
        return {};
    return out.isEmpty() ? QStringLiteral(" ") : out;
}

// Every character the display text of a field can hold, for the types whose display is a
// number or a date made of numbers; empty when not known (names, ages, other types).
QString displayCharacters(const AddressFile& file, const FieldDef& d)
{
    const NumberFormat& nf = file.numberFormat;
    const QString digits = QStringLiteral("0123456789-+");
    switch (d.type()) {
    case 26:
    case 28:
    case 30:
    case 31:
        // Sign, digits and the two separators; zero-padding adds zeros.
        return digits + nf.decimalSeparator + nf.thousandsSeparator;
    case 33:
    case 35:
    case 36: {
        if (d.flags1() & 0x20)
            return {}; // an age
        const quint8 options = d.u8(FieldDef::DisplayOff);
        if ((d.u8(FieldDef::Flags18Off) & 0x01) || (options & 0x20))
            return {}; // month or day names
        QString pattern;
        if (d.key() != 0)
            pattern = file.options.part(QStringLiteral("DAT"), d.key(), 0);
        if (pattern.isEmpty()) {
            int order = options & 0x03;
            if (order == 3)
                order = 0;
            pattern = dateformat::builtInFormat(order + 1) + QStringLiteral("  hh:nn");
        }
        const QString chars = datePatternCharacters(pattern, nf);
        // Parts that are no date show as numbers between blanks and "-".
        return chars.isEmpty() ? QString() : digits + QStringLiteral(" -:") + chars;
    }
    default:
        return {};
    }
}

// Decides per record and field whether the prepared search text is in the field's text,
// as findSearchText on the prepared display text would, with shortcuts that give the same
// answers: plain texts are tested on their stored bytes, and a value kept in the fixed part
// is formatted once per distinct value.
class FieldMatcher
{
public:
    struct Field
    {
        int number = 0;
        bool memo = false;
        bool master = false;
        int plainLine = 0;  // the text line of a text shown as stored, 0 if none
        int cacheSlot = -1; // the answers by raw value, -1 if none
        int offset = 0;
        int size = 0;
        bool never = false;     // the display text cannot hold the search text
        bool shortText = false; // a short text in the fixed part, shown as stored
    };

    FieldMatcher(AddressFile& file, const QString& needle, bool wholeWords, bool wildcards,
                 bool fold, bool upper, const MemoStore* memos)
        : m_file(file), m_needle(needle), m_wholeWords(wholeWords), m_wildcards(wildcards),
          m_fold(fold), m_upper(upper), m_memos(memos)
    {
        m_bytesUsable = !wildcards;
        for (QChar c : needle)
            if (c.unicode() >= 0x80 || c == u'\r' || c == u'\n')
                m_bytesUsable = false;
        if (m_bytesUsable)
            m_needleBytes = needle.toLatin1();
    }

    Field plan(int number)
    {
        Field f;
        f.number = number;
        const FieldDef& d = m_file.fields.at(number);
        const int type = d.type();
        f.memo = type == kMemoType;
        f.master = d.isMasterField();
        if (f.memo || d.isGlobal())
            return f;
        if (fieldtypes::isTextLineType(type)) {
            const bool shownAsStored = ((type == 0 || type == 7 || type == 15 || type == 64) &&
                                        !(d.u8(FieldDef::Flags18Off) & 0x01)) ||
                                       (type == 32 && !(d.flags2() & 0x80)) || type == 38;
            if (shownAsStored && d.textLine() > 0 && !f.master)
                f.plainLine = d.textLine();
            return f;
        }
        const int size = d.fixedSize();
        if (f.master || type == 40 || type == 41 || size <= 0 || d.memOffset() < 4)
            return f;
        if (const QString shown = displayCharacters(m_file, d); !shown.isEmpty()) {
            QString chars = shown;
            textmatch::prepareForSearch(chars, m_fold, m_upper);
            if (!m_wildcards && std::any_of(m_needle.begin(), m_needle.end(),
                                            [&chars](QChar c) { return !chars.contains(c); })) {
                f.never = true;
                return f;
            }
        }
        if (type == 37 && m_bytesUsable) {
            // A postcode is shown as stored, a short text of single-byte characters.
            f.offset = d.memOffset();
            f.size = size;
            f.shortText = true;
            return f;
        }
        if (size > int(sizeof(RawKey)))
            return f;
        f.offset = d.memOffset();
        f.size = size;
        f.cacheSlot = int(m_caches.size());
        m_caches.emplace_back();
        return f;
    }

    // False when no plain text of the record can hold the search text.
    bool recordTextMayHit(const TGegevens& rec) const
    {
        return !m_bytesUsable ||
               findAscii(rec.storedText(), m_needleBytes, m_upper, m_wholeWords) != Answer::No;
    }

    bool matches(int index, const TGegevens& rec, const Field& f, bool textMayHit)
    {
        if (f.never)
            return false;
        if (f.shortText && f.offset + f.size <= rec.fixedSize()) {
            const uchar* p = rec.V() + f.offset;
            const int length = qMin(int(p[0]), f.size - 1);
            const Answer a = findAscii(QByteArrayView(p + 1, length), m_needleBytes, m_upper,
                                       m_wholeWords, false);
            if (a != Answer::Unknown)
                return a == Answer::Yes;
        }
        if (f.plainLine > 0 && m_bytesUsable) {
            if (!textMayHit)
                return false;
            const Answer a = findAscii(rec.StrData().lineBytes(f.plainLine - 1), m_needleBytes,
                                       m_upper, m_wholeWords);
            if (a != Answer::Unknown)
                return a == Answer::Yes;
        }
        const TGegevens& h = holder(index, rec, f);
        if (f.cacheSlot < 0 || f.offset + f.size > h.fixedSize())
            return fullTest(h, f);
        Cache& cache = m_caches[size_t(f.cacheSlot)];
        if (cache.off)
            return fullTest(h, f);
        RawKey key;
        std::memcpy(&key, h.V() + f.offset, size_t(f.size));
        if (const auto it = cache.known.find(key); it != cache.known.end()) {
            ++cache.hits;
            return it->second;
        }
        const bool hit = fullTest(h, f);
        if (cache.known.size() < kCacheLimit) {
            cache.known.emplace(key, hit);
        } else if (cache.hits < cache.known.size()) {
            // Nearly every value differs (a time stamp): the table only costs.
            cache.off = true;
            cache.known = {};
        }
        return hit;
    }

    // The record that holds the field's value: the master record of a linked record.
    const TGegevens& holder(int index, const TGegevens& rec, const Field& f)
    {
        if (!f.master || rec.StrMaster == 0)
            return rec;
        const qint32 id = qint32(rec.GetStrNummer().mid(1, 8).toUInt(nullptr, 16));
        int master = -1;
        if (id >= 0) {
            if (!m_idsKnown) {
                // One pass instead of a search through the list per record.
                const RecordList& list = m_file.records;
                m_indexOfId.reserve(list.recordCount());
                for (int i = list.count() - 1; i >= 1; --i)
                    m_indexOfId.insert(list.RecordAt(i).RecID(), i);
                m_idsKnown = true;
            }
            master = m_indexOfId.value(id, -1);
        } else {
            master = m_file.recordNummer.CalcMRec(m_file, index, f.number);
        }
        return master > 0 ? m_file.records.RecordAt(master) : rec;
    }

    QString value(const TGegevens& h, const Field& f) const
    {
        if (f.memo)
            return m_memos ? m_memos->memoText(h, f.number) : QString();
        return h.PrintStr(f.number);
    }

private:
    static constexpr size_t kCacheLimit = 1 << 16;
    struct Cache
    {
        std::unordered_map<RawKey, bool, RawKeyHash> known;
        size_t hits = 0;
        bool off = false;
    };

    bool fullTest(const TGegevens& h, const Field& f) const
    {
        QString v = value(h, f);
        textmatch::prepareForSearch(v, m_fold, m_upper);
        return findSearchText(m_needle, v, m_wholeWords, m_wildcards).found();
    }

    AddressFile& m_file;
    const QString& m_needle;
    QByteArray m_needleBytes;
    bool m_bytesUsable = false;
    bool m_wholeWords;
    bool m_wildcards;
    bool m_fold;
    bool m_upper;
    const MemoStore* m_memos;
    std::vector<Cache> m_caches;
    QHash<qint32, int> m_indexOfId;
    bool m_idsKnown = false;
};

} // namespace

void SimpleSearchOptions::setWholeWords(bool on)
{
    setBit(kWholeWords, on);
    if (on)
        setBit(kWildcards, false);
}

void SimpleSearchOptions::setWildcards(bool on)
{
    setBit(kWildcards, on);
    if (on)
        setBit(kWholeWords, false);
}

TextHit findSearchText(QStringView needle, QStringView text, bool wholeWords, bool wildcards)
{
    if (wildcards) {
        if (needle.contains(u'*') || needle.contains(u'?')) {
            if (textmatch::Match(needle, text, 0, true))
                return {0, text.size()};
            return {};
        }
        const int pos = textmatch::Match(needle, text, 3, true);
        return pos ? TextHit{pos - 1, needle.size()} : TextHit{};
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            return {};
        const qsizetype end = at + needle.size();
        if (!wholeWords || ((at == 0 || !isWordCharacter(text[at - 1])) &&
                            (end == text.size() || !isWordCharacter(text[end]))))
            return {at, needle.size()};
        from = at + 1;
    }
}

QString SimpleSearch::excerpt(const QString& text, const TextHit& hit, int width)
{
    QString flat = text;
    for (QChar& c : flat)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    if (flat.size() <= width)
        return flat;
    const qsizetype at = hit.found() ? hit.start : 0;
    qsizetype begin = qMax<qsizetype>(0, at - width / 3);
    const qsizetype end = qMin<qsizetype>(flat.size(), begin + width);
    begin = qMax<qsizetype>(0, end - width);
    return (begin > 0 ? QStringLiteral("…") : QString()) + flat.mid(begin, end - begin) +
           (end < flat.size() ? QStringLiteral("…") : QString());
}

QString SimpleSearch::notFoundText(bool searchingOn)
{
    return searchingOn ? QStringLiteral("Niet (meer) gevonden!") : QStringLiteral("Niet gevonden!");
}

QString SimpleSearch::filterWarningText()
{
    return QStringLiteral("Niet alle records doorzocht! Filter actief!");
}

QString SimpleSearch::cancelledText()
{
    return QStringLiteral("Zoeken afgebroken.");
}

SimpleSearchResult SimpleSearch::run(AddressFile& file, SimpleSearchMode mode,
                                     const SearchProgress& progress)
{
    SimpleSearchResult r;
    const bool wildcards = options.wildcards();
    const bool wholeWords = options.wholeWords() && !wildcards;
    const bool fold = !accentSensitiveSearch(file);
    const bool upper = !options.caseSensitive();
    QString needle = text.left(kMaxTextLength);
    textmatch::prepareForSearch(needle, fold, upper);
    if (wildcards && needle == u"**")
        needle = QStringLiteral("***");
    const std::vector<int> searched = searchedFields(file, *this);
    if (needle.isEmpty() || searched.empty())
        return r;
    r.ran = true;
    r.searchedFilteredOnly = file.filter.isOn();

    RecordList& list = file.records;
    const bool searchingOn = mode == SimpleSearchMode::SearchNext;
    const bool stopAtHit = mode == SimpleSearchMode::Search || searchingOn;
    int startRow = 1;
    int resumeAfterField = 0;
    if (searchingOn && m_lastRow > 0) {
        startRow = m_lastRow;
        resumeAfterField = m_lastField;
    }
    bool anySelected = false;
    for (int i = 1; i < list.count() && !anySelected; ++i)
        anySelected = list.RecordAt(i).GetSelected();
    const bool onlySelected = options.onlySelected() && anySelected;

    FieldMatcher matcher(file, needle, wholeWords, wildcards, fold, upper, memoStore);
    std::vector<FieldMatcher::Field> fields;
    fields.reserve(searched.size());
    for (int field : searched)
        fields.push_back(matcher.plan(field));

    // First only looking: marks, filter and position change once the search has run to its
    // end, so that a cancelled search leaves everything as it was.
    const int lastRow = list.LastRow();
    const qint64 total = qMax(0, lastRow - startRow + 1);
    for (int row = startRow; row <= lastRow; ++row) {
        if (progress && ((row - startRow) & 0x3FFF) == 0x3FFF &&
            !progress(row - startRow + 1, total)) {
            SimpleSearchResult cancelled;
            cancelled.ran = true;
            cancelled.cancelled = true;
            cancelled.searchedFilteredOnly = r.searchedFilteredOnly;
            cancelled.status = cancelledText();
            return cancelled;
        }
        const int index = list.RowToIndex(row);
        if (!list.isRecord(index))
            continue;
        const TGegevens& rec = list.RecordAt(index);
        if (onlySelected && !rec.GetSelected())
            continue;
        const bool textMayHit = matcher.recordTextMayHit(rec);
        for (const FieldMatcher::Field& field : fields) {
            if (row == startRow && field.number <= resumeAfterField)
                continue;
            if (!matcher.matches(index, rec, field, textMayHit))
                continue;
            r.matches.push_back(index);
            if (stopAtHit) {
                const TGegevens& holder = matcher.holder(index, rec, field);
                r.row = row;
                r.index = index;
                r.field = field.number;
                r.fieldText = matcher.value(holder, field);
                QString prepared = r.fieldText;
                textmatch::prepareForSearch(prepared, fold, upper);
                r.hit = findSearchText(needle, prepared, wholeWords, wildcards);
            }
            break;
        }
        if (stopAtHit && r.row > 0)
            break;
    }
    if (progress)
        progress(total, total);

    if (mode == SimpleSearchMode::Select) {
        // The records searched end up selected exactly when they matched.
        const bool newSelection = options.newSelection();
        size_t next = 0;
        for (int row = startRow; row <= lastRow; ++row) {
            const int index = list.RowToIndex(row);
            if (!list.isRecord(index))
                continue;
            TGegevens& rec = list.RecordAt(index);
            if (onlySelected && !rec.GetSelected())
                continue;
            const bool matched = next < r.matches.size() && r.matches[next] == index;
            if (matched) {
                ++next;
                r.added += rec.GetSelected() ? 0 : 1;
                rec.SetSelected(true);
            } else if (newSelection) {
                rec.SetSelected(false);
            }
        }
    }

    switch (mode) {
    case SimpleSearchMode::Search:
    case SimpleSearchMode::SearchNext:
        if (r.row > 0) {
            m_lastRow = r.row;
            m_lastField = r.field;
            r.status = QStringLiteral("Gevonden in regel: %1\nRec ID: %2\nVeld: %3\n%4")
                           .arg(r.row)
                           .arg(list.RecordAt(r.index).RecID())
                           .arg(file.plainFieldName(r.field), excerpt(r.fieldText, r.hit));
        } else {
            resetPosition();
            r.status = notFoundText(searchingOn);
        }
        break;
    case SimpleSearchMode::Select:
        r.status = selectStatus(options.newSelection(), int(r.matches.size()), r.added);
        break;
    case SimpleSearchMode::Filter:
        if (!r.matches.empty()) {
            filterOnRecords(file, r.matches);
            r.filterActivated = true;
        }
        r.status = QStringLiteral("Gevonden in %1 record(s).").arg(r.matches.size());
        break;
    }
    return r;
}

namespace {

const QString kSettingsTag = QStringLiteral("QZK");
constexpr int kTextEntry = 10;
constexpr int kChoiceEntry = 11;
constexpr int kAllFieldsBit = 0x01;
constexpr int kMemosBit = 0x02;

} // namespace

void SimpleSearch::readSettings(const AddressFile& file)
{
    const QString choice = file.options.value(kSettingsTag, kChoiceEntry);
    if (file.options.findIndex(kSettingsTag, kTextEntry) >= 0)
        text = file.options.value(kSettingsTag, kTextEntry).left(kMaxTextLength);
    if (choice.isEmpty())
        return;
    const QStringList parts = choice.split(u'\t');
    const int flags = parts.value(0).trimmed().toInt();
    allFields = flags & kAllFieldsBit;
    memos = flags & kMemosBit;
    bool ok = false;
    const int bits = parts.value(1).trimmed().toInt(&ok);
    if (ok && bits >= 0 && bits <= 0xFF)
        options.bits = quint8(bits);
    // Fields are kept by key: a restructure may have given them other numbers.
    fields.clear();
    for (const QString& key : parts.value(2).split(u';', Qt::SkipEmptyParts)) {
        const qint32 k = key.trimmed().toInt(&ok);
        if (!ok || k == 0)
            continue;
        for (int f = 1; f <= file.fieldCount(); ++f)
            if (file.fields.isValid(f) && file.fields.at(f).key() == k)
                fields.push_back(f);
    }
}

void SimpleSearch::storeSettings(AddressFile& file) const
{
    file.options.SetData(kSettingsTag, kTextEntry, text);
    QStringList keys;
    for (int f : fields)
        if (file.fields.isValid(f) && file.fields.at(f).key() != 0)
            keys << QString::number(file.fields.at(f).key());
    const int flags = (allFields ? kAllFieldsBit : 0) | (memos ? kMemosBit : 0);
    file.options.SetData(kSettingsTag, kChoiceEntry,
                         QString::number(flags) + u'\t' + QString::number(options.bits) + u'\t' +
                             keys.join(u';'));
}

namespace searchopen {

bool cancelsFilter(const AddressFile& file, quint8 bit)
{
    return file.settings.u8(kSettingsByte) & bit;
}

void setCancelsFilter(AddressFile& file, quint8 bit, bool on)
{
    const quint8 v = file.settings.u8(kSettingsByte);
    file.settings.setU8(kSettingsByte, on ? quint8(v | bit) : quint8(v & ~bit));
}

bool cancelFilterOnOpen(AddressFile& file, quint8 bit)
{
    if (!cancelsFilter(file, bit) || !file.filter.isOn())
        return false;
    filter::SetFilterReq(file.filter, false);
    filter::SetFilter(file, false);
    return true;
}

} // namespace searchopen

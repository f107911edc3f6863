/*
 * Keeps the option store as lines sorted case-insensitively by their "tag number #" key, so
 * lookups binary-search and inserts keep the order. VindID adds a one-entry cache of the last key
 * found and a scan position (m_teller) for its sequential modes. GetData and GetPart reset that
 * position; HaalData continues from it. Values are tab-separated parts, with tabs inside a part
 * escaped. LoadData sorts loaded lines by key, and Purge then drops junk and older duplicates.
 */
#include "myndata.h"

#include "bytes.h"
#include "fielddef.h"
#include "mystring.h"

#include <algorithm>

namespace {

// Two-character sequence stored in place of a tab inside a part, so a real tab only ever separates
// parts.
const QChar kTabEscape[2] = {QChar(0xFF), QChar(0xFD)};

QString keyOf(const QString& tag, int number)
{
    // The trailing "#" stops "KID5#" from matching "KID50#" as a prefix.
    return tag + QString::number(number) + u'#';
}

int compareCI(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Number of an entry line of `tag`, -1 when the line has another tag or no number.
int numberOf(const QString& line, const QString& tag)
{
    if (!line.startsWith(tag, Qt::CaseInsensitive))
        return -1;
    const qsizetype hash = line.indexOf(u'#', tag.size());
    // The "#" must come after at least one character past the tag: "KID#x" gives -1. A longer tag
    // sharing the prefix also gives -1, because its letters make toInt fail.
    if (hash <= tag.size())
        return -1;
    bool ok = false;
    const int n = QStringView(line).mid(tag.size(), hash - tag.size()).toInt(&ok);
    return ok ? n : -1;
}

} // namespace

QString TMynData::escapePart(QString part)
{
    part.replace(u'\t', QString(kTabEscape, 2));
    return part;
}

QStringList TMynData::unescapedParts(const QString& value)
{
    // Splits at real tabs first and unescapes afterwards, so escaped tabs end up inside their own
    // part.
    QStringList parts = value.split(u'\t');
    for (QString& p : parts)
        p = unescapePart(p);
    return parts;
}

QString TMynData::unescapePart(QString part)
{
    part.replace(QString(kTabEscape, 2), QStringLiteral("\t"));
    return part;
}

bool TMynData::StringLeeg(QStringView value)
{
    // True for empty text or text of tabs only, meaning every part is empty.
    for (QChar c : value)
        if (c != u'\t')
            return false;
    return true;
}

int TMynData::lowerBound(const QString& line) const
{
    // Compares whole lines, so a new line goes before any line equal to it ignoring case.
    auto it =
        std::lower_bound(m_data.cbegin(), m_data.cend(), line,
                         [](const QString& a, const QString& b) { return compareCI(a, b) < 0; });
    return int(it - m_data.cbegin());
}

void TMynData::insertSorted(const QString& line)
{
    m_data.insert(lowerBound(line), line);
    // The insert shifts later indexes, so a cached index could point at the wrong line.
    m_cacheIndex = -1;
    m_cache.clear();
}

int TMynData::VindID(const QString& tag, int number)
{
    if (number >= 0 && number <= 65535) {
        const QString key = keyOf(tag, number);
        // Re-checks that the cached line still starts with the key before trusting the index.
        if (key == m_cache && m_cacheIndex >= 0 && m_cacheIndex < m_data.size() &&
            m_data[m_cacheIndex].startsWith(key, Qt::CaseInsensitive))
            return m_cacheIndex;
        // Only hits are cached; a miss leaves the previous cache in place.
        const int lo = findIndex(tag, number);
        if (lo >= 0) {
            m_cache = key;
            m_cacheIndex = lo;
        }
        return lo;
    }
    // Sequential modes: -1 returns the next line from the scan position whose text starts with the
    // tag, and -2 also needs a "#" after the first character. The position moves past each hit, so
    // repeated HaalData calls walk the matching lines in order.
    if (number == -1 || number == -2) {
        for (int i = qMax(0, m_teller); i < m_data.size(); ++i) {
            const QString& l = m_data[i];
            if (!l.startsWith(tag, Qt::CaseInsensitive))
                continue;
            if (number == -2 && l.indexOf(u'#', 1) < 0)
                continue;
            m_teller = i + 1;
            m_cacheIndex = i;
            return i;
        }
        return -1;
    }
    // Group scan: entries whose number, masked with |number|, exceeds 65535 (a group kept in
    // the high 16 bits of the number).
    const qint64 mask = number < 0 ? -qint64(number) : qint64(number);
    for (int i = qMax(0, m_teller); i < m_data.size(); ++i) {
        const int n = numberOf(m_data[i], tag);
        if (n >= 0 && (qint64(n) & mask) > 65535) {
            m_teller = i + 1;
            m_cacheIndex = i;
            return i;
        }
    }
    return -1;
}

int TMynData::findIndex(const QString& tag, int number) const
{
    const QString key = keyOf(tag, number);
    // Binary search on the first key.size() characters; prefixes of sorted lines are sorted
    // too, so the first line whose prefix is not below the key is the candidate.
    int lo = 0;
    int hi = int(m_data.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareCI(QStringView(m_data[mid]).left(key.size()), key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The search stops at the first line whose prefix is not below the key; it is a hit only if
    // that prefix equals the key.
    if (lo < m_data.size() && compareCI(QStringView(m_data[lo]).left(key.size()), key) == 0)
        return lo;
    return -1;
}

QString TMynData::value(const QString& tag, int number) const
{
    // Negative numbers never match here; the special scan modes belong to VindID only.
    const int i = number >= 0 ? findIndex(tag, number) : -1;
    if (i < 0)
        return {};
    const QString& line = m_data[i];
    return line.mid(line.indexOf(u'#') + 1);
}

QString TMynData::part(const QString& tag, int number, int part) const
{
    const QString v = value(tag, number);
    if (v.isEmpty() || part < 0)
        return {};
    const QList<QStringView> parts = QStringView(v).split(u'\t');
    return part < parts.size() ? unescapePart(parts[part].toString()) : QString();
}

QString TMynData::HaalData(const QString& tag, int number)
{
    const int i = VindID(tag, number);
    // Remembers whether this lookup found an entry, for DataRead().
    m_dataRead = i >= 0;
    if (i < 0)
        return {};
    const QString& line = m_data[i];
    return line.mid(line.indexOf(u'#') + 1);
}

QString TMynData::GetData(const QString& tag, int number)
{
    // Resetting makes the sequential modes of VindID scan from the first line.
    m_teller = 0;
    return HaalData(tag, number);
}

void TMynData::SetData(const QString& tag, int number, const QString& value)
{
    // Here the value is a whole line, such as "TAG12#...". Every line with its key is deleted
    // first, then the line is inserted. A value without "#" is inserted without deleting anything.
    if (number == -2) {
        const qsizetype hash = value.indexOf(u'#');
        if (hash > 0)
            DelData(value.left(hash), -3); // the key with its number, see below
        insertSorted(value);
        return;
    }
    if (number < 0)
        return;
    const int i = VindID(tag, number);
    // An all-empty value removes the entry, so clearing the last filled part through SetPart
    // deletes it.
    if (StringLeeg(value)) {
        if (i >= 0) {
            m_data.removeAt(i);
            m_cacheIndex = -1;
            m_cache.clear();
        }
        return;
    }
    const QString line = keyOf(tag, number) + value;
    if (i >= 0) {
        // The key is equal ignoring case, so replacing the line in place keeps the list sorted.
        m_data[i] = line;
        return;
    }
    insertSorted(line);
}

QString TMynData::GetPart(const QString& tag, int number, int part)
{
    m_teller = 0;
    VindID(tag, number);
    return this->part(tag, number, part);
}

void TMynData::SetPart(const QString& tag, int number, const QString& value, int part)
{
    if (part < 0)
        return;
    QStringList parts = GetData(tag, number).split(u'\t');
    if (parts.size() == 1 && parts[0].isEmpty() && part > 0)
        parts.clear();
    // Pads with empty parts until the index exists: writing part 2 of a missing entry stores
    // "\t\tvalue".
    while (parts.size() <= part)
        parts.append(QString());
    // Escaped so that tabs in the value cannot create extra parts.
    parts[part] = escapePart(value);
    SetData(tag, number, parts.join(u'\t'));
}

QString TMynData::GetKID(const FieldTable& fields, int field, int part)
{
    // A field with key 0 has no KID entry yet.
    if (!fields.isValid(field) || fields.at(field).key() == 0)
        return {};
    return GetPart(QStringLiteral("KID"), fields.at(field).key(), part);
}

void TMynData::SetKID(FieldTable& fields, qint32& nextFieldKey, int field, int part,
                      const QString& value)
{
    if (!fields.isValid(field))
        return;
    // The caller's counter is used and then increased before storing, so the field and its KID
    // entry share the new key.
    if (fields.at(field).key() == 0)
        fields.at(field).setKey(nextFieldKey++);
    SetPart(QStringLiteral("KID"), fields.at(field).key(), value, part);
}

int TMynData::GetOptie5(const FieldTable& fields, int field)
{
    // toInt gives 0 on failure, so a missing or non-numeric part 5 reads as 0.
    return GetKID(fields, field, 5).trimmed().toInt();
}

void TMynData::SetOptie5(FieldTable& fields, qint32& nextFieldKey, int field, int n)
{
    SetKID(fields, nextFieldKey, field, 5, QString::number(n));
}

bool TMynData::DelData(const QString& tag, int number)
{
    bool any = false;
    if (number == -1) {
        // Walks backwards so that removeAt does not skip the next line. Number -1 matches on the
        // tag prefix alone.
        for (int i = int(m_data.size()) - 1; i >= 0; --i)
            if (m_data[i].startsWith(tag, Qt::CaseInsensitive)) {
                m_data.removeAt(i);
                any = true;
            }
    } else {
        // -3 (internal): `tag` is already a complete key without "#".
        const QString key = number == -3 ? tag + u'#' : keyOf(tag, number);
        for (int i = int(m_data.size()) - 1; i >= 0; --i)
            if (m_data[i].startsWith(key, Qt::CaseInsensitive)) {
                m_data.removeAt(i);
                any = true;
            }
    }
    if (any) {
        m_cacheIndex = -1;
        m_cache.clear();
    }
    return any;
}

int TMynData::SeqNr(const QString& tag, int line) const
{
    if (line < 0 || line >= m_data.size())
        return -1;
    return numberOf(m_data[line], tag);
}

int TMynData::FindNext(const QString& tag, int& position) const
{
    for (int i = qMax(0, position + 1); i < m_data.size(); ++i) {
        const int n = numberOf(m_data[i], tag);
        if (n >= 0) {
            position = i;
            return n;
        }
    }
    return -1;
}

quint32 TMynData::ChkSum() const
{
    // A simple position-weighted sum; only used to tell whether the store changed.
    quint32 sum = 0;
    quint32 pos = 1;
    for (const QString& line : m_data) {
        for (QChar c : line)
            sum += quint32(c.unicode()) * (pos++ % 65521);
        // Each line end adds a weighted constant, so moving text across a line break changes the
        // sum. Sums wrap modulo 2^32.
        sum += 13 * (pos++ % 65521);
    }
    return sum;
}

QByteArray TMynData::SaveData() const
{
    TMyString s;
    s.Data() = m_data;
    return s.WriteStreamStr();
}

void TMynData::LoadData(QStringView text)
{
    m_data = TMyString::splitLines(text);
    // Sorted by key only and stably, so that entries with the same key keep their order in
    // the file and the purge can keep the later one.
    auto key = [](const QString& l) {
        const qsizetype hash = l.indexOf(u'#');
        // The key includes the "#"; lines without one sort by their whole text.
        return QStringView(l).left(hash < 0 ? l.size() : hash + 1);
    };
    std::stable_sort(m_data.begin(), m_data.end(), [&](const QString& a, const QString& b) {
        return compareCI(key(a), key(b)) < 0;
    });
    m_teller = 0;
    m_cacheIndex = -1;
    m_cache.clear();
}

QByteArray TMynData::SaveDataType(const QString& tag) const
{
    TMyString s;
    for (const QString& l : m_data)
        if (numberOf(l, tag) >= 0)
            s.Data().append(l);
    return s.WriteStreamStr();
}

void TMynData::AddData(QStringView text, const FieldTable& fields)
{
    const QStringList lines = TMyString::splitLines(text);
    if (lines.isEmpty())
        return;
    const QString& first = lines.first();
    qsizetype tagEnd = 0;
    // The tag is everything before the first digit or "#": "REK12#..." gives "REK".
    while (tagEnd < first.size() && !first[tagEnd].isDigit() && first[tagEnd] != u'#')
        ++tagEnd;
    const QString tag = first.left(tagEnd);
    if (tag.isEmpty())
        return;
    // DelData with -1 matches on prefix, so every older line starting with this tag goes,
    // including the lines of longer tags that start with it.
    DelData(tag, -1);
    for (const QString& l : lines) {
        if (tag.compare(QStringLiteral("REK"), Qt::CaseInsensitive) == 0) {
            const int key = numberOf(l, tag);
            // fieldOfKey returning 0 is taken as no such field, so REK lines for unknown keys are
            // dropped.
            if (key < 0 || fields.fieldOfKey(key) == 0)
                continue;
        }
        insertSorted(l);
    }
}

void TMynData::Purge(const FieldTable& fields)
{
    QStringList kept;
    kept.reserve(m_data.size());
    QString previousKey;
    for (const QString& line : std::as_const(m_data)) {
        const qsizetype hash = line.indexOf(u'#');
        // A line ending in "#" holds an empty value.
        if (hash >= 0 && hash == line.size() - 1)
            continue; // an empty value
        const bool letter = !line.isEmpty() && line[0].unicode() < 128 && line[0].isLetter();
        // Lines that cannot be entries: no "#" at all, or a very long key on a line that does
        // not start with a tag letter.
        if (hash < 0 || (hash >= 10 && !letter))
            continue;
        const int kixKey = numberOf(line, QStringLiteral("KIX"));
        if (kixKey >= 0 && fields.fieldOfKey(kixKey) == 0)
            continue;
        const QString key = line.left(hash);
        // LoadData's stable key sort puts duplicates next to each other, so comparing with the
        // previous kept key is enough.
        if (hash >= 1 && !kept.isEmpty() && previousKey.compare(key, Qt::CaseInsensitive) == 0)
            kept.removeLast(); // an older duplicate: the later line wins
        kept.append(line);
        previousKey = key;
    }
    m_data = kept;
    m_cacheIndex = -1;
    m_cache.clear();
    // The TSC0 entry is dropped when there is no TBB0 entry. The cache was cleared above, so
    // VindID searches afresh.
    if (VindID(QStringLiteral("TBB"), 0) < 0) {
        const int tsc = VindID(QStringLiteral("TSC"), 0);
        if (tsc >= 0)
            m_data.removeAt(tsc);
    }
    // After removeAt the cached index may be stale; -1 alone makes VindID skip the cache, because
    // its hit test needs a non-negative index.
    m_cacheIndex = -1;
    const int bsa = VindID(QStringLiteral("BSA"), 0);
    // BSA0 goes only when it equals exactly this line.
    if (bsa >= 0 && m_data[bsa] == QStringLiteral("BSA0#0\t0\t0\t0\t0\t0\t"))
        m_data.removeAt(bsa);
    m_cacheIndex = -1;
    m_cache.clear();
}

void TMynData::Wissen()
{
    m_data.clear();
    m_teller = 0;
    m_cacheIndex = -1;
    m_cache.clear();
}

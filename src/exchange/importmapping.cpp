/*
 * Keeps the pairs of import table columns (counted from 1) and file fields that drive an append
 * import, together with the fields that may be targets, which end with a record-ID entry, and the
 * key field. The constructor pairs columns and fields whose names compare equal; add, remove,
 * matchNames and toggleKey then edit the pairs, and settings() turns them into AppendSettings.
 * Names are compared by comparable: accelerators removed, only letters and digits kept, lower
 * case. add keeps each field in at most one pair, and a removed key pair also clears the key.
 */
#include "importmapping.h"

#include "core/addressfile.h"

#include <algorithm>

namespace {

// "&Post code" gives "postcode", so "Postcode" and "post-code" compare equal.
QString comparable(const QString& name)
{
    QString out;
    for (QChar c : AddressFile::withoutAccelerators(name))
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

} // namespace

ImportMapping::ImportMapping(const AddressFile& file, const ImportTable& table, bool withSideFiles)
    : m_file(file), m_table(table)
{
    // Fields are numbered from 1; the record-ID entry is added after them, so it is always the
    // last target.
    for (int f = 1; f <= file.fields.count(); ++f)
        if (importtarget::isTargetField(file, f, withSideFiles))
            m_targets.push_back(f);
    m_targets.push_back(kRecordId);
    // Equal names only: pairing by position is the user's choice (Shift + the button).
    for (int c = 1; c <= table.columns; ++c)
        for (int f : m_targets)
            if (f != kRecordId && !comparable(sourceName(c)).isEmpty() &&
                comparable(sourceName(c)) == comparable(targetName(f)) &&
                std::none_of(m_pairs.begin(), m_pairs.end(),
                             [f](const Pair& p) { return p.field == f; })) {
                // Each column takes the first target with its name that no pair holds yet, then
                // stops; the record-ID entry is never paired here.
                m_pairs.push_back({c, f});
                break;
            }
}

std::vector<int> ImportMapping::sources() const
{
    std::vector<int> out;
    // With `sourceOnce`, columns already in a pair are no longer offered.
    for (int c = 1; c <= m_table.columns; ++c)
        if (!sourceOnce || std::none_of(m_pairs.begin(), m_pairs.end(),
                                        [c](const Pair& p) { return p.column == c; }))
            out.push_back(c);
    return out;
}

QString ImportMapping::sourceName(int column) const
{
    return m_table.columnName(column);
}

QString ImportMapping::targetName(int field) const
{
    if (field == kRecordId)
        return QStringLiteral("Record ID");
    return AddressFile::withoutAccelerators(m_file.fieldName(field)).trimmed();
}

QString ImportMapping::pairText(int index) const
{
    if (index < 0 || index >= int(m_pairs.size()))
        return {};
    const Pair& p = m_pairs[size_t(index)];
    QString text = sourceName(p.column) + QStringLiteral(" » ") + targetName(p.field);
    // The key field's pair is marked with " <!>".
    if (p.field == m_key)
        text += QStringLiteral(" <!>");
    return text;
}

bool ImportMapping::add(int column, int field)
{
    // The field must be a target, the record-ID entry included; an unknown field or a column
    // outside 1..columns is refused with false.
    if (column < 1 || column > m_table.columns ||
        std::find(m_targets.begin(), m_targets.end(), field) == m_targets.end())
        return false;
    const auto same = std::find_if(m_pairs.begin(), m_pairs.end(),
                                   [field](const Pair& p) { return p.field == field; });
    // A field that is already paired takes the new column in its existing pair, so a field is
    // never in two pairs; a column may be.
    if (same != m_pairs.end())
        same->column = column;
    else
        m_pairs.push_back({column, field});
    return true;
}

void ImportMapping::remove(int index)
{
    if (index < 0 || index >= int(m_pairs.size()))
        return;
    // Removing the key's pair clears the key, so settings() never names a key without its pair.
    if (m_pairs[size_t(index)].field == m_key)
        m_key = -1;
    m_pairs.erase(m_pairs.begin() + index);
}

void ImportMapping::matchNames(bool targetOrder)
{
    const auto fieldUsed = [this](int f) {
        return std::any_of(m_pairs.begin(), m_pairs.end(),
                           [f](const Pair& p) { return p.field == f; });
    };
    const auto columnUsed = [this](int c) {
        return std::any_of(m_pairs.begin(), m_pairs.end(),
                           [c](const Pair& p) { return p.column == c; });
    };
    // Free columns take free targets in target order, skipping the record-ID entry. Columns 1..3
    // with column 1 paired, targets 2, 5, 7 and record ID, field 5 used: column 2 gets 2, column 3
    // gets 7.
    if (targetOrder) {
        size_t t = 0;
        for (int c = 1; c <= m_table.columns; ++c) {
            if (columnUsed(c))
                continue;
            while (t < m_targets.size() && (m_targets[t] == kRecordId || fieldUsed(m_targets[t])))
                ++t;
            if (t >= m_targets.size())
                break;
            m_pairs.push_back({c, m_targets[t++]});
        }
        return;
    }
    for (int c = 1; c <= m_table.columns; ++c) {
        if (columnUsed(c))
            continue;
        const QString name = comparable(sourceName(c));
        // Unlike the constructor, this loop does not skip the record-ID entry: a column named
        // "Record ID" or "recordid" gets paired with it.
        for (int f : m_targets)
            if (!name.isEmpty() && !fieldUsed(f) && comparable(targetName(f)) == name) {
                m_pairs.push_back({c, f});
                break;
            }
    }
}

void ImportMapping::toggleKey(int index)
{
    if (index < 0 || index >= int(m_pairs.size()))
        return;
    const int field = m_pairs[size_t(index)].field;
    // Toggling the key's own pair turns the key off; toggling another pair makes its field the
    // key.
    m_key = m_key == field ? -1 : field;
}

QString ImportMapping::guidance(bool sourceChosen, bool targetChosen)
{
    if (!sourceChosen)
        return QStringLiteral("Selecteer een bron veld.");
    if (!targetChosen)
        return QStringLiteral("Selecteer doel veld.");
    return QStringLiteral("Kies \"Importeren\" om bron veld in doel veld te kopieren.");
}

AppendSettings ImportMapping::settings() const
{
    AppendSettings s;
    // The record-ID pair is passed on only when it is the key; otherwise it is left out.
    for (const Pair& p : m_pairs)
        if (p.field != kRecordId || m_key == kRecordId)
            s.map.emplace_back(p.column, p.field);
    // A record-ID key is passed as 0; no key stays -1.
    s.keyField = m_key == kRecordId ? 0 : m_key;
    s.found = found;
    s.lost = lost;
    s.intoSelection = intoSelection;
    s.selectChanged = selectChanged;
    return s;
}

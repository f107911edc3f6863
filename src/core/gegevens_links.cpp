/*
 * Reads and writes a record's master link: one text line holding "$", the 8 hex digits of the
 * master record's ID, then "<" plus 8 hex digits for each field key taken from that master.
 * FindMasterRecID locates that line and records its 1-based number in StrMaster and the
 * kHasMasterLink bit; the other methods work from StrMaster, so they see no link until
 * FindMasterRecID or SetMasterRec has set it. SetMasterRec adds or removes field keys and the line
 * itself, and GetMasterVeldStr uses the ID to fetch a value from the master record in the owner's
 * record list.
 */
#include "gegevens.h"

#include "addressfile.h"

// Master links of a record: the line that names its master record and the fields it takes
// from there.

namespace {

bool isHex8(QByteArrayView b)
{
    if (b.size() != 8)
        return false;
    for (char c : b)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// "$" + 8 hex digits of the master ID, then one or more "<" + 8 hex digits of a field key.
bool isMasterLine(QByteArrayView line)
{
    // The length must be 9 plus a multiple of 9, with at least one key: 18 for one key, 27 for
    // two.
    if (line.size() < 18 || (line.size() - 9) % 9 != 0 || line[0] != '$' || line[9] != '<')
        return false;
    if (!isHex8(line.sliced(1, 8)))
        return false;
    for (qsizetype p = 9; p < line.size(); p += 9)
        if (line[p] != '<' || !isHex8(line.sliced(p + 1, 8)))
            return false;
    return true;
}

} // namespace

// ---- master links

QString TGegevens::GetStrNummer() const
{
    return StrMaster > 0 ? StrData().GetData(StrMaster - 1) : QString();
}

qint32 TGegevens::FindMasterRecID(const std::bitset<256>* fieldLines, int lineCount)
{
    StrMaster = 0;
    attr &= ~kHasMasterLink;
    std::bitset<256> own;
    if (!fieldLines) {
        if (m_owner)
            own = m_owner->fieldTextLines();
        fieldLines = &own;
    }
    const TextLines lines = StrData();
    // Capped at 255 because StrMaster is a quint8 and the field-line set has 256 bits.
    const int count = qMin(lineCount >= 0 ? lineCount : lines.LineCount(), 255);
    // Line 1 is never a link, and a line that holds a field's value is the user's text even
    // when it happens to look like a link.
    for (int n = count; n >= 2; --n) {
        if (fieldLines->test(size_t(n)))
            continue;
        const QByteArrayView line = lines.lineBytes(n - 1);
        if (!isMasterLine(line))
            continue;
        StrMaster = quint8(n);
        attr |= kHasMasterLink;
        // For a line starting "$0000002A<" this returns 42.
        return qint32(line.sliced(1, 8).toByteArray().toUInt(nullptr, 16));
    }
    return -1;
}

qint32 TGegevens::MasterRecID(int field)
{
    if (StrMaster == 0 || !m_owner || !m_owner->fields.isValid(field))
        return -1;
    const QString line = GetStrNummer();
    // An empty link line is treated as no link, and StrMaster and the flag are reset.
    if (line.isEmpty()) {
        SetMasterRec(-1, field);
        return -1;
    }
    const QString marker = u'<' + masterLinkHex(m_owner->fields.at(field).key());
    // A key of 0 means the field was never given a key, so no link can name it.
    if (m_owner->fields.at(field).key() == 0 || !line.contains(marker, Qt::CaseInsensitive))
        return -1;
    return qint32(line.mid(1, 8).toUInt(nullptr, 16));
}

void TGegevens::SetMasterRec(qint32 masterID, int field)
{
    if (masterID < 0) {
        if (StrMaster > 0) {
            // Only the last line is deleted; an earlier line is blanked so that the line numbers
            // of the following lines stay the same.
            if (StrMaster == StrData().LineCount())
                DelStrData(StrMaster);
            else
                SetStrData(StrMaster, QString());
        }
        StrMaster = 0;
        attr &= ~kHasMasterLink;
        return;
    }
    if (!m_owner || !m_owner->fields.isValid(field))
        return;
    FieldDef& d = m_owner->fields.at(field);
    // The key comes from the file's counter, which is then advanced, so each field gets a distinct
    // key.
    if (d.key() == 0) {
        qint32 next = m_owner->settings.nextFieldKey();
        d.setKey(next++);
        m_owner->settings.setNextFieldKey(next);
    }
    const QString marker = u'<' + masterLinkHex(d.key());
    QString rest;
    if (StrMaster > 0) {
        const QString old = GetStrNummer();
        // Keeps the field markers after the 9-character "$"+ID prefix and removes this field's
        // marker, so the marker appears exactly once after it is appended.
        rest = old.size() > 9 ? old.mid(9) : QString();
        rest.remove(marker, Qt::CaseInsensitive);
    }
    const QString line = u'$' + masterLinkHex(masterID) + rest + marker;
    // With StrMaster 0, SetStrData picks a new line, and its number becomes StrMaster.
    const int n = SetStrData(StrMaster, line);
    if (n > 0) {
        StrMaster = quint8(n);
        attr |= kHasMasterLink;
    }
}

void TGegevens::RenameMasterRec(qint32 oldID, qint32 newID)
{
    if (StrMaster == 0)
        return;
    const QString line = GetStrNummer();
    // The ID is rewritten only when it equals oldID, and all field markers are kept.
    if (line.size() >= 9 && line.mid(1, 8).toUInt(nullptr, 16) == quint32(oldID))
        SetStrData(StrMaster, u'$' + masterLinkHex(newID) + line.mid(9));
}

FieldValue TGegevens::GetMasterVeldStr(int field) const
{
    if (m_owner && m_owner->fields.isValid(field) && m_owner->fields.at(field).isMasterField() &&
        StrMaster > 0) {
        const QString line = GetStrNummer();
        const int idx =
            m_owner->records.IndexOfRecordID(qint32(line.mid(1, 8).toUInt(nullptr, 16)));
        if (idx > 0)
            return m_owner->records.RecordAt(idx).VeldStr(field);
    }
    // Without a master field, a link, or a found master record, the record's own value is
    // returned.
    return VeldStr(field);
}

bool TGegevens::showsMasterValue(int field) const
{
    if (!m_owner || !m_owner->fields.isValid(field) || StrMaster == 0 || !(attr & kHasMasterLink))
        return false;
    const FieldDef& d = m_owner->fields.at(field);
    // Only the part after the master ID is searched for this field's marker.
    return d.isMasterField() && QStringView(GetStrNummer())
                                    .mid(9)
                                    .contains(u'<' + masterLinkHex(d.key()), Qt::CaseInsensitive);
}

/*
 * Keeps master and linked relations between the records of an address file. A master's link
 * definition is stored in the file's options under the LNK tag, keyed by the master's record ID,
 * and a linked record's number line names its master's ID. link, unlink, SetMasterData and
 * autoLinkCheck change record attributes and field flags. rebuild recomputes the master attributes
 * and the field marks from the stored definitions, and it drops definitions whose master record or
 * link fields are gone. Each change to a link resets m_file.recordNummer, which shownText asks for
 * the record that holds a field's shown value.
 */
#include "linkedrecords.h"

#include "core/addressfile.h"
#include "search/filtercondition.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("LNK");
constexpr quint8 kMasterFieldMark = 0x40;
constexpr quint8 kAutoFieldMark = 0x20;
constexpr QChar kAutoSeparator = QChar(0x1E);

// Collects every ID stored under the link tag by calling FindNext until it returns a negative ID.
// The same position variable is passed to each call.
QList<qint32> masterIds(const TMynData& options)
{
    QList<qint32> ids;
    int position = 0;
    for (int id = options.FindNext(kTag, position); id >= 0; id = options.FindNext(kTag, position))
        ids.append(id);
    return ids;
}

// Reads a hex ID from characters 1 to 8 of a line that starts with '$', so "$0000001A" gives 26.
// Any other line, or characters that are not hex, give -1.
qint32 masterIdOfLine(const QString& line)
{
    bool ok = false;
    const qint32 id = qint32(line.mid(1, 8).toUInt(&ok, 16));
    return line.startsWith(u'$') && ok ? id : -1;
}

} // namespace

// ---- LinkDefinition

LinkDefinition LinkDefinition::parse(const QString& value, const FieldTable& fields)
{
    LinkDefinition d;
    // The stored form is tab-separated: reference1, reference2, flags, an optional "ALK" part
    // holding the auto keys split by 0x1E, and then the link keys.
    const QStringList parts = value.split(u'\t');
    d.reference1 = parts.value(0).toInt();
    d.reference2 = parts.value(1).toInt();
    d.flags = parts.value(2).toInt();
    qsizetype next = 3;
    if (parts.value(3).startsWith(QStringLiteral("ALK"))) {
        // SkipEmptyParts drops the empty piece before the first separator, because format writes a
        // separator before every key.
        for (const QString& k : parts[3].mid(3).split(kAutoSeparator, Qt::SkipEmptyParts))
            d.autoKeys.append(k.toInt());
        next = 4;
    }
    for (qsizetype i = next; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            d.linkKeys.append(parts[i].toInt());
    if (!(d.flags & kKeys)) {
        // Older definitions name the reference fields by number minus one.
        const auto keyOf = [&fields](qint32 numberMinusOne) {
            // Example: a stored 4 means field 5 and is replaced by that field's key. A number that
            // names no valid field becomes 0.
            const int field = numberMinusOne + 1;
            return fields.isValid(field) ? fields.at(field).key() : 0;
        };
        d.reference1 = keyOf(d.reference1);
        d.reference2 = keyOf(d.reference2);
        d.flags |= kKeys;
    }
    return d;
}

QString LinkDefinition::format() const
{
    // kKeys is always written, because parse has already turned the references into keys.
    QStringList parts{QString::number(reference1), QString::number(reference2),
                      QString::number(flags | kKeys)};
    if (!autoKeys.isEmpty()) {
        QString a = QStringLiteral("ALK");
        for (qint32 k : autoKeys)
            a += kAutoSeparator + QString::number(k);
        parts.append(a);
    }
    for (qint32 k : linkKeys)
        parts.append(QString::number(k));
    return parts.join(u'\t');
}

// ---- LinkedRecords

bool LinkedRecords::linkingOff() const
{
    return m_file.settings.u8(kSettingsByte) & kLinkingOff;
}

LinkDefinition LinkedRecords::definition(qint32 masterId) const
{
    const QString value = m_file.options.value(kTag, masterId);
    // When nothing is stored, the result is a default definition with no link keys, which link and
    // rebuild treat as having no link fields.
    return value.isEmpty() ? LinkDefinition{} : LinkDefinition::parse(value, m_file.fields);
}

bool LinkedRecords::hasDefinition(qint32 masterId) const
{
    return m_file.options.findIndex(kTag, masterId) >= 0;
}

qint32 LinkedRecords::masterOf(int index) const
{
    if (!m_file.records.isRecord(index))
        return -1;
    const TGegevens& rec = m_file.records.RecordAt(index);
    // A record counts as linked only when it has both the link attribute and a nonzero StrMaster.
    // The master's ID is then taken from its number line.
    if (!(rec.attr & TGegevens::kHasMasterLink) || rec.StrMaster == 0)
        return -1;
    return masterIdOfLine(rec.GetStrNummer());
}

QList<int> LinkedRecords::linkedIndexes(qint32 masterId) const
{
    QList<int> out;
    // Scans every record from index 1, so the cost grows with the size of the file.
    for (int i = 1; i < m_file.records.count(); ++i)
        if ((m_file.records.RecordAt(i).attr & TGegevens::kHasMasterLink) &&
            masterOf(i) == masterId)
            out.append(i);
    return out;
}

int LinkedRecords::nextInGroup(int index, bool forward, const std::function<bool(int)>& shown) const
{
    if (!m_file.records.isRecord(index))
        return -1;
    const TGegevens& rec = m_file.records.RecordAt(index);
    qint32 master = masterOf(index);
    // A master that is not itself linked stands for its own group.
    if (master < 0 && (rec.attr & TGegevens::kIsMaster))
        master = rec.RecID();
    if (master < 0)
        return -1;
    QList<int> group = linkedIndexes(master);
    // The master joins its group, and sorting lets the walk step by index in either direction.
    // Example: for the group {3, 8, 12}, starting from 8 gives 12 forward and 3 backward, with
    // records that shown rejects skipped.
    if (const int m = m_file.records.IndexOfRecordID(master); m > 0)
        group.append(m);
    std::sort(group.begin(), group.end());
    if (forward) {
        for (int i : std::as_const(group))
            if (i > index && (!shown || shown(i)))
                return i;
    } else {
        for (auto it = group.crbegin(); it != group.crend(); ++it)
            if (*it < index && (!shown || shown(*it)))
                return *it;
    }
    return -1;
}

QString LinkedRecords::countText(int links)
{
    return QString::number(links) + QStringLiteral(" Links");
}

void LinkedRecords::markChanged(int index)
{
    // The record is marked changed, and its saved-change flag cleared, only when change tracking
    // is on.
    if (!m_file.changeTracking)
        return;
    TGegevens& rec = m_file.records.RecordAt(index);
    rec.attr |= TGegevens::kChanged;
    rec.attr &= ~TGegevens::kChangedSaved;
}

bool LinkedRecords::mayLink(int masterIndex, int recordIndex, LinkRefusal* why) const
{
    const auto refuse = [why](LinkRefusal r) {
        if (why)
            *why = r;
        return false;
    };
    if (!m_file.records.isRecord(masterIndex) || !m_file.records.isRecord(recordIndex))
        return refuse(LinkRefusal::NotARecord);
    if (masterIndex == recordIndex)
        return refuse(LinkRefusal::Self);
    const TGegevens& master = m_file.records.RecordAt(masterIndex);
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    // A master may not itself be linked, and the record may be neither a master nor already
    // linked, so links stay one level deep.
    if (master.attr & TGegevens::kHasMasterLink)
        return refuse(LinkRefusal::MasterIsLinked);
    if (rec.attr & TGegevens::kIsMaster)
        return refuse(LinkRefusal::IsMaster);
    if (rec.attr & TGegevens::kHasMasterLink)
        return refuse(LinkRefusal::AlreadyLinked);
    return true;
}

LinkRefusal LinkedRecords::link(int masterIndex, int recordIndex)
{
    LinkRefusal why = LinkRefusal::None;
    if (!mayLink(masterIndex, recordIndex, &why))
        return why;
    const qint32 masterId = m_file.records.RecordAt(masterIndex).RecID();
    const LinkDefinition d = definition(masterId);
    QList<int> fields;
    // Link keys whose field no longer exists are skipped. When none are left, the link is refused.
    for (qint32 key : d.linkKeys) {
        const int f = m_file.fields.fieldOfKey(key);
        if (f > 0)
            fields.append(f);
    }
    if (fields.isEmpty())
        return LinkRefusal::NoLinkFields;
    if (linkCount(masterId) >= kMaxLinks)
        return LinkRefusal::LimitReached;
    TGegevens& rec = m_file.records.RecordAt(recordIndex);
    // Each link field is pointed at the master and gets the master mark in its flags. rebuild
    // recomputes these marks later.
    for (int f : fields) {
        rec.SetMasterRec(masterId, f);
        FieldDef& def = m_file.fields.at(f);
        def.setU8(FieldDef::Flags3Off, def.flags3() | kMasterFieldMark);
    }
    m_file.records.RecordAt(masterIndex).attr |= TGegevens::kIsMaster;
    markChanged(recordIndex);
    m_file.recordNummer.reset();
    return LinkRefusal::None;
}

LinkRefusal LinkedRecords::linkSelection(int masterIndex, const QList<int>& indexes, int* linked)
{
    if (linked)
        *linked = 0;
    if (!m_file.records.isRecord(masterIndex))
        return LinkRefusal::NotARecord;
    const qint32 masterId = m_file.records.RecordAt(masterIndex).RecID();
    const LinkDefinition d = definition(masterId);
    QList<int> candidates;
    // Only records that may be linked and whose reference fields show the same text as the
    // master's, ignoring case, are taken. The others are skipped without a refusal.
    for (int index : indexes)
        if (mayLink(masterIndex, index, nullptr) && referencesEqual(masterIndex, index, d))
            candidates.append(index);
    // The limit is checked for the whole batch before any record is linked, so a batch over the
    // limit links none.
    if (linkCount(masterId) + candidates.size() > kMaxLinks)
        return LinkRefusal::TooMany;
    for (int index : candidates) {
        const LinkRefusal r = link(masterIndex, index);
        // A refused link stops the loop. The records linked before it stay linked, and *linked
        // counts them.
        if (r != LinkRefusal::None)
            return r;
        if (linked)
            ++*linked;
    }
    return LinkRefusal::None;
}

void LinkedRecords::unlink(int recordIndex)
{
    if (!m_file.records.isRecord(recordIndex))
        return;
    TGegevens& rec = m_file.records.RecordAt(recordIndex);
    if (!(rec.attr & TGegevens::kHasMasterLink))
        return;
    // The former master keeps its master attribute here, and rebuild recomputes it.
    rec.SetMasterRec(-1, 0);
    markChanged(recordIndex);
    m_file.recordNummer.reset();
}

void LinkedRecords::removeMaster(qint32 masterId)
{
    for (int i = 1; i < m_file.records.count(); ++i) {
        TGegevens& rec = m_file.records.RecordAt(i);
        if ((rec.attr & TGegevens::kHasMasterLink) && masterOf(i) == masterId)
            unlink(i);
    }
    // Drops the stored definition and the master attribute. The fields' master marks stay until
    // rebuild.
    m_file.options.DelData(kTag, masterId);
    const int index = m_file.records.IndexOfRecordID(masterId);
    if (index > 0)
        m_file.records.RecordAt(index).attr &= ~TGegevens::kIsMaster;
}

void LinkedRecords::SetMasterData(int masterIndex, const LinkDefinition& definition,
                                  const QList<int>& linked)
{
    if (!m_file.records.isRecord(masterIndex))
        return;
    const qint32 masterId = m_file.records.RecordAt(masterIndex).RecID();
    // An empty list of link keys means the record stops being a master.
    if (definition.linkKeys.isEmpty()) {
        removeMaster(masterId);
        rebuild();
        return;
    }
    m_file.options.SetData(kTag, masterId, definition.format());
    // The master's current links are cleared before the given records are linked, so the list
    // replaces the old group. Any refusals are ignored.
    for (int i = 1; i < m_file.records.count(); ++i)
        if (masterOf(i) == masterId)
            unlink(i);
    for (int index : linked)
        (void)link(masterIndex, index);
    rebuild();
}

int LinkedRecords::rebuild()
{
    // All master and auto marks are cleared first, so that only the current definitions set them
    // again.
    for (int f = 1; f <= m_file.fields.count(); ++f) {
        FieldDef& d = m_file.fields.at(f);
        d.setU8(FieldDef::Flags3Off, d.flags3() & ~(kMasterFieldMark | kAutoFieldMark));
    }
    const QList<qint32> ids = masterIds(m_file.options);
    // The IDs are looked up only when there are masters: a file without links costs one pass.
    QHash<qint32, int> indexOf;
    if (!ids.isEmpty())
        indexOf.reserve(m_file.records.recordCount());
    for (int i = 1; i < m_file.records.count(); ++i) {
        TGegevens& rec = m_file.records.RecordAt(i);
        rec.attr &= ~TGegevens::kIsMaster;
        if (!ids.isEmpty())
            indexOf.insert(rec.RecID(), i);
    }
    int masters = 0;
    QList<qint32> gone;
    for (qint32 id : ids) {
        const LinkDefinition d = definition(id);
        const int index = indexOf.value(id, -1);
        QList<int> linkFields;
        for (qint32 key : d.linkKeys)
            if (const int f = m_file.fields.fieldOfKey(key); f > 0)
                linkFields.append(f);
        // A definition whose master record is gone, or whose link fields have all vanished, is
        // collected for removal.
        if (index < 0 || linkFields.isEmpty()) {
            gone.append(id);
            continue;
        }
        ++masters;
        m_file.records.RecordAt(index).attr |= TGegevens::kIsMaster;
        for (int f : linkFields) {
            FieldDef& def = m_file.fields.at(f);
            def.setU8(FieldDef::Flags3Off, def.flags3() | kMasterFieldMark);
        }
        // Auto marks tell autoLinkCheck which field edits may link or unlink a record.
        for (qint32 key : d.autoKeys)
            if (const int f = m_file.fields.fieldOfKey(key); f > 0) {
                FieldDef& def = m_file.fields.at(f);
                def.setU8(FieldDef::Flags3Off, def.flags3() | kAutoFieldMark);
            }
    }
    if (!gone.isEmpty()) {
        // One pass over the records for every master that is gone.
        for (int i = 1; i < m_file.records.count(); ++i)
            if (gone.contains(masterOf(i)))
                unlink(i);
        for (qint32 id : gone)
            m_file.options.DelData(kTag, id);
    }
    if (masters == 0) {
        // The user's own switch stays: only the options that belong to links go.
        const quint8 flags = m_file.settings.u8(kSettingsByte);
        m_file.settings.setU8(kSettingsByte, flags & kLinkingOff);
    }
    m_file.recordNummer.reset();
    return masters;
}

QString LinkedRecords::shownText(int index, int field) const
{
    // CalcMRec gives the record whose value this field shows, which can be another record than
    // index.
    const int holder = m_file.recordNummer.CalcMRec(m_file, index, field);
    return m_file.records.RecordAt(holder).PrintStr(field);
}

bool LinkedRecords::referencesEqual(int masterIndex, int recordIndex, const LinkDefinition& d) const
{
    // A reference key of 0, or one whose field is gone, is skipped. With neither reference usable,
    // every record counts as equal, which is why findEqualReferences checks the references first.
    for (qint32 key : {d.reference1, d.reference2}) {
        const int f = key ? m_file.fields.fieldOfKey(key) : 0;
        if (f <= 0)
            continue;
        if (shownText(masterIndex, f).compare(shownText(recordIndex, f), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool LinkedRecords::autoLinkCheck(int index, int field, QString* status)
{
    // Only an edit to an auto-marked field, with linking switched on, can link or unlink a record.
    if (!m_file.records.isRecord(index) || !m_file.fields.isValid(field) ||
        !(m_file.fields.at(field).flags3() & kAutoFieldMark) || linkingOff())
        return false;
    // matches compares the printed text of every auto field with the master's, ignoring case. With
    // nonEmpty, an empty value of its own refuses the match, so blank records do not join masters
    // whose auto fields are blank.
    const auto matches = [this, index](int masterIndex, const LinkDefinition& d, bool nonEmpty) {
        if (d.autoKeys.isEmpty())
            return false;
        for (qint32 key : d.autoKeys) {
            const int f = m_file.fields.fieldOfKey(key);
            if (f <= 0)
                return false;
            const QString own = m_file.records.RecordAt(index).PrintStr(f);
            if (nonEmpty && own.isEmpty())
                return false;
            if (own.compare(m_file.records.RecordAt(masterIndex).PrintStr(f), Qt::CaseInsensitive))
                return false;
        }
        return true;
    };
    const TGegevens& rec = m_file.records.RecordAt(index);
    const qint32 master = masterOf(index);
    // A linked record is only unlinked, and only when its definition asks for that on a
    // difference. It is never moved to another master here.
    if (master >= 0) {
        const LinkDefinition d = definition(master);
        const int masterIndex = m_file.records.IndexOfRecordID(master);
        if ((d.flags & LinkDefinition::kUnlinkOnDiffer) && masterIndex > 0 &&
            !matches(masterIndex, d, false)) {
            unlink(index);
            if (status)
                *status = QStringLiteral("Record ontkoppeld");
            return true;
        }
        return false;
    }
    if (rec.attr & TGegevens::kIsMaster)
        return false;
    // The first master in stored order whose auto fields match takes the record, and link may
    // still refuse it.
    for (qint32 id : masterIds(m_file.options)) {
        const int masterIndex = m_file.records.IndexOfRecordID(id);
        if (masterIndex <= 0 || masterIndex == index)
            continue;
        const LinkDefinition d = definition(id);
        if (matches(masterIndex, d, true))
            return link(masterIndex, index) == LinkRefusal::None;
    }
    return false;
}

bool LinkedRecords::isLinkField(int index, int field) const
{
    if (!m_file.records.isRecord(index) || !m_file.fields.isValid(field))
        return false;
    return m_file.records.RecordAt(index).showsMasterValue(field);
}

bool LinkedRecords::isReadOnly(int index, int field) const
{
    if (!isLinkField(index, field))
        return false;
    // The kReadOnly flag of the definition of the record's master decides.
    return definition(masterOf(index)).flags & LinkDefinition::kReadOnly;
}

int LinkedRecords::findEqualReferences(int masterIndex, int fromIndex) const
{
    if (!m_file.records.isRecord(masterIndex))
        return -1;
    const LinkDefinition d = definition(m_file.records.RecordAt(masterIndex).RecID());
    if (m_file.fields.fieldOfKey(d.reference1) <= 0 && m_file.fields.fieldOfKey(d.reference2) <= 0)
        return -1;
    const int n = m_file.records.recordCount();
    // Visits every record once, starting after fromIndex and wrapping round. Example: with n = 5
    // and fromIndex 4, i runs 5, 1, 2, 3, 4.
    for (int step = 1; step <= n; ++step) {
        const int i = (qMax(0, fromIndex - 1) + step) % n + 1;
        if (i != masterIndex && referencesEqual(masterIndex, i, d))
            return i;
    }
    return -1;
}

QString LinkedRecords::noEqualReferencesText(int masterIndex) const
{
    const LinkDefinition d = definition(m_file.records.RecordAt(masterIndex).RecID());
    const auto part = [&](qint32 key) {
        const int f = m_file.fields.fieldOfKey(key);
        return f > 0 ? m_file.plainFieldName(f) + QStringLiteral(" - ") + shownText(masterIndex, f)
                     : QStringLiteral(" - ");
    };
    // Lines are separated by CR, and a reference without a field shows as " - ".
    return QStringLiteral("Geen ander record gevonden met de referentie velden:\r") +
           part(d.reference1) + QStringLiteral("\r\tEN\r") + part(d.reference2);
}

QString LinkedRecords::showLinked(qint32 masterId)
{
    filter::FilterButton b;
    b.source = filter::FilterButton::Source::Linked;
    b.value = QString::number(masterId);
    // Returns the hint from applying a filter whose source is Linked and whose value is the
    // master's ID.
    return filter::FilterToepassen(m_file, b, true).hint;
}

/*
 * Keeps the file's records in a vector whose item 0 is a scratch record, maps grid rows to list
 * indices through the filter, finds records by ID or by negative special IDs, and fills in the
 * automatic values of new records. Inserting, removing and resetting call invalidateRowCache,
 * because RowToIndex resumes its walk from a cached row and index. InitNewRecord writes through
 * the owning AddressFile: it advances the file's ID counter and, for the counter field types 30
 * and 31, their field definitions.
 */
#include "recordlist.h"

#include "addressfile.h"
#include "clock.h"
#include "dosdatetime.h"

#include <cstring>

void RecordList::reset(int recordSize)
{
    // Items are cleared before the load buffer is replaced, so no loaded record outlives the
    // blocks it borrows.
    m_items.clear();
    m_loadBuffer = LoadBuffer();
    TGegevens scratch(m_owner);
    scratch.Nieuw(recordSize, true);
    m_items.push_back(std::move(scratch));
    invalidateRowCache();
}

void RecordList::reserve(int n)
{
    // Huge pages are advised only when reserve actually reallocates, and then for the whole new
    // capacity.
    const bool fresh = m_items.capacity() < size_t(n);
    m_items.reserve(size_t(n));
    if (fresh)
        LoadBuffer::adviseHugePages(m_items.data(), m_items.capacity() * sizeof(TGegevens));
}

int RecordList::AddRecord() { return InsertRecord(count()); }

int RecordList::InsertRecord(int index)
{
    // An empty list first gets its scratch record. Without an owner, a record size of 4 is used.
    if (m_items.empty())
        reset(m_owner ? m_owner->recordSize() : 4);
    // The index is clamped to 1..count, so an insert never lands before the scratch item and any
    // larger index appends; e.g. count 5 and index 9 give 5.
    index = qBound(1, index, count());
    TGegevens rec(m_owner);
    rec.Nieuw(m_owner ? m_owner->recordSize() : 4, true);
    m_items.insert(m_items.begin() + index, std::move(rec));
    invalidateRowCache();
    return index;
}

int RecordList::appendLoaded(TGegevens&& rec)
{
    m_items.push_back(std::move(rec));
    return count() - 1;
}

void RecordList::removeAt(int index)
{
    // Index 0 and out-of-range indices are ignored, so the scratch record is never removed.
    if (!isRecord(index))
        return;
    m_items.erase(m_items.begin() + index);
    invalidateRowCache();
}

bool RecordList::shown(int index) const
{
    return m_items[size_t(index)].attr & (TGegevens::kFilterPass | TGegevens::kFilterLinked);
}

int RecordList::LastRow() const
{
    // Without a filter every record has its own row; with one, the row count is the filter's
    // count.
    if (!m_owner || !m_owner->filter.isOn())
        return recordCount();
    return m_owner->filter.FilterCount;
}

int RecordList::RowToIndex(int row) const
{
    if (row < 1 || row > LastRow())
        return -1;
    if (!m_owner || !m_owner->filter.isOn())
        return row;
    // Walk from the last resolved row so that neighbouring rows cost one step each.
    int r = m_cacheRow;
    int i = m_cacheIndex;
    // A cache that points at a record no longer in the list, or no longer shown, is dropped.
    if (r < 1 || !isRecord(i) || !shown(i)) {
        r = 0;
        i = 0;
    }
    // Example: with 100 rows and no cache, row 80 starts at r 101 past the end and walks back over
    // 21 shown records instead of forward over 80.
    if (r == 0 && row > 1 && row > LastRow() / 2) {
        // Closer from the end: start behind the last record.
        r = LastRow() + 1;
        i = count();
    }
    // Both walks stop at the scratch item or past the end and return -1 when the shown records run
    // out first.
    while (r < row) {
        ++i;
        if (i >= count())
            return -1;
        if (shown(i))
            ++r;
    }
    while (r > row) {
        --i;
        if (i < 1)
            return -1;
        if (shown(i))
            --r;
    }
    m_cacheRow = r;
    m_cacheIndex = i;
    return i;
}

int RecordList::IndexOfRecordID(qint32 id) const
{
    // Non-negative IDs use a linear scan, and the first record with that ID wins.
    if (id >= 0) {
        for (int i = 1; i < count(); ++i)
            if (m_items[size_t(i)].RecID() == id)
                return i;
        return -1;
    }
    const bool filterOn = m_owner && m_owner->filter.isOn();
    auto isShown = [&](int i) { return !filterOn || shown(i); };
    // -4 and -3 resolve to the records on the first and the last grid row.
    if (id == -4 || id == -3) {
        const int row = id == -4 ? 1 : LastRow();
        return RowToIndex(row);
    }
    // For -5 and -6, only IDs below the next ID plus one count; the unsigned compare also skips
    // negative IDs. These two pick the lowest ID, while -2 and the other negative IDs pick the
    // highest. -6 and -2 also skip the records the filter hides.
    const quint32 limit = m_owner ? m_owner->header.nextId() + 1 : 0;
    int best = -1;
    for (int i = 1; i < count(); ++i) {
        const qint32 rid = m_items[size_t(i)].RecID();
        switch (id) {
        case -5:
        case -6:
            if (id == -6 && !isShown(i))
                continue;
            if (quint32(rid) >= limit)
                continue;
            if (best < 0 || rid < m_items[size_t(best)].RecID())
                best = i;
            break;
        case -2:
            if (!isShown(i))
                continue;
            if (best < 0 || rid > m_items[size_t(best)].RecID())
                best = i;
            break;
        default:
            if (best < 0 || rid > m_items[size_t(best)].RecID())
                best = i;
        }
    }
    return best;
}

int RecordList::RowOfRecordID(qint32 id, bool always) const
{
    if (id < 0)
        return 1;
    // Unless always is set, files whose settings byte 2 is zero go to row 1.
    if (!always && !(m_owner && m_owner->settings.u8(2) != 0))
        return 1;
    const int index = IndexOfRecordID(id);
    if (index < 0)
        return 1;
    if (!m_owner || !m_owner->filter.isOn())
        return index;
    if (!shown(index))
        return 1;
    // The row is the number of shown records up to and including the index.
    int row = 0;
    for (int i = 1; i <= index; ++i)
        if (shown(i))
            ++row;
    return row;
}

void RecordList::InitNewRecord(int index, bool counters)
{
    if (!m_owner || !isRecord(index))
        return;
    AddressFile& file = *m_owner;
    TGegevens& rec = m_items[size_t(index)];
    const bool tracking = file.changeTracking;
    // Change tracking is off while the automatic values are written and goes back to its earlier
    // state at the end.
    file.changeTracking = false;
    const QDateTime now = file.clock().now();
    for (int f = 1; f <= file.fields.count(); ++f) {
        FieldDef& d = file.fields.at(f);
        switch (d.type()) {
        case 35:
            rec.SetVeldValue(f, FieldValue::integer(dosdatetime::fromDateTime(now)));
            break;
        case 55: {
            // Days since 30 December 1899 with the time as a fraction, as dates are stored.
            const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
            rec.SetVeldValue(f, FieldValue::real(double(epoch.msecsTo(now)) / 86400000.0));
            break;
        }
        case 30:
        case 31:
            if (counters) {
                // The flagged pending value is used once: it is zeroed and flags2 is masked with
                // 0x24 afterwards. Type 30 counts up and 31 down; e.g. type 30 with value32 7
                // gives the record 7 and leaves 8 for the next record.
                const bool pending = d.flags2() == 0x53; // the letter "S"
                qint32 value = pending ? d.value36() : d.value32();
                rec.SetVeldValue(f, FieldValue::integer(value));
                value += d.type() == 30 ? 1 : -1;
                d.setI32(FieldDef::Value32Off, value);
                d.setI32(FieldDef::Value36Off, 0);
                d.setU8(FieldDef::Flags2Off, d.flags2() & 0x24);
            }
            break;
        default:
            break;
        }
    }
    if (rec.RecID() == 0) {
        // The first record of a new file keeps ID 0; every later one takes the counter. The
        // counter moves on in both cases so that no two records ever share an ID.
        const quint32 next = file.header.nextId();
        if (!(index == 1 && next == 0))
            rec.setRecID(qint32(next));
        file.header.setNextId(next + 1);
    }
    file.changeTracking = tracking;
}

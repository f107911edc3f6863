#pragma once

#include "gegevens.h"
#include "loadbuffer.h"

#include <vector>

class AddressFile;

/// The ordered records of the open file. Item 0 is a scratch record, never shown or saved;
/// the records are items 1..count-1. Grid rows map to items through the row mapping, which
/// skips records hidden by the filter.
class RecordList final
{
public:
    explicit RecordList(AddressFile* owner) : m_owner(owner) {}

    int count() const { return int(m_items.size()); }
    int recordCount() const { return qMax(0, count() - 1); }
    bool isRecord(int index) const { return index >= 1 && index < count(); }
    TGegevens& RecordAt(int index) { return m_items[size_t(index)]; }
    const TGegevens& RecordAt(int index) const { return m_items[size_t(index)]; }

    /// Empties the list and makes the scratch record of `recordSize` bytes.
    void reset(int recordSize);
    void reserve(int n);
    /// Appends a record of the file's record size with cleared fields; returns its index.
    int AddRecord();
    int InsertRecord(int index);
    /// Appends a record made by the caller (the loader); returns its index.
    int appendLoaded(TGegevens&& rec);
    void removeAt(int index);
    std::vector<TGegevens>& items() { return m_items; }
    /// Keeps the buffer that loaded records borrow their blocks from.
    void setLoadBuffer(LoadBuffer&& buffer) { m_loadBuffer = std::move(buffer); }

    /// Grid row (1-based) to list index; -1 for rows that show no record (the header, the
    /// totals row, rows past the end).
    int RowToIndex(int row) const;
    int LastRow() const;
    void setTotalsRow(bool on) { m_totalsRow = on; }
    bool totalsRow() const { return m_totalsRow; }
    /// Forgets the cached position of the row mapping (after the filter or the order changed).
    void invalidateRowCache() const { m_cacheRow = 0; m_cacheIndex = 0; }

    int RowOfRecordID(qint32 id, bool always) const;
    int IndexOfRecordID(qint32 id) const;
    /// Gives a new record its automatic values and, when its ID is 0, a fresh ID.
    void InitNewRecord(int index, bool counters);

private:
    bool shown(int index) const;

    AddressFile* m_owner;
    std::vector<TGegevens> m_items;
    LoadBuffer m_loadBuffer;
    bool m_totalsRow = false;
    mutable int m_cacheRow = 0;
    mutable int m_cacheIndex = 0;
};

/*
 * Holds undo state (the lines, a step count and a group flag) and passes each field change
 * straight to the record's SetVeldStr; beginGroup sets the group flag and LogGroup clears it.
 */
#include "undolist.h"

#include "addressfile.h"
#include "messageasker.h"

void UndoList::clear()
{
    m_lines.clear();
    m_steps = 0;
    m_inGroup = false;
}

bool UndoList::LogFieldChange(AddressFile& file, int recordIndex, int field, const QString& value,
                              bool log)
{
    Q_UNUSED(log);
    // Index 0 is let through even when isRecord rejects it.
    if (!file.records.isRecord(recordIndex) && recordIndex != 0)
        return false;
    return file.records.RecordAt(recordIndex).SetVeldStr(field, value);
}

void UndoList::LogRecord(const AddressFile&, UndoCode, int) {}
void UndoList::beginGroup() { m_inGroup = true; }
void UndoList::LogGroup(UndoCode, int, const QString&, int, int) { m_inGroup = false; }
UndoList::WalkResult UndoList::Undo(AddressFile&, MessageAsker&, UndoView*) { return {}; }
QStringList UndoList::splitLine(const QString& line) { return line.split(u';'); }
void UndoList::trim() {}

/*
 * Passes record edits to the file's record list and undo log. commitText checks the typed value
 * first and lets the undo list store it only when the check passes. It compares the field's print
 * text before and after storing to report a change. The record-creating methods add or insert a
 * list item and then hand it to InitNewRecord with counters on.
 */
#include "recordedit.h"

#include "addressfile.h"
#include "undolist.h"

RecordEditor::RecordEditor(AddressFile& file, UndoList& undo, MessageAsker* ask)
    : m_file(file), m_undo(undo), m_ask(ask)
{
}

EditOutcome RecordEditor::commitText(int recordIndex, int field, const QString& typed,
                                     EditSource source)
{
    EditOutcome out;
    const InputCheck check = checkInput(m_file, field, typed);
    if (!check.ok()) {
        out.error = check.error;
        return out;
    }
    // Taken before logging, so that changed compares display texts rather than the typed text with
    // the old value.
    const QString before = m_file.records.RecordAt(recordIndex).PrintStr(field);
    out.stored = m_undo.LogFieldChange(m_file, recordIndex, field, typed,
                                       source != EditSource::QueryForm);
    out.changed = out.stored && m_file.records.RecordAt(recordIndex).PrintStr(field) != before;
    return out;
}

int RecordEditor::newRecord()
{
    const int index = m_file.records.AddRecord();
    m_file.records.InitNewRecord(index, true);
    return index;
}

int RecordEditor::insertRecord(int recordIndex)
{
    const int index = m_file.records.InsertRecord(recordIndex);
    m_file.records.InitNewRecord(index, true);
    return index;
}

void RecordEditor::fillDefaults(int) {}

bool RecordEditor::deleteRecord(int recordIndex, int)
{
    m_file.records.removeAt(recordIndex);
    return true;
}

bool RecordEditor::clearRecord(int recordIndex, const QList<int>&)
{
    m_file.records.RecordAt(recordIndex).ClearFields();
    return true;
}

bool RecordEditor::isRecordReadOnly(int) const { return false; }
bool RecordEditor::isFieldReadOnly(int, int) const { return false; }

const QStringList& RecordEditor::pendingSideFiles() const
{
    static const QStringList none;
    return none;
}

void RecordEditor::removePendingSideFiles() {}

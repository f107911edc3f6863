#pragma once

#include "validation.h"

#include <QString>
#include <QStringList>

class AddressFile;
class MessageAsker;
class UndoList;

/// Where a typed value comes from; it decides which checks apply.
enum class EditSource
{
    EditScreen,
    Grid,
    QueryForm, // criteria: no range, uniqueness or undo
    Import,
    Undo,
};

/// The result of storing one typed value.
struct [[nodiscard]] EditOutcome
{
    bool stored = false;    // the value is in the record now (also when it did not change)
    bool changed = false;   // the stored value differs from before
    InputError error = InputError::None;
    QString message;        // the message already shown (or to show) when refused
};

/// The one edit path: grid, edit screen, import, paste and undo store values through this
/// object, which validates, logs undo, marks the record and the file changed, and keeps the
/// side files of deleted values until the file is saved.
class RecordEditor final
{
public:
    RecordEditor(AddressFile& file, UndoList& undo, MessageAsker* ask);

    AddressFile& file() const { return m_file; }
    UndoList& undo() const { return m_undo; }

    /// Validates `typed` for `field` and stores it in the record at `recordIndex` (the master
    /// record for a master field). Refused values leave the record as it was.
    EditOutcome commitText(int recordIndex, int field, const QString& typed,
                           EditSource source = EditSource::EditScreen);

    /// Appends a new record (ID, stamps, counters, default values; filter-pass bits when a
    /// filter is on); returns its list index.
    int newRecord();
    /// Inserts a new record before `recordIndex` with auto-number fields renumbered.
    int insertRecord(int recordIndex);
    /// Fills the default values into the empty fields of a record.
    void fillDefaults(int recordIndex);
    /// Deletes the record after the undo entry of `code` (DeleteRecord, or SelectionMember
    /// inside a selection delete). The only record of a file is cleared instead. False when
    /// the record is read-only.
    bool deleteRecord(int recordIndex, int code);
    /// Empties the record (undo entry "Leeg maken"); auto-number fields keep their number.
    /// `fields` non-empty: only those fields, without an undo group. False when read-only.
    bool clearRecord(int recordIndex, const QList<int>& fields = {});

    /// True when the record has an "on" field of type 99.
    bool isRecordReadOnly(int recordIndex) const;
    /// True when the field may not be typed into for this record.
    bool isFieldReadOnly(int recordIndex, int field) const;

    /// Side files (memos, pictures) of deleted or cleared values: removed only after the file
    /// was saved, kept when it is closed without saving.
    const QStringList& pendingSideFiles() const;
    /// Removes the pending side files from disk; call after a successful save.
    void removePendingSideFiles();

private:
    AddressFile& m_file;
    UndoList& m_undo;
    MessageAsker* m_ask;
};

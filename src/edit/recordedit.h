#pragma once

#include "core/validation.h"

#include <QString>
#include <QStringList>

#include <functional>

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
    bool stored = false;  // the value is in the record now (also when it did not change)
    bool changed = false; // the stored value differs from before
    InputError error = InputError::None;
    QString message;           // the message already shown (or to show) when refused
    MessageRequest request;    // the whole message of `message`
    bool messageShown = false; // shown through the editor's asker (edit screen and grid)
    /// The user ticked "Naar Record met bestaande waarde": list index of the record that has
    /// the value, else -1.
    int goToIndex = -1;
    /// Fields of the record that auto-fill rules filled after this value.
    int autoFilled = 0;
};

/// The one edit path: grid, edit screen, import, paste and undo store values through this
/// object, which validates, logs undo, marks the record changed (the caller marks the file), and
/// keeps the side files of deleted values until the file is saved.
class RecordEditor final
{
public:
    /// The bit of a date or time field's fourth option byte (option 5 of "KID") that fills
    /// today's date or the current time into a new record ("Invullen bij nieuw record").
    static constexpr int kFillTodayNow = 0x04;

    RecordEditor(AddressFile& file, UndoList& undo, MessageAsker* ask);

    AddressFile& file() const { return m_file; }
    UndoList& undo() const { return m_undo; }

    /// The folder of the open address file (side files live there); empty for a file without
    /// a name, which has no side files.
    void setFileFolder(const QString& folder);
    const QString& fileFolder() const { return m_folder; }

    /// Validates `typed` for `field` and stores it in the record at `recordIndex` (the master
    /// record for a master field). Refused values leave the record as it was.
    EditOutcome commitText(int recordIndex, int field, const QString& typed,
                           EditSource source = EditSource::EditScreen);

    /// Called after a stored value changed (list index of the record that holds it, field):
    /// the layers above keep number histories and computed values up to date through it.
    using ChangeHook = std::function<void(int recordIndex, int field)>;
    void setChangeHook(ChangeHook hook) { m_changeHook = std::move(hook); }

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

    /// The question before deleting one record ("Verwijder record"), naming a master record.
    MessageRequest deleteQuestion(int recordIndex) const;
    /// The question before clearing a record ("Maak record leeg").
    MessageRequest clearQuestion() const;
    /// Whether the file has an auto-number field ("Oplopend" or "Aflopend"): only then does
    /// Shift + new record offer to insert above, with this question ("Record invoegen").
    bool hasAutoNumberField() const;
    MessageRequest insertQuestion() const;
    /// "Volgend record" on the last row adds a record only when that record is not empty.
    bool mayAddAfterLast(int recordIndex) const;

    /// The file is open read-only for this program run (another instance holds its lock): no
    /// field takes a value and no record is added, deleted or cleared.
    void setFileReadOnly(bool readOnly) { m_fileReadOnly = readOnly; }
    /// Read-only for this run, or by the file's protection "Alleen lezen".
    bool isFileReadOnly() const;

    /// True when the record has an "on" field of type 99.
    bool isRecordReadOnly(int recordIndex) const;
    /// True when the field may not be typed into for this record.
    bool isFieldReadOnly(int recordIndex, int field) const;

    /// Side files (memos, pictures) of deleted or cleared values: removed only after the file
    /// was saved, kept when it is closed without saving.
    const QStringList& pendingSideFiles() const;
    /// Removes the pending side files from disk; call after a successful save. A name that a
    /// record uses again by now (a value set anew after an undo) is kept.
    void removePendingSideFiles();
    /// The side file of a memo or picture field of a record for its stored state; empty
    /// without a folder or without a file.
    QString sideFileName(int recordIndex, int field) const;

private:
    EditOutcome refuse(InputError error, const MessageRequest& request, EditSource source);
    EditOutcome commitQuery(int field, const QString& typed);
    void dropSideFiles(int recordIndex, const QList<int>& fields);
    void unlinkDeleted(int recordIndex);
    void stepCountersBack(int recordIndex);
    void renumberForInsert(int newIndex, int currentIndex);
    bool fillDefault(int recordIndex, int field);
    void stampEdited(int recordIndex);
    void finishNewRecord(int index);

    AddressFile& m_file;
    UndoList& m_undo;
    MessageAsker* m_ask;
    QString m_folder;
    bool m_fileReadOnly = false;
    ChangeHook m_changeHook;
};

#pragma once

#include <QString>
#include <QStringList>

class AddressFile;
class MessageAsker;
class TGegevens;

/// Entry codes of the undo list; a record ID (>= 0) marks a single field change.
/// The numbers are part of the list's text form and never change.
enum class UndoCode : int
{
    SelectionMember = 0, // a record deleted as part of deleting the selection
    ClearRecord = -1,    // "Leeg maken"
    DeleteRecord = -2,   // "Verwijdering"
    PasteRecord = -3,    // "Plakken"
    DeleteSelection = -11,
    SpecialOperation = -12,
    SplitFields = -13,
    ImportFile = -14,
    PasteNewRecords = -15, // records added by a paste: undoing removes them
};

/// What the undo walk needs from the window that shows the file: making a record current
/// before its entry is asked about, and hearing what was restored.
class UndoView
{
public:
    virtual ~UndoView() = default;
    /// The record (list index) becomes current; `field` > 0 gets the focus.
    virtual void showUndoRecord(int recordIndex, int field) = 0;
    /// A value or a record was written back (recompute formulas, formats, links; repaint).
    virtual void undoneRecord(int recordIndex, int field) = 0;
    /// Records were re-created at the end of the list; the view goes to the last row.
    virtual void undoneRecreated() = 0;
};

/// The undo list of the open file: text lines "id;field;old value" for single changes and
/// record groups closed by a marker line "code;lines;text", newest last, with a step count.
class UndoList final
{
public:
    static constexpr int kMaxSteps = 30;

    struct WalkResult
    {
        int field = -1;       // the field last restored by a single change, -1 none
        bool changed = false; // something was written back
    };

    const QStringList& lines() const { return m_lines; }
    int steps() const { return m_steps; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    void clear();

    /// Stores `value` in `field` of the record at `recordIndex` through `SetVeldStr`; when
    /// `log` is set and the old value differs, trims and appends a single-change line.
    /// False when the value store refused the value (nothing is logged then).
    bool LogFieldChange(AddressFile& file, int recordIndex, int field, const QString& value,
                        bool log);
    /// Appends the record's filled values (not memo, picture or formula fields) and the
    /// marker of `code` with the number of those lines and the record ID.
    /// With `fields` given, exactly those fields are logged, empty ones too, so that undo
    /// also empties what the operation filled.
    void LogRecord(const AddressFile& file, UndoCode code, int recordIndex,
                   const QList<int>& fields = {});
    /// One step that removes the records at `indexes` again (records added by a paste).
    void LogNewRecords(const AddressFile& file, const QList<int>& indexes);

    /// Starts a bulk operation (codes -11..-14): no trimming until `LogGroup` closes it.
    void beginGroup();
    /// Closes a bulk operation whose record entries span `lineCount` lines; `records` and
    /// `fields` give the size of the operation for its step count.
    void LogGroup(UndoCode code, int lineCount, const QString& text, int records, int fields);

    /// The walk from the newest entry backwards, asking Yes/No/Cancel per entry.
    WalkResult Undo(AddressFile& file, MessageAsker& ask, UndoView* view = nullptr);

    /// The value part of a single-change line may hold ";" and line breaks: a line splits
    /// into at most three parts.
    static QStringList splitLine(const QString& line);

    /// The stored value of `field` as text that `SetVeldStr` reads back to the same value
    /// (numbers with the program's decimal separator, logic values as their byte).
    static QString valueText(const TGegevens& record, int field);
    /// Ends a bulk operation without a marker: its `entries` single changes (0 or 1) then
    /// count as steps of their own.
    void cancelGroup(int entries = 0);
    /// Whether a bulk operation is being logged (between `beginGroup` and `LogGroup`).
    bool inGroup() const { return m_inGroup; }

private:
    void trim();
    void appendLine(qint32 first, int second, const QString& third);
    int groupSteps(int line) const;
    void removeLines(int from, int to);
    void stepDown(int steps);

    QStringList m_lines;
    int m_steps = 0;
    bool m_inGroup = false;
};

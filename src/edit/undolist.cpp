/*
 * Keeps an undo log for an address file as text lines and replays it backwards. Single field
 * changes are lines "record ID;field;old value"; record and bulk operations add such lines and
 * close them with a marker whose negative code is first and whose second part counts the lines
 * above it that belong to it. m_steps counts undo steps, and trim drops the oldest entries once it
 * exceeds kMaxSteps. Between beginGroup and LogGroup or cancelGroup the count is held negated, so
 * a bulk operation's lines end as one entry. Undo asks about each entry from the newest, writes
 * values back, re-creates or removes records, and removes the lines it handled.
 */
#include "undolist.h"

#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "core/money.h"
#include "search/filtercondition.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace {

const QString kTitle = QStringLiteral("Bewerking ongedaan maken");

// Only the first part is needed while scanning for markers; no need to split the value.
qint32 firstPart(const QString& line)
{
    // Without a separator the whole line is read; toInt yields 0 for text that is not a number,
    // which then counts as a single change.
    const qsizetype end = line.indexOf(u';');
    return QStringView(line).left(end < 0 ? line.size() : end).toInt();
}

bool isBulkCode(qint32 code)
{
    // Codes -11 down to -15 are the bulk codes; only their markers carry a step count after the
    // last ";" of the third part.
    return code <= int(UndoCode::DeleteSelection) && code >= int(UndoCode::PasteNewRecords);
}

QString entryText(const AddressFile& file, qint32 code, int field, const QString& recordId)
{
    // A non-negative code is a record ID, so the entry is a single field change and names the
    // field.
    if (code >= 0)
        return QStringLiteral("Bewerking in veld: \"") + file.plainFieldName(field) + u'"';
    switch (UndoCode(code)) {
    case UndoCode::ClearRecord:
        return QStringLiteral("Record ID ") + recordId + QStringLiteral(" \"Leeg maken\"");
    case UndoCode::DeleteRecord:
        return QStringLiteral("Record ID ") + recordId + QStringLiteral(" \"Verwijdering\"");
    case UndoCode::PasteRecord:
        return QStringLiteral("Record ID ") + recordId + QStringLiteral(" \"Plakken\"");
    case UndoCode::DeleteSelection:
        return QStringLiteral("Records verwijderen");
    case UndoCode::SpecialOperation:
        return QStringLiteral("Speciale veld bewerking");
    case UndoCode::SplitFields:
        return QStringLiteral("Velden splitsen");
    case UndoCode::ImportFile:
        return QStringLiteral("Bestand importeren");
    case UndoCode::PasteNewRecords:
        return QStringLiteral("Records plakken");
    default:
        return QStringLiteral("Bewerking");
    }
}

// The old value as the user knows it: logic values as "J"/"N", choices as their texts,
// dates and numbers formatted. A scratch record holds the value so that the display rules
// of the record store apply; it counts as the holder of global values so that nothing is
// written into the real ones.
QString displayValue(AddressFile& file, int field, const QString& stored)
{
    // Invalid fields and text line fields are shown exactly as logged.
    if (!file.fields.isValid(field) || fieldtypes::isTextLineType(file.fields.at(field).type()))
        return stored;
    TGegevens scratch(&file);
    scratch.Nieuw(file.recordSize(), true);
    scratch.attr = TGegevens::kGlobalHolder;
    // If the record store refuses the logged text, the raw text is shown instead.
    if (!scratch.SetVeldStr(field, stored))
        return stored;
    return scratch.PrintStr(field);
}

MessageRequest undoQuestion(const QString& text, bool possible, const QString& shownValue,
                            bool withValue)
{
    MessageRequest q;
    q.title = kTitle;
    if (possible) {
        q.text = text + QStringLiteral(" ongedaan maken?");
        // Only single changes and bulk markers with text add the value after a line break.
        if (withValue)
            q.text += QStringLiteral("\rIn: ") + shownValue;
    } else {
        // Reached when the record the entry needs no longer exists; answering Yes then only drops
        // the entry.
        q.text = text + QStringLiteral(" ongedaan maken niet mogelijk!\rRecord bestaat niet "
                                       "meer. Van \"ongedaan lijst\" halen?");
    }
    q.options = messageoption::kYesNo | messageoption::kCancel | messageoption::kQuestion;
    // Cancel is the default; in Undo any answer other than Yes or No ends the walk and keeps the
    // remaining lines.
    q.defaultResult = MessageResult::Cancel;
    return q;
}

// Record IDs are never reused: a deleted record comes back under its own ID unless another
// record has that ID by now, then under a fresh one.
int recreateRecord(AddressFile& file, qint32 id, const QList<QStringList>& entries)
{
    // A negative ID or one already in use means the record gets a fresh ID from the header's
    // counter.
    const bool taken = id < 0 || file.records.IndexOfRecordID(id) >= 0;
    const int index = file.records.AddRecord();
    TGegevens& rec = file.records.RecordAt(index);
    const quint32 next = file.header.nextId();
    if (taken) {
        rec.setRecID(qint32(next));
        file.header.setNextId(next + 1);
    } else {
        rec.setRecID(id);
        // Reusing its own ID at or above the counter moves the counter past it, e.g. ID 50 with
        // counter 40 sets the counter to 51, so later fresh IDs cannot collide.
        if (quint32(id) >= next)
            file.header.setNextId(quint32(id) + 1);
    }
    // Each entry is a split line; part 1 is the field number, part 2 the value.
    for (const QStringList& e : entries)
        rec.SetVeldStr(e.value(1).toInt(), e.value(2));
    // With a filter on, the new record's filter attributes are set like those of the other
    // records.
    if (file.filter.isOn())
        filter::SetFTRAttr(file, index);
    file.recordNummer.reset();
    return index;
}

// VeldStr shows a time kept in seconds as "hh:mm"; the undo line keeps the seconds.
QString secondsText(const AddressFile& file, const TGegevens& record, const FieldDef& d)
{
    // Global values of a record that belongs to a file and is not the global holder are read from
    // the file's globals, which may be absent; then the result is empty.
    const TGegevens* holder =
        record.owner() && d.isGlobal() && !(record.attr & TGegevens::kGlobalHolder)
            ? file.globals.dataIfAny()
            : &record;
    const int off = d.memOffset();
    // The 32-bit value must lie inside the fixed part of the holder; otherwise nothing is logged.
    if (!holder || off < 4 || off + 4 > holder->fixedSize())
        return {};
    const qint64 secs = le::i32(holder->V() + off);
    // A zero time is logged as empty text.
    if (secs == 0)
        return {};
    const qint64 a = qAbs(secs);
    auto two = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    // For example -3725 seconds gives "-01:02:05".
    return (secs < 0 ? QStringLiteral("-") : QString()) + two(a / 3600) + u':' +
           two(a % 3600 / 60) + u':' + two(a % 60);
}

// Removes the records an entry list names (records a paste or an import added). They were
// added at the end of the list, so they are looked up once and removed from the back.
void removeAddedRecords(AddressFile& file, const QList<QStringList>& entries)
{
    QSet<qint32> ids;
    for (const QStringList& e : entries)
        ids.insert(e.value(0).toInt());
    std::vector<int> indexes;
    // The scan stops at index 1 and as soon as every ID has a match; indexes are gathered from the
    // back, so removing them in that order never shifts one still to be removed.
    for (int i = file.records.count() - 1; i >= 1 && indexes.size() < size_t(ids.size()); --i)
        if (ids.contains(file.records.RecordAt(i).RecID()))
            indexes.push_back(i);
    for (int target : indexes) {
        const TGegevens& rec = file.records.RecordAt(target);
        // Only records that passed the filter or were linked count in FilterCount; the count never
        // goes below zero.
        if (file.filter.isOn() && (rec.attr & (TGegevens::kFilterPass | TGegevens::kFilterLinked)))
            file.filter.FilterCount = qMax(0, file.filter.FilterCount - 1);
        file.records.removeAt(target);
    }
    file.recordNummer.reset();
}

} // namespace

void UndoList::clear()
{
    m_lines.clear();
    m_steps = 0;
    m_inGroup = false;
}

QStringList UndoList::splitLine(const QString& line)
{
    const qsizetype a = line.indexOf(u';');
    // Missing parts then read as empty, so value(1) and value(2) give 0 and "" to callers.
    if (a < 0)
        return {line};
    const qsizetype b = line.indexOf(u';', a + 1);
    if (b < 0)
        return {line.left(a), line.mid(a + 1)};
    // For example "12;3;a;b" gives "12", "3" and "a;b": only the first two separators split.
    return {line.left(a), line.mid(a + 1, b - a - 1), line.mid(b + 1)};
}

QString UndoList::valueText(const TGegevens& record, int field)
{
    const AddressFile* file = record.owner();
    // No owning file or an invalid field gives empty text.
    if (!file || !file->fields.isValid(field))
        return {};
    const FieldValue v = record.VeldStr(field);
    if (fieldtypes::isTextLineType(file->fields.at(field).type())) {
        // VeldStr computes local formulas; their own text is what is stored.
        if (v.kind() == FieldValue::Kind::Text)
            return v.toText();
        QString raw = record.StrDirectEX(field);
        // The stored line break pair U+00FF U+00FE is turned into CR LF so the logged value is
        // readable text.
        raw.replace(QStringLiteral("\u00FF\u00FE"), QStringLiteral("\r\n"));
        return raw;
    }
    const FieldDef& d = file->fields.at(field);
    // This type with flag bit 0x04 is logged with seconds through secondsText rather than as
    // VeldStr shows it.
    if (d.type() == 34 && (d.flags1() & 0x04))
        return secondsText(*file, record, d);
    const QChar sep = file->numberFormat.decimalSeparator;
    switch (v.kind()) {
    case FieldValue::Kind::Empty:
        return {};
    case FieldValue::Kind::Text:
        return v.toText();
    case FieldValue::Kind::Integer:
        return QString::number(v.toInteger());
    case FieldValue::Kind::Real:
        // Seventeen significant digits keep every double exact, and the file's decimal separator
        // lets SetVeldStr read it back, e.g. 2.5 with "," gives "2,5".
        return QString::number(v.toReal(), 'g', 17).replace(u'.', sep);
    case FieldValue::Kind::Money:
        return money::toPlainText(v.moneyRaw()).replace(u'.', sep);
    }
    return {};
}

void UndoList::appendLine(qint32 first, int second, const QString& third)
{
    m_lines.append(QString::number(first) + u';' + QString::number(second) + u';' + third);
}

bool UndoList::LogFieldChange(AddressFile& file, int recordIndex, int field, const QString& value,
                              bool log)
{
    // Out-of-range records or invalid fields store nothing and return false.
    if (recordIndex < 0 || recordIndex >= file.records.count() || !file.fields.isValid(field))
        return false;
    TGegevens& rec = file.records.RecordAt(recordIndex);
    // The old text is taken before storing, because it is what the undo line must hold.
    const QString before = valueText(rec, field);
    // The attributes are kept so that an unchanged value can undo the change mark SetVeldStr may
    // set.
    const quint32 attrBefore = rec.attr;
    if (!rec.SetVeldStr(field, value))
        return false;
    if (valueText(rec, field) == before) {
        // Storing the value it already had is no change: no undo line, no change mark.
        rec.attr = attrBefore;
        return true;
    }
    // Without logging the value is still stored; only the undo line is skipped.
    if (!log)
        return true;
    // Trimming runs before the new line is counted, so right after a log the count may be one
    // above kMaxSteps; inside a group no trimming happens.
    if (!m_inGroup)
        trim();
    appendLine(rec.RecID(), field, before);
    // Inside a group the step is counted by LogGroup or cancelGroup instead.
    if (!m_inGroup)
        ++m_steps;
    return true;
}

void UndoList::LogRecord(const AddressFile& file, UndoCode code, int recordIndex,
                         const QList<int>& fields)
{
    if (recordIndex < 0 || recordIndex >= file.records.count())
        return;
    // Records deleted as part of a selection belong to its DeleteSelection group, so they neither
    // trim nor add a step.
    const bool counts = !m_inGroup && code != UndoCode::SelectionMember;
    if (counts)
        trim();
    const TGegevens& rec = file.records.RecordAt(recordIndex);
    int n = 0;
    // Fields are numbered from 1 to count.
    for (int f = 1; f <= file.fields.count(); ++f) {
        const FieldDef& d = file.fields.at(f);
        const int type = d.type();
        // Side-file states and formulas cannot be brought back from a value; global values
        // are not the record's.
        if (type == 10 || type == 11 || type == 40 || type == 41 || d.isGlobal())
            continue;
        const QString text = valueText(rec, f);
        // With an explicit field list the empty test is skipped, so empty values are logged as
        // well.
        if (!fields.isEmpty()) {
            if (fields.contains(f)) {
                appendLine(rec.RecID(), f, text);
                ++n;
            }
            continue;
        }
        const FieldValue v = rec.VeldStr(f);
        // A zero number counts as empty, so it is not logged.
        const bool empty = text.isEmpty() ||
                           (v.kind() == FieldValue::Kind::Integer && v.toInteger() == 0) ||
                           (v.kind() == FieldValue::Kind::Money && v.moneyRaw() == 0) ||
                           (v.kind() == FieldValue::Kind::Real && v.toReal() == 0);
        if (empty)
            continue;
        appendLine(rec.RecID(), f, text);
        ++n;
    }
    // The marker holds the code, the number of lines just written and the record ID, e.g. three
    // fields of record 17 deleted give "-2;3;17"; Undo takes the three lines above it.
    appendLine(qint32(code), n, QString::number(rec.RecID()));
    if (counts)
        ++m_steps;
}

void UndoList::LogNewRecords(const AddressFile& file, const QList<int>& indexes)
{
    if (indexes.isEmpty())
        return;
    if (!m_inGroup)
        trim();
    // Each added record is one "ID;0;" line; field 0 tells Undo it is a record to remove.
    for (int index : indexes)
        appendLine(file.records.RecordAt(index).RecID(), 0, QString());
    // The third part "N records;1" gives the question text "N records" and exactly one step.
    appendLine(qint32(UndoCode::PasteNewRecords), int(indexes.size()),
               QString::number(indexes.size()) + QStringLiteral(" records;1"));
    if (!m_inGroup)
        ++m_steps;
}

void UndoList::beginGroup()
{
    // A nested beginGroup is ignored; the group still ends at the first LogGroup or cancelGroup.
    if (m_inGroup)
        return;
    m_inGroup = true;
    // A negative count also keeps trim inert, since it returns while the count is at most
    // kMaxSteps.
    m_steps = -m_steps;
}

void UndoList::LogGroup(UndoCode code, int lineCount, const QString& text, int records, int fields)
{
    int steps = 1;
    if (records >= 2) {
        // Larger operations count as more steps, e.g. 100 records of 10 fields give a divisor of
        // max(1000, 2000) / 25 = 80, and 400 lines then count as 5 steps; fewer than 2 records is
        // always one step.
        const int d = qMax(records * fields, 2000) / 25;
        steps = qMax(1, lineCount / d);
    }
    // The step count is stored in the marker so that trim and Undo take the same number off again.
    appendLine(qint32(code), lineCount, text + u';' + QString::number(steps));
    // Without a preceding beginGroup the count is not negated and the steps are simply added.
    if (m_inGroup)
        m_steps = -m_steps;
    m_inGroup = false;
    m_steps += steps;
}

void UndoList::cancelGroup(int entries)
{
    if (!m_inGroup)
        return;
    // For example a held count of -12 with one entry becomes 13.
    m_steps = -m_steps + entries;
    m_inGroup = false;
}

int UndoList::groupSteps(int line) const
{
    const QStringList parts = splitLine(m_lines[line]);
    const qint32 code = parts.value(0).toInt();
    if (!isBulkCode(code))
        return 1;
    const QString third = parts.value(2);
    const qsizetype sep = third.lastIndexOf(u';');
    // Without a ";" in the third part the whole part is read as the count.
    return qMax(0, QStringView(third).mid(sep + 1).toInt());
}

void UndoList::removeLines(int from, int to)
{
    // The range is inclusive; from 0 to -1 removes nothing.
    m_lines.remove(from, to - from + 1);
}

void UndoList::stepDown(int steps)
{
    // An empty list always resets the count to 0, whatever it was.
    m_steps = m_lines.isEmpty() ? 0 : qMax(0, m_steps - steps);
}

void UndoList::trim()
{
    if (m_steps <= kMaxSteps)
        return;
    // Entries from the newest end: a marker owns the lines above it, so that a marker of a
    // record inside a bulk group is never taken for the start of an entry.
    QList<std::pair<int, int>> entries; // first and last line, newest first
    // A marker with line count n owns lines i-n to i, bounded to the list; any other line is an
    // entry by itself.
    for (int i = int(m_lines.size()) - 1; i >= 0;) {
        if (firstPart(m_lines[i]) < 0) {
            const int start = qBound(0, i - splitLine(m_lines[i]).value(1).toInt(), i);
            entries.append({start, i});
            i = start - 1;
        } else {
            entries.append({i, i});
            --i;
        }
    }
    int removeTo = -1;
    // Entries are dropped from the oldest end, each taking its step count off, until the count is
    // within kMaxSteps.
    for (auto it = entries.crbegin(); it != entries.crend() && m_steps > kMaxSteps; ++it) {
        m_steps = qMax(0, m_steps - groupSteps(it->second));
        removeTo = it->second;
    }
    removeLines(0, removeTo);
    if (m_lines.isEmpty())
        m_steps = 0;
}

UndoList::WalkResult UndoList::Undo(AddressFile& file, MessageAsker& ask, UndoView* view)
{
    WalkResult result;
    int idx = int(m_lines.size()) - 1;
    // Lines are removed during the walk, so the index is checked against the current size each
    // time.
    while (idx >= 0 && idx < m_lines.size()) {
        const QStringList parts = splitLine(m_lines[idx]);
        const qint32 code = parts.value(0).toInt();
        const int second = parts.value(1).toInt();
        const QString third = parts.value(2);

        if (code >= 0) {
            const int field = second;
            const int index = file.records.IndexOfRecordID(code);
            // Only an index above 0 counts as a live record here.
            if (index > 0 && view)
                view->showUndoRecord(index, field);
            const MessageAnswer a =
                ask.ask(undoQuestion(entryText(file, code, field, {}), index > 0,
                                     displayValue(file, field, third), true));
            // No keeps the line and moves on to the next older one.
            if (a.result == MessageResult::No) {
                --idx;
                continue;
            }
            if (a.result != MessageResult::Yes)
                break;
            if (index > 0) {
                file.records.RecordAt(index).SetVeldStr(field, third);
                result.field = field;
                result.changed = true;
                if (view)
                    view->undoneRecord(index, field);
            } else {
                ShowMessageCode(ask, int(MessageCode::UndoRecordGone));
            }
            // Only the line at idx is removed, so the lines below keep their indexes and idx - 1
            // stays valid.
            removeLines(idx, idx);
            stepDown(1);
            --idx;
            continue;
        }

        // A group: the marker and the lines above it that belong to it.
        const int start = qMax(0, idx - qMax(0, second));
        QString bulkText;
        if (isBulkCode(code))
            bulkText = third.left(qMax<qsizetype>(0, third.lastIndexOf(u';')));
        const qint32 recordId = isBulkCode(code) ? -1 : third.toInt();
        // Clearing and pasting are undone in the existing record, so only these two need it to
        // exist; a deleted record is re-created instead.
        const bool needsRecord =
            code == int(UndoCode::ClearRecord) || code == int(UndoCode::PasteRecord);
        const int index = needsRecord ? file.records.IndexOfRecordID(recordId) : -1;
        if (index > 0 && view)
            view->showUndoRecord(index, 0);
        const bool possible = !needsRecord || index > 0;
        const MessageAnswer a = ask.ask(
            undoQuestion(entryText(file, code, 0, third), possible, bulkText, !bulkText.isEmpty()));
        // No skips the whole group, marker and lines alike.
        if (a.result == MessageResult::No) {
            idx = start - 1;
            continue;
        }
        if (a.result != MessageResult::Yes)
            break;

        QList<QStringList> entries;
        // The marker line itself is not part of the entries.
        for (int j = start; j < idx; ++j)
            entries.append(splitLine(m_lines[j]));
        // When undoing is not possible a Yes only removes the group's lines.
        if (possible) {
            switch (UndoCode(code)) {
            case UndoCode::ClearRecord:
            case UndoCode::PasteRecord: {
                // Newest first, so that a field logged twice ends with its oldest value.
                TGegevens& rec = file.records.RecordAt(index);
                for (auto it = entries.crbegin(); it != entries.crend(); ++it)
                    rec.SetVeldStr(it->value(1).toInt(), it->value(2));
                result.changed = true;
                if (view)
                    view->undoneRecord(index, 0);
                break;
            }
            case UndoCode::DeleteRecord:
                recreateRecord(file, recordId, entries);
                result.changed = true;
                if (view)
                    view->undoneRecreated();
                break;
            case UndoCode::PasteNewRecords:
                removeAddedRecords(file, entries);
                result.changed = true;
                if (view)
                    view->undoneRecreated();
                break;
            case UndoCode::DeleteSelection: {
                // Records were deleted from the last to the first, each closed by a marker
                // with code 0: reading backwards gives them in their old order.
                // The last record of a file is cleared instead: it is written back.
                int j = int(entries.size()) - 1;
                while (j >= 0) {
                    // Each member marker's second part counts its value lines and its third part
                    // is the record ID; the count is bounded so the slice stays inside the list.
                    const int count = qBound(0, entries[j].value(1).toInt(), j);
                    const qint32 id = entries[j].value(2).toInt();
                    const QList<QStringList> values = entries.mid(j - count, count);
                    // A member marker with the ClearRecord code whose record still exists gets its
                    // values written back in place.
                    const int cleared = entries[j].value(0).toInt() == int(UndoCode::ClearRecord)
                                            ? file.records.IndexOfRecordID(id)
                                            : -1;
                    if (cleared > 0) {
                        for (const QStringList& e : values)
                            file.records.RecordAt(cleared).SetVeldStr(e.value(1).toInt(),
                                                                      e.value(2));
                    } else {
                        recreateRecord(file, id, values);
                    }
                    // Moves past this record's value lines and its marker to the next older
                    // record.
                    j -= count + 1;
                }
                result.changed = true;
                if (view)
                    view->undoneRecreated();
                break;
            }
            default: {
                // A bulk group may cover every record of a large file: look the records up
                // once instead of searching the list per entry.
                QHash<qint32, int> indexOf;
                // Small groups use the list's own lookup; with more than 16 entries every record
                // from index 1 up is put into a hash by ID.
                if (entries.size() > 16) {
                    indexOf.reserve(file.records.recordCount());
                    for (int i = 1; i < file.records.count(); ++i)
                        indexOf.insert(file.records.RecordAt(i).RecID(), i);
                }
                // An import logs the records it added as "ID;0;" lines closed by a marker
                // of its own: those records go after the values are back.
                QList<QStringList> added;
                for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
                    const qint32 id = it->value(0).toInt();
                    const int field = it->value(1).toInt();
                    // Negative IDs are markers inside the group; they hold no value.
                    if (id < 0)
                        continue;
                    if (field == 0) {
                        added.append(*it);
                        continue;
                    }
                    const int target = indexOf.isEmpty() ? file.records.IndexOfRecordID(id)
                                                         : indexOf.value(id, -1);
                    // Values of records that no longer exist are skipped.
                    if (target <= 0)
                        continue;
                    file.records.RecordAt(target).SetVeldStr(field, it->value(2));
                    result.changed = true;
                    if (view)
                        view->undoneRecord(target, field);
                }
                if (!added.isEmpty()) {
                    removeAddedRecords(file, added);
                    result.changed = true;
                    if (view)
                        view->undoneRecreated();
                }
                break;
            }
            }
        }
        // The step count is read before the marker is removed.
        const int steps = groupSteps(idx);
        removeLines(start, idx);
        stepDown(steps);
        idx = start - 1;
    }
    // Column totals were computed from the values before.
    file.options.DelData(QStringLiteral("TOT"), -1);
    return result;
}

// The record operations of the edit path: new, insert above, default values, delete and
// clear, and the side files that deleted values leave behind.
#include "recordedit.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "search/filtercondition.h"
#include "storage/filepaden.h"
#include "undolist.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <limits>

namespace {

// Values written while change tracking is off do not mark the record changed.
class TrackingOff final
{
public:
    // Turns the file's change tracking off for as long as the object lives. The previous value is
    // saved, so a nested TrackingOff puts back the outer state rather than forcing tracking on.
    // Copying is deleted so that the flag is restored only once.
    explicit TrackingOff(AddressFile& file) : m_file(file), m_was(file.changeTracking)
    {
        m_file.changeTracking = false;
    }
    ~TrackingOff() { m_file.changeTracking = m_was; }
    TrackingOff(const TrackingOff&) = delete;
    TrackingOff& operator=(const TrackingOff&) = delete;

private:
    AddressFile& m_file;
    bool m_was;
};

// Sets kChanged and clears kChangedSaved on the record. Inside a TrackingOff scope it leaves the
// attributes untouched, so unlinks done while tracking is off mark nothing.
void markChanged(const AddressFile& file, TGegevens& rec)
{
    if (!file.changeTracking)
        return;
    rec.attr |= TGegevens::kChanged;
    rec.attr &= ~TGegevens::kChangedSaved;
}

} // namespace

// Shared tail of newRecord and insertRecord. The edit stamp is written in its own braced scope
// with tracking off, so the stamp alone does not mark the fresh record changed. The scope closes
// before fillDefaults, so defaults are written with tracking back in its previous state.
void RecordEditor::finishNewRecord(int index)
{
    {
        TrackingOff off(m_file);
        stampEdited(index);
    }
    fillDefaults(index);
    // A new record must stay in sight while a filter is on.
    if (m_file.filter.isOn())
        filter::SetFTRAttr(m_file, index);
    // recordNummer is reset after every change to the list's length, here and in deleteRecord.
    m_file.recordNummer.reset();
}

int RecordEditor::newRecord()
{
    // Appends at the end; InitNewRecord is given true here, while insertRecord passes false and
    // sets the auto-numbers itself.
    const int index = m_file.records.AddRecord();
    m_file.records.InitNewRecord(index, true);
    finishNewRecord(index);
    return index;
}

int RecordEditor::insertRecord(int recordIndex)
{
    // An index that is not a record falls back to appending.
    if (!m_file.records.isRecord(recordIndex))
        return newRecord();
    const int index = m_file.records.InsertRecord(recordIndex);
    // The auto-numbers are chosen next to the current record's, not taken from the counter.
    m_file.records.InitNewRecord(index, false);
    // The new record now sits at index, so the record that stood there is at index + 1 and serves
    // as the current record for numbering.
    renumberForInsert(index, index + 1);
    finishNewRecord(index);
    return index;
}

// For each field of type 30 (counting up) or 31 (counting down), the new record takes the number
// just before the current record's. Example, type 30: the current record holds 7, so the candidate
// is 6. If no other record holds 6, the new record gets 6 and nothing else changes. If 6 is taken,
// every other record with 7 or more moves up by one, the new record takes 7, and the field's
// counter goes up by one. Type 31 does the same with 8 and with records of 7 or less moving down.
void RecordEditor::renumberForInsert(int newIndex, int currentIndex)
{
    RecordList& records = m_file.records;
    for (int f = 1; f <= m_file.fields.count(); ++f) {
        FieldDef& d = m_file.fields.at(f);
        if (d.type() != 30 && d.type() != 31)
            continue;
        const qint64 step = d.type() == 30 ? 1 : -1;
        const qint64 current = records.RecordAt(currentIndex).VeldStr(f).toInteger();
        const qint64 nearSide = current - step;
        bool used = false;
        // The new record itself is skipped, since InitNewRecord may already have put a value in
        // it; the scan stops at the first match.
        for (int i = 1; i < records.count() && !used; ++i)
            used = i != newIndex && records.RecordAt(i).VeldStr(f).toInteger() == nearSide;
        if (!used) {
            records.RecordAt(newIndex).SetVeldValue(f, FieldValue::integer(nearSide));
            continue;
        }
        for (int i = 1; i < records.count(); ++i) {
            if (i == newIndex)
                continue;
            TGegevens& rec = records.RecordAt(i);
            const qint64 v = rec.VeldStr(f).toInteger();
            if (step > 0 ? v >= current : v <= current)
                rec.SetVeldValue(f, FieldValue::integer(v + step));
        }
        records.RecordAt(newIndex).SetVeldValue(f, FieldValue::integer(current));
        // One more number is in use, so the counter moves one step on.
        d.setI32(FieldDef::Value32Off, qint32(d.value32() + step));
    }
}

// Only empty fields are filled (see fillDefault), so calling this again does not overwrite values.
void RecordEditor::fillDefaults(int recordIndex)
{
    if (!m_file.records.isRecord(recordIndex))
        return;
    for (int f = 1; f <= m_file.fields.count(); ++f)
        fillDefault(recordIndex, f);
}

// True only when a value was written. Global fields, fields not of kind 20 and fields that already
// hold a value are left as they are.
bool RecordEditor::fillDefault(int recordIndex, int field)
{
    const FieldDef& d = m_file.fields.at(field);
    TGegevens& rec = m_file.records.RecordAt(recordIndex);
    const int type = d.type();
    if (d.isGlobal() || !m_file.fields.IsFieldKind(20, field) || !rec.VeldLeeg(field, 0))
        return false;
    // Type 25 takes an integer choice from the field definition; zero or less means no default.
    if (type == 25) {
        const qint32 choice = le::i32(d.data() + FieldDef::DefaultChoiceOff);
        return choice > 0 && rec.SetVeldValue(field, FieldValue::integer(choice));
    }
    // The stored default text is part 6 of the "KID" option under the field's key; a field without
    // a key has none.
    QString value = d.key() ? m_file.options.part(QStringLiteral("KID"), d.key(), 6) : QString();
    // For types 33 and 34, when part 5 of the same option has the kFillTodayNow bit, the clock's
    // current time (34) or date (33) replaces the stored text.
    if ((type == 33 || type == 34) && d.key() &&
        (m_file.options.part(QStringLiteral("KID"), d.key(), 5).trimmed().toInt() &
         kFillTodayNow)) {
        // Written as the field shows it, so that it passes the field's own checks.
        const QDateTime now = m_file.clock().now();
        if (type == 34) {
            // Flag bit 0x04 adds seconds, giving "HH:mm:ss" instead of "HH:mm".
            value = now.time().toString((d.flags1() & 0x04) ? QStringLiteral("HH:mm:ss")
                                                            : QStringLiteral("HH:mm"));
        } else {
            static const char* const kOrders[] = {"dd-MM-yyyy", "MM-dd-yyyy", "yyyy-MM-dd"};
            // The low two bits of the display byte pick the date order; the value 3 has no entry
            // and falls back to day-month-year.
            const int order = d.u8(FieldDef::DisplayOff) & 0x03;
            value = now.date().toString(QLatin1String(kOrders[order < 3 ? order : 0]));
        }
    }
    // A default made only of spaces counts as none.
    if (value.trimmed().isEmpty())
        return false;
    // Type 26: thousands separators are removed and the text must parse within the qint32 range.
    // It is then clamped to [value32, value36] unless both are 0 or the range is reversed.
    // Example: with a '.' separator, "1.500" and a range of 1..10, the result is 1500, clamped to
    // 10.
    if (type == 26) {
        qint64 v = 0;
        QString plain = value.trimmed();
        plain.remove(m_file.numberFormat.thousandsSeparator);
        if (!NumberFormat::parseInteger(plain, std::numeric_limits<qint32>::min(),
                                        std::numeric_limits<qint32>::max(), &v))
            return false;
        const qint64 lowest = d.value32();
        const qint64 highest = d.value36();
        if ((lowest != 0 || highest != 0) && lowest <= highest)
            v = qBound(lowest, v, highest);
        return rec.SetVeldValue(field, FieldValue::integer(v));
    }
    // Other types are checked like typed input and c.text, not the raw default, is stored. A
    // NotUnique result is still written, so many records may share one default.
    const InputCheck c = checkInput(m_file, field, value, &rec);
    if (!c.ok() && c.error != InputError::NotUnique)
        return false;
    return rec.SetVeldStr(field, c.text);
}

// An empty name means there is no side file. This covers: no folder, an invalid record or field, a
// type other than 10 or 11, a global field, or a stored value whose low four bits are 0.
QString RecordEditor::sideFileName(int recordIndex, int field) const
{
    if (m_folder.isEmpty() || !m_file.records.isRecord(recordIndex) ||
        !m_file.fields.isValid(field))
        return {};
    const FieldDef& d = m_file.fields.at(field);
    if ((d.type() != 10 && d.type() != 11) || d.isGlobal())
        return {};
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    const int state = int(rec.VeldStr(field).toInteger() & 0x0F);
    if (state == 0)
        return {};
    // Memos always take the memo extension; a picture's state is its format (1..10).
    const int kind = d.type() == 10 ? 11 : (state <= 10 ? state : 0);
    return TFilePaden::sideFileName(m_folder, quint32(m_file.header.fileId()), quint32(rec.RecID()),
                                    d, kind);
}

// An empty field list means every field. Names are only queued, once each; the files stay on disk
// until removePendingSideFiles.
void RecordEditor::dropSideFiles(int recordIndex, const QList<int>& fields)
{
    QList<int> list = fields;
    if (list.isEmpty())
        for (int f = 1; f <= m_file.fields.count(); ++f)
            list.append(f);
    for (int f : list) {
        const QString name = sideFileName(recordIndex, f);
        if (!name.isEmpty() && !m_file.pendingSideFiles.contains(name))
            m_file.pendingSideFiles.append(name);
    }
}

const QStringList& RecordEditor::pendingSideFiles() const
{
    // A reference to the file's own list, so later queueing or clearing shows through it.
    return m_file.pendingSideFiles;
}

// Names that some record in the list still yields are kept, as are names outside m_folder; with no
// folder nothing is removed. The queue is emptied afterwards in every case, so kept names are
// forgotten.
void RecordEditor::removePendingSideFiles()
{
    if (m_file.pendingSideFiles.isEmpty())
        return;
    QSet<QString> live;
    for (int i = 1; i < m_file.records.count(); ++i)
        for (int f = 1; f <= m_file.fields.count(); ++f)
            if (const QString name = sideFileName(i, f); !name.isEmpty())
                live.insert(name);
    for (const QString& name : std::as_const(m_file.pendingSideFiles)) {
        // Files of another folder belong to the copy that was left there (after "save as"),
        // which still refers to them.
        if (live.contains(name) || m_folder.isEmpty() || !name.startsWith(m_folder))
            continue;
        QFile::remove(name);
    }
    m_file.pendingSideFiles.clear();
}

// Only a record marked kIsMaster is handled. Other records whose link text is '$' plus eight hex
// digits of its ID (e.g. "$0000002A" for 42) are unlinked with SetMasterRec(-1, 0) and marked
// changed. The master's "LNK" option data is then deleted.
void RecordEditor::unlinkDeleted(int recordIndex)
{
    TGegevens& gone = m_file.records.RecordAt(recordIndex);
    if (!(gone.attr & TGegevens::kIsMaster))
        return;
    const qint32 id = gone.RecID();
    for (int i = 1; i < m_file.records.count(); ++i) {
        TGegevens& rec = m_file.records.RecordAt(i);
        if (i == recordIndex || !(rec.attr & TGegevens::kHasMasterLink))
            continue;
        const QString link = rec.GetStrNummer();
        bool ok = false;
        if (link.startsWith(u'$') && qint32(link.mid(1, 8).toUInt(&ok, 16)) == id && ok) {
            rec.SetMasterRec(-1, 0);
            markChanged(m_file, rec);
        }
    }
    m_file.options.DelData(QStringLiteral("LNK"), id);
}

// The counter stands one step past the last number handed out. Example, type 30: with the counter
// at 12, a deleted record holding 11 sets it back to 11, while one holding 9 leaves it at 12.
void RecordEditor::stepCountersBack(int recordIndex)
{
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    for (int f = 1; f <= m_file.fields.count(); ++f) {
        FieldDef& d = m_file.fields.at(f);
        if (d.type() != 30 && d.type() != 31)
            continue;
        const qint64 step = d.type() == 30 ? 1 : -1;
        const qint64 v = rec.VeldStr(f).toInteger();
        // Only the number handed out last can be handed out again.
        if (v + step == d.value32())
            d.setI32(FieldDef::Value32Off, qint32(v));
    }
}

bool RecordEditor::deleteRecord(int recordIndex, int code)
{
    // Refused for a non-record, a read-only record or a read-only file.
    if (!m_file.records.isRecord(recordIndex) || isRecordReadOnly(recordIndex) || isFileReadOnly())
        return false;
    // The last record is cleared instead of removed, so the file always keeps one record.
    if (m_file.records.recordCount() <= 1)
        return clearRecord(recordIndex);
    // The undo entry is logged before anything changes. Code 0 logs it as part of a selection.
    m_undo.LogRecord(m_file, code == 0 ? UndoCode::SelectionMember : UndoCode::DeleteRecord,
                     recordIndex);
    // Side files, master links and counters all read the record, so they must run before removeAt.
    dropSideFiles(recordIndex, {});
    unlinkDeleted(recordIndex);
    stepCountersBack(recordIndex);
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    // A shown record leaves the filter's pass count one lower, never below 0.
    if (m_file.filter.isOn() && (rec.attr & (TGegevens::kFilterPass | TGegevens::kFilterLinked)))
        m_file.filter.FilterCount = qMax(0, m_file.filter.FilterCount - 1);
    m_file.records.removeAt(recordIndex);
    m_file.recordNummer.reset();
    return true;
}

// With a field list (one tab page), only valid fields that are not of kind 9 and not read-only are
// emptied. Types 10 and 11 queue their side file and are emptied directly, without an undo entry;
// others go through LogFieldChange with empty text. Defaults are then refilled for every valid
// listed field. The result is true even if nothing changed.
bool RecordEditor::clearRecord(int recordIndex, const QList<int>& fields)
{
    if (!m_file.records.isRecord(recordIndex) || isRecordReadOnly(recordIndex) || isFileReadOnly())
        return false;
    TGegevens& rec = m_file.records.RecordAt(recordIndex);
    if (!fields.isEmpty()) {
        // One tab page: its editable fields, each change undoable on its own.
        for (int f : fields) {
            if (!m_file.fields.isValid(f) || m_file.fields.IsFieldKind(9, f) ||
                isFieldReadOnly(recordIndex, f))
                continue;
            const int type = m_file.fields.at(f).type();
            if (type == 10 || type == 11) {
                dropSideFiles(recordIndex, {f});
                rec.SetVeldStr(f, QString());
            } else {
                m_undo.LogFieldChange(m_file, recordIndex, f, QString(), true);
            }
        }
        for (int f : fields)
            if (m_file.fields.isValid(f))
                fillDefault(recordIndex, f);
        return true;
    }
    // Whole record: one undo entry, every side file queued, kind 13 values kept. The TrackingOff
    // object lives to the end, so the clearing, the restored numbers and the defaults are all
    // written with tracking off, and kChanged is cleared on top.
    m_undo.LogRecord(m_file, UndoCode::ClearRecord, recordIndex);
    dropSideFiles(recordIndex, {});
    // Auto-numbers stay with the record so that its number is not handed out twice.
    QList<std::pair<int, FieldValue>> numbers;
    for (int f = 1; f <= m_file.fields.count(); ++f)
        if (m_file.fields.IsFieldKind(13, f))
            numbers.append({f, rec.VeldStr(f)});
    TrackingOff off(m_file);
    rec.ClearFields();
    for (const auto& [f, v] : numbers)
        rec.SetVeldValue(f, v);
    rec.attr &= ~TGegevens::kChanged;
    fillDefaults(recordIndex);
    return true;
}

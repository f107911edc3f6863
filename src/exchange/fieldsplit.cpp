/*
 * Moves, copies or clears part of one field's value into another field, or inserts a fixed text,
 * over a range of records. partOf finds the part from the start and end settings. run maps each
 * row to its source and target records with CalcMRec and marks each target kHandled, so a record
 * reached through several rows is handled once. run writes through a local lambda that confirms
 * with TBevestig and commits through the RecordEditor. The kHandled marks are cleared before and
 * after the walk, and two or more undo lines form one group.
 */
#include "fieldsplit.h"

#include "core/addressfile.h"
#include "core/texttofieldvalue.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "fieldtext.h"

namespace fieldsplit {

namespace {

bool isLogicMemoPicture(int type)
{
    return (type >= 1 && type <= 6) || type == 10 || type == 11 || type == 99;
}

bool notATarget(int type)
{
    return (type >= 24 && type <= 28) || type == 30 || type == 31 || (type >= 33 && type <= 36) ||
           type == 40 || type == 41 || type == 50 || type == 55 || type == 56 || type == 255;
}

bool isTextType(int type)
{
    return type == 0 || type == 7 || type == 15 || type == 32 || type == 37 || type == 38 ||
           type == 64;
}

// 1-based position of `needle` in `text` at or after `from`, or its last occurrence there;
// 0 when not found.
int find(const QString& text, const QString& needle, bool backwards, int from = 1)
{
    if (needle.isEmpty())
        return 0;
    const qsizetype at = backwards ? text.lastIndexOf(needle) : text.indexOf(needle, from - 1);
    return at < 0 || at + 1 < from ? 0 : int(at + 1);
}

QString sourceText(const TGegevens& rec, int field, int type)
{
    // For these types the raw stored text is read, with character 3 turned into a space. All other
    // types use the undo list's value text.
    if (type == 24 || type == 25 || type == 35 || type == 36 || type == 55 || type == 56)
        return rec.StraightStr(field, 1 | 0x80).replace(QChar(3), u' ');
    return UndoList::valueText(rec, field);
}

void clearHandledMarks(AddressFile& file)
{
    // Index 0 is skipped, matching the record loops elsewhere.
    for (int i = 1; i < file.records.count(); ++i)
        file.records.RecordAt(i).attr &= ~TGegevens::kHandled;
}

} // namespace

QList<int> sourceFields(const AddressFile& file)
{
    QList<int> out;
    for (int f = 1; f <= file.fields.count(); ++f)
        if (!isLogicMemoPicture(file.fields.at(f).type()))
            out.append(f);
    return out;
}

QList<int> targetFields(const RecordEditor& editor)
{
    const AddressFile& file = editor.file();
    QList<int> out;
    for (int f : sourceFields(file)) {
        const FieldDef& d = file.fields.at(f);
        // Fields whose flags2 has bit 0x20 set are excluded as targets, besides the types that are
        // never targets.
        if (!notATarget(d.type()) && !(d.flags2() & 0x20))
            out.append(f);
    }
    return out;
}

bool wholeValueOnly(int type)
{
    return notATarget(type);
}

bool copyOnly(const AddressFile& file, int field)
{
    // A field that does not exist counts as copy-only.
    if (!file.fields.isValid(field))
        return true;
    const int type = file.fields.at(field).type();
    return type == 24 || type == 25 || type == 40 || type == 41 || type == 255 ||
           file.fields.at(field).isMasterField();
}

QString noTargetText()
{
    return QStringLiteral("Geen veldtype aanwezig voor deze bewerking");
}

std::pair<int, int> partOf(const QString& text, const SplitSettings& s)
{
    const int len = int(text.size());
    int start = 0;
    switch (s.start) {
    case SplitSettings::Start::FirstCharacter:
        start = 1;
        break;
    case SplitSettings::Start::Position:
        // A negative number counts from the end. With length 10, -3 gives 8. Positions below 1
        // become 1.
        start = qMax(1, s.startNumber < 0 ? len + s.startNumber + 1 : s.startNumber);
        break;
    case SplitSettings::Start::SearchText: {
        const int at = find(text, s.startText, s.startBackwards);
        // The part starts startNumber characters after the found text. For example, ":" found at 3
        // in "ab:cd" with startNumber 1 gives start 4. A start past the end counts as not found.
        start = at > 0 ? at + s.startNumber : 0;
        if (start > len)
            start = 0;
        break;
    }
    }
    int length = 0;
    switch (s.end) {
    case SplitSettings::End::LastCharacter:
        length = len - start + 1;
        break;
    case SplitSettings::End::Length:
        length = s.endNumber;
        break;
    case SplitSettings::End::SearchText: {
        // The end search begins one past the start. The length then runs through the found
        // position plus endNumber. For example, with start 4 in "ab:cd;ef", ";" at 6 and endNumber
        // -1, the length is 2, giving "cd".
        const int at = find(text, s.endText, s.endBackwards, start + 1);
        length = at > 0 ? at + s.endNumber - start + 1 : 0;
        break;
    }
    }
    // A missing start, a length of zero or less, or a start past the end gives {0, 0}. Otherwise
    // the length is cut at the end of the text.
    if (start <= 0 || length <= 0 || start > len)
        return {0, 0};
    return {start, qMin(length, len - start + 1)};
}

FieldOpResult run(RecordEditor& editor, const SplitSettings& s, ConfirmAsker* asker)
{
    AddressFile& file = editor.file();
    FieldOpResult result;
    const bool insert = s.sourceField == 0;
    if (!file.fields.isValid(s.targetField) || (!insert && !file.fields.isValid(s.sourceField))) {
        result.message = noTargetText();
        return result;
    }
    const int sourceField = insert ? s.targetField : s.sourceField;
    const int sourceType = file.fields.at(sourceField).type();
    const int targetType = file.fields.at(s.targetField).type();
    SplitSettings::Action action = s.action;
    // Inserting (source field 0) and copy-only sources always copy, so the source value is never
    // changed for them.
    if (insert || (action != SplitSettings::Action::Copy && copyOnly(file, sourceField)))
        action = SplitSettings::Action::Copy;
    // For types that cannot be split, the whole value is taken as the part.
    const bool whole = !insert && wholeValueOnly(sourceType);
    const int max = fieldops::maxLength(file, s.targetField);
    const QList<int> indexes =
        s.indexes.isEmpty() ? fieldops::rangeIndexes(file, s.range, s.currentIndex) : s.indexes;

    TBevestig confirm(asker);
    UndoList& undo = editor.undo();
    const qsizetype linesBefore = undo.lines().size();
    const bool grouping = !undo.inGroup();
    if (grouping)
        undo.beginGroup();
    result.ran = true;
    const auto write = [&](int index, int field, const QString& text) {
        const int type = file.fields.at(field).type();
        // Text values are converted to their stored form before confirming, so the confirmation
        // compares what would actually be stored.
        const QString stored =
            isTextType(type) ? TextToFieldValue(text, type, field, true,
                                                &file.records.RecordAt(index), file.numberFormat)
                             : text;
        if (!confirm.Ok(file, stored, index, ConfirmKind::Split, field,
                        file.records.RecordAt(index).PrintStr(field)))
            return false;
        const EditOutcome out = editor.commitText(index, field, stored, EditSource::Import);
        if (out.changed)
            ++result.changed;
        return out.stored;
    };

    clearHandledMarks(file);
    for (int row : indexes) {
        // Target and source are separate record indexes, both resolved by CalcMRec.
        const int target = file.recordNummer.CalcMRec(file, row, s.targetField);
        const int source = insert ? target : file.recordNummer.CalcMRec(file, row, sourceField);
        TGegevens& targetRec = file.records.RecordAt(target);
        // A target already marked kHandled was reached through an earlier row and is skipped.
        if (editor.isFieldReadOnly(target, s.targetField) ||
            (targetRec.attr & TGegevens::kHandled) ||
            file.records.RecordAt(row).showsMasterValue(s.targetField))
            continue;
        // In the Selection range, the selection of the source record decides.
        if (s.range == RunRange::Selection && !file.records.RecordAt(source).GetSelected())
            continue;
        targetRec.attr |= TGegevens::kHandled;
        confirm.startRecord();

        QString text = sourceText(file.records.RecordAt(source), sourceField, sourceType);
        const QString original = text;
        QString part;
        if (insert) {
            part = targetType == 15   ? fieldtext::lowerAZ(s.insertText)
                   : targetType == 64 ? fieldtext::upperAZ(s.insertText)
                                      : s.insertText;
        } else if (whole) {
            part = text;
            if (action != SplitSettings::Action::Copy)
                text.clear();
        } else {
            const auto [start, length] = partOf(text, s);
            if (start > 0) {
                part = text.mid(start - 1, length);
                if (action != SplitSettings::Action::Copy)
                    text.remove(start - 1, length);
            }
        }
        // Clear only removes the part from the source. It writes only when something was actually
        // removed.
        if (action == SplitSettings::Action::Clear) {
            if (text != original)
                write(source, sourceField, text);
        } else if (!part.isEmpty()) {
            // When source and target are the same field of the same record, the part goes back
            // into the already shortened text.
            QString into = !insert && sourceField == s.targetField && source == target
                               ? text
                               : UndoList::valueText(targetRec, s.targetField);
            int at = int(into.size()); // 0-based insert position
            bool place = true;
            switch (s.place) {
            case SplitSettings::Place::Append:
                break;
            case SplitSettings::Place::Position: {
                // A negative place number counts from the end. For example, -1 in a 5-character
                // value gives position 5, and 0-based index 4. The result is bounded to the value.
                const int p =
                    s.placeNumber < 0 ? int(into.size()) + s.placeNumber + 1 : s.placeNumber;
                at = qBound(0, qMax(1, p) - 1, int(into.size()));
                break;
            }
            case SplitSettings::Place::SearchText: {
                const int found = find(into, s.placeText, s.placeBackwards);
                // When the place text is not found, nothing is written for this record.
                if (found <= 0) {
                    place = false;
                    break;
                }
                at = qBound(0, qMax(1, found + s.placeNumber) - 1, int(into.size()));
                break;
            }
            }
            if (place) {
                into.insert(at, s.before + part + s.after);
                // The combined text is cut to the target's maximum length.
                into.truncate(max);
                const bool written = write(target, s.targetField, into);
                // Move changes the source only after the target was stored. A non-text source is
                // cleared rather than shortened.
                if (written && action == SplitSettings::Action::Move &&
                    (sourceField != s.targetField || source != target))
                    write(source, sourceField, isTextType(sourceType) ? text : QString());
            }
        }
        // "&Annuleren" ends the run. The changes already made stay.
        if (confirm.stopped()) {
            result.cancelled = true;
            break;
        }
    }
    clearHandledMarks(file);
    if (grouping) {
        const int lines = int(undo.lines().size() - linesBefore);
        // At least two lines are needed to form a group.
        if (lines > 1)
            undo.LogGroup(UndoCode::SplitFields, lines, QStringLiteral("Velden splitsen"),
                          int(indexes.size()), 2);
        else
            undo.cancelGroup(lines); // a single change counts as its own step
    }
    return result;
}

} // namespace fieldsplit

/*
 * Asks the user to confirm each change a replace, clear or split operation would make to a field.
 * differs decides whether the new text really changes the stored value, comparing the text forms
 * of UndoList::valueText. Ok asks through m_asker only while the state is below All and there is
 * an asker, records the answer in m_state and keeps the kRecordChanged bit across answers. A Stop
 * state makes every later call refuse at once.
 */
#include "bevestig.h"

#include "core/addressfile.h"
#include "edit/undolist.h"

QString TBevestig::caption(ConfirmKind kind)
{
    switch (kind) {
    case ConfirmKind::Replace:
        return QStringLiteral("Zoek & vervang");
    case ConfirmKind::Clear:
        return QStringLiteral("Andere bewerkingen");
    case ConfirmKind::Split:
        return QStringLiteral("Velden splitsen / samenvoegen");
    case ConfirmKind::Plain:
        break;
    }
    return QStringLiteral("Bevestig");
}

bool TBevestig::differs(const AddressFile& file, int recordIndex, int field, const QString& newText)
{
    // Anything that is not a record or a valid field is treated as no change.
    if (!file.records.isRecord(recordIndex) || !file.fields.isValid(field))
        return false;
    const TGegevens& rec = file.records.RecordAt(recordIndex);
    const int type = file.fields.at(field).type();
    // These field types count as numeric for the empty test below.
    const bool numeric =
        type == 26 || type == 27 || type == 28 || type == 30 || type == 31 || type == 50;
    const QString current = UndoList::valueText(rec, field);
    // Emptying a numeric field changes it only when its value is not zero, e.g. an integer 0 with
    // empty new text gives false.
    if (newText.isEmpty() && numeric) {
        const FieldValue v = rec.VeldStr(field);
        switch (v.kind()) {
        case FieldValue::Kind::Integer:
        case FieldValue::Kind::Money:
            return v.toInteger() != 0;
        case FieldValue::Kind::Real:
            return v.toReal() != 0;
        default:
            return !current.isEmpty();
        }
    }
    // Otherwise the logged text form is compared as it is.
    return current != newText;
}

bool TBevestig::Ok(const AddressFile& file, const QString& newText, int recordIndex,
                   ConfirmKind kind, int field, const QString& currentDisplay)
{
    if (stopped())
        return false;
    const bool changes = differs(file, recordIndex, field, newText);
    // When nothing would change there is no question and the caller is told not to change.
    if (!changes)
        return false;
    // With no asker the state is left as it is and alone decides the answer.
    if (state() < All && m_asker) {
        ConfirmRequest r;
        r.kind = kind;
        r.caption = caption(kind);
        r.fieldName = file.plainFieldName(field);
        r.recordIndex = recordIndex;
        r.field = field;
        const int type = file.fields.at(field).type();
        // For these types the display value "J" is replaced by a note on the linked file; any
        // other display value shows nothing.
        if (type == 10 || type == 11)
            r.currentText =
                currentDisplay == u"J" ? QStringLiteral("Inclusief gekoppeld bestand…") : QString();
        else
            r.currentText = currentDisplay;
        // Clearing shows a fixed warning instead of a new value and hides the "in" part.
        if (kind == ConfirmKind::Clear) {
            r.showIn = false;
            r.newText = QStringLiteral("  <>  WISSEN ?  <>");
        } else {
            r.newText = newText;
        }
        // The record-changed bit is carried into whichever state the answer sets.
        const int changed = m_state & kRecordChanged;
        switch (m_asker->confirm(r)) {
        case ConfirmAnswer::Yes:
            m_state = AskAfterYes | changed;
            break;
        case ConfirmAnswer::YesAll:
            m_state = All | changed;
            break;
        case ConfirmAnswer::No:
            m_state = Ask | changed;
            break;
        case ConfirmAnswer::Cancel:
            m_state = Stop | changed;
            break;
        }
    }
    // States up to Ask refuse the change; the others allow it and mark the record as changed.
    if (state() <= Ask)
        return false;
    m_state |= kRecordChanged;
    return true;
}

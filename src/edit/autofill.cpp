/*
 * Fills a field from another record whose activation field matches. valueFor works out the value
 * for one record and one target field. run applies every rule that one field activates to one
 * record, and runAll applies one rule to every record. Both commit through
 * RecordEditor::commitText with EditSource::Import and count only the commits that changed
 * something.
 */
#include "autofill.h"

#include "recordedit.h"

#include "core/addressfile.h"

namespace autofill {

namespace {

QString comparable(QString text, quint8 options, int chars)
{
    // With kFirstChars only the first chars characters count. Without kSameCase both sides are
    // upper-cased, so "ab" matches "AB".
    if (options & kFirstChars)
        text = text.left(chars);
    return (options & kSameCase) ? text : text.toUpper();
}

} // namespace

std::optional<QString> valueFor(const AddressFile& file, int index, int target)
{
    if (!file.fields.isValid(target) || !file.records.isRecord(index))
        return std::nullopt;
    const FieldDef& d = file.fields.at(target);
    const int activation = d.u8(FieldDef::AutoFillFieldOff);
    // The activation field must exist and must not be the target itself.
    if (!file.fields.isValid(activation) || activation == target)
        return std::nullopt;
    const quint8 options = d.u8(FieldDef::AutoFillOptionsOff);
    // A character count of 0 is treated as 1.
    const int chars = std::max(1, int(d.u8(FieldDef::AutoFillCharsOff)));
    const TGegevens& rec = file.records.RecordAt(index);
    if (!(options & kOverwrite) && !rec.VeldLeeg(target, 0))
        return std::nullopt;
    // The activation field's printed text is copied without any search, even when it is empty.
    if (options & kCopyActivation)
        return rec.PrintStr(activation);
    const QString key = comparable(rec.PrintStr(activation), options, chars);
    if (key.isEmpty())
        return std::nullopt;
    const int count = file.records.count();
    const bool up = options & kBottomUp;
    for (int n = 1; n < count; ++n) {
        // Records are searched from 1 to count-1, or with kBottomUp from count-1 down to 1; the
        // first match wins.
        const int i = up ? count - n : n;
        if (i == index)
            continue;
        const TGegevens& other = file.records.RecordAt(i);
        if (!(options & kEmptySources) && other.VeldLeeg(target, 0))
            continue;
        const QString value = comparable(other.PrintStr(activation), options, chars);
        // Type 24 gives the integer as plain number text; other types give their printed form.
        if ((options & kFirstChars) ? value.startsWith(key) : value == key)
            return d.type() == 24 ? QString::number(other.VeldStr(target).toInteger())
                                  : other.PrintStr(target);
    }
    return std::nullopt;
}

int run(RecordEditor& editor, int index, int field)
{
    AddressFile& file = editor.file();
    int filled = 0;
    for (int target = 1; target <= file.fieldCount(); ++target) {
        // Only fields whose rule names this activation field and that are not read-only for the
        // record are filled.
        if (file.fields.at(target).u8(FieldDef::AutoFillFieldOff) != field ||
            editor.isFieldReadOnly(index, target))
            continue;
        if (const std::optional<QString> value = valueFor(file, index, target))
            if (editor.commitText(index, target, *value, EditSource::Import).changed)
                ++filled;
    }
    return filled;
}

int runAll(RecordEditor& editor, int target)
{
    AddressFile& file = editor.file();
    int filled = 0;
    for (int i = 1; i < file.records.count(); ++i) {
        if (editor.isFieldReadOnly(i, target))
            continue;
        if (const std::optional<QString> value = valueFor(file, i, target))
            if (editor.commitText(i, target, *value, EditSource::Import).changed)
                ++filled;
    }
    return filled;
}

} // namespace autofill

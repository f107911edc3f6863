/*
 * Turns the state of three sort dialogs into data and back: the quick sort form, the sort settings
 * and the extra options of a field. The quick form lists the record ID at entry 0 and field f at
 * entry f, and its result byte becomes a SortRequest. SortSettings loads one field's composition
 * and extra options into rows. It parks edits of other fields in m_pending when the main field
 * changes, and store writes them all back, reporting whether any stored byte changed. The preview
 * helpers show which part of a sample an extra option picks.
 */
#include "sortkey.h"

#include "sortkey_p.h"

#include "core/addressfile.h"
#include "core/dateformat.h"
#include "core/decimaltext.h"
#include "core/fieldformat.h"
#include "core/money.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// The logic of the sort dialogs: the quick sort form, the sort settings and the extra
// options of a field.

namespace sortkey {

using namespace detail;

// ---- quick sort dialog

SortFormState openSortForm(const AddressFile& file, int in, bool recordsSelected)
{
    SortFormState s;
    s.entries.append(recordIdName());
    for (int f = 1; f <= file.fields.count(); ++f)
        s.entries.append(listName(file, f));
    // The low 12 bits carry the field and bit 0x1000 the selection box: in = 0x1005 selects field
    // 5 with the box checked. An invalid field falls back to entry 0, the record ID.
    const int field = in & 0xFFF;
    s.current = file.fields.isValid(field) ? field : 0;
    s.selectionChecked = in & 0x1000;
    s.selectionEnabled = recordsSelected;
    return s;
}

int sortFormField(const AddressFile& file, int entry)
{
    // Entry 0, or any entry past the last field, sorts on the record ID.
    return entry >= 1 && entry <= file.fields.count() ? entry : kRecordId;
}

int sortFormSettingsField(const AddressFile& file, int entry)
{
    // The settings dialog has no record ID entry, so anything out of range becomes field 1.
    return entry >= 1 && entry <= file.fields.count() ? entry : 1;
}

quint8 sortFormResult(bool cancelled, bool descending, bool selection)
{
    // 255 means cancelled. Otherwise bit 0x01 is descending and 0x80 is the selection, so the
    // largest real result is 0x81 and never collides with 255.
    if (cancelled)
        return 255;
    return quint8((descending ? 0x01 : 0) | (selection ? 0x80 : 0));
}

std::optional<SortRequest> requestFromSortForm(const AddressFile& file, int entry, quint8 result)
{
    if (result == 255)
        return std::nullopt;
    SortRequest r;
    r.field = sortFormField(file, entry);
    r.ascending = !(result & 0x01);
    r.groupSelected = result & 0x80;
    return r;
}

// ---- sort settings dialog

void SortSettings::load(const AddressFile& file, int field)
{
    word = optionWord(file);
    ignored = ignoredCharacters(file);
    ignoreEnabled = word & IgnoreCharacters;
    autoField = autoSortField(file);
    m_pending.clear();
    m_field = file.fields.isValid(field) ? field : 0;
    loadRows(file, m_field);
}

void SortSettings::loadRows(const AddressFile& file, int field)
{
    // Edits parked for this field earlier take precedence over what the file stores.
    for (const auto& [f, saved] : m_pending) {
        if (f != field)
            continue;
        rows = {};
        // Index 0 of the saved extras belongs to the main field and index k + 1 to follow-up k.
        rows[0] = {field, saved.first.swap, false, saved.second[0]};
        for (size_t k = 0; k < saved.first.followUps.size(); ++k) {
            const FollowUp& fu = saved.first.followUps[k];
            rows[k + 1] = {fu.field, fu.swap, fu.reverse, saved.second[k + 1]};
        }
        return;
    }
    const ExtraOptions extras = extraOptions(file, field);
    for (SortSettingsRow& r : rows)
        r = SortSettingsRow{};
    const Composition c =
        file.fields.isValid(field) ? composition(file.fields.at(field)) : Composition{};
    rows[0] = {field, c.swap, false, extras[0]};
    // k + 1 < rows.size() drops follow-ups beyond the available rows.
    for (size_t k = 0; k < c.followUps.size() && k + 1 < rows.size(); ++k)
        rows[k + 1] = {c.followUps[k].field, c.followUps[k].swap, c.followUps[k].reverse,
                       extras[k + 1]};
}

QStringList SortSettings::fieldEntries(const AddressFile& file)
{
    // Index 0 ends the row list, field f sits at index f, and the record ID comes last at count +
    // 1.
    QStringList entries{QStringLiteral("<Geen>")};
    for (int f = 1; f <= file.fields.count(); ++f)
        entries.append(listName(file, f));
    entries.append(recordIdName());
    return entries;
}

bool SortSettings::rowVisible(int row) const
{
    // A row is shown only while every row above it holds a field; a negative field ends the list.
    for (int r = 0; r < row; ++r)
        if (rows[size_t(r)].field < 0)
            return false;
    return row >= 0 && row < kRows;
}

QString SortSettings::swapCaption(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return {};
    const FieldDef& d = file.fields.at(field);
    if (!isTextDisplayType(d.type()))
        return {};
    // Only text display types get a caption. chooseField clears swap when the caption is empty.
    if ((d.type() == 0 || d.type() == 7) && (d.flags1() & 0x20))
        return QStringLiteral("Geen pad");
    return QStringLiteral("Wissel naam");
}

Composition SortSettings::compositionOfRows() const
{
    Composition c;
    c.swap = rows[0].swap;
    // Follow-ups stop at the first row without a field.
    for (int r = 1; r < kRows && rows[size_t(r)].field >= 0; ++r)
        c.followUps.push_back(
            {rows[size_t(r)].field, rows[size_t(r)].swap, rows[size_t(r)].reverse});
    return c;
}

void SortSettings::chooseField(const AddressFile& file, int row, int field)
{
    if (row < 0 || row >= kRows)
        return;
    // A new main field parks the current rows under the old field, replacing any earlier entry for
    // it. Its rows then load from m_pending if it was visited before, else from the file.
    if (row == 0) {
        if (field == m_field || field < 0)
            return;
        ExtraOptions extras;
        // Extras of empty rows are reset so they are not parked with stale options.
        for (int r = 0; r < kRows; ++r)
            extras[size_t(r)] = rows[size_t(r)].field >= 0 ? rows[size_t(r)].extra : ExtraOption{};
        std::erase_if(m_pending, [this](const auto& p) { return p.first == m_field; });
        m_pending.push_back({m_field, {compositionOfRows(), extras}});
        m_field = field;
        loadRows(file, field);
        return;
    }
    if (field >= 0) {
        SortSettingsRow& r = rows[size_t(row)];
        r.field = field;
        if (swapCaption(file, field).isEmpty())
            r.swap = false;
        return;
    }
    // Clearing a follow-up row removes it: rows A,B,C,D with row 1 cleared become A,C,D,empty.
    for (int r = row; r + 1 < kRows; ++r)
        rows[size_t(r)] = rows[size_t(r + 1)];
    rows[kRows - 1] = SortSettingsRow{};
}

bool SortSettings::store(AddressFile& file) const
{
    // Options, settings and every field definition are snapshotted so the result can tell whether
    // writing changed any byte.
    const QByteArray before =
        file.options.SaveData() +
        QByteArray(reinterpret_cast<const char*>(file.settings.data()), file.settings.size);
    QByteArray fieldsBefore;
    for (int f = 1; f <= file.fields.count(); ++f)
        fieldsBefore.append(reinterpret_cast<const char*>(file.fields.at(f).data()),
                            FieldDef::size);

    auto write = [&file](int field, const Composition& c, const ExtraOptions& extras) {
        if (file.fields.isValid(field))
            setComposition(file.fields.at(field), c);
        setExtraOptions(file, field, extras);
    };
    // The current field is skipped here and written last from the live rows.
    for (const auto& [field, saved] : m_pending)
        if (field != m_field)
            write(field, saved.first, saved.second);
    const Composition c = compositionOfRows();
    ExtraOptions extras;
    extras[0] = rows[0].extra;
    for (size_t k = 0; k < c.followUps.size(); ++k)
        extras[k + 1] = rows[k + 1].extra;
    write(m_field, c, extras);

    quint16 w = word;
    // An empty ignore list switches ignoring off.
    if (ignored.isEmpty())
        w &= quint16(~IgnoreCharacters);
    // Auto sort is kept only with a field and at least one trigger; otherwise the field becomes 0
    // and all three flags are cleared.
    const bool autoSet = autoField != 0 && (w & (SortAfterOpen | SortAfterEdit));
    if (!autoSet)
        w &= quint16(~(SortAfterOpen | SortAfterEdit | AutoSortDescending));
    setAutoSortField(file, autoSet ? autoField : 0);
    setOptionWord(file, w);
    setIgnoredCharacters(file, ignored);

    const QByteArray after =
        file.options.SaveData() +
        QByteArray(reinterpret_cast<const char*>(file.settings.data()), file.settings.size);
    QByteArray fieldsAfter;
    for (int f = 1; f <= file.fields.count(); ++f)
        fieldsAfter.append(reinterpret_cast<const char*>(file.fields.at(f).data()), FieldDef::size);
    return before != after || fieldsBefore != fieldsAfter;
}

// ---- extra options dialog

QString extraOptionsCaption(const QString& fieldName)
{
    return QStringLiteral("Opties voor: ") + fieldName;
}

ExtraOptionPreview previewExtraOption(const QString& sample, const ExtraOption& option)
{
    ExtraOptionPreview p;
    int from = 0;
    // from gets the 0-based start of the part, clamped to the sample length, for the selection.
    p.part = extraPart(sample, option, &from);
    p.selectionStart = from;
    p.selectionLength = int(p.part.size());
    // Shows what numericPart reads: the part upper-cased, X removed, read as an integer.
    if (option.flags & ExtraOption::Numeric)
        p.numericText = QStringLiteral("Numeriek = ") + QString::number(numericPart(p.part));
    return p;
}

ExtraOption resetExtraOption()
{
    return ExtraOption{};
}

ExtraOption withFromEnd(ExtraOption option, bool fromEnd)
{
    if (fromEnd) {
        // Counting from the end turns the length flag off.
        option.flags |= ExtraOption::FromEnd;
        option.flags &= ~ExtraOption::UseLength;
    } else {
        option.flags &= ~ExtraOption::FromEnd;
    }
    return option;
}

} // namespace sortkey

/*
 * Reads and writes the sort settings kept in a file: the option word and automatic sort field in
 * the general settings, the ignored characters under "NGR", each field's composition bytes and the
 * extra options under "KSS". It also holds the text steps the keys use, the mapping from grid
 * columns to fields, and the logic that turns an automatic sort, a user message or a column-title
 * click into a SortRequest. A title click goes through headerClickRequest, then resolveSortOp,
 * which compares the column's field with the SortMarker that markerAfterSort left after the
 * previous sort to pick the direction.
 */
#include "sortkey.h"

#include "core/accents.h"

#include "sortkey_p.h"

#include "core/addressfile.h"
#include "core/decimaltext.h"

#include <algorithm>

namespace sortkey {

using namespace detail;

// ---- options

DateOrder dateOrder(quint16 word)
{
    // Bits 12..15 select the order, so 0x2000 gives YearMonthDay; the values 3..15 fall back to
    // day-month-year like 0.
    switch ((word & DateOrderMask) >> 12) {
    case 1:
        return DateOrder::MonthDayYear;
    case 2:
        return DateOrder::YearMonthDay;
    default:
        return DateOrder::DayMonthYear;
    }
}

quint16 optionWord(const AddressFile& file)
{
    return file.settings.u16(kSortOptionsOff);
}
void setOptionWord(AddressFile& file, quint16 word)
{
    file.settings.setU16(kSortOptionsOff, word);
}
int autoSortField(const AddressFile& file)
{
    return file.settings.u8(kAutoSortOff);
}
void setAutoSortField(AddressFile& file, int field)
{
    file.settings.setU8(kAutoSortOff, quint8(field));
}

QString ignoredCharacters(const AddressFile& file)
{
    return file.options.value(QStringLiteral("NGR"), 999);
}

void setIgnoredCharacters(AddressFile& file, const QString& characters)
{
    file.options.SetData(QStringLiteral("NGR"), 999, characters.left(kIgnoredCharactersMax));
}

bool listSettingIsSortSetting(const AddressFile& file)
{
    return !(file.settings.u8(kGridFlagsOff) & kListNotSortSetting);
}

Composition composition(const FieldDef& def)
{
    Composition c;
    const quint8 count = def.u8(kCountOff);
    // Bit 7 of the count byte is the main field's swap flag, and the low bits hold the number of
    // follow-ups.
    c.swap = count & 0x80;
    // With no follow-ups, the follow-up bytes and the reverse byte are not read.
    if (!(count & 0x7F))
        return c;
    const quint8 reverse = def.u8(kReverseOff);
    // Only the low two bits are used as the count, so at most three follow-ups are read.
    for (int k = 0; k < (count & 3); ++k) {
        const quint8 b = def.u8(kFollowUpOff + k);
        // A follow-up byte holds the field in bits 0..6 (127 becomes 0, «Record ID») and its swap
        // flag in bit 7. Bit k of the reverse byte reverses follow-up k.
        const int field = b & 0x7F;
        c.followUps.push_back(
            {field == kFollowUpRecordId ? 0 : field, bool(b & 0x80), bool(reverse & (1 << k))});
    }
    return c;
}

void setComposition(FieldDef& def, const Composition& c)
{
    // Follow-ups beyond the third are not written.
    const int n = int(qMin(c.followUps.size(), size_t(kMaxFollowUps)));
    def.setU8(kCountOff, quint8(n | (c.swap ? 0x80 : 0)));
    quint8 reverse = 0;
    // All three slots are written, so slots past `n` are zeroed rather than left with old bytes.
    for (int k = 0; k < kMaxFollowUps; ++k) {
        quint8 b = 0;
        if (k < n) {
            const FollowUp& f = c.followUps[size_t(k)];
            // Both 0 and 255 are stored as 127 for «Record ID».
            b = quint8((f.field == 0 || f.field == kRecordId ? kFollowUpRecordId : f.field) & 0x7F);
            if (f.swap)
                b |= 0x80;
            if (f.reverse)
                reverse |= quint8(1 << k);
        }
        def.setU8(kFollowUpOff + k, b);
    }
    // Only the low four bits belong to the reverse mask, so the high four bits are kept as they
    // were.
    def.setU8(kReverseOff, quint8((def.u8(kReverseOff) & 0xF0) | reverse));
}

// ---- extra options

QString ExtraOption::toText() const
{
    if (!isSet())
        return {};
    return QStringLiteral("%1;%2;%3").arg(flags).arg(start).arg(length);
}

ExtraOption ExtraOption::fromText(QStringView text)
{
    ExtraOption o;
    const QList<QStringView> parts = text.split(u';');
    // Fewer than three parts, or a part that is not an integer, give the default option: flags 0,
    // start 1, length 1.
    if (parts.size() < 3)
        return o;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int flags = parts[0].trimmed().toInt(&ok1);
    const int start = parts[1].trimmed().toInt(&ok2);
    const int length = parts[2].trimmed().toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return o;
    // Unknown flag bits are dropped, and start and length are clamped. For example, "9;0;5000"
    // becomes flags 1, start 1, length 4094.
    o.flags = flags & 0x7;
    o.start = qBound(1, start, kExtraMax);
    o.length = qBound(1, length, kExtraMax);
    return o;
}

ExtraOptions extraOptions(const AddressFile& file, int field)
{
    ExtraOptions all;
    // «Record ID» is stored under number 0.
    const int number = field == kRecordId ? 0 : field;
    const QString value = file.options.value(QStringLiteral("KSS"), number);
    if (value.isEmpty())
        return all;
    // The parts are tab-separated, one for the main field and one for each follow-up. Missing
    // parts stay at the default.
    const QStringList parts = value.split(u'\t');
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        all[size_t(i)] = ExtraOption::fromText(parts[i]);
    return all;
}

void setExtraOptions(AddressFile& file, int field, const ExtraOptions& options)
{
    const int number = field == kRecordId ? 0 : field;
    const bool any =
        std::any_of(options.begin(), options.end(), [](const ExtraOption& o) { return o.isSet(); });
    // Without any set part, the option is removed, so unchanged fields leave nothing in the file.
    if (!any) {
        file.options.DelData(QStringLiteral("KSS"), number);
        return;
    }
    QString value;
    // Every part, including the last and the unset ones (empty text), ends with a tab, so each
    // part keeps its position.
    for (const ExtraOption& o : options)
        value += o.toText() + u'\t';
    file.options.SetData(QStringLiteral("KSS"), number, value);
}

QString ApplyExtraSort(QStringView s, const ExtraOption& option)
{
    QString part = extraPart(s, option);
    // A numeric part becomes its magnitude padded with zeros to 15 characters, with a leading '-'
    // for negative values. Because the padding is fixed, equal-signed positive values compare as
    // text in numeric order.
    if (option.flags & ExtraOption::Numeric) {
        const qint64 v = numericPart(part);
        const QString digits =
            QString::number(decimaltext::magnitudeOf(v)).rightJustified(15, u'0');
        return v < 0 ? u'-' + digits : digits;
    }
    return part;
}

qint64 integerValue(QStringView text)
{
    // Each pass tries to read the whole text as an integer. On failure at the first character,
    // that character is dropped; otherwise the text is cut to the prefix read so far, which the
    // next pass reads in full. For example, "ab12x" becomes "b12x", then "12x", then "12", which
    // returns 12.
    while (!text.isEmpty()) {
        // Where reading the whole text as a decimal integer fails, or text.size().
        qsizetype i = 0;
        const bool negative = text[0] == u'-';
        if (text[0] == u'-' || text[0] == u'+')
            ++i;
        quint64 magnitude = 0;
        // A negative number may reach one more than the positive limit, so the most negative int64
        // can still be read.
        const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                       : quint64(std::numeric_limits<qint64>::max());
        const qsizetype firstDigit = i;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            const quint64 d = quint64(c - u'0');
            // A digit that would pass the limit ends the number. For example, twenty 9s read as
            // eighteen 9s.
            if (magnitude > (limit - d) / 10)
                break;
            magnitude = magnitude * 10 + d;
        }
        if (i == firstDigit)
            i = 0; // no digit: the reading fails at the first character
        if (i == text.size())
            return negative ? qint64(0 - magnitude) : qint64(magnitude);
        text = i == 0 ? text.mid(1) : text.left(i);
    }
    return 0;
}

QString extraOptionSummary(const ExtraOption& o)
{
    if (!o.isSet())
        return {};
    const bool useLength = o.flags & ExtraOption::UseLength;
    QString s;
    // Counting from the end, or a start of 0 or less, uses the "last characters" wording.
    if ((o.flags & ExtraOption::FromEnd) || o.start <= 0) {
        s = useLength
                ? QStringLiteral("Neem kar. %1 van achter, lengte %2. ").arg(o.start).arg(o.length)
                : QStringLiteral("Gebruik laatste %1 karakters. ").arg(o.start);
    } else {
        // The last character is start + length - 1, so start 2 with length 3 reads "2 t/m 4".
        s = useLength ? QStringLiteral("Gebruik karakter: %1 t/m %2. ")
                            .arg(o.start)
                            .arg(o.start + o.length - 1)
                      : QStringLiteral("Gebruik vanaf karakter: %1. ").arg(o.start);
    }
    if (o.flags & ExtraOption::Numeric)
        s += QStringLiteral("Numeriek = Ja");
    return s;
}

// ---- text steps

QString sortUpper(QStringView text)
{
    QString s = text.toString();
    for (QChar& c : s)
        c = QChar(upperUnit(c.unicode()));
    return s;
}

QString foldAccents(QStringView text, bool markers)
{
    // Only the first 40 characters are folded; the rest are copied unchanged.
    const qsizetype n = qMin<qsizetype>(text.size(), kFoldLimit);
    qsizetype first = 0;
    // Characters up to 126 are never folded. When nothing in the folded range folds, the text is
    // returned as it is.
    while (first < n &&
           (text[first].unicode() <= 126 || !accents::foldedLatin1(text[first].unicode())))
        ++first;
    if (first == n)
        return text.toString();
    QString out;
    out.reserve(text.size() + (markers ? n - first : 0));
    out += text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t f = (i < n && c > 126) ? accents::foldedLatin1(c) : 0;
        if (!f) {
            out += QChar(c);
            continue;
        }
        out += QChar(f);
        if (markers)
            out += QChar(f > u'Z' ? 0xFE : 0xFF);
    }
    return out;
}

// ---- grid columns

std::vector<int> gridColumnFields(const AddressFile& file)
{
    // When the header shows the «Record ID» column, it takes grid column 1 and each field column
    // moves one place right.
    const int shift =
        (file.header.u8(AddressFileHeader::DisplayOff) & kRecordIdColumnShown) ? 1 : 0;
    int last = 0;
    for (int f = 1; f <= file.fields.count(); ++f)
        last = qMax(last, int(file.fields.at(f).u8(FieldDef::GridColumnOff)));
    // The vector covers the highest grid column, and unused columns stay -1. For example, fields
    // at grid columns 1 and 3 with «Record ID» shown give {-1, 0, f1, -1, f3}.
    std::vector<int> columns(size_t(1 + shift + last), -1);
    if (shift)
        columns[1] = 0;
    for (int f = 1; f <= file.fields.count(); ++f) {
        const int c = file.fields.at(f).u8(FieldDef::GridColumnOff);
        if (c > 0)
            columns[size_t(c + shift)] = f;
    }
    return columns;
}

int columnOfField(const std::vector<int>& columns, int field)
{
    // Both 255 and 0 find the «Record ID» column. The search starts at 1 to skip the selection
    // column.
    if (field == kRecordId)
        field = 0;
    for (size_t c = 1; c < columns.size(); ++c)
        if (columns[c] == field)
            return int(c);
    return -1;
}

// ---- automatic sort, sort run, title click

std::optional<SortRequest> autoSortRequest(const AddressFile& file, AutoSortMoment moment,
                                           int editedField)
{
    const int field = autoSortField(file);
    const quint16 word = optionWord(file);
    if (field != kAutoSortRecordId && !file.fields.isValid(field))
        return std::nullopt;
    if (moment == AutoSortMoment::AfterOpen && !(word & SortAfterOpen))
        return std::nullopt;
    // After an edit, the sort runs only when the filter is off and the edited field is the
    // automatic sort field itself.
    if (moment == AutoSortMoment::AfterEdit &&
        (!(word & SortAfterEdit) || file.filter.isOn() || editedField != field))
        return std::nullopt;
    SortRequest r;
    r.field = field;
    r.ascending = !(word & AutoSortDescending);
    return r;
}

SortRequest resolveSortOp(const std::vector<int>& columns, int fieldOrColumn, int op,
                          const SortMarker& marker, bool groupToggle)
{
    SortRequest r;
    if (op & OpToggle) {
        const int column = fieldOrColumn;
        const int field =
            column >= 1 && column < int(columns.size()) ? columns[size_t(column)] : -1;
        // The column's field sorts descending only when colSorted equals field + 1, that is, when
        // this field was last sorted ascending. For example, after an ascending sort on field 4
        // (colSorted 5), the next click sorts descending; after that, colSorted is 0 and the click
        // after sorts ascending again.
        op = (field + 1 == marker.colSorted) ? 0 : OpAscending;
        // A column outside the table, or the «Record ID» column, sorts on «Record ID».
        r.field = field <= 0 ? kRecordId : field;
    } else {
        r.field = fieldOrColumn;
    }
    r.ascending = op & OpAscending;
    r.groupSelected = (op & OpGroupSelected) || groupToggle;
    return r;
}

SortMarker markerAfterSort(const std::vector<int>& columns, int field, bool ascending)
{
    SortMarker m;
    m.sortedCol = columnOfField(columns, field);
    // colSorted is set only after an ascending sort on a column 1..101. Otherwise it stays 0, so
    // the next toggle sorts ascending.
    if (ascending && m.sortedCol >= 1 && m.sortedCol <= 101)
        m.colSorted = columns[size_t(m.sortedCol)] + 1;
    return m;
}

std::optional<SortRequest> requestFromMessage(int code, int field, bool groupToggle)
{
    int op = 0;
    switch (code) {
    case 5:
        op = OpAscending;
        break;
    case 6:
        op = OpAscending | OpGroupSelected;
        break;
    case 13:
        op = 0;
        break;
    default:
        return std::nullopt;
    }
    // Without OpToggle, the empty column table and marker are not used and `field` passes through
    // unchanged.
    return resolveSortOp({}, field, op, {}, groupToggle);
}

std::optional<SortRequest> headerClickRequest(const std::vector<int>& columns,
                                              const HeaderClick& click, const SortMarker& marker,
                                              bool groupToggle)
{
    // A click with Shift, Ctrl or Alt held, the end of a column drag, or at most one record row
    // starts no sort.
    if (click.modifiers || click.endedColumnDrag || click.recordRows <= 1)
        return std::nullopt;
    if (click.column < 1 || click.column >= int(columns.size()))
        return std::nullopt;
    const int field = columns[size_t(click.column)];
    // A column without a field, or the «Record ID» column while it shows row numbers, is not
    // sortable.
    if (field < 0 || (field == 0 && click.rowNumbers))
        return std::nullopt;
    return resolveSortOp(columns, click.column, OpToggle, marker, groupToggle);
}

} // namespace sortkey

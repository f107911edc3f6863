/*
 * Runs the criteria of the query form over the records of an address file. `prepare` turns each
 * field's criterion into a `Prepared` item once: a special, a date, a choice mask, or a text with
 * a match mode and an optional byte needle. For each record, `score` gives one item's score D, and
 * `passes` combines the verdicts with AND or OR. `Selection::run` walks the grid rows and,
 * depending on the mode, selects every match, filters on the matches, or stops at the first one;
 * it then shows a message and records whether the next F3 starts over. Around this sit the
 * option-byte setters, the date-criterion reader, the sorted criteria list and the reading of a
 * criterion back from record 0.
 */
#include "selection.h"

#include "core/addressfile.h"
#include "core/holidays.h"
#include "core/linkkind.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "filtercondition.h"
#include "formulavalues.h"
#include "textmatch.h"

#include <QList>
#include <algorithm>

namespace {

// The types whose criterion `criterionFromQueryRecord` takes from the "SRC" option entry instead
// of from record 0.
bool isAutomaticType(int type)
{
    return type == 35 || type == 36 || type == 55 || type == 56 || type == 40 || type == 41;
}

// Types 1–6, 10, 11 and 99 score as `Kind::Logic`: a plain position lookup in the print text, with
// no wildcards and no accent folding.
bool isLogicType(int type)
{
    return (type >= 1 && type <= 6) || type == 10 || type == 11 || type == 99;
}

// The text a record's value is compared as: the display text where the user thinks in it
// (texts, choice items, stamps, formulas, times), else the stored value.
QString comparableText(const TGegevens& rec, int field, int type,
                       const FormulaValues* formulas = nullptr)
{
    // Types 40 and 41 go to the formula engine when one is set; without it they fall into the case
    // list below and use `PrintStr`.
    if (formulas && (type == 40 || type == 41))
        return formulas->formulaDisplay(rec, field);
    switch (type) {
    case 0:
    case 15:
    case 24:
    case 25:
    case 34:
    case 35:
    case 36:
    case 40:
    case 41:
    case 55:
    case 56:
    case 64:
        return rec.PrintStr(field);
    default:
        break;
    }
    // Other types compare by stored kind: text as it is, integers in decimal, reals and money
    // through `StraightStr(field, 1)`. Any other kind gives an empty string, which the Empty
    // special counts as empty.
    const FieldValue v = rec.VeldStr(field);
    switch (v.kind()) {
    case FieldValue::Kind::Text:
        return v.toText();
    case FieldValue::Kind::Integer:
        return QString::number(v.toInteger());
    case FieldValue::Kind::Real:
    case FieldValue::Kind::Money:
        return rec.StraightStr(field, 1);
    default:
        return {};
    }
}

bool isHoliday(const HolidayCalendar* holidays, const dateformat::DateParts& parts)
{
    // No calendar or an invalid date means no holiday; a date is a holiday when the calendar gives
    // it a non-empty name.
    return holidays && parts.isValid() && !holidays->holidayName(parts.date()).isEmpty();
}

bool allStars(QStringView text)
{
    // Empty text is not "all stars". `prepare` tests "*" first, so only two or more stars mean
    // Empty.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'*'; });
}

// A criterion made ready for the records: specials recognised, stars turned into the
// matcher's mode, case and accents prepared once.
struct Prepared
{
    // Criteria answered without the text matcher.
    enum class Special
    {
        None,
        Empty,
        Filled,
        NotLink,
        Holiday
    };
    // How `score` compares a non-special criterion.
    enum class Kind
    {
        Text,
        Logic,
        Choices,
        Date
    };

    int field = 0;
    int type = 0;
    Special special = Special::None;
    Kind kind = Kind::Text;
    bool containsKind = false; // the verdict is "D > 0" instead of "D = 1"
    QString text;
    // The matcher mode: 3 when anything may follow, 2 when only something may precede, 0 for the
    // whole value. Begins-with and contains both get 3; `containsKind` then tells them apart
    // through the verdict.
    int mode = 0;
    // The record's text is accent-folded only in an accent-insensitive file and only when the
    // criterion itself has no accents, so typed accents still count.
    bool foldValue = false;
    // A "contains" criterion of plain ASCII on a plain text field is matched on the stored
    // bytes of the records whose line is ASCII too: no text is decoded for them.
    QByteArray asciiNeedle;
    // 1-based line of the record's string data read by the byte path.
    int textLine = 0;
    // The required state of each choice, compared only on the bits of `choicesSet`.
    quint64 choices = 0;
    quint64 choicesSet = 0;
    // Criterion date parts; 0 means any, day 99 asks for invalid dates and day 88 for holidays.
    dateformat::DateParts date;
};

struct Preparation
{
    std::vector<Prepared> items;
    bool wildcards = true;
    bool caseSensitive = false;
    // Set when some date criterion has day 99; reported with "Ongeldige Datum".
    bool invalidDateSearch = false;
    /// The date order of a date field whose criterion is no date, -1 when all are.
    int notADateOrder = -1;
    // Attached by `run` after `prepare`, which leaves it null.
    const FormulaValues* formulas = nullptr;
};

// Text fields whose compared text is the stored line itself (no name swap, not global).
bool plainTextField(const AddressFile& file, int field)
{
    const FieldDef& d = file.fields.at(field);
    const int type = d.type();
    // A set bit 0x01 in the byte at `Flags18Off` also excludes the field.
    return (type == 0 || type == 7 || type == 15 || type == 64) && !d.isGlobal() &&
           !(d.u8(FieldDef::Flags18Off) & 0x01);
}

bool isPlainAscii(QStringView text, bool wildcards)
{
    // Only printable ASCII qualifies. With wildcards, '*' and '?' are refused because they need
    // the wildcard matcher. An empty text is refused, so an empty `asciiNeedle` marks "no byte
    // path" in `score`.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [wildcards](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F &&
               !(wildcards && (c == u'*' || c == u'?'));
    });
}

// The 1-based position of `needle` (upper-cased unless `caseSensitive`) in an ASCII line, 0
// when absent; -1 when the line is not ASCII, where upper-casing, accent folding and character
// positions need the decoded text.
int asciiContains(QByteArrayView line, const QByteArray& needle, bool caseSensitive)
{
    // OR-ing every byte reveals any byte with the high bit set; such a line returns -1 and `score`
    // falls back to the decoded text.
    const auto* h = reinterpret_cast<const uchar*>(line.data());
    const qsizetype n = line.size();
    uchar high = 0;
    for (qsizetype i = 0; i < n; ++i)
        high |= h[i];
    if (high & 0x80)
        return -1;
    // The needle was already upper-cased in `prepare` unless the search is case-sensitive, so only
    // the line's 'a'..'z' are raised here. The needle is never empty, so `w[0]` exists.
    const auto* w = reinterpret_cast<const uchar*>(needle.constData());
    const qsizetype m = needle.size();
    const auto up = [caseSensitive](uchar c) {
        return !caseSensitive && c >= 'a' && c <= 'z' ? uchar(c - 0x20) : c;
    };
    // Plain left-to-right scan returning the first hit, for example needle "AN" in "Jan": the line
    // reads "JAN" and the hit at i=1 gives 2.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (up(h[i]) != w[0])
            continue;
        qsizetype j = 1;
        while (j < m && up(h[i + j]) == w[j])
            ++j;
        if (j == m)
            return int(i + 1);
    }
    return 0;
}

Preparation prepare(const AddressFile& file, const QueryCriteria& criteria,
                    const QueryOptions& options)
{
    Preparation out;
    out.wildcards = options.wildcards();
    out.caseSensitive = options.caseSensitive();
    const bool wild = out.wildcards;
    const bool accentSensitive = accentSensitiveSearch(file);
    const int method = int(options.method());
    // Criteria arrive in field order; a criterion on an invalid field number is dropped.
    for (const FieldCriterion& c : criteria.items()) {
        if (!file.fields.isValid(c.field))
            continue;
        Prepared p;
        p.field = c.field;
        p.type = file.fields.at(c.field).type();
        // Type 37 text is trimmed, as `criterionFromQueryRecord` reads it.
        QString text = p.type == 37 ? c.text.trimmed() : c.text;
        p.containsKind = method == 2 || method == 3 || (wild && text.startsWith(u'*'));
        if (wild) {
            // Specials exist only with wildcards: "*" means filled, "**" or more means empty, "\@"
            // on a field of kind 2 means not a link, and "\f" in any case means holiday. Without
            // wildcards these are plain text.
            if (text == u"*")
                p.special = Prepared::Special::Filled;
            else if (allStars(text))
                p.special = Prepared::Special::Empty;
            else if (text == u"\\@" && file.fields.IsFieldKind(2, c.field))
                p.special = Prepared::Special::NotLink;
            else if (text.compare(u"\\f", Qt::CaseInsensitive) == 0)
                p.special = Prepared::Special::Holiday;
        }
        // A special needs none of the preparation below.
        if (p.special != Prepared::Special::None) {
            out.items.push_back(std::move(p));
            continue;
        }
        if (p.type == 33) {
            p.kind = Prepared::Kind::Date;
            // The date order is the low two bits of the display byte, capped at 2, so a value of 3
            // reads as year-month-day.
            const int order = qMin(2, file.fields.at(c.field).u8(FieldDef::DisplayOff) & 0x03);
            // Non-empty date parts from the query record win over parsing the text.
            p.date = c.date && !c.date->isEmpty() ? *c.date : parseDateCriterion(text, order);
            // Parts that cannot be read stand for any ("x-3-y" is any day in March), but a
            // criterion without a single readable part is no date.
            if (p.date.isEmpty() && !text.trimmed().isEmpty())
                out.notADateOrder = order;
            if (p.date.day == 99)
                out.invalidDateSearch = true;
            out.items.push_back(std::move(p));
            continue;
        }
        if (p.type == 24 && (c.choices || c.choicesSet)) {
            p.kind = Prepared::Kind::Choices;
            p.choices = c.choices;
            // Without an explicit set mask, only the choices that are on are checked.
            p.choicesSet = c.choicesSet ? c.choicesSet : c.choices;
            out.items.push_back(std::move(p));
            continue;
        }
        p.kind = isLogicType(p.type) ? Prepared::Kind::Logic : Prepared::Kind::Text;
        bool precede = method == 2 || method == 3;
        bool follow = method == 0 || method == 2;
        if (wild) {
            // Outer stars are stripped and widen the match; inner ones stay for the matcher.
            // Example with Equal and "*an*": from=1, to=3, text "an", precede and follow true, so
            // mode 3; the leading star also makes `containsKind` true.
            qsizetype from = 0;
            while (from < text.size() && text[from] == u'*')
                ++from;
            qsizetype to = text.size();
            while (to > from && text[to - 1] == u'*')
                --to;
            precede = precede || from > 0;
            follow = follow || to < text.size();
            text = text.sliced(from, to - from);
        }
        p.mode = follow ? 3 : (precede ? 2 : 0);
        p.foldValue = !accentSensitive && !textmatch::hasAccents(text);
        // Upper-cased once here rather than for every record.
        p.text = out.caseSensitive ? text : textmatch::upperForSearch(text);
        // The byte path is used only for text criteria in mode 3 on plain text fields; the
        // position it returns serves both begins-with (D = 1) and contains (D > 0).
        if (p.kind == Prepared::Kind::Text && p.mode == 3 && plainTextField(file, c.field) &&
            isPlainAscii(p.text, wild)) {
            p.asciiNeedle = p.text.toLatin1();
            p.textLine = file.fields.at(c.field).textLine();
        }
        out.items.push_back(std::move(p));
    }
    return out;
}

// The score D of one criterion for the record at list index `index`.
int score(const AddressFile& file, int index, const Prepared& p, const Preparation& prep,
          const HolidayCalendar* holidays)
{
    // The value is read from the record `CalcMRec` gives for this list index and field.
    const TGegevens& rec = file.records.RecordAt(file.recordNummer.CalcMRec(file, index, p.field));
    if (p.special == Prepared::Special::Holiday) {
        const dateformat::DateParts d = dateformat::parseStoredDate(rec.VeldStr(p.field).toText());
        // Only date fields (type 33) can be on a holiday.
        return p.type == 33 && isHoliday(holidays, d) ? 1 : 0;
    }
    if (p.special == Prepared::Special::Empty || p.special == Prepared::Special::Filled) {
        // Blank-only values count as empty; D is 1 or 0.
        const bool empty = comparableText(rec, p.field, p.type, prep.formulas).trimmed().isEmpty();
        return empty == (p.special == Prepared::Special::Empty) ? 1 : 0;
    }
    if (p.special == Prepared::Special::NotLink)
        return LinkKind(comparableText(rec, p.field, p.type, prep.formulas)).isLink() ? 0 : 1;

    switch (p.kind) {
    case Prepared::Kind::Date: {
        const dateformat::DateParts v = dateformat::parseStoredDate(rec.VeldStr(p.field).toText());
        const dateformat::DateParts& c = p.date;
        // A zero month or year in the criterion matches any. For example, criterion 0-3-0 against
        // a stored 12-3-2020: the month agrees and day 0 gives 1.
        if ((c.month && c.month != v.month) || (c.year && c.year != v.year))
            return 0;
        if (c.day == 99)
            return v.day && v.month && v.year && !v.isValid() ? 1 : 0;
        if (c.day == 88)
            return isHoliday(holidays, v) ? 1 : 0;
        return !c.day || c.day == v.day ? 1 : 0;
    }
    case Prepared::Kind::Choices: {
        const quint64 r = quint64(rec.VeldStr(p.field).toInteger());
        if (p.containsKind)
            return (~(r ^ p.choices) & p.choicesSet) ? 1 : 0;
        return (r & p.choicesSet) == (p.choices & p.choicesSet) ? 1 : 0;
    }
    case Prepared::Kind::Logic: {
        QString v = rec.PrintStr(p.field);
        if (!prep.caseSensitive)
            v = textmatch::upperForSearch(v);
        // D is the 1-based position of the criterion in the print text, 0 when absent; "J" against
        // "J" gives 1.
        return int(v.indexOf(p.text) + 1);
    }
    case Prepared::Kind::Text:
        break;
    }
    if (!p.asciiNeedle.isEmpty()) {
        const QByteArrayView line =
            p.textLine > 0 ? rec.StrData().lineBytes(p.textLine - 1) : QByteArrayView();
        const int at = asciiContains(line, p.asciiNeedle, prep.caseSensitive);
        // -1 means the line is not ASCII; fall through to the decoded text.
        if (at >= 0)
            return at;
    }
    QString v = comparableText(rec, p.field, p.type, prep.formulas);
    // The record's text gets the same case and accent treatment the criterion got in `prepare`.
    textmatch::prepareForSearch(v, p.foldValue, !prep.caseSensitive);
    return textmatch::Match(p.text, v, p.mode, prep.wildcards);
}

// Whether the record passes the criteria; `firstField` receives the first field whose
// criterion held.
bool passes(const AddressFile& file, int index, const Preparation& prep, bool anyField,
            const HolidayCalendar* holidays, int* firstField)
{
    // AND starts true and OR starts false. `run` never calls this with no items.
    bool result = !anyField;
    for (const Prepared& p : prep.items) {
        const int d = score(file, index, p, prep, holidays);
        // Without `containsKind`, the match must sit at position 1: begins-with or equal.
        const bool verdict = p.containsKind ? d > 0 : d == 1;
        // Only the first holding field is kept, which requires the caller to pass 0.
        if (verdict && *firstField == 0)
            *firstField = p.field;
        if (anyField) {
            // With OR, the loop stops at the first holding criterion; otherwise the last verdict
            // stands as false.
            result = verdict;
            if (result)
                break;
        } else if (!verdict) {
            // Later fields cannot change an AND any more.
            result = false;
            break;
        }
    }
    return result;
}

int countSelected(const AddressFile& file)
{
    int n = 0;
    // List index 0 is the query record, so counting starts at 1.
    for (int i = 1; i < file.records.count(); ++i)
        n += file.records.RecordAt(i).GetSelected() ? 1 : 0;
    return n;
}

std::vector<int> selectedIndices(const AddressFile& file)
{
    std::vector<int> out;
    for (int i = 1; i < file.records.count(); ++i)
        if (file.records.RecordAt(i).GetSelected())
            out.push_back(i);
    return out;
}

// A two-digit year is widened; other positive numbers are taken as they are.
int datePart(QStringView part, bool year)
{
    part = part.trimmed();
    bool ok = false;
    const int n = part.toInt(&ok);
    // A non-number, zero, a negative or an explicit '+' gives 0, meaning any. A year of one or two
    // digits is widened, while "2020" stays as it is.
    if (!ok || n <= 0 || part.startsWith(u'+'))
        return 0;
    if (year && part.size() <= 2)
        return dateformat::widenYear(n);
    return n;
}

} // namespace

void QueryOptions::setOnlySelected(bool on)
{
    setBit(kOnlySelected, on);
    // Searching only the selection forces a new selection.
    if (on)
        setBit(kNewSelection, true);
}

void QueryOptions::setNewSelection(bool on)
{
    setBit(kNewSelection, on);
    // Adding to the selection clears "only selected".
    if (!on)
        setBit(kOnlySelected, false);
}

QueryOptions QueryOptions::fromFile(const AddressFile& file)
{
    return QueryOptions{file.settings.u8(kSettingsOffset)};
}

void QueryOptions::store(AddressFile& file) const
{
    file.settings.setU8(kSettingsOffset, bits);
}

dateformat::DateParts parseDateCriterion(QStringView text, int order)
{
    text = text.trimmed();
    QList<QStringView> parts;
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    // A 6- or 8-digit block has 2 or 4 year digits. In order 2, "20240315" splits into "2024",
    // "03", "15"; otherwise "150324" splits into "15", "03", "24", and the switch below maps the
    // parts by order.
    if (digitsOnly && (text.size() == 6 || text.size() == 8)) {
        const qsizetype yearDigits = text.size() - 4;
        if (order == 2)
            parts = {text.first(yearDigits), text.sliced(yearDigits, 2), text.last(2)};
        else
            parts = {text.first(2), text.sliced(2, 2), text.sliced(4)};
    } else {
        // Empty parts keep their place ("-3-"); blanks separate only when nothing else does.
        const bool marked = text.contains(u'-') || text.contains(u'/') || text.contains(u'.');
        if (marked) {
            qsizetype start = 0;
            // Running to `size()` emits the last part; "-3-" gives "", "3", "".
            for (qsizetype i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == u'-' || text[i] == u'/' || text[i] == u'.') {
                    parts.append(text.sliced(start, i - start));
                    start = i + 1;
                }
            }
        } else {
            parts = text.split(u' ', Qt::SkipEmptyParts);
        }
    }
    // Missing parts are padded and read as 0 (any).
    while (parts.size() < 3)
        parts.append(QStringView());
    dateformat::DateParts d;
    switch (order) {
    case 1:
        d.month = datePart(parts[0], false);
        d.day = datePart(parts[1], false);
        d.year = datePart(parts[2], true);
        break;
    case 2:
        d.year = datePart(parts[0], true);
        d.month = datePart(parts[1], false);
        d.day = datePart(parts[2], false);
        break;
    default:
        d.day = datePart(parts[0], false);
        d.month = datePart(parts[1], false);
        d.year = datePart(parts[2], true);
    }
    return d;
}

void QueryCriteria::set(FieldCriterion c)
{
    // A criterion is empty when it has no text, no choice bits and no non-empty date.
    const bool empty =
        c.text.isEmpty() && c.choices == 0 && c.choicesSet == 0 && (!c.date || c.date->isEmpty());
    // Binary search keeps `m_items` sorted by field, with one entry per field.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), c.field,
                               [](const FieldCriterion& a, int f) { return a.field < f; });
    const bool present = it != m_items.end() && it->field == c.field;
    if (empty) {
        if (present)
            m_items.erase(it);
    } else if (present) {
        *it = std::move(c);
    } else {
        m_items.insert(it, std::move(c));
    }
}

void QueryCriteria::setText(int field, const QString& text)
{
    FieldCriterion c;
    c.field = field;
    c.text = text;
    set(std::move(c));
}

void QueryCriteria::remove(int field)
{
    set(FieldCriterion{field, {}, 0, 0, std::nullopt});
}

const FieldCriterion* QueryCriteria::find(int field) const
{
    for (const FieldCriterion& c : m_items)
        if (c.field == field)
            return &c;
    return nullptr;
}

FieldCriterion criterionFromQueryRecord(const AddressFile& file, int field)
{
    FieldCriterion c;
    c.field = field;
    // An invalid field or a list without the query record gives a criterion with empty text.
    if (!file.fields.isValid(field) || file.records.count() < 1)
        return c;
    const FieldDef& d = file.fields.at(field);
    const int type = d.type();
    const TGegevens& query = file.records.RecordAt(0);
    if (isAutomaticType(type)) {
        c.text = file.options.value(QStringLiteral("SRC"), d.key());
        return c;
    }
    switch (type) {
    case 25:
        c.text = query.PrintStr(field);
        // An empty item text becomes "**", which with wildcards asks for an empty value.
        if (c.text.isEmpty())
            c.text = QStringLiteral("**");
        break;
    case 24:
        c.choices = quint64(query.VeldStr(field).toInteger());
        break;
    case 33: {
        // The date control stores the parts it has; special criteria stay text.
        c.text = query.VeldStr(field).toText();
        // Only text made of digits and blanks is read as date parts; other text, such as "\f",
        // stays text.
        const bool digits = std::all_of(c.text.begin(), c.text.end(),
                                        [](QChar ch) { return ch.isDigit() || ch == u' '; });
        if (digits)
            c.date = dateformat::parseStoredDate(c.text);
        break;
    }
    case 37:
        c.text = query.VeldStr(field).toText().trimmed();
        break;
    default:
        if (isLogicType(type) && type != 10 && type != 11) {
            const int v = query.LogicValue(field);
            // A negative logic value means "no criterion" and gives empty text, which `set` drops.
            c.text = v < 0 ? QString() : (v ? QStringLiteral("J") : QStringLiteral("N"));
        } else if (isLogicType(type)) {
            c.text = query.PrintStr(field);
        } else {
            c.text = comparableText(query, field, type);
        }
    }
    return c;
}

bool accentSensitiveSearch(const AddressFile& file)
{
    return file.settings.u8(6) & 0x80;
}

void filterOnRecords(AddressFile& file, const std::vector<int>& passing)
{
    // The marks go through the filter's own operations: with the filter on the old marks are
    // saved first, so that a result without records falls back to them.
    for (int i = 1; i < file.records.count(); ++i)
        filter::ClearFTRAttr(file, i);
    // Reset to zero so that the count read just below reflects only the marks set in this call.
    file.filter.FilterCount = 0;
    for (int index : passing)
        filter::SetFTRAttr(file, index);
    filter::SetFilterReq(file.filter, file.filter.FilterCount > 0);
    filter::SetFilter(file, true);
}

SelectionResult Selection::run(AddressFile& file, const QueryCriteria& criteria,
                               const QueryOptions& options, SelectionMode mode, int currentRow,
                               MessageAsker* asker, const HolidayCalendar* holidays)
{
    SelectionResult r;
    // `prepare` leaves `formulas` null; it is attached here.
    Preparation prep = prepare(file, criteria, options);
    prep.formulas = m_formulas;
    // Without criteria nothing runs, and the F3 state is left as it was.
    if (prep.items.empty())
        return r;
    if (prep.notADateOrder >= 0) {
        // Read as a date it would be no criterion at all and select every record.
        r.refusedCode = int(MessageCode::InvalidDateDayMonthYear) + prep.notADateOrder;
        if (asker)
            ShowMessageCode(*asker, r.refusedCode);
        return r;
    }
    r.ran = true;
    r.invalidDateSearch = prep.invalidDateSearch;
    const HolidayCalendar* calendar = holidays ? holidays : file.holidays;
    RecordList& list = file.records;
    // Captured before `filterOnRecords` can turn the filter on.
    const bool filterWasOn = file.filter.isOn();

    const int lastRow = list.LastRow();
    int startRow = 1;
    // "Verder" starts after the current row. From the last row, or without a current row, it
    // starts again at row 1.
    if (mode == SelectionMode::SearchOn && currentRow >= 1 && currentRow < lastRow)
        startRow = currentRow + 1;
    const bool selecting = mode == SelectionMode::Select;
    const bool newSelection = selecting && options.newSelection();
    const int selectedAtStart = countSelected(file);
    // "Only selected" is ignored when nothing is selected, so every record is examined.
    const bool onlySelected = options.onlySelected() && selectedAtStart > 0;
    r.selectedBefore = newSelection ? 0 : selectedAtStart;

    bool stopped = false;
    for (int row = startRow; row <= lastRow; ++row) {
        const int index = list.RowToIndex(row);
        if (!list.isRecord(index))
            continue;
        TGegevens& rec = list.RecordAt(index);
        if (onlySelected && !rec.GetSelected())
            continue;
        // A new selection clears each examined record's mark before testing it, so non-matches end
        // up unselected.
        if (newSelection)
            rec.SetSelected(false);
        int field = 0;
        if (!passes(file, index, prep, options.anyField(), calendar, &field))
            continue;
        r.matches.push_back(index);
        if (selecting) {
            rec.SetSelected(true);
        } else if (mode != SelectionMode::Filter) {
            r.foundRow = row;
            r.foundIndex = index;
            r.foundField = field;
            stopped = true;
            break;
        }
    }
    r.reachedEnd = !stopped;
    // Select and Filter never stop early, so F3 starts from row 1 after them, as after a search
    // that found nothing.
    m_fromStart = r.reachedEnd;

    const auto show = [&](MessageCode code, const QString& extra) {
        if (asker)
            ShowMessageCode(*asker, int(code), extra, filterWasOn);
    };
    switch (mode) {
    case SelectionMode::Select:
        r.selectedAfter = countSelected(file);
        // The marks need no redraw only when a filter is about to show a non-empty selection.
        r.refreshSelection = !(options.activateFilter() && r.selectedAfter > 0);
        if (r.selectedAfter > r.selectedBefore) {
            if (options.activateFilter()) {
                // The filter covers every selected record, not only this run's matches.
                filterOnRecords(file, selectedIndices(file));
                r.filterActivated = true;
            } else {
                show(MessageCode::RecordsSelected, QString::number(r.selectedAfter));
            }
        } else {
            show(MessageCode::NoNewRecordSelected, {});
        }
        break;
    case SelectionMode::Filter:
        if (!r.matches.empty()) {
            filterOnRecords(file, r.matches);
            r.filterActivated = true;
        } else {
            show(MessageCode::NotFound, {});
        }
        break;
    default:
        // Searches report only when nothing was found, adding "Ongeldige Datum" for a day-99
        // search.
        if (!stopped)
            show(MessageCode::NotFound,
                 r.invalidDateSearch ? QStringLiteral("Ongeldige Datum") : QString());
    }
    return r;
}

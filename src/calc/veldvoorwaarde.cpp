/*
 * Keeps conditional formatting rules as fixed-layout PrintItem records, offers the operators that
 * suit each kind of source field, and evaluates the rules for one record and field.
 * TVeldVoorwaarde::read and write map a rule to and from byte offsets in its item. The voorwaarde
 * helpers classify fields, resolve stored condition texts and decode relative dates. RuleEvaluator
 * walks the file's rule list in order and tests each relevant rule through test; depending on the
 * mode it fills a CellLook, reports header or label choices through callbacks, selects the record,
 * or switches a logic field. A one-entry verdict cache is shared across calls and is cleared
 * whenever a logic action stores a value.
 */
#include "veldvoorwaarde.h"

#include "formulaengine.h"
#include "texttemplate.h"

#include "core/ansi.h"
#include "core/clock.h"
#include "core/fieldformat.h"
#include "core/holidays.h"
#include "search/filtercondition.h"

#include <QTime>
#include <algorithm>

namespace {

// Option key under which long condition texts are kept; conditionText reads from it and clearRules
// removes every entry under it.
const QString kVvo = QStringLiteral("VVO");

// Byte offsets of a rule inside its PrintItem; the second text begins right after the first, 20 +
// 31 = 51.
enum Offset
{
    SourceOff = 0,
    TargetOff = 1,
    FlagsOff = 2,
    StyleOff = 3,
    OperatorOff = 4,
    OptionOff = 8,
    BackgroundOff = 12,
    TextColourOff = 16,
    Value1Off = 20,
    Value2Off = 51,
    TextCapacity = 31,
};

// Target kinds.
constexpr int kOnSource = 0;
// Results of targetKind, which tell what a rule with its own target acts on.
constexpr int kShapeTarget = 1;
constexpr int kHeaderTarget = 2;
constexpr int kLogicTarget = 3;
constexpr int kFieldTarget = 4;
constexpr int kLabelTarget = 5;

// A text that reads as a whole number; nothing otherwise.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Tries the patterns in order and takes the first valid one; e.g. "7:05" gives 25500 seconds, and
// text that fits no pattern gives nothing.
std::optional<int> secondsOf(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* pattern : {"H:mm:ss", "H:mm", "HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(pattern));
        if (time.isValid())
            return time.msecsSinceStartOfDay() / 1000;
    }
    return std::nullopt;
}

// Codes follow the text operator list in operators(): equal, not equal, starts with, does not
// start with, contains, does not contain; case matters unless the caller uppercases both sides.
bool compareText(quint32 op, const QString& v, const QString& t)
{
    switch (op) {
    case 0:
        return v == t;
    case 1:
        return v != t;
    case 2:
        return v.startsWith(t);
    case 3:
        return !v.startsWith(t);
    case 4:
        return v.contains(t);
    case 5:
        return !v.contains(t);
    default:
        return false;
    }
}

// Codes 0 to 5 compare with a alone; 6 and 7 test the inclusive range between a and b in either
// order, so a = 10, b = 5, v = 7 holds for 6.
template <class T> bool compareOrdered(quint32 op, T v, T a, T b)
{
    const T lo = std::min(a, b), hi = std::max(a, b);
    switch (op) {
    case 0:
        return v == a;
    case 1:
        return v != a;
    case 2:
        return v > a;
    case 3:
        return v < a;
    case 4:
        return v >= a;
    case 5:
        return v <= a;
    case 6:
        return v >= lo && v <= hi;
    case 7:
        return v < lo || v > hi;
    default:
        return false;
    }
}

} // namespace

// ---- the rule codec

TVeldVoorwaarde TVeldVoorwaarde::read(const PrintItem& item)
{
    // Each member is read from its fixed offset, and each text from at most TextCapacity bytes.
    TVeldVoorwaarde r;
    r.source = item.u8(SourceOff);
    r.target = item.u8(TargetOff);
    r.flags = item.u8(FlagsOff);
    r.style = item.u8(StyleOff);
    r.op = item.u32(OperatorOff);
    r.optionNumber = item.i32(OptionOff);
    r.background = item.i32(BackgroundOff);
    r.textColour = item.i32(TextColourOff);
    r.value1 = ansi::readShortText(item.data() + Value1Off, TextCapacity);
    r.value2 = ansi::readShortText(item.data() + Value2Off, TextCapacity);
    return r;
}

// Writes the same members at the same offsets that read uses; source and target are narrowed to
// one byte each.
PrintItem TVeldVoorwaarde::write() const
{
    PrintItem item;
    item.setU8(SourceOff, quint8(source));
    item.setU8(TargetOff, quint8(target));
    item.setU8(FlagsOff, flags);
    item.setU8(StyleOff, style);
    item.setU32(OperatorOff, op);
    item.setI32(OptionOff, optionNumber);
    item.setI32(BackgroundOff, background);
    item.setI32(TextColourOff, textColour);
    ansi::writeShortText(item.data() + Value1Off, TextCapacity, value1);
    ansi::writeShortText(item.data() + Value2Off, TextCapacity, value2);
    return item;
}

// ---- operators and values

namespace voorwaarde {

// Chooses which operators and which test apply to a source field. The checks run in this order, so
// a field that passes the first IsFieldKind test is Date whatever its type. Field 0 (the record
// ID) and unknown fields compare as Other.
Kind kindOf(const AddressFile& file, int field)
{
    if (field == 0)
        return Kind::Other; // the record ID
    const FieldTable& t = file.fields;
    if (!t.isValid(field))
        return Kind::Other;
    const FieldDef& d = t.at(field);
    const int type = d.type();
    if (t.IsFieldKind(0, field))
        return Kind::Date;
    if (type == 34 || ((type == 40 || type == 41) && (d.value32() & 0x0F) == 4))
        return Kind::Time;
    if (t.IsFieldKind(14, field) || type == 10 || type == 11)
        return Kind::Logic;
    if (type == 0 || type == 7 || type == 15 || type == 32 || type == 37 || type == 38 ||
        type == 64)
        return Kind::Text;
    // A choice list without its number option compares its text.
    if ((type == 24 || type == 25) && !(d.u8(FieldDef::OptionsOff) & 0x04))
        return Kind::Text;
    return Kind::Other;
}

// The stored operator code indexes these lists, so their order must match compareText,
// compareOrdered and the date codes in test. FILTER comes last at the index filterOperator
// returns, and Time gets no FILTER.
QStringList operators(Kind kind)
{
    const QStringList text = {QStringLiteral("Gelijk aan"), QStringLiteral("Niet gelijk aan"),
                              QStringLiteral("Begint met"), QStringLiteral("Begint niet met"),
                              QStringLiteral("Bevat"),      QStringLiteral("Bevat niet")};
    const QStringList numbers = {QStringLiteral("Gelijk aan"),
                                 QStringLiteral("Niet gelijk aan"),
                                 QStringLiteral("Groter dan"),
                                 QStringLiteral("Kleiner dan"),
                                 QStringLiteral("Groter of gelijk aan"),
                                 QStringLiteral("Kleiner of gelijk aan"),
                                 QStringLiteral("Tussen"),
                                 QStringLiteral("Niet tussen")};
    switch (kind) {
    case Kind::Text:
        return text + QStringList{QStringLiteral("FILTER")};
    case Kind::Logic:
        return {QStringLiteral("Aan of \"J\""), QStringLiteral("Uit of \"N\""),
                QStringLiteral("FILTER")};
    case Kind::Date:
        return {QStringLiteral("Gelijk aan"),
                QStringLiteral("Niet gelijk aan"),
                QStringLiteral("Na (jonger)"),
                QStringLiteral("Voor (ouder)"),
                QStringLiteral("Tussen"),
                QStringLiteral("Niet tussen"),
                QStringLiteral("Gelijk aan .. dagen"),
                QStringLiteral("Ouder dan .. dagen"),
                QStringLiteral("Jonger dan .. dagen"),
                QStringLiteral("Tussen (dagen)"),
                QStringLiteral("Niet tussen (dagen)"),
                QStringLiteral("FILTER")};
    case Kind::Time:
        return numbers;
    case Kind::Other:
        return numbers + QStringList{QStringLiteral("FILTER")};
    }
    return {};
}

// Index of FILTER in operators(kind): 6, 2, 11 and 8 follow the list lengths. Time gives -1, which
// no stored code matches, so a Time rule never filters.
int filterOperator(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return 6;
    case Kind::Logic:
        return 2;
    case Kind::Date:
        return 11;
    case Kind::Time:
        return -1;
    case Kind::Other:
        return 8;
    }
    return -1;
}

// Only these codes read value2 as a second bound: dates 4 and 5 (between dates) and 9 and 10
// (between day counts), and numbers 6 and 7.
bool isRange(Kind kind, quint32 op)
{
    if (kind == Kind::Date)
        return op == 4 || op == 5 || op == 9 || op == 10;
    if (kind == Kind::Time || kind == Kind::Other)
        return op == 6 || op == 7;
    return false;
}

// A positive optionNumber takes the text kept under kVvo; otherwise the two fixed-size texts are
// joined, so one condition can span both.
QString conditionText(const AddressFile& file, const TVeldVoorwaarde& rule)
{
    if (rule.optionNumber > 0)
        return file.options.value(kVvo, rule.optionNumber);
    return rule.value1 + rule.value2;
}

// The stored date is read as yyyymmdd. A part of 0 takes the record's own date, and a day of 32 or
// more, a month over 12 or a year over 9998 takes today's. E.g. "00000015" gives the 15th of the
// record's month and year. Any other length, a non-digit part or an invalid record date gives an
// invalid date.
QDate relativeDate(const QString& stored, const QDate& recordDate, const HolidayCalendar* holidays,
                   const QDate& today)
{
    const QString digits = stored.trimmed();
    if (digits.size() != 8 || !recordDate.isValid())
        return {};
    bool okY = false, okM = false, okD = false;
    int year = digits.left(4).toInt(&okY);
    int month = digits.mid(4, 2).toInt(&okM);
    int day = digits.right(2).toInt(&okD);
    if (!okY || !okM || !okD)
        return {};
    if (day == 88 || month == 88) {
        // Equal to the record's date exactly when that date is a holiday.
        const bool holiday = holidays && !holidays->holidayName(recordDate).isEmpty();
        return holiday ? recordDate : recordDate.addDays(1);
    }
    if (day >= 32)
        day = today.day();
    if (month > 12)
        month = today.month();
    if (year > 9998)
        year = today.year();
    if (day == 0)
        day = recordDate.day();
    if (month == 0)
        month = recordDate.month();
    if (year == 0)
        year = recordDate.year();
    // The day is clamped to the month's length, so a day of 31 in a 30-day month becomes 30
    // instead of an invalid date.
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

// Turns a typed count with a unit letter into days, using the first letter found in the order J,
// Y, W, M; e.g. "2W" gives 14, and "3M" gives 91 (3 × 30.4375 = 91.3125, truncated). Text with no
// letter, or with no whole number before the letter, comes back unchanged.
QString dayCountText(const QString& typed)
{
    const QString upper = typed.trimmed().toUpper();
    struct Unit
    {
        QChar letter;
        double factor;
    };
    // Years use the month factor (see the note in the user guide on day counts).
    const Unit units[] = {{u'J', 30.4375}, {u'Y', 30.4375}, {u'W', 7}, {u'M', 30.4375}};
    for (const Unit& u : units) {
        const qsizetype at = upper.indexOf(u.letter);
        if (at < 0)
            continue;
        const std::optional<int> n = wholeNumber(upper.left(at));
        if (!n)
            return typed;
        return QString::number(qint64(*n * u.factor));
    }
    return typed;
}

// Removes every rule and every option text under kVvo together, so no optionNumber is left
// pointing at an old text.
void clearRules(AddressFile& file)
{
    file.printItems.clear();
    file.options.DelData(kVvo, -1);
}

} // namespace voorwaarde

// ---- the evaluator

RuleEvaluator::RuleEvaluator(AddressFile& file, const FormulaEngine* formulas)
    : m_file(file), m_formulas(formulas)
{}

// Field 0, the record ID, always counts as present.
bool RuleEvaluator::fieldExists(int field) const
{
    return field == 0 || m_file.fields.isValid(field);
}

// Order matters. A target of 0 or equal to the source acts on the source cell. Then come shape
// targets above kShape, the three header slots, labels from kFreeLabel to 160, logic fields, and
// other fields. Anything unmatched falls back to the source.
int RuleEvaluator::targetKind(const TVeldVoorwaarde& rule) const
{
    const int t = rule.target;
    if (t == 0 || t == rule.source)
        return kOnSource;
    if (t > TVeldVoorwaarde::kShape)
        return kShapeTarget;
    if (t >= TVeldVoorwaarde::kHeaderLeft && t <= TVeldVoorwaarde::kHeaderLeft + 2)
        return kHeaderTarget;
    if (t >= TVeldVoorwaarde::kFreeLabel && t <= 160)
        return kLabelTarget;
    if (m_file.fields.IsFieldKind(14, t))
        return kLogicTarget;
    if (m_file.fields.isValid(t))
        return kFieldTarget;
    return kOnSource;
}

// Targets above FieldTable::kMaxFields are not checked against the field table here.
bool RuleEvaluator::skipped(const TVeldVoorwaarde& rule) const
{
    // A rule whose source or target field is gone is skipped, never moved to another field.
    return !fieldExists(rule.source) || (rule.target > 0 && rule.target <= FieldTable::kMaxFields &&
                                         !m_file.fields.isValid(rule.target));
}

// Items are decoded again on every call. Any live rule counts if it has kAllFields, targets the
// field, or has the field as source with no separate target.
bool RuleEvaluator::columnHasRules(int field) const
{
    for (const PrintItem& item : m_file.printItems) {
        const TVeldVoorwaarde r = TVeldVoorwaarde::read(item);
        if (skipped(r))
            continue;
        if ((r.flags & TVeldVoorwaarde::kAllFields) || r.target == field ||
            (r.target == 0 && r.source == field))
            return true;
    }
    return false;
}

// The first matching rule that has style bits wins, whether or not its condition holds.
int RuleEvaluator::styleOf(int field) const
{
    for (const PrintItem& item : m_file.printItems) {
        const TVeldVoorwaarde r = TVeldVoorwaarde::read(item);
        if (!skipped(r) && (r.target == field || (r.target == 0 && r.source == field)) &&
            (r.style & TVeldVoorwaarde::kStyleBits))
            return r.style & TVeldVoorwaarde::kStyleBits;
    }
    return 0;
}

// The first live rule that targets the field from a different source gives the choice; 0 when
// there is none.
int RuleEvaluator::displayChoiceOf(int field) const
{
    for (const PrintItem& item : m_file.printItems) {
        const TVeldVoorwaarde r = TVeldVoorwaarde::read(item);
        if (!skipped(r) && r.target == field && r.target != r.source)
            return r.choice();
    }
    return 0;
}

// An empty result means the rule cannot be decided, which the evaluator treats as false. A record
// equal to the record count is the totals row, which has no record: Text and Logic fail there,
// Date and Time cannot be decided, and Other compares the column total.
std::optional<bool> RuleEvaluator::test(const TVeldVoorwaarde& rule, int record)
{
    const bool totals = record == m_file.records.count();
    if (!totals && !m_file.records.isRecord(record))
        return std::nullopt;
    const voorwaarde::Kind kind = voorwaarde::kindOf(m_file, rule.source);
    const bool isFilter = int(rule.op) == voorwaarde::filterOperator(kind);
    // The master record holds the values of a linked record's master fields.
    const int holder = totals || rule.source == 0
                           ? record
                           : m_file.recordNummer.CalcMRec(m_file, record, rule.source);
    if (isFilter) {
        if (totals)
            return false;
        return filter::testCondition(m_file, voorwaarde::conditionText(m_file, rule), holder,
                                     rule.source, m_formulas);
    }
    // rec is null only for the totals row. Every branch that calls display returns before reaching
    // it on that row, and expanded checks rec itself.
    const TGegevens* rec = totals ? nullptr : &m_file.records.RecordAt(holder);
    const auto display = [&]() -> QString {
        if (rule.source == 0)
            return QString::number(rec->RecID());
        return m_formulas ? m_formulas->displayText(*rec, rule.source) : rec->PrintStr(rule.source);
    };
    const auto expanded = [&](const QString& t) {
        return m_formulas && rec && t.contains(u'{') ? expandTemplate(*m_formulas, *rec, t) : t;
    };

    switch (kind) {
    case voorwaarde::Kind::Text: {
        if (totals)
            return false;
        QString v = display();
        QString t = expanded(voorwaarde::conditionText(m_file, rule));
        // For type 32 sources, control characters and blanks are trimmed from both ends of the
        // condition, never from the value.
        if (m_file.fields.isValid(rule.source) && m_file.fields.at(rule.source).type() == 32) {
            const auto blank = [](QChar c) { return c.unicode() < 0x21; };
            while (!t.isEmpty() && blank(t.front()))
                t.remove(0, 1);
            while (!t.isEmpty() && blank(t.back()))
                t.chop(1);
        }
        if (rule.flags & TVeldVoorwaarde::kIgnoreCase) {
            v = v.toUpper();
            t = t.toUpper();
        }
        return compareText(rule.op, v, t);
    }
    case voorwaarde::Kind::Logic:
        if (totals)
            return false;
        // Code 0 holds when the field reads exactly "J"; code 1 holds for any other text.
        return (rec->PrintStr(rule.source) == u"J") == (rule.op == 0);
    case voorwaarde::Kind::Date: {
        if (totals)
            return std::nullopt;
        const QDate date = fieldformat::recordDate(*rec, rule.source);
        if (!date.isValid())
            return std::nullopt;
        const QDate today = m_file.clock().now().date();
        // Codes 0 to 3 compare against one decoded date; the 0 passed as the second bound is
        // unused there. Codes 4 and 5 become range codes 6 and 7 over two decoded dates.
        if (rule.op <= 5) {
            const QDate a = voorwaarde::relativeDate(rule.value1, date, m_file.holidays, today);
            if (!a.isValid())
                return std::nullopt;
            if (rule.op <= 3)
                return compareOrdered<qint64>(rule.op, date.toJulianDay(), a.toJulianDay(), 0);
            const QDate b = voorwaarde::relativeDate(rule.value2, date, m_file.holidays, today);
            if (!b.isValid())
                return std::nullopt;
            return compareOrdered<qint64>(rule.op == 4 ? 6 : 7, date.toJulianDay(), a.toJulianDay(),
                                          b.toJulianDay());
        }
        if (rule.op <= 10) {
            if (rule.value1.trimmed().isEmpty())
                return std::nullopt;
            // d counts days from the record's date to today, so a record dated 10 days ago gives
            // 10 and "Ouder dan .. dagen" with 7 holds. An empty first value cannot be decided,
            // and a value that is not a number counts as 0.
            const qint64 d = date.daysTo(today);
            const qint64 n = wholeNumber(rule.value1).value_or(0);
            const qint64 m = wholeNumber(rule.value2).value_or(0);
            switch (rule.op) {
            case 6:
                return d == n;
            case 7:
                return d > n;
            case 8:
                return d < n;
            case 9:
                return compareOrdered<qint64>(6, d, n, m);
            default:
                return compareOrdered<qint64>(7, d, n, m);
            }
        }
        return std::nullopt;
    }
    case voorwaarde::Kind::Time: {
        if (totals)
            return std::nullopt;
        const std::optional<int> v = secondsOf(display());
        const std::optional<int> a = secondsOf(rule.value1);
        if (!v || !a)
            return std::nullopt;
        // For codes with one bound, b repeats a, so compareOrdered gets a valid pair.
        const std::optional<int> b = isRange(kind, rule.op) ? secondsOf(rule.value2) : a;
        if (!b)
            return std::nullopt;
        return compareOrdered<int>(rule.op, *v, *a, *b);
    }
    case voorwaarde::Kind::Other: {
        // "Gelijk aan" "000" is a rule for the totals row alone.
        if (rule.op == 0 && rule.value1 == u"000" && rule.value2.isEmpty())
            return totals;
        const NumberFormat& nf = m_file.numberFormat;
        double a = 0, b = 0;
        // On the totals row both bounds must parse as numbers. The compared value comes from the
        // columnTotal callback, and is 0 when no callback is set or it returns nothing.
        if (totals) {
            if (!nf.parseReal(rule.value1.trimmed(), &a))
                return std::nullopt;
            if (isRange(kind, rule.op) && !nf.parseReal(rule.value2.trimmed(), &b))
                return std::nullopt;
            const double total = columnTotal ? columnTotal(rule.source).value_or(0) : 0;
            return compareOrdered<double>(rule.op, total, a, isRange(kind, rule.op) ? b : a);
        }
        // A range rule reads only value1 as its first bound; other rules use the whole condition
        // text. Braces are expanded for the record before parsing.
        const QString t = expanded(
            isRange(kind, rule.op) ? rule.value1 : voorwaarde::conditionText(m_file, rule));
        if (nf.parseReal(t.trimmed(), &a)) {
            if (isRange(kind, rule.op) && !nf.parseReal(expanded(rule.value2).trimmed(), &b))
                return std::nullopt;
            // A displayed value that does not parse as a number compares as -1.
            double v = -1;
            if (rule.source == 0)
                v = rec->RecID();
            else if (!nf.parseReal(display().trimmed(), &v))
                v = -1;
            return compareOrdered<double>(rule.op, v, a, isRange(kind, rule.op) ? b : a);
        }
        // A condition that is not a number falls back to text comparison, where the codes take
        // compareText's meanings, e.g. 2 is starts with.
        return compareText(rule.op, display(), t);
    }
    }
    return std::nullopt;
}

// Walks the rules in list order for one cell in one mode, and returns true when at least one rule
// was tested for that field. The first holding rule that styles the cell ends the walk. Rules with
// their own target in the modes from Select to Logic are all processed. The kMayChangeSelf bit in
// field lets a logic rule switch the field being evaluated.
bool RuleEvaluator::VoorwaardeOpmaak(int record, int field, int mode, CellLook* look)
{
    const bool maySelf = field & kMayChangeSelf;
    field &= ~kMayChangeSelf;
    // Starts true, so a cell that no rule styles stays visible on the edit screen.
    if (look)
        look->onEditScreen = true;
    if (field == 0 || m_file.printItems.empty())
        return false;
    // A logic action stores a value, and storing re-evaluates: the inner run must not act
    // again on what the outer run is still doing.
    if (mode == Logic && m_inLogic)
        return false;
    const bool totals = record == m_file.records.count();
    // The totals row is only evaluated for fields where IsFieldKind(5) holds.
    if (totals && !m_file.fields.IsFieldKind(5, field))
        return false;
    if (!totals && !m_file.records.isRecord(record))
        return false;

    // Restores m_inLogic on every return, including the early returns inside the loop.
    struct LogicGuard
    {
        bool& flag;
        bool was;
        ~LogicGuard() { flag = was; }
    } guard{m_inLogic, m_inLogic};
    if (mode == Logic)
        m_inLogic = true;

    bool result = false;
    // Logic actions change values, never the rule list: it is walked in place.
    for (int n = 0; n < int(m_file.printItems.size()); ++n) {
        const TVeldVoorwaarde rule = TVeldVoorwaarde::read(m_file.printItems[size_t(n)]);
        if (skipped(rule))
            continue;
        const int tk = targetKind(rule);
        const int target = rule.target == 0 ? rule.source : rule.target;
        const bool all = rule.flags & TVeldVoorwaarde::kAllFields;
        const voorwaarde::Kind kind = voorwaarde::kindOf(m_file, rule.source);
        const bool isFilter = int(rule.op) == voorwaarde::filterOperator(kind);

        // A rule is tested when it targets this field or has kAllFields, or in the extra cases
        // below that depend on the mode.
        bool tested = target == field || all;
        // A filter rule whose condition mentions this field's {Vn} code is tested as well, because
        // the field's value feeds that condition.
        if (mode >= Select && mode <= Print && isFilter &&
            voorwaarde::conditionText(m_file, rule).contains(QStringLiteral("{V%1}").arg(field)))
            tested = true;
        if (mode == EditScreen && rule.source == field &&
            (tk == kShapeTarget || tk == kLogicTarget || tk == kFieldTarget || tk == kLabelTarget))
            tested = true;
        if (mode == Logic && tk == kLogicTarget)
            tested = true;
        if (mode == Select && rule.source == field && tk == kHeaderTarget)
            tested = true;
        if (!tested)
            continue;
        result = true;

        bool holds = false;
        // Only a cached true verdict is reused; a cached false verdict, or a different rule index,
        // field or record, runs test again.
        if (m_cacheRule == n && m_cacheField == field && m_cacheRecord == record &&
            m_cacheVerdict) {
            holds = true;
        } else {
            holds = test(rule, record).value_or(false);
            m_cacheField = field;
            m_cacheRecord = record;
            m_cacheRule = n;
            m_cacheVerdict = holds;
        }

        if (mode >= Select && mode <= Logic && tk > kOnSource &&
            (field == rule.source || field == target || all || tk == mode)) {
            int c = rule.choice();
            // When the rule holds, choice 0 becomes 1; when it fails, 1 and 2 swap. E.g. choice 1
            // with a failing condition gives 2, and other cases stay as they are.
            const auto adjust = [&](int choice) {
                if (holds && choice == 0)
                    return 1;
                if (!holds && choice == 1)
                    return 2;
                if (!holds && choice == 2)
                    return 1;
                return choice;
            };
            // Logic targets keep the raw choice: 1 switches on, 2 switches off, 3 toggles.
            if (tk != kLogicTarget)
                c = adjust(c);
            if (mode == Select && tk == kHeaderTarget) {
                if (onHeaderText)
                    onHeaderText(c, n);
                // Header choice 1 ends the walk, so later header rules are not reported.
                if (c == 1)
                    return result;
            } else if (mode == EditScreen &&
                       (tk == kShapeTarget || tk == kFieldTarget || tk == kLabelTarget ||
                        (tk == kLogicTarget && c > 3))) {
                // A logic target choice above 3 is shown on the edit screen. It is brought back
                // into 1..3 and then adjusted, so 5 gives 2 when the rule holds and 1 when it
                // fails.
                if (c > 3)
                    c = adjust(c - 3);
                if (onLabel)
                    onLabel(rule.target, c, n);
            } else if (mode == Logic && tk == kLogicTarget) {
                // Choice 3 toggles even when the rule fails. A rule never switches the field being
                // evaluated unless kMayChangeSelf was passed, and never acts on the totals row.
                if ((holds || c == 3) && (target != field || maySelf) && !totals && c >= 1 &&
                    c <= 3) {
                    // The value is stored on the record that holds the target field, which for a
                    // linked record is its master.
                    const int holder = m_file.recordNummer.CalcMRec(m_file, record, target);
                    TGegevens& rec = m_file.records.RecordAt(holder);
                    const bool isOn = rec.PrintStr(target) == u"J";
                    const bool on = c == 1 ? true : c == 2 ? false : !isOn;
                    if (on != isOn) {
                        const QString value = on ? QStringLiteral("J") : QStringLiteral("N");
                        // When storeValue is set it receives the write; otherwise the record is
                        // changed directly.
                        if (storeValue)
                            storeValue(holder, target, value);
                        else
                            rec.SetVeldStr(target, value);
                        // A stored value can change any verdict, so the one-entry cache must not
                        // outlive it.
                        clearCache();
                    }
                }
            }
            continue;
        }

        if (holds && (target == field || all)) {
            // The header panel walks in this mode too: showing a record never selects it.
            if (mode == Select && (rule.flags & TVeldVoorwaarde::kSelectRecord) && !totals &&
                !onHeaderText)
                m_file.records.RecordAt(record).SetSelected(true);
            if (look && (mode == Grid || mode == EditScreen || mode == Print)) {
                if (rule.flags & TVeldVoorwaarde::kBackground)
                    look->background = rule.background;
                if (rule.flags & TVeldVoorwaarde::kTextColour)
                    look->textColour = rule.textColour;
                if (rule.style & TVeldVoorwaarde::kStyleBits)
                    look->style = rule.style & TVeldVoorwaarde::kStyleBits;
                // Taken from the rule being applied, so a cell that one rule hides from the edit
                // screen has onEditScreen false.
                look->onEditScreen = !(rule.style & TVeldVoorwaarde::kNotOnEditScreen);
                look->applied = true;
            }
            // The first holding rule decides the look; later rules for the same cell are not
            // reached.
            return result;
        }
    }
    return result;
}

// Builds a new evaluator on each call, so no cache, callbacks or logic state carry over. Returns
// nothing when there are no rules or no rule applied a look.
std::optional<CellLook> printLook(const AddressFile& file, const FormulaEngine* formulas,
                                  int record, int field)
{
    if (file.printItems.empty())
        return std::nullopt;
    // The print mode only reads: it fills the look and changes nothing in the file.
    RuleEvaluator ev(const_cast<AddressFile&>(file), formulas);
    CellLook look;
    ev.VoorwaardeOpmaak(record, field, RuleEvaluator::Print, &look);
    return look.applied ? std::optional<CellLook>(look) : std::nullopt;
}

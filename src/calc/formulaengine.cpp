/*
 * Evaluates compiled formula trees against the records of an address file. FormulaEngine caches
 * compiled programs by their text, and per field it caches the absolute-value option, the formula
 * text and its program. Each evaluation builds an Evaluator, which walks the node tree recursively
 * for one record and keeps only the first fault, at the end position of its node. Formula fields
 * are evaluated through fieldResult, which marks the field in m_busy while it runs, so a formula
 * that reaches its own field gives kRecursive. Filter conditions wrap a program in
 * ConditionFormula, and reset drops the program, field and totals caches together.
 */
#include "formulaengine.h"

#include "formula_p.h"
#include "texttemplate.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dateformat.h"
#include "core/dosdatetime.h"
#include "core/fieldformat.h"
#include "core/holidays.h"
#include "search/choicevalue.h"
#include "search/textmatch.h"

#include <QLocale>
#include <cmath>

using namespace formula;

namespace {

// Day numbers count from this date, so 31 December 1899 is day 1 and 1 January 1900 is day 2.
const QDate kDayZero(1899, 12, 30);

double dayNumber(const QDate& d)
{
    return double(kDayZero.daysTo(d));
}

QDate dateOfDay(double day)
{
    // Non-finite values, and values beyond 3,000,000 days either way, give an invalid date.
    // Fractions are floored, so 2.75 is day 2 and -0.5 is day -1.
    if (!std::isfinite(day) || std::fabs(day) > 3.0e6)
        return {};
    return kDayZero.addDays(qint64(std::floor(day)));
}

// The anniversary of `birth` in `year`; 29 February is 1 March in a common year.
QDate anniversary(const QDate& birth, int year)
{
    // For example, a birth on 29 February 2000 in year 2023 gives the invalid 29 February 2023, so
    // the result is 1 March 2023.
    const QDate a(year, birth.month(), birth.day());
    return a.isValid() ? a : QDate(year, 3, 1);
}

bool isFormulaType(int type)
{
    // Type 40 reads its formula text from the field's options and type 41 from the record (see
    // formulaText).
    return type == 40 || type == 41;
}

bool isTextType(int type)
{
    return type == 0 || type == 7 || type == 15 || type == 32 || type == 38 || type == 64;
}

} // namespace

// ---- the evaluator: one run over a compiled tree for one record

class Evaluator
{
public:
    // An Evaluator runs one program once; m_error, m_position and m_text hold its first fault and
    // any text result.
    Evaluator(const FormulaEngine& engine, const Program& p, int ownField)
        : m_engine(engine), m_file(engine.m_file), m_p(p), m_own(ownField)
    {}

    FormulaResult run(const TGegevens& rec)
    {
        FormulaResult r;
        // A program that did not compile is not run; its compile fault, position included, is what
        // the caller gets.
        if (!m_p.fault.ok()) {
            r.fault = m_p.fault;
            return r;
        }
        r.value = eval(m_p.root, rec);
        // Any fault during the run zeroes the value. Only a text result of the compare command
        // fills m_text, and it comes back together with kTextResult.
        if (m_error != kOk) {
            r.fault = {m_error, m_position, Bracket::None};
            r.text = m_text;
            r.value = 0;
        }
        return r;
    }

private:
    // Only the first fault counts; later calls still return 0 but keep the first code and
    // position, which is the end of the failing node.
    double fail(int code, const Node& n)
    {
        if (m_error == kOk) {
            m_error = code;
            m_position = n.end;
        }
        return 0;
    }

    QDate today() const { return m_file.clock().now().date(); }

    double eval(int index, const TGegevens& rec)
    {
        const Node& n = m_p.nodes[size_t(index)];
        switch (n.kind) {
        case NodeKind::Number:
            return n.number;
        case NodeKind::Negate:
            return -eval(n.a, rec);
        case NodeKind::Binary: {
            const double l = eval(n.a, rec);
            // The right side is not evaluated after a fault on the left, so the reported position
            // stays that of the first fault.
            if (m_error)
                return 0;
            const double r = eval(n.b, rec);
            if (m_error)
                return 0;
            return binary(n, l, r);
        }
        case NodeKind::Field: {
            int error = kOk;
            const double v = m_engine.fieldNumber(rec, n.field, m_own, &error);
            return error ? fail(error, n) : v;
        }
        case NodeKind::Today:
            return dayNumber(today());
        case NodeKind::Now:
            // Seconds since local midnight, whole seconds by integer division: 13:05:30.750 gives
            // 47130.
            return m_file.clock().now().time().msecsSinceStartOfDay() / 1000;
        case NodeKind::Utc:
            return m_file.clock().now().toUTC().time().msecsSinceStartOfDay() / 1000;
        case NodeKind::Compare:
            return compare(n, rec);
        case NodeKind::OtherRecord: {
            // The subtree of the command is evaluated against the other record, so its field codes
            // read that record.
            const TGegevens* other = recordOfId(n.recordId);
            if (!other)
                return fail(kBadReference, n);
            return eval(n.a, *other);
        }
        case NodeKind::Stats:
            return statistics(n, rec);
        case NodeKind::DateParts:
            return dateParts(n, rec);
        case NodeKind::DateInfo:
            return dateInfo(n, rec);
        case NodeKind::Age:
        case NodeKind::Birthday: {
            QDate date;
            // fieldDate has already recorded the fault, so this only needs to return 0.
            if (!fieldDate(rec, n, &date))
                return 0;
            return n.kind == NodeKind::Age ? age(date) : birthday(date);
        }
        case NodeKind::Lines:
            return lines(rec, n.field);
        }
        return 0;
    }

    // ':' truncates the quotient toward zero (7:2 = 3, -7:2 = -3). 'M' keeps the fractional part
    // of the quotient (7M2 = 0.5). 'R' is the remainder with the sign of the left side (-7R2 = -1)
    // and gives 0 on a zero divisor instead of a fault. 'W' takes the r-th root (16W2 = 4).
    // Non-finite powers and roots are reported as kDivision.
    double binary(const Node& n, double l, double r)
    {
        switch (n.op.unicode()) {
        case u'+':
            return l + r;
        case u'-':
            return l - r;
        case u'*':
            return l * r;
        case u'/':
            return r == 0 ? fail(kDivision, n) : l / r;
        case u':':
            return r == 0 ? fail(kDivision, n) : std::trunc(l / r);
        case u'M':
            if (r == 0)
                return fail(kDivision, n);
            return l / r - std::trunc(l / r);
        case u'R':
            return r == 0 ? 0 : l - r * std::trunc(l / r);
        case u'^': {
            const double v = std::pow(l, r);
            return std::isfinite(v) ? v : fail(kDivision, n);
        }
        case u'W': {
            if (r <= 0 || l < 0)
                return fail(kDivision, n);
            const double v = std::pow(l, 1.0 / r);
            return std::isfinite(v) ? v : fail(kDivision, n);
        }
        default:
            return fail(kOperator, n);
        }
    }

    // Ids outside the int range never match. The linear scan starts at index 1, so the record at
    // index 0 is never found.
    const TGegevens* recordOfId(qint64 id) const
    {
        if (id < INT_MIN || id > INT_MAX)
            return nullptr;
        const RecordList& list = m_file.records;
        for (int i = 1; i < list.count(); ++i)
            if (list.RecordAt(i).RecID() == id)
                return &list.RecordAt(i);
        return nullptr;
    }

    // The date of the field a {L} or {G} code names.
    bool fieldDate(const TGegevens& rec, const Node& n, QDate* out)
    {
        if (!m_file.fields.isValid(n.field)) {
            fail(kBadReference, n);
            return false;
        }
        const FieldDef& d = m_file.fields.at(n.field);
        // A stored date of type 33 counts only when day, month and year are all nonzero and the
        // date is valid.
        if (d.type() == 33) {
            const auto parts = dateformat::parseStoredDate(rec.VeldStr(n.field).toText());
            if (parts.day == 0 || parts.month == 0 || parts.year == 0 || !parts.isValid()) {
                fail(kDate, n);
                return false;
            }
            *out = parts.date();
            return true;
        }
        // A formula field counts as a date only when bit 0x1000 of its value32 is set; its result
        // must then be a positive day number.
        if (isFormulaType(d.type()) && (d.value32() & 0x1000)) {
            int error = kOk;
            const double v = m_engine.fieldNumber(rec, n.field, m_own, &error);
            if (error) {
                fail(error, n);
                return false;
            }
            *out = dateOfDay(v);
            if (!out->isValid() || v <= 0) {
                fail(kDate, n);
                return false;
            }
            return true;
        }
        fail(kBadReference, n);
        return false;
    }

    double age(const QDate& date) const
    {
        // The age comes back as text from fieldformat and is read as a number; text that does not
        // parse gives 0.
        return fieldformat::ageTextWithOptions(m_file, 0xC8, date).toDouble();
    }

    double birthday(const QDate& date) const
    {
        const QDate t = today();
        // Returns the day number of the birth date when today is its anniversary, and -1 on every
        // other day. For example, born 29 February 2000, this gives that date's day number on 1
        // March 2023.
        return anniversary(date, t.year()) == t ? dayNumber(date) : -1;
    }

    // Text types count lines, with a trailing line feed not starting a new line: "a\nb" and
    // "a\nb\n" both give 2, and empty text gives 0. Type 24 counts the set bits of the stored
    // integer, and type 25 gives the field definition's value32.
    double lines(const TGegevens& rec, int field) const
    {
        if (!m_file.fields.isValid(field))
            return 0;
        const FieldDef& d = m_file.fields.at(field);
        const int type = d.type();
        if (isTextType(type)) {
            const QString text = rec.VeldStr(field).toText();
            if (text.isEmpty())
                return 0;
            const qsizetype feeds = text.count(u'\n');
            return double(feeds + (text.endsWith(u'\n') ? 0 : 1));
        }
        if (type == 24)
            return double(qPopulationCount(quint64(rec.VeldStr(field).toInteger())));
        if (type == 25)
            return double(d.value32());
        return 0;
    }

    double statistics(const Node& n, const TGegevens& rec)
    {
        // Statistics over a column of records: option 3 takes all records, option 4 the records
        // linked to this record's master, and any other option the scope currently shown. Selector
        // 1 is the total, 2 the mean (0 when nothing is counted), 3 the lowest, and any other the
        // highest.
        if (n.column) {
            if (!m_file.fields.isValid(n.field))
                return fail(kNoField, n);
            TotalsScope scope = n.option == 3   ? TotalsScope::All
                                : n.option == 4 ? TotalsScope::Linked
                                                : ColumnTotals::shownScope(m_file);
            qint32 master = 0;
            if (scope == TotalsScope::Linked) {
                master = ColumnTotals::masterOf(m_file, rec);
                // A linked scope without a master has no records to total, so the result is 0.
                if (master == 0)
                    return 0;
            }
            const ColumnTotal t = m_engine.totals().get(m_engine, n.field, scope, master);
            switch (n.x) {
            case 1:
                return t.total;
            case 2:
                return t.count > 0 ? t.total / double(t.count) : 0;
            case 3:
                return t.lowest;
            default:
                return t.highest;
            }
        }
        std::vector<double> values;
        values.reserve(n.args.size());
        for (int arg : n.args) {
            const double v = eval(arg, rec);
            if (m_error)
                return 0;
            // Option 0 leaves out zero arguments: the arguments 0, 4 and 6 reach statisticOf as 4
            // and 6. A fault in any argument stops the command at once.
            if (n.option == 0 && v == 0)
                continue;
            values.push_back(v);
        }
        return statisticOf(n.x, values);
    }

    double dateParts(const Node& n, const TGegevens& rec)
    {
        // Values outside -1..65535 stay 0. A day above 31, a month above 12 or a year above 9998
        // means today's day, month or year.
        int parts[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const double v = eval(n.args[size_t(i)], rec);
            if (m_error)
                return 0;
            if (v >= -1 && v <= 65535)
                parts[i] = int(v);
        }
        const QDate t = today();
        int day = parts[0], month = parts[1], year = parts[2];
        if (day > 31)
            day = t.day();
        if (month > 12)
            month = t.month();
        if (year > 9998)
            year = t.year();
        // Day 0 gives a length in days, not a date: {N;0;6;2} is 6 × 30.4375 + 2 × 365.25 =
        // 913.125.
        if (day == 0)
            return month * 30.4375 + year * 365.25;
        if (month == 0)
            return 0;
        const QDate first(year, month, 1);
        if (!first.isValid() || day < 1 || month < 1)
            return 0;
        // The day is counted from the first of the month, so it may run into the next month: day
        // 31 of February 2023 gives 3 March 2023.
        return dayNumber(first.addDays(day - 1));
    }

    double dateInfo(const Node& n, const TGegevens& rec)
    {
        const double v = eval(n.a, rec);
        if (m_error)
            return 0;
        // Selectors outside 0..9 are reported as kBadReference. Selectors 0 to 7 give 0 for a day
        // number of zero or below, while 8 and 9 go on to the date check.
        if (n.x < 0 || n.x > 9)
            return fail(kBadReference, n);
        if (n.x <= 7 && v <= 0)
            return 0;
        const QDate d = dateOfDay(v);
        if (!d.isValid())
            return fail(kDate, n);
        switch (n.x) {
        case 0:
            return m_file.holidays && !m_file.holidays->holidayName(d).isEmpty() ? 1 : 0;
        case 1:
            return d.day();
        case 2:
            return d.dayOfYear();
        case 3:
            return d.dayOfWeek();
        case 4:
            return d.weekNumber();
        case 5: {
            const QDate first(d.year(), d.month(), 1);
            // The week within the month, with weeks starting on Monday. If the first of the month
            // is a Sunday, day 1 is in week 1 and Monday the 2nd is in week 2.
            return (d.day() + first.dayOfWeek() - 2) / 7 + 1;
        }
        case 6:
            return d.month();
        case 7:
            return d.year();
        case 8:
            return age(d);
        default:
            return birthday(d);
        }
    }

    // ---- compare

    struct SideValue
    {
        bool isNumber = false;
        double number = 0;
        QString text;
    };

    bool isTimeField(const CompareSide& s) const
    {
        return s.kind == CompareSide::Kind::FieldCode && s.letter == u'V' &&
               m_file.fields.isValid(s.field) && m_file.fields.at(s.field).type() == 34;
    }

    // V codes read the field: time fields as seconds and other fields as upper-cased display text.
    // K codes expand their template and upper-case it, and the remaining letters evaluate their
    // node. When asTime is set, text is turned into seconds.
    SideValue sideValue(const CompareSide& s, const TGegevens& rec, bool asTime, const Node& n)
    {
        SideValue v;
        switch (s.kind) {
        case CompareSide::Kind::Missing:
            break;
        case CompareSide::Kind::Number:
            v.isNumber = true;
            v.number = s.number;
            break;
        case CompareSide::Kind::Text:
            v.text = s.text;
            break;
        case CompareSide::Kind::Formula:
            v.isNumber = true;
            v.number = eval(s.node, rec);
            break;
        case CompareSide::Kind::FieldCode:
            if (s.letter == u'V') {
                if (!m_file.fields.isValid(s.field)) {
                    fail(kNoField, n);
                    break;
                }
                if (isTimeField(s)) {
                    v.isNumber = true;
                    v.number = FormulaEngine::timeTextSeconds(rec.VeldStr(s.field).toText());
                } else {
                    v.text = m_engine.displayText(rec, s.field).toUpper();
                }
            } else if (s.letter == u'K') {
                v.text = expandTemplate(m_engine, rec, s.text).toUpper();
            } else {
                v.isNumber = true;
                v.number = eval(s.node, rec);
            }
            break;
        }
        if (asTime && !v.isNumber) {
            v.isNumber = true;
            v.number = FormulaEngine::timeTextSeconds(v.text);
        }
        return v;
    }

    double compare(const Node& n, const TGegevens& own)
    {
        const CompareData& c = m_p.compares[size_t(n.compare)];
        const TGegevens* rec = &own;
        if (n.hasRecord) {
            rec = recordOfId(n.recordId);
            if (!rec)
                return fail(kBadReference, n);
        }
        // A side that is not a field code is read as a time when the other side is a time field,
        // so "12:30" against a time field compares 45000 seconds.
        const bool time1 = isTimeField(c.x1), time2 = isTimeField(c.x2);
        const bool code1 = c.x1.kind == CompareSide::Kind::FieldCode;
        const bool code2 = c.x2.kind == CompareSide::Kind::FieldCode;
        const SideValue a = sideValue(c.x1, *rec, time2 && !code1, n);
        const SideValue b = sideValue(c.x2, *rec, time1 && !code2, n);
        if (m_error)
            return 0;
        double na = a.number, nb = b.number;
        // Two numbers, or texts that read as numbers, are compared by value. Any other pair goes
        // through textmatch::Match: a positive result is equal and anything else is smaller, so a
        // text compare never gives 1.
        const bool numA = a.isNumber || textmatch::readsAsNumber(a.text, &na);
        const bool numB = b.isNumber || textmatch::readsAsNumber(b.text, &nb);
        int order = 0;
        if (numA && numB) {
            order = na < nb ? -1 : na > nb ? 1 : 0;
        } else {
            const QString ta = a.isNumber ? FormulaEngine::rawNumber(a.number) : a.text;
            const QString tb = b.isNumber ? FormulaEngine::rawNumber(b.number) : b.text;
            order = textmatch::Match(tb, ta, 0, true) > 0 ? 0 : -1;
        }
        // Without a greater result, a greater order takes the smaller result.
        const CompareResult& r = order == 0     ? c.equal
                                 : order < 0    ? c.smaller
                                 : c.hasGreater ? c.greater
                                                : c.smaller;
        switch (r.kind) {
        case CompareResult::Kind::Default:
            return order;
        case CompareResult::Kind::Formula:
            return eval(r.node, *rec);
        case CompareResult::Kind::Text:
            // A text result is passed on as the kTextResult fault; run then returns the value 0
            // together with this text.
            m_text = expandTemplate(m_engine, *rec, r.text);
            return fail(kTextResult, n);
        }
        return 0;
    }

    const FormulaEngine& m_engine;
    const AddressFile& m_file;
    const Program& m_p;
    int m_own;
    int m_error = kOk;
    int m_position = 0;
    QString m_text;
};

// ---- the engine

namespace {

// A compiled bracketed formula of a filter condition.
class ConditionFormula final : public CompiledFormula
{
public:
    ConditionFormula(const FormulaEngine& engine, std::shared_ptr<const Program> p, int own)
        : m_engine(engine), m_program(std::move(p)), m_own(own)
    {}
    // An index that is not a record, or a faulty result, gives no value. A text result is returned
    // unchanged, and a number is written with the file's decimal separator, so 2.5 becomes "2,5"
    // with a comma separator.
    std::optional<QString> value(const AddressFile& file, int index) const override
    {
        if (!file.records.isRecord(index))
            return std::nullopt;
        const FormulaResult r = m_engine.evaluate(*m_program, file.records.RecordAt(index), m_own);
        if (r.isText())
            return r.text;
        if (!r.ok())
            return std::nullopt;
        // Written as a number of the file's number format, like the values it is compared to.
        QString s = FormulaEngine::rawNumber(r.value);
        s.replace(u'.', file.numberFormat.decimalSeparator);
        return s;
    }

private:
    const FormulaEngine& m_engine;
    std::shared_ptr<const Program> m_program;
    int m_own;
};

} // namespace

FormulaEngine::FormulaEngine(const AddressFile& file) : m_file(file)
{}

FormulaEngine::~FormulaEngine() = default;

// The cache is keyed on the exact text. Once it holds more than 10000 programs it is emptied
// completely before the new one goes in; programs handed out earlier live on through their shared
// pointers.
std::shared_ptr<const Program> FormulaEngine::program(const QString& text) const
{
    auto it = m_programs.constFind(text);
    if (it != m_programs.constEnd())
        return it.value();
    // A hostile stream of distinct texts must not grow the cache without bound.
    if (m_programs.size() > 10000)
        m_programs.clear();
    std::shared_ptr<const Program> p = formula::compile(text);
    m_programs.insert(text, p);
    return p;
}

void FormulaEngine::reset()
{
    m_programs.clear();
    m_fields.clear();
    m_totals.drop();
}

FormulaResult FormulaEngine::evaluate(const QString& text, const TGegevens& record,
                                      int ownField) const
{
    return evaluate(*program(text), record, ownField);
}

FormulaResult FormulaEngine::evaluate(const Program& p, const TGegevens& record, int ownField) const
{
    Evaluator e(*this, p, ownField);
    return e.run(record);
}

// Type 40 takes its text from the "REK" option of the field, through the field cache, and type 41
// takes it from the record itself; other types have no formula.
QString FormulaEngine::formulaText(const TGegevens& record, int field) const
{
    if (!m_file.fields.isValid(field))
        return {};
    const FieldDef& d = m_file.fields.at(field);
    if (d.type() == 40)
        return fieldCache(field).text;
    if (d.type() == 41)
        return record.StrDirectEX(field);
    return {};
}

namespace {

// "Absolute waarde": a bit of the field's fourth option byte (option 5 of "KID").
constexpr int kAbsoluteValue = 0x01;

bool absoluteValue(const AddressFile& file, int field)
{
    const FieldDef& d = file.fields.at(field);
    return file.options.part(QStringLiteral("KID"), d.key(), 5).trimmed().toInt() & kAbsoluteValue;
}

} // namespace

// The vector grows on demand, and an entry is filled on its first use and kept until reset. Only
// type 40 gets a cached program, so type 41 texts are looked up through program() for every
// record.
const FormulaEngine::FieldCache& FormulaEngine::fieldCache(int field) const
{
    if (m_fields.size() <= size_t(field))
        m_fields.resize(size_t(field) + 1);
    FieldCache& c = m_fields[size_t(field)];
    if (!c.known) {
        c.known = true;
        c.absolute = absoluteValue(m_file, field);
        const FieldDef& d = m_file.fields.at(field);
        if (d.type() == 40) {
            c.text = m_file.options.part(QStringLiteral("REK"), d.key(), 0);
            c.program = program(c.text);
        }
    }
    return c;
}

// An invalid field, or one beyond the size of m_busy, gives the default result. A field that is
// already running gives kRecursive at position 0. The absolute value is applied only to results
// without a fault.
FormulaResult FormulaEngine::fieldResult(const TGegevens& record, int field) const
{
    FormulaResult r;
    if (!m_file.fields.isValid(field) || field >= int(m_busy.size()))
        return r;
    if (m_busy.test(size_t(field))) {
        r.fault = {kRecursive, 0, Bracket::None};
        return r;
    }
    const FieldCache& c = fieldCache(field);
    const bool absolute = c.absolute;
    std::shared_ptr<const Program> p = c.program ? c.program : program(formulaText(record, field));
    m_busy.set(size_t(field));
    r = evaluate(*p, record, field);
    m_busy.reset(size_t(field));
    if (r.ok() && absolute)
        r.value = std::fabs(r.value);
    return r;
}

// An empty formula shows "--" and a text result shows as it is. Result type 0 without the date bit
// drops the fraction before formatting, so 7.9 is formatted as 7.
QString FormulaEngine::display(const TGegevens& record, int field, int mode) const
{
    if (!m_file.fields.isValid(field))
        return {};
    const QString text = formulaText(record, field);
    if (text.trimmed().isEmpty())
        return QStringLiteral("--");
    const FormulaResult r = fieldResult(record, field);
    if (r.isText())
        return r.text;
    formula::Fault fault = r.fault;
    QString shown;
    if (fault.ok()) {
        const FieldDef& d = m_file.fields.at(field);
        const int resultType = d.value32() & 0xFF;
        double v = r.value;
        if (!(d.value32() & 0x1000) && resultType == 0)
            v = std::trunc(v);
        int flags = fieldformat::DisplayMode;
        if (mode & TestMode)
            flags |= fieldformat::QuestionOnFailure;
        shown = fieldformat::FormatNumber(m_file, FieldValue::real(v), field, flags);
        // In test mode a "?" from formatting is turned into kNumericType at the end of the text.
        if (shown == u"?" && (mode & TestMode))
            fault = {kNumericType, int(text.size()), Bracket::None};
        else
            return shown;
    }
    // The test answer counts the characters after the fault: a text of 10 characters with its
    // fault at 4 gives "Fout;6".
    if (mode & TestMode)
        return QStringLiteral("Fout;") +
               QString::number(qMax(0, int(text.size()) - fault.position));
    if ((mode & ErrorsAsDot) && fault.code > 1)
        return QStringLiteral(".");
    return QStringLiteral("0");
}

QString FormulaEngine::displayText(const TGegevens& record, int field) const
{
    if (m_file.fields.isValid(field) && isFormulaType(m_file.fields.at(field).type()))
        return display(record, field);
    return record.PrintStr(field);
}

QString FormulaEngine::formulaDisplay(const TGegevens& record, int field) const
{
    return display(record, field);
}

// Returns a sort key for number results, rounded as the display shows them. Type 0 truncates, type
// 1 rounds, and type 2 keeps two decimals (1.237 becomes 1.24). Other types use the low four bits
// of the display byte, and zero decimals or a magnitude of 1e17 or more return the value
// unrounded.
std::optional<double> FormulaEngine::formulaNumber(const TGegevens& record, int field) const
{
    if (!m_file.fields.isValid(field))
        return std::nullopt;
    const FieldDef& d = m_file.fields.at(field);
    const int resultType = d.value32() & 0xFF;
    if ((d.value32() & 0x1000) || resultType > 3)
        return std::nullopt; // dates and times sort on their display text
    if (formulaText(record, field).trimmed().isEmpty())
        return std::nullopt;
    const FormulaResult r = fieldResult(record, field);
    if (!r.ok() || !std::isfinite(r.value))
        return std::nullopt;
    // Rounded as the display shows it, so that equal texts give equal keys.
    int decimals = 0;
    switch (resultType) {
    case 0:
        return std::trunc(r.value);
    case 1:
        return std::round(r.value);
    case 2:
        decimals = 2;
        break;
    default:
        decimals = d.u8(FieldDef::DisplayOff) & 0x0F;
        if (decimals == 0 || std::fabs(r.value) >= 1e17)
            return r.value;
    }
    const double scale = std::pow(10.0, decimals);
    return std::round(r.value * scale) / scale;
}

// Gives a field's value as a number, reporting problems through *error. Types 1 to 6 and 99 give 1
// for "J" and 0 otherwise. Type 28 is the raw money value divided by 10000, so 12345 gives 1.2345.
// Empty dates give 0, and types without a numeric reading give kNotNumeric.
double FormulaEngine::fieldNumber(const TGegevens& rec, int field, int ownField, int* error) const
{
    if (!m_file.fields.isValid(field)) {
        *error = kNoField;
        return 0;
    }
    const FieldDef& d = m_file.fields.at(field);
    const int type = d.type();
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 99:
        return rec.PrintStr(field) == u"J" ? 1 : 0;
    case 24:
    case 25:
        return choiceValue(m_file, d, rec.VeldStr(field).toInteger());
    case 26:
    case 30:
    case 31:
        return double(rec.VeldStr(field).toInteger());
    case 27:
        return rec.VeldStr(field).toReal();
    case 28:
        return double(rec.VeldStr(field).moneyRaw()) / 10000.0;
    case 33: {
        const QString text = rec.VeldStr(field).toText();
        if (text.trimmed().isEmpty())
            return 0;
        const auto parts = dateformat::parseStoredDate(text);
        if (!parts.isValid()) {
            *error = kDate;
            return 0;
        }
        return dayNumber(parts.date());
    }
    case 34:
        return timeTextSeconds(rec.VeldStr(field).toText());
    case 35:
    case 36:
    case 55:
    case 56: {
        const FieldValue v = rec.VeldStr(field);
        double days = 0;
        if (type == 35 || type == 36) {
            if (v.toInteger() == 0)
                return 0;
            const QDateTime dt = dosdatetime::toWallClock(qint32(v.toInteger()));
            if (!dt.isValid())
                return 0;
            days = dayNumber(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
        } else {
            days = v.toReal();
            if (days == 0 || !std::isfinite(days))
                return 0;
        }
        // Day values are shaped by the result type of the formula that reads them. With the date
        // bit set the days stay as they are; type 0 truncates, 1 rounds, and 4 gives seconds, so
        // 1.5 days becomes 129600. Without a valid own field the days stay as they are.
        const int resultType =
            m_file.fields.isValid(ownField) ? (m_file.fields.at(ownField).value32() & 0xFF) : 3;
        const bool dateResult =
            m_file.fields.isValid(ownField) && (m_file.fields.at(ownField).value32() & 0x1000);
        if (dateResult)
            return days;
        switch (resultType) {
        case 0:
            return std::trunc(days);
        case 1:
            return std::round(days);
        case 4:
            return std::round(days * 86400);
        default:
            return days;
        }
    }
    case 40:
    case 41: {
        // A nested formula field that is already running is reported through *error. A text result
        // of the nested field counts as 0, not as a fault.
        if (m_busy.test(size_t(field))) {
            *error = kRecursive;
            return 0;
        }
        const FormulaResult r = fieldResult(rec, field);
        if (r.isText())
            return 0;
        if (!r.ok()) {
            *error = r.fault.code;
            return 0;
        }
        return r.value;
    }
    default:
        *error = kNotNumeric;
        return 0;
    }
}

std::unique_ptr<CompiledFormula> FormulaEngine::compile(const AddressFile& file,
                                                        const QString& formula, int ownField,
                                                        QString* error) const
{
    Q_UNUSED(file);
    std::shared_ptr<const Program> p = program(formula);
    // The position in the message counts from 1: a fault after 4 characters is reported as
    // "(positie 5)".
    if (!p->fault.ok()) {
        if (error)
            *error = faultMessage(p->fault) + QStringLiteral(" (positie ") +
                     QString::number(p->fault.position + 1) + u')';
        return nullptr;
    }
    return std::make_unique<ConditionFormula>(*this, std::move(p), ownField);
}

QString FormulaEngine::rawNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("?");
    if (value == 0)
        return QStringLiteral("0");
    if (value == std::trunc(value) && std::fabs(value) < 1e17)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A plain integer is taken as seconds. Otherwise a leading minus is dropped and up to three
// pieces, split at ':' or '.', are read as hours, minutes and seconds: "-1:00" gives 3600. Without
// separators, a text longer than three characters gives its first two digits to hours and then to
// minutes, so "123045" gives 45045 and "1230" gives 45000.
double FormulaEngine::timeTextSeconds(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 plain = text.toLongLong(&ok);
    if (ok)
        return double(plain);
    if (text.startsWith(u'-'))
        text = text.sliced(1);
    double parts[3] = {0, 0, 0};
    for (int i = 0; i < 3 && !text.isEmpty(); ++i) {
        qsizetype cut = -1;
        for (qsizetype j = 0; j < text.size(); ++j)
            if (text[j] == u':' || text[j] == u'.') {
                cut = j;
                break;
            }
        QStringView piece;
        if (cut >= 0) {
            piece = text.first(cut);
            text = text.sliced(cut + 1);
        } else if (text.size() > 3 && i < 2) {
            piece = text.first(2);
            text = text.sliced(2);
        } else {
            piece = text;
            text = {};
        }
        parts[i] = piece.trimmed().toInt();
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

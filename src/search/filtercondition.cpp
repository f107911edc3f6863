/*
 * Reads and tests record conditions, and applies the filter button and index tabs by marking
 * records. A condition text first passes through SyntaxReader, which splits it at top-level
 * semicolons into SyntaxTerms, nested for brackets. ConditionReader then resolves field codes,
 * operators and values into Terms with precomputed fast paths, and Condition::test walks those as
 * an OR of AND-chains for one record. Values are compared upper-cased: numbers as number text with
 * the file's decimal separator, and master fields through the master record that MasterLookup
 * finds. FilterToepassen and applyIndexTab clear and set the mark of each record from index 1 on,
 * then switch the filter with SetFilter.
 */
#include "filtercondition.h"

#include "choicevalue.h"
#include "core/keuzeveld.h"

#include "filtercondition_p.h"

#include "core/addressfile.h"
#include "core/decimaltext.h"
#include "core/fieldformat.h"
#include "formulavalues.h"
#include "textmatch.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace filter {

using namespace detail;

namespace {

bool isIntegerType(int type)
{
    // These are the field types compared as whole numbers, both by upperValue and by the integer
    // fast path.
    return type == 26 || type == 30 || type == 31;
}

// The number of a numeric value as text: no grouping, no exponent, the file's separator.
QString numberText(const std::string& intDigits, const std::string& fracDigits, bool negative,
                   QChar separator)
{
    QString s = QString::fromLatin1(intDigits.data(), qsizetype(intDigits.size()));
    if (!fracDigits.empty())
        s += separator + QString::fromLatin1(fracDigits.data(), qsizetype(fracDigits.size()));
    // A zero never gets a minus sign: digits "0" with no fraction give "0", not "-0".
    return (negative && s != u"0") ? u'-' + s : s;
}

QString realValueText(double v, QChar separator)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // Handled early so that -0.0 also gives "0".
    if (v == 0)
        return QStringLiteral("0");
    char buf[40];
    // Fixed notation with the shortest digits that read back as the same double. For example, 0.1
    // gives "0.1", and -2.5 with a comma separator ends as "-2,5".
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    std::string s(buf, size_t(r.ptr - buf));
    const size_t dot = s.find('.');
    const std::string i = dot == std::string::npos ? s : s.substr(0, dot);
    const std::string f = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    return numberText(i, f, v < 0, separator);
}

// The list index whose value a master field shows for record `index`.
class MasterLookup
{
public:
    MasterLookup(const AddressFile& file, const ConditionContext& context)
        : m_file(file), m_context(context)
    {}
    // Returns `index` itself when the record has no master, the field is invalid, or the field is
    // no master field. Otherwise it returns the index of the record whose RecID is hex digits 1..8
    // of this record's number, or `index` again when no record has that ID.
    int holder(int index, int field)
    {
        const TGegevens& rec = m_file.records.RecordAt(index);
        if (rec.StrMaster == 0 || !m_file.fields.isValid(field) ||
            !m_file.fields.at(field).isMasterField())
            return index;
        if (!m_context.masterIndexes) {
            // The table is built once per ConditionContext and shared through it. Walking from the
            // last record down to 1 makes the lowest index win when two records share an ID,
            // because a later insert replaces the stored value.
            auto ids = std::make_shared<QHash<qint32, int>>();
            for (int i = m_file.records.count() - 1; i >= 1; --i)
                ids->insert(m_file.records.RecordAt(i).RecID(), i);
            m_context.masterIndexes = std::move(ids);
        }
        const qint32 id = qint32(rec.GetStrNummer().mid(1, 8).toUInt(nullptr, 16));
        return m_context.masterIndexes->value(id, index);
    }

private:
    const AddressFile& m_file;
    const ConditionContext& m_context;
};

// A plain text field whose stored line is its display text: no swap, not global.
bool isPlainText(const FieldDef& d)
{
    const int t = d.type();
    // The field's text line is counted from 1, and 0 means the field has no line.
    return (t == 0 || t == 7 || t == 15 || t == 64) && !(d.u8(FieldDef::Flags18Off) & 0x01) &&
           !d.isGlobal() && d.textLine() > 0;
}

// The value of a field as conditions compare it, upper-cased into `out`: numbers as numbers,
// else the display text. False for a field that does not exist.
bool upperValue(const AddressFile& file, int index, int field, MasterLookup& masters, QString* out)
{
    if (!file.records.isRecord(index))
        return false;
    // Field 255 stands for the record ID itself.
    if (field == 255) {
        *out = QString::number(file.records.RecordAt(index).RecID());
        return true;
    }
    if (!file.fields.isValid(field))
        return false;
    const TGegevens& rec = file.records.RecordAt(masters.holder(index, field));
    const FieldDef& def = file.fields.at(field);
    const QChar sep = file.numberFormat.decimalSeparator;
    switch (def.type()) {
    case 26:
    case 30:
    case 31:
        *out = QString::number(rec.VeldStr(field).toInteger());
        return true;
    case 28: {
        decimaltext::Decimal d = decimaltext::fromMoneyRaw(rec.VeldStr(field).moneyRaw());
        // Trailing zeros are dropped, so 12.50 and 12.5 give the same text.
        d.stripTrailingZeros();
        *out = numberText(d.intDigits, d.fracDigits, d.negative, sep);
        return true;
    }
    case 27:
    case 50:
        *out = realValueText(rec.VeldStr(field).toReal(), sep);
        return true;
    case 24:
    case 25:
        // A list whose choices carry numbers compares by the number, like a number field.
        if (def.u8(FieldDef::DisplayOff) & TKeuzeveld::kSecondIsNumber) {
            *out = realValueText(choiceValue(file, def, rec.VeldStr(field).toInteger()), sep);
            return true;
        }
        break;
    default:
        break;
    }
    if (isPlainText(def)) {
        // Straight from the stored line; plain ASCII needs no decoder and no new memory.
        const QByteArrayView bytes = rec.StrData().lineBytes(def.textLine() - 1);
        bool ascii = true;
        for (const char b : bytes)
            ascii = ascii && uchar(b) < 0x80;
        if (ascii) {
            // textmatch::upper of ASCII: "a".."z" only.
            out->resize(bytes.size());
            QChar* d = out->data();
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                const char c = bytes[i];
                d[i] = QChar(char16_t((c >= 'a' && c <= 'z') ? c - 32 : c));
            }
            return true;
        }
    }
    *out = textmatch::upper(fieldformat::PrintStr(rec, field, false));
    return true;
}

} // namespace

// ---- the filter button

FilterButtonResult FilterToepassen(AddressFile& file, const FilterButton& button, bool down)
{
    FilterButtonResult result;
    // The "TOT" option data is deleted on every use of the button, whatever the outcome.
    file.options.DelData(QStringLiteral("TOT"), -1);
    // With too few records, or a current row that is no record, the filter is turned off.
    if (file.records.recordCount() < 2 || !button.currentIsRecord) {
        SetFilterReq(file.filter, false);
        SetFilter(file, false);
        result.hint = hintOff();
        return result;
    }
    if (!down) {
        // Releasing the button turns off only a filter that is on, but the hint is reset either
        // way.
        if (GetFilterOn(file.filter)) {
            SetFilterReq(file.filter, false);
            SetFilter(file, false);
        }
        result.hint = hintOff();
        return result;
    }

    // With a request already set, the existing marks are kept and only applied below, and the
    // request is cleared at the end.
    const bool required = GetFilterReq(file.filter);
    bool anySelected = false;
    const bool linked = button.source == FilterButton::Source::Linked;
    if (!required) {
        file.filter.FilterCount = 0;
        // A linked button skips this scan. Otherwise, any selected record makes the filter show
        // the selection instead of comparing values.
        for (int i = 1; i < file.records.count() && !anySelected && !linked; ++i)
            anySelected = file.records.RecordAt(i).GetSelected();
        const bool typeAhead = button.source == FilterButton::Source::TypeAhead;
        const QString wanted =
            typeAhead && button.ignoreCase ? textmatch::upper(button.value) : button.value;
        // Type-ahead matches the start of the value, with both sides upper-cased when case is
        // ignored. Every other source needs equality.
        const int mode = typeAhead ? kStartsWith : kEqual;
        const ConditionContext context;
        MasterLookup masters(file, context);
        for (int i = 1; i < file.records.count(); ++i) {
            // Every record is unmarked before it is tested, so marks from an earlier filter do not
            // survive.
            ClearFTRAttr(file, i);
            const TGegevens& rec = file.records.RecordAt(i);
            bool pass = false;
            if (linked) {
                if (rec.StrMaster > 0) {
                    // A linked record passes when its master's ID, read from hex digits 1..8 of
                    // its number and written in decimal, equals the button value.
                    const qint32 master = qint32(rec.GetStrNummer().mid(1, 8).toUInt(nullptr, 16));
                    pass = QString::number(master) == button.value;
                }
            } else if (anySelected) {
                pass = rec.GetSelected();
            } else if (file.fields.isValid(button.field)) {
                const int holder = masters.holder(i, button.field);
                const TGegevens& source = file.records.RecordAt(holder);
                const int type = file.fields.at(button.field).type();
                // A formula field shows its computed value when an evaluator is supplied, and its
                // print text otherwise.
                QString text = button.formulas && (type == 40 || type == 41)
                                   ? button.formulas->formulaDisplay(source, button.field)
                                   : source.PrintStr(button.field);
                if (typeAhead && button.ignoreCase)
                    text = textmatch::upper(text);
                pass = textmatch::Match(wanted, text, mode, false) > 0;
            }
            if (pass)
                SetFTRAttr(file, i);
        }
    }
    SetFilter(file, true);
    // The filter counts as on only when at least one record is marked; otherwise it is switched
    // off again.
    result.on = GetFilterOn(file.filter) && file.filter.FilterCount > 0;
    result.buttonDown = result.on;
    if (!result.on) {
        SetFilter(file, false);
        result.hint = hintOff();
    } else if (required) {
        result.hint = hintQuery();
    } else if (linked) {
        result.hint = hintLinked(button.value.toInt());
        result.tag = 998;
    } else if (anySelected) {
        result.hint = hintSelection();
    } else {
        result.hint = hintValue(button.fieldName, button.value);
    }
    SetFilterReq(file.filter, false);
    return result;
}

// ---- conditions: the tree

struct Condition::Term
{
    // Gives where the criterion comes from: a written constant, another field of the same record,
    // a field of the current record, or a formula evaluated for the record.
    enum class Value
    {
        Constant,
        Field,
        Current,
        Formula
    };

    // Joins this term to the one before with AND; without it the term starts a new OR branch.
    bool andJoin = false;
    // Marks a bracketed part, for which only `group` and `andJoin` apply.
    bool isGroup = false;
    std::vector<Term> group;

    int field = 0;
    int mode = kEqual;
    // "<>" is stored as mode kEqual with negate set.
    bool negate = false;
    Value value = Value::Constant;
    QString constant;   // upper-cased
    int valueField = 0; // Field, Current
    std::shared_ptr<const CompiledFormula> formula;
    // An integer field against a constant number: compared without texts.
    bool integerFast = false;
    double number = 0;
    // Pieces of a constant criterion that every value equal to it contains (the parts between
    // wildcards); a value without one of them cannot match, the matcher is not asked.
    std::vector<QString> pieces;
    // The same pieces as bytes when they are all printable ASCII: they are then looked for
    // in the stored line of a plain text field without decoding it.
    std::vector<QByteArray> asciiPieces;
    // Where the own field's value is: its text line (0-based) for a plain text field, else -1.
    int plainLine = -1;
    // Set when the own field is a master field, so its value is read from the master record.
    bool master = false;
};

// Buffers reused from test to test so that values need no new strings per record. They are kept in
// the ConditionContext.
struct ConditionScratch
{
    QString value;
    QString criterion;
};

Condition::Condition() = default;
Condition::Condition(Condition&&) noexcept = default;
Condition& Condition::operator=(Condition&&) noexcept = default;
Condition::~Condition() = default;

bool Condition::isEmpty() const
{
    return m_terms.empty();
}

namespace {

using Term = Condition::Term;

bool holds(const Term& t, const AddressFile& file, int index, const ConditionContext& context,
           MasterLookup& masters, ConditionScratch& scratch);

// An OR of AND-chains: each plain term starts a chain, each "&" term joins the one before.
bool holdsAll(const std::vector<Term>& terms, const AddressFile& file, int index,
              const ConditionContext& context, MasterLookup& masters, ConditionScratch& scratch)
{
    // An empty term list holds for every record.
    if (terms.empty())
        return true;
    bool chain = true;
    for (size_t i = 0; i < terms.size(); ++i) {
        // Example: "A;&B;C" means (A and B) or C. A true chain returns at the next plain term, and
        // a false one starts over there. Terms later in an already false chain are not evaluated.
        if (i > 0 && !terms[i].andJoin) {
            if (chain)
                return true;
            chain = true;
        }
        if (chain)
            chain = holds(terms[i], file, index, context, masters, scratch);
    }
    return chain;
}

bool compareNumbers(double v, int mode, double criterion)
{
    switch (mode) {
    case kLess:
        return v < criterion;
    case kGreater:
        return v > criterion;
    case kLessOrEqual:
        return v <= criterion;
    case kGreaterOrEqual:
        return v >= criterion;
    // The default covers kEqual and any other mode.
    default:
        return v == criterion;
    }
}

// Whether the upper-cased UTF-8 text `bytes` contains `piece` (printable ASCII, upper-case).
// Upper-casing changes no byte of another character into ASCII, so bytes can be compared.
bool containsUpper(QByteArrayView bytes, const QByteArray& piece)
{
    const qsizetype n = bytes.size();
    const qsizetype m = piece.size();
    const char first = piece[0];
    const char firstLower = (first >= 'A' && first <= 'Z') ? char(first + 32) : first;
    for (qsizetype i = 0; i + m <= n; ++i) {
        // Example: piece "SMI" is found in "de smit" at i = 3. The first byte is tried in both
        // cases, and later bytes are upper-cased before comparing.
        if (bytes[i] != first && bytes[i] != firstLower)
            continue;
        qsizetype k = 1;
        for (; k < m; ++k) {
            char b = bytes[i + k];
            if (b >= 'a' && b <= 'z')
                b = char(b - 32);
            if (b != piece[k])
                break;
        }
        if (k == m)
            return true;
    }
    return false;
}

bool holds(const Term& t, const AddressFile& file, int index, const ConditionContext& context,
           MasterLookup& masters, ConditionScratch& scratch)
{
    if (t.isGroup)
        return holdsAll(t.group, file, index, context, masters, scratch);
    if (t.integerFast) {
        const int holder = t.master ? masters.holder(index, t.field) : index;
        const double v = double(file.records.RecordAt(holder).VeldStr(t.field).toInteger());
        // Compares the stored integer with the number, without making texts. negate turns the
        // result round, so "<>5" holds for every other value.
        return compareNumbers(v, t.mode, t.number) != t.negate;
    }
    if (t.plainLine >= 0 && !t.asciiPieces.empty()) {
        const int holder = t.master ? masters.holder(index, t.field) : index;
        const QByteArrayView bytes = file.records.RecordAt(holder).StrData().lineBytes(t.plainLine);
        for (const QByteArray& piece : t.asciiPieces)
            if (!containsUpper(bytes, piece))
                return t.negate;
    }
    if (!upperValue(file, index, t.field, masters, &scratch.value))
        return false;
    QStringView criterion;
    switch (t.value) {
    case Term::Value::Constant:
        for (const QString& piece : t.pieces)
            if (!QStringView(scratch.value).contains(piece))
                return t.negate;
        criterion = t.constant;
        break;
    case Term::Value::Field:
        if (!upperValue(file, index, t.valueField, masters, &scratch.criterion))
            return false;
        criterion = scratch.criterion;
        break;
    case Term::Value::Current:
        // The criterion is read from the current record, so "**@" finds the records that share the
        // shown record's value.
        if (!upperValue(file, context.currentIndex, t.valueField, masters, &scratch.criterion))
            return false;
        criterion = scratch.criterion;
        break;
    case Term::Value::Formula: {
        const std::optional<QString> v = t.formula ? t.formula->value(file, index) : std::nullopt;
        // A formula that gives no value makes the term false.
        if (!v)
            return false;
        scratch.criterion = textmatch::upper(*v);
        criterion = scratch.criterion;
        break;
    }
    }
    // Match decides according to the mode, and a result above 0 counts as a match.
    return (textmatch::Match(criterion, scratch.value, t.mode, true) > 0) != t.negate;
}

} // namespace

namespace detail {

// ---- conditions: reading

QString bracketsText()
{
    return QStringLiteral("Aantal openen/sluiten Haakjes komt niet overeen!");
}

// Operators in the order they are recognised, with their matcher mode.
constexpr Operator kOperators[] = {
    {u">=", kGreaterOrEqual, false},
    {u"=>", kGreaterOrEqual, false},
    {u"<=", kLessOrEqual, false},
    {u"=<", kLessOrEqual, false},
    {u"<>", kEqual, true},
    {u">", kGreater, false},
    {u"<", kLess, false},
    {u"=", kEqual, false},
};

const Operator* operatorAt(QStringView s)
{
    // Two-character operators are listed first, so ">=" is not read as ">" followed by "=".
    for (const Operator& op : kOperators)
        if (s.startsWith(QStringView(op.text)))
            return &op;
    return nullptr;
}

// "{V" digits "}" at the start of `s`: the field and the length, or 0 when it is not one.
qsizetype fieldCodeAt(QStringView s, int* field, bool* bad)
{
    *bad = false;
    // Text not starting with "{V" or "{v" returns 0 without setting bad, so the caller reads it as
    // something else.
    if (s.size() < 2 || s[0] != u'{' || (s[1] != u'V' && s[1] != u'v'))
        return 0;
    const qsizetype close = s.indexOf(u'}');
    bool ok = false;
    // "{V12}" gives field 12 and length 5. "{V}", "{Vx}", a negative number and a missing "}" all
    // set bad.
    const int n = close > 2 ? s.sliced(2, close - 2).toInt(&ok) : 0;
    if (close < 0 || !ok || n < 0) {
        *bad = true;
        return 0;
    }
    *field = n;
    return close + 1;
}

bool SyntaxReader::read(QStringView text, int offset, int depth, std::vector<SyntaxTerm>* out)
{
    // Nesting deeper than Condition::kMaxDepth stops with an error instead of recursing further.
    if (depth > Condition::kMaxDepth)
        return fail(ConditionError::TooDeep,
                    QStringLiteral("De voorwaarde is te diep genest (meer dan %1 niveaus).")
                        .arg(Condition::kMaxDepth),
                    offset);
    bool quote = false;
    int formula = 0;
    int parens = 0;
    int quoteAt = -1;
    int formulaAt = -1;
    qsizetype start = 0;
    // The step one past the end acts as a final separator, so the last term is handled like the
    // others.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar c = end ? QChar() : text[i];
        // Within quotes only the closing quote counts. Formula brackets hide parentheses and
        // semicolons. Only semicolons outside quotes, formulas and parentheses split terms.
        if (!end && c == u'"') {
            quote = !quote;
            quoteAt = int(offset + i);
        } else if (!end && !quote && c == u'[') {
            if (formula++ == 0)
                formulaAt = int(offset + i);
        } else if (!end && !quote && formula > 0 && c == u']') {
            --formula;
        } else if (!end && !quote && formula == 0 && c == u'(') {
            ++parens;
        } else if (!end && !quote && formula == 0 && c == u')') {
            if (--parens < 0)
                return fail(ConditionError::UnbalancedBrackets, bracketsText(), int(offset + i));
        } else if (end || (c == u';' && !quote && formula == 0 && parens == 0)) {
            // Positions are offsets into the whole condition text: where the open quote or formula
            // began, or the end for unbalanced brackets.
            if (end && quote)
                return fail(ConditionError::UnclosedQuote,
                            QStringLiteral("Een aanhalingsteken (\") wordt niet gesloten."),
                            quoteAt);
            if (end && formula > 0)
                return fail(ConditionError::UnclosedFormula,
                            QStringLiteral("Een formule tussen [ en ] wordt niet gesloten."),
                            formulaAt);
            if (end && parens != 0)
                return fail(ConditionError::UnbalancedBrackets, bracketsText(),
                            int(offset + text.size()));
            const QStringView term = text.sliced(start, i - start);
            // Empty terms, as in "a;;b" or after a trailing ";", are skipped.
            if (!term.isEmpty()) {
                SyntaxTerm t;
                if (!readTerm(term, int(offset + start), depth, &t))
                    return false;
                out->push_back(std::move(t));
            }
            start = i + 1;
        }
    }
    return true;
}

// The ")" that closes the "(" at the start of `s`, or -1.
qsizetype matchingParen(QStringView s)
{
    bool quote = false;
    int formula = 0;
    int depth = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Uses the same quote and formula rules as read, so parentheses inside "..." or [...] are
        // not counted.
        if (c == u'"')
            quote = !quote;
        else if (quote)
            continue;
        else if (c == u'[')
            ++formula;
        else if (c == u']' && formula > 0)
            --formula;
        else if (formula == 0 && c == u'(')
            ++depth;
        else if (formula == 0 && c == u')' && --depth == 0)
            return i;
    }
    return -1;
}

bool SyntaxReader::readTerm(QStringView term, int offset, int depth, SyntaxTerm* out)
{
    out->position = offset;
    qsizetype i = 0;
    // "&" may stand before the term or right after its field code, so "&{V3}=x" and "{V3}&=x" both
    // join with AND.
    if (term.startsWith(u'&')) {
        out->andJoin = true;
        ++i;
    }
    QStringView rest = term.sliced(i);
    // A term is a group only when the matching ")" of its opening "(" ends it. "(A;B)" is a group;
    // "(A)=x" is not and is read as a plain term.
    if (rest.startsWith(u'(') && matchingParen(rest) == rest.size() - 1) {
        out->isGroup = true;
        return read(rest.sliced(1, rest.size() - 2), int(offset + i + 1), depth + 1, &out->group);
    }
    bool bad = false;
    int field = 0;
    const qsizetype code = fieldCodeAt(rest, &field, &bad);
    if (bad)
        return fail(ConditionError::BadFieldCode,
                    QStringLiteral("Ongeldige veldcode in de voorwaarde: ") + rest.toString(),
                    int(offset + i));
    if (code > 0) {
        out->hasFieldCode = true;
        out->field = field;
        rest = rest.sliced(code);
        if (rest.startsWith(u'&')) {
            out->andJoin = true;
            rest = rest.sliced(1);
        }
    }
    // Without an operator, op stays empty, and operatorOf reads that as "=".
    if (const Operator* op = operatorAt(rest)) {
        out->op = QString::fromUtf16(op->text);
        rest = rest.sliced(out->op.size());
    }
    // Whatever remains, quotes included, is the value; compileValue decides what it means.
    out->value = rest.toString();
    return true;
}

const Operator& operatorOf(const QString& text)
{
    for (const Operator& op : kOperators)
        if (text == QStringView(op.text))
            return op;
    return kOperators[std::size(kOperators) - 1]; // "=" also when none is written
}

} // namespace detail

/// Turns written terms into terms that can be tested.
class ConditionReader
{
public:
    ConditionReader(const AddressFile& file, int ownField, const FormulaEvaluator* formulas)
        : m_file(file), m_ownField(ownField), m_formulas(formulas)
    {}
    // Appends one Term per SyntaxTerm. On the first failure it sets `error` and returns false,
    // leaving `out` partly filled.
    bool compile(const std::vector<SyntaxTerm>& in, std::vector<Term>* out);
    SyntaxError error;

private:
    bool compileValue(const SyntaxTerm& s, Term* t);

    const AddressFile& m_file;
    int m_ownField;
    const FormulaEvaluator* m_formulas;
};

bool ConditionReader::compile(const std::vector<SyntaxTerm>& in, std::vector<Term>* out)
{
    for (const SyntaxTerm& s : in) {
        Term t;
        t.andJoin = s.andJoin;
        if (s.isGroup) {
            t.isGroup = true;
            if (!compile(s.group, &t.group))
                return false;
            out->push_back(std::move(t));
            continue;
        }
        // Without a field code the term tests the field the condition belongs to. Field 255, the
        // record ID, needs no field definition.
        t.field = s.hasFieldCode ? s.field : m_ownField;
        // A condition on a field the file does not have would quietly hold for no record.
        if (s.hasFieldCode && t.field != 255 && !m_file.fields.isValid(t.field)) {
            error = {ConditionError::BadFieldCode,
                     QStringLiteral("Veld %1 in de voorwaarde bestaat niet.").arg(t.field),
                     s.position};
            return false;
        }
        if (m_file.fields.isValid(t.field)) {
            const FieldDef& def = m_file.fields.at(t.field);
            t.master = def.isMasterField();
            // The field's 1-based text line is kept 0-based for lineBytes.
            t.plainLine = isPlainText(def) ? def.textLine() - 1 : -1;
        }
        const Operator& op = operatorOf(s.op);
        t.mode = op.mode;
        t.negate = op.negate;
        if (!compileValue(s, &t))
            return false;
        out->push_back(std::move(t));
    }
    return true;
}

bool ConditionReader::compileValue(const SyntaxTerm& s, Term* t)
{
    const QString& v = s.value;
    // A quoted value is a literal: it is upper-cased, none of the forms below are recognised, and
    // no pieces or integer fast path are prepared.
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) {
        t->constant = textmatch::upper(QStringView(v).sliced(1, v.size() - 2));
        return true;
    }
    bool bad = false;
    int field = 0;
    // A value that is nothing but a field code compares with that field of the same record.
    if (fieldCodeAt(v, &field, &bad) == v.size() && !v.isEmpty()) {
        if (field != 255 && !m_file.fields.isValid(field)) {
            error = {ConditionError::BadFieldCode,
                     QStringLiteral("Veld %1 in de voorwaarde bestaat niet.").arg(field),
                     s.position};
            return false;
        }
        t->value = Term::Value::Field;
        t->valueField = field;
        return true;
    }
    // "**@" alone compares with the current record's value of the same field, while "**@{V5}" uses
    // its field 5 instead.
    if (v.startsWith(QStringLiteral("**@"))) {
        const QStringView code = QStringView(v).sliced(3);
        t->value = Term::Value::Current;
        t->valueField = t->field;
        if (!code.isEmpty()) {
            if (fieldCodeAt(code, &field, &bad) != code.size()) {
                error = {ConditionError::BadFieldCode,
                         QStringLiteral("Ongeldige veldcode in de voorwaarde: ") + v, s.position};
                return false;
            }
            t->valueField = field;
        }
        return true;
    }
    const bool bracketed = v.startsWith(u'[');
    if (bracketed || v.startsWith(QStringLiteral("{F")) || v.startsWith(QStringLiteral("{f"))) {
        if (!m_formulas) {
            error = {ConditionError::FormulasUnavailable,
                     QStringLiteral("Formules in een voorwaarde zijn nog niet beschikbaar: ") + v,
                     s.position};
            return false;
        }
        // From "[...]" only the text between "[" and the last "]" is compiled; "{F" codes are
        // passed on whole.
        const QString text = bracketed ? v.mid(1, v.lastIndexOf(u']') - 1) : v;
        QString message;
        std::unique_ptr<CompiledFormula> f =
            m_formulas->compile(m_file, text, m_ownField, &message);
        if (!f) {
            error = {ConditionError::BadFormula,
                     message.isEmpty() ? QStringLiteral("Ongeldige formule: ") + v : message,
                     s.position};
            return false;
        }
        t->value = Term::Value::Formula;
        t->formula = std::move(f);
        return true;
    }
    t->constant = textmatch::upper(v);
    // An integer against a number: the matcher compares these as numbers too (equality and
    // the comparisons), so the texts can be skipped.
    double number = 0;
    const bool isNumber = textmatch::readsAsNumber(t->constant, &number);
    // Equality with a text that is no number, and patterns: the literal pieces must occur in
    // the value. Not for the special criteria, whose characters need not occur.
    if (t->mode == kEqual && !isNumber && t->constant != u"***" && t->constant != u"**#" &&
        t->constant != u"**%") {
        bool ascii = true;
        for (const QString& piece :
             t->constant.split(QRegularExpression(QStringLiteral("[*?]")), Qt::SkipEmptyParts)) {
            t->pieces.push_back(piece);
            for (const QChar c : piece)
                ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        }
        if (ascii)
            for (const QString& piece : t->pieces)
                t->asciiPieces.push_back(piece.toLatin1());
    }
    // Example: "{V3}>=10" on an integer field stores number 10, and holds then compares
    // toInteger() >= 10 directly.
    if ((t->mode == kEqual || (t->mode >= kLess && t->mode <= kGreaterOrEqual)) &&
        m_file.fields.isValid(t->field) && isIntegerType(m_file.fields.at(t->field).type()) &&
        isNumber) {
        t->integerFast = true;
        t->number = number;
    }
    return true;
}

ConditionParse ConditionParse::read(const AddressFile& file, const QString& text, int ownField,
                                    const FormulaEvaluator* formulas)
{
    ConditionParse result;
    result.condition.m_ownField = ownField;
    SyntaxReader syntax;
    std::vector<SyntaxTerm> terms;
    SyntaxError error;
    if (syntax.read(text, 0, 0, &terms)) {
        ConditionReader reader(file, ownField, formulas);
        if (reader.compile(terms, &result.condition.m_terms))
            return result;
        error = reader.error;
    } else {
        error = syntax.error;
    }
    // On any error no terms are kept, so a failed condition is empty rather than half-read. The
    // error, message and position describe the first failure.
    result.condition.m_terms.clear();
    result.error = error.error;
    result.message = error.message;
    result.position = error.position;
    return result;
}

bool Condition::test(const AddressFile& file, int index, const ConditionContext& context) const
{
    if (!file.records.isRecord(index))
        return false;
    MasterLookup masters(file, context);
    // The scratch is made on the first test and reused through the context for later records.
    if (!context.scratch)
        context.scratch = std::make_shared<ConditionScratch>();
    return holdsAll(m_terms, file, index, context, masters, *context.scratch);
}

bool testCondition(const AddressFile& file, const QString& text, int index, int ownField,
                   const FormulaEvaluator* formulas, const ConditionContext& context)
{
    // The text is parsed again on every call; for many records, read it once and call test on
    // each.
    const ConditionParse parse = ConditionParse::read(file, text, ownField, formulas);
    return parse.ok() && parse.condition.test(file, index, context);
}

// ---- index tabs

IndexTabResult applyIndexTab(AddressFile& file, int field, const QString& condition,
                             const FormulaEvaluator* formulas, const ConditionContext& context)
{
    IndexTabResult result;
    const bool wasOn = GetFilterOn(file.filter);
    ConditionParse parse = ConditionParse::read(file, condition, field, formulas);
    // A condition that cannot be read is reported and marks no record, and field 0 marks none
    // either.
    if (field > 0 && !parse.ok())
        result.status = parse.message;
    SetFilterReq(file.filter, false);
    file.filter.FilterCount = 0;
    const bool test = field > 0 && parse.ok();
    const bool master = file.fields.isValid(field) && file.fields.at(field).isMasterField();
    MasterLookup masters(file, context);
    for (int i = 1; i < file.records.count(); ++i) {
        ClearFTRAttr(file, i);
        // The record whose value the cell shows is tested (a master field: the master).
        if (test && parse.condition.test(file, master ? masters.holder(i, field) : i, context))
            SetFTRAttr(file, i);
    }
    result.passed = file.filter.FilterCount;
    file.options.DelData(QStringLiteral("TOT"), -1);
    // Nothing passed: a filter that was on falls back to its saved marks.
    result.on = SetFilter(file, result.passed > 0 || (wasOn && field > 0));
    // The "nothing found" text is used only when no parse message is already set.
    if (result.passed == 0 && field > 0 && result.status.isEmpty())
        result.status = nothingFoundText();
    return result;
}

} // namespace filter

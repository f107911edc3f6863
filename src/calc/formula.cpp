/*
 * Compiles formula text into a Program: a flat list of nodes that point to each other by index, a
 * root index, the data of each compare command and the first fault met. Reader walks the text with
 * a cursor and an end limit, reading arithmetic by operator classes and handing each brace code to
 * a routine for its letter. Code arguments are cut with split and read again through expressionIn,
 * which saves and restores the cursor. Nodes are appended once finished, so a node's operands come
 * before it. faultMessage turns a fault into message text.
 */
#include "formula.h"

#include "formula_p.h"

#include "core/messagecatalogue.h"

#include <QRegularExpression>

namespace formula {

namespace {

int precedence(QChar c)
{
    // Letters count case-insensitively, so "m" and "M" are one operator; class 2 is not used, and
    // -1 marks any character that is not an operator.
    switch (c.toUpper().unicode()) {
    case u'+':
    case u'-':
        return 0;
    case u'*':
    case u'/':
    case u':':
    case u'M':
    case u'R':
        return 1;
    case u'W':
    case u'^':
        return 3;
    default:
        return -1;
    }
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A plain whole number (optionally negative) with blanks around it.
bool readInteger(QStringView s, qint64* out)
{
    // Longer texts are refused before conversion, which keeps the value within qint64.
    s = s.trimmed();
    if (s.isEmpty() || s.size() > 18)
        return false;
    bool ok = false;
    *out = s.toLongLong(&ok);
    return ok;
}

// A number as formulas write it: digits with at most one "," or "." as decimal separator.
bool readNumber(QStringView s, double* out)
{
    s = s.trimmed();
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    bool digits = false;
    bool separator = false;
    QString plain;
    plain.reserve(s.size());
    for (qsizetype j = 0; j < s.size(); ++j) {
        const QChar c = s[j];
        if (j < i) {
            plain += c;
        } else if (isDigit(c)) {
            digits = true;
            plain += c;
        } else if ((c == u',' || c == u'.') && !separator) {
            separator = true;
            plain += u'.';
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    bool ok = false;
    *out = plain.toDouble(&ok);
    return ok;
}

class Reader
{
public:
    // Every position stored in nodes and faults is an index into the program's own text, which m_s
    // refers to.
    explicit Reader(Program& p) : m_p(p), m_s(p.text) {}

    // Reads [begin, end) as one expression; -1 on a fault (in m_p.fault).
    int expressionIn(int begin, int end)
    {
        // The cursor and limit are restored afterwards, so a caller in the middle of a code can
        // read an argument range and carry on where it was.
        const int savedLimit = m_limit;
        const int savedAt = m_at;
        m_limit = end;
        m_at = begin;
        int node = expression(0);
        if (node >= 0) {
            skipBlanks();
            if (m_at < m_limit) {
                // Text left after a complete expression fails at its first character: a stray ")"
                // as an unbalanced round bracket, anything else as a missing operator.
                if (m_s[m_at] == u')')
                    node = fail(kBrackets, m_at, Bracket::Round);
                else
                    node = fail(kOperator, m_at);
            }
        }
        m_limit = savedLimit;
        m_at = savedAt;
        return node;
    }

private:
    int fail(int code, int position, Bracket bracket = Bracket::None)
    {
        // Only the first fault is kept, so later failures while unwinding do not move the reported
        // position.
        if (m_p.fault.ok())
            m_p.fault = {code, position, bracket};
        return -1;
    }

    int add(Node n)
    {
        m_p.nodes.push_back(std::move(n));
        return int(m_p.nodes.size()) - 1;
    }

    void skipBlanks()
    {
        while (m_at < m_limit && m_s[m_at].isSpace())
            ++m_at;
    }

    // Operators of the classes 0 < 1 < 3; equal classes combine from left to right.
    int expression(int minClass)
    {
        // Each nested expression and brace code counts toward kMaxDepth, so deep nesting ends in a
        // syntax fault.
        if (++m_depth > kMaxDepth)
            return fail(kSyntax, m_at);
        int left = operand();
        while (left >= 0) {
            skipBlanks();
            // A ")" ends the expression and is left for the caller: primary closing its group, or
            // expressionIn reporting it.
            if (m_at >= m_limit || m_s[m_at] == u')')
                break;
            const QChar op = m_s[m_at].toUpper();
            const int p = precedence(op);
            if (p < 0) {
                left = fail(kOperator, m_at);
                break;
            }
            // Right operands are read with p + 1, so an operator of the same class ends them and
            // this loop combines from the left: "8-3-2" reads as (8-3)-2 = 3, and "2^3^2" as
            // (2^3)^2.
            if (p < minClass)
                break;
            ++m_at;
            const int right = expression(p + 1);
            if (right < 0) {
                left = -1;
                break;
            }
            Node n;
            n.kind = NodeKind::Binary;
            n.op = op;
            n.a = left;
            n.b = right;
            // A node's end is the position just past its text, taken from its last operand.
            n.end = m_p.nodes[size_t(right)].end;
            left = add(std::move(n));
        }
        --m_depth;
        return left;
    }

    // A number, a group or a code, optionally negated by one "-".
    int operand()
    {
        skipBlanks();
        if (m_at >= m_limit)
            return fail(kSyntax, m_at);
        if (m_s[m_at] == u'-') {
            ++m_at;
            skipBlanks();
            // A second "-" is refused, and the minus binds to the following primary only: "-2^2"
            // reads as (-2)^2.
            if (m_at < m_limit && m_s[m_at] == u'-')
                return fail(kSyntax, m_at);
            const int inner = primary();
            if (inner < 0)
                return -1;
            Node n;
            n.kind = NodeKind::Negate;
            n.a = inner;
            n.end = m_p.nodes[size_t(inner)].end;
            return add(std::move(n));
        }
        return primary();
    }

    int primary()
    {
        skipBlanks();
        if (m_at >= m_limit)
            return fail(kSyntax, m_at);
        const QChar c = m_s[m_at];
        if (c == u'(') {
            const int open = m_at++;
            const int inner = expression(0);
            if (inner < 0)
                return -1;
            skipBlanks();
            // A missing ")" is reported at the opening bracket.
            if (m_at >= m_limit || m_s[m_at] != u')')
                return fail(kBrackets, open, Bracket::Round);
            ++m_at;
            // A group adds no node of its own; its inner node's end is moved past the ")".
            m_p.nodes[size_t(inner)].end = m_at;
            return inner;
        }
        // A number may start with its separator; readNumber then refuses a lone "," or ".", and
        // the node keeps its default kind with the value in number.
        if (isDigit(c) || c == u',' || c == u'.') {
            const int start = m_at;
            bool separator = false;
            while (m_at < m_limit) {
                const QChar d = m_s[m_at];
                if (isDigit(d)) {
                    ++m_at;
                } else if ((d == u',' || d == u'.') && !separator) {
                    separator = true;
                    ++m_at;
                } else {
                    break;
                }
            }
            Node n;
            if (!readNumber(QStringView(m_s).sliced(start, m_at - start), &n.number))
                return fail(kSyntax, start);
            n.end = m_at;
            return add(std::move(n));
        }
        if (c == u'{')
            return code();
        if (c == u')')
            return fail(kBrackets, m_at, Bracket::Round);
        return fail(kSyntax, m_at);
    }

    // The end of the brace group that opens at `open` (the index of its "}"), -1 when none.
    int closingBrace(int open) const
    {
        // Braces inside quoted texts (compare arguments) do not count.
        int depth = 0;
        bool quote = false;
        // The search starts at the "{" itself, which makes depth 1, and stops at m_limit, so a
        // code never reaches past the range being read.
        for (int i = open; i < m_limit; ++i) {
            if (m_s[i] == u'"')
                quote = !quote;
            else if (quote)
                continue;
            else if (m_s[i] == u'{')
                ++depth;
            else if (m_s[i] == u'}' && --depth == 0)
                return i;
        }
        return -1;
    }

    // Splits [begin, end) at `separators` that stand outside brackets and quotes. Fills
    // `parts` with (begin, end) pairs; false with a fault on unbalanced brackets.
    bool split(int begin, int end, QStringView separators, std::vector<std::pair<int, int>>* parts)
    {
        int round = 0, square = 0, brace = 0;
        int roundAt = -1, squareAt = -1, braceAt = -1;
        bool quote = false;
        int start = begin;
        // Separators count only at depth 0 of all three bracket kinds and outside quotes:
        // "1;{S1;2};3" splits into "1", "{S1;2}" and "3".
        for (int i = begin; i < end; ++i) {
            const QChar c = m_s[i];
            if (c == u'"') {
                quote = !quote;
                continue;
            }
            if (quote)
                continue;
            switch (c.unicode()) {
            case u'(':
                if (round++ == 0)
                    roundAt = i;
                break;
            case u')':
                // A closing bracket without an opener fails at its own position; fail returns -1,
                // so these returns give false.
                if (--round < 0)
                    return fail(kBrackets, i, Bracket::Round) >= 0;
                break;
            case u'[':
                if (square++ == 0)
                    squareAt = i;
                break;
            case u']':
                if (--square < 0)
                    return fail(kBrackets, i, Bracket::Square) >= 0;
                break;
            case u'{':
                if (brace++ == 0)
                    braceAt = i;
                break;
            case u'}':
                if (--brace < 0)
                    return fail(kBrackets, i, Bracket::Brace) >= 0;
                break;
            default:
                if (round == 0 && square == 0 && brace == 0 && separators.contains(c)) {
                    parts->emplace_back(start, i);
                    start = i + 1;
                }
            }
        }
        // An opener still open at the end fails at the position where its outermost level was last
        // opened.
        if (round > 0)
            return fail(kBrackets, roundAt, Bracket::Round) >= 0;
        if (square > 0)
            return fail(kBrackets, squareAt, Bracket::Square) >= 0;
        if (brace > 0)
            return fail(kBrackets, braceAt, Bracket::Brace) >= 0;
        // The range after the last separator is always added, so text without separators gives one
        // part, and an empty range one empty part.
        parts->emplace_back(start, end);
        return true;
    }

    QStringView view(int begin, int end) const
    {
        return QStringView(m_s).sliced(begin, end - begin);
    }

    int code()
    {
        const int open = m_at;
        const int close = closingBrace(open);
        if (close < 0)
            return fail(kBrackets, open, Bracket::Brace);
        if (++m_depth > kMaxDepth)
            return fail(kSyntax, open);
        m_at = close + 1;
        const int node = codeBody(open + 1, close);
        --m_depth;
        if (node >= 0)
            m_p.nodes[size_t(node)].end = m_at;
        return node;
    }

    // The code between braces [begin, end).
    int codeBody(int begin, int end)
    {
        if (begin >= end)
            return fail(kName, begin);
        const QChar letter = m_s[begin].toUpper();
        const QStringView rest = view(begin + 1, end);
        // word is the whole trimmed code in upper case, used for exact names; letter is the first
        // character as written, so a blank before the letter matches no case.
        const QString word = view(begin, end).trimmed().toString().toUpper();
        Node n;
        n.end = end + 1;
        qint64 number = 0;
        switch (letter.unicode()) {
        case u'V':
        case u'L':
        case u'G':
        case u'R':
            // The number may have blanks around it: "{V 12}" is field 12; numbers above 255 are
            // refused.
            if (!readInteger(rest, &number) || number < 0 || number > 255)
                return fail(kName, begin);
            n.kind = letter == u'V'   ? NodeKind::Field
                     : letter == u'L' ? NodeKind::Age
                     : letter == u'G' ? NodeKind::Birthday
                                      : NodeKind::Lines;
            n.field = int(number);
            return add(std::move(n));
        case u'D':
        case u'T':
        case u'U':
            // "{D}" and "{D }" pass, "{DX}" does not.
            if (word.size() != 1)
                return fail(kName, begin);
            n.kind = letter == u'D'   ? NodeKind::Today
                     : letter == u'T' ? NodeKind::Now
                                      : NodeKind::Utc;
            return add(std::move(n));
        case u'P':
            if (word != u"PI")
                return fail(kName, begin);
            // No kind is set, so this node keeps the default kind with pi in number.
            n.number = 3.1415926535897932385;
            return add(std::move(n));
        case u'C':
            return compare(begin + 1, end);
        case u'I':
            return otherRecord(begin + 1, end);
        case u'S':
            return statistics(begin + 1, end);
        case u'N':
            // begin + 2 passes over the letter and the character after it: in "{N;99;99;9999}"
            // reading starts after the first ";".
            return dateParts(begin + 2, end);
        case u'A':
            return dateInfo(begin + 1, end);
        default:
            return fail(kName, begin);
        }
    }

    int otherRecord(int begin, int end)
    {
        std::vector<std::pair<int, int>> parts;
        if (!split(begin, end, u";", &parts))
            return -1;
        Node n;
        n.kind = NodeKind::OtherRecord;
        // Exactly two parts are needed: a whole-number record ID, then the expression to evaluate
        // there, as in "{I1;{V3}}".
        if (parts.size() != 2 || !readInteger(view(parts[0].first, parts[0].second), &n.recordId))
            return fail(kBadReference, begin);
        n.hasRecord = true;
        n.a = expressionIn(parts[1].first, parts[1].second);
        if (n.a < 0)
            return -1;
        return add(std::move(n));
    }

    int statistics(int begin, int end)
    {
        std::vector<std::pair<int, int>> parts;
        if (!split(begin, end, u";", &parts))
            return -1;
        const QString head = view(parts[0].first, parts[0].second).trimmed().toString();
        Node n;
        n.kind = NodeKind::Stats;
        n.option = -1;
        const QStringList bits = head.split(u',');
        bool ok = false;
        // The head is "x" or "x,option": x from 0 to 9, option one of 0, 2, 3 or 4, and -1 when
        // absent.
        n.x = bits[0].trimmed().toInt(&ok);
        if (!ok || n.x < 0 || n.x > 9 || bits.size() > 2)
            return fail(kName, begin);
        if (bits.size() == 2) {
            n.option = bits[1].trimmed().toInt(&ok);
            if (!ok || (n.option != 0 && n.option != 2 && n.option != 3 && n.option != 4))
                return fail(kName, begin);
        }
        if (parts.size() < 2)
            return fail(kSyntax, end);
        // The fault points at the first argument past kMaxStatArguments.
        if (int(parts.size()) - 1 > kMaxStatArguments)
            return fail(kSyntax, parts[kMaxStatArguments + 1].first);
        static const QRegularExpression fieldCode(QStringLiteral("^\\s*\\{[Vv](\\d+)\\}\\s*$"));
        // With x from 1 to 4 and one argument that is just a "{Vn}" code, the node names a whole
        // field instead of holding an argument expression: "{S1;{V3}}" gives field 3, while
        // "{S1;{V3}+1}" is read as an expression.
        if (parts.size() == 2 && n.x >= 1 && n.x <= 4) {
            const auto m = fieldCode.match(view(parts[1].first, parts[1].second));
            if (m.hasMatch()) {
                n.column = true;
                n.field = m.captured(1).toInt();
                return add(std::move(n));
            }
        }
        for (size_t i = 1; i < parts.size(); ++i) {
            const int arg = expressionIn(parts[i].first, parts[i].second);
            if (arg < 0)
                return -1;
            n.args.push_back(arg);
        }
        return add(std::move(n));
    }

    int dateParts(int begin, int end)
    {
        if (begin > end)
            return fail(kSyntax, end);
        std::vector<std::pair<int, int>> parts;
        if (!split(begin, end, u";,", &parts))
            return -1;
        // Exactly three parts are needed, cut at ";" or ",", each read as an expression.
        if (parts.size() != 3)
            return fail(kSyntax, end);
        Node n;
        n.kind = NodeKind::DateParts;
        for (const auto& [b, e] : parts) {
            const int arg = expressionIn(b, e);
            if (arg < 0)
                return -1;
            n.args.push_back(arg);
        }
        return add(std::move(n));
    }

    int dateInfo(int begin, int end)
    {
        int cut = begin;
        // The number runs to the first ";" or "," only; what follows is one expression, so
        // "{A0,{V3}}" gives x 0 with field 3 as argument. A missing number or separator is a
        // reference fault.
        while (cut < end && m_s[cut] != u';' && m_s[cut] != u',')
            ++cut;
        Node n;
        n.kind = NodeKind::DateInfo;
        bool ok = false;
        n.x = view(begin, cut).trimmed().toInt(&ok);
        if (!ok || cut >= end)
            return fail(kBadReference, begin);
        n.a = expressionIn(cut + 1, end);
        if (n.a < 0)
            return -1;
        return add(std::move(n));
    }

    // ---- the compare command

    CompareSide side(int begin, int end, bool first)
    {
        CompareSide s;
        QStringView v = view(begin, end).trimmed();
        if (v.isEmpty())
            return s;
        const int offset = int(v.data() - m_s.constData());
        int b = offset, e = offset + int(v.size());
        // Square brackets around a side are taken off before it is classified.
        if (v.startsWith(u'[') && v.endsWith(u']')) {
            ++b;
            --e;
            v = view(b, e);
        }
        static const QRegularExpression fieldCode(
            QStringLiteral("^\\{([VvGgKkLlRr])(\\d+)(,-?\\d+,\\d+[!.]?)?\\}$"));
        const auto m = fieldCode.match(v);
        if (m.hasMatch()) {
            s.kind = CompareSide::Kind::FieldCode;
            s.letter = m.captured(1).at(0).toUpper();
            s.field = m.captured(2).toInt();
            s.text = v.toString();
            if (s.letter == u'G' || s.letter == u'L' || s.letter == u'R') {
                s.node = expressionIn(b, e);
                if (s.node < 0)
                    s.kind = CompareSide::Kind::Missing;
            }
            return s;
        }
        if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) {
            s.kind = CompareSide::Kind::Text;
            // Quoted sides are stored upper-cased without their quotes.
            s.text = v.sliced(1, v.size() - 2).toString().toUpper();
            return s;
        }
        if (readNumber(v, &s.number)) {
            s.kind = CompareSide::Kind::Number;
            return s;
        }
        // Only the first side may be a formula, and only when it starts with "{" or has an
        // operator character between a digit, ")" or "}" and a digit, "(", "{" or "-": "3*{V2}" is
        // read as a formula, "A-B" stays text. When reading fails the saved fault is put back and
        // the side becomes upper-cased text.
        if (first) {
            bool hasOperator = v.startsWith(u'{');
            for (qsizetype i = 1; i + 1 < v.size() && !hasOperator; ++i)
                hasOperator =
                    precedence(v[i]) >= 0 &&
                    (isDigit(v[i - 1]) || v[i - 1] == u')' || v[i - 1] == u'}') &&
                    (isDigit(v[i + 1]) || v[i + 1] == u'(' || v[i + 1] == u'{' || v[i + 1] == u'-');
            if (hasOperator) {
                const Fault before = m_p.fault;
                const int node = expressionIn(b, e);
                if (node >= 0) {
                    s.kind = CompareSide::Kind::Formula;
                    s.node = node;
                    return s;
                }
                m_p.fault = before;
            }
        }
        s.kind = CompareSide::Kind::Text;
        s.text = v.toString().toUpper();
        return s;
    }

    CompareResult result(int begin, int end)
    {
        CompareResult r;
        QStringView v = view(begin, end).trimmed();
        if (v.isEmpty())
            return r;
        // Unlike the sides, result texts keep their case. Unquoted results are first tried as a
        // formula and become plain text, with the fault restored, when that fails: "Ja" stays
        // text.
        if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) {
            r.kind = CompareResult::Kind::Text;
            r.text = v.sliced(1, v.size() - 2).toString();
            return r;
        }
        const Fault before = m_p.fault;
        const int b = int(v.data() - m_s.constData());
        const int node = expressionIn(b, b + int(v.size()));
        if (node >= 0) {
            r.kind = CompareResult::Kind::Formula;
            r.node = node;
            return r;
        }
        m_p.fault = before;
        r.kind = CompareResult::Kind::Text;
        r.text = v.toString();
        return r;
    }

    int compare(int begin, int end)
    {
        std::vector<std::pair<int, int>> parts;
        if (!split(begin, end, u";", &parts))
            return -1;
        Node n;
        n.kind = NodeKind::Compare;
        const QStringView id = view(parts[0].first, parts[0].second).trimmed();
        // An empty first part means no record ID (hasRecord stays false); the ID is checked before
        // the part count.
        if (!id.isEmpty()) {
            if (!readInteger(id, &n.recordId))
                return fail(kBadReference, parts[0].first);
            n.hasRecord = true;
        }
        // The parts are the record ID, the two sides, then the results for equal, smaller and
        // greater, so two to six parts.
        if (parts.size() < 2 || parts.size() > 6)
            return fail(kOperator, begin);
        CompareData d;
        d.x1 = side(parts[1].first, parts[1].second, true);
        // A fault left by reading the first side ends the compare here.
        if (!m_p.fault.ok())
            return -1;
        if (d.x1.kind == CompareSide::Kind::Missing)
            return fail(kOperator, parts[1].first);
        if (parts.size() > 2)
            d.x2 = side(parts[2].first, parts[2].second, false);
        if (parts.size() > 3)
            d.equal = result(parts[3].first, parts[3].second);
        if (parts.size() > 4)
            d.smaller = result(parts[4].first, parts[4].second);
        if (parts.size() > 5) {
            d.greater = result(parts[5].first, parts[5].second);
            d.hasGreater = true;
        }
        // Faults from the later parts are checked only once all of them were read.
        if (!m_p.fault.ok())
            return -1;
        // The compare data lives in its own list; the node keeps its index.
        m_p.compares.push_back(std::move(d));
        n.compare = int(m_p.compares.size()) - 1;
        return add(std::move(n));
    }

    Program& m_p;
    const QString& m_s;
    int m_at = 0;
    int m_limit = 0;
    int m_depth = 0;
};

} // namespace

std::shared_ptr<const Program> compile(const QString& text)
{
    auto p = std::make_shared<Program>();
    p->text = text;
    Reader reader(*p);
    p->root = reader.expressionIn(0, int(text.size()));
    // A failed read without a recorded fault still gets a syntax fault at position 0, so callers
    // can tell failure from the fault alone; the program is returned either way.
    if (p->root < 0 && p->fault.ok())
        p->fault = {kSyntax, 0};
    return p;
}

const Fault& compileFault(const Program& program)
{
    return program.fault;
}

QString faultMessage(const Fault& fault)
{
    int code = fault.code;
    // Round and square bracket faults pick a variant of the bracket message by flag; brace faults
    // use the plain code.
    if (code == kBrackets && fault.bracket == Bracket::Round)
        code |= messagevariant::kParentheses;
    else if (code == kBrackets && fault.bracket == Bracket::Square)
        code |= messagevariant::kSquareBrackets;
    return composeMessage(code, MessageValues{}).text;
}

} // namespace formula

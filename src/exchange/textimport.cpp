/*
 * Splits imported text into rows of values and gathers, per column, the facts needed to build
 * fields for the new file. `read` sends separated text to readDelimited, a single pass over the
 * characters, and aligned, one-value-per-line or blank-split text to readLines. Both readers hand
 * each row to a TableBuilder, which takes the first row as names when a header is set and tracks
 * width, quoting, line breaks and numeric kind. It then either passes the row to a RowSink or
 * packs it into the ImportTable's shared text buffer. guessSettings proposes settings from preview
 * lines, and columnTypes maps the gathered kinds to type numbers.
 */
#include "textimport.h"

#include "core/numberformat.h"
#include "core/texttofieldvalue.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// An empty separator counts as zero occurrences; separatorOf yields an empty string for the
// line-based separators.
int countOf(QStringView line, QStringView sep)
{
    return sep.isEmpty() ? 0 : int(line.count(sep));
}

// Separators in a line outside quoted values.
int separatorsOutsideQuotes(QStringView line, QStringView sep, QChar quote, bool useQuote)
{
    // Without a text indicator, every occurrence counts, including those inside what would be
    // quoted values.
    if (!useQuote)
        return countOf(line, sep);
    int n = 0;
    bool inQuote = false;
    // Each quote toggles the state, so a doubled quote inside a value toggles twice and leaves it
    // unchanged. A matched multi-character separator is skipped as a whole, so its matches never
    // overlap.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == quote)
            inQuote = !inQuote;
        else if (!inQuote && line.mid(i).startsWith(sep))
            ++n, i += sep.size() - 1;
    }
    return n;
}

// Other keeps at most its first 10 characters; Aligned and EachOnNewLine fall to the default and
// give an empty string, which the readers treat as having no separator.
QString separatorOf(const ImportSettings& s)
{
    switch (s.separator) {
    case ImportSettings::Separator::Semicolon:
        return QStringLiteral(";");
    case ImportSettings::Separator::Comma:
        return QStringLiteral(",");
    case ImportSettings::Separator::Tab:
        return QStringLiteral("\t");
    case ImportSettings::Separator::Other:
        return s.otherSeparator.left(10);
    default:
        return {};
    }
}

// Collects rows and the per-column facts the new file needs.
struct PlainNumber
{
    // ok is set only when the whole text was consumed; e.g. "4185.60" gives digits 4, decimals 2,
    // ok true, while "12," returns early with decimals 0 and ok false.
    bool ok = false;
    int digits = 0;           // before the decimal mark
    int decimals = -1;        // -1: no decimal mark
    bool leadingZero = false; // "0205605724", "007": a zero before further digits
};

// "-123", "4185.60", "12,5": a sign, digits and at most one "." or "," between digits.
PlainNumber plainNumber(QStringView t)
{
    PlainNumber p;
    qsizetype i = 0;
    // One leading sign is skipped; it is not counted in digits.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const qsizetype first = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    p.digits = int(i - first);
    if (p.digits == 0)
        return p;
    // A single "0" is not a leading zero; "007" is (digits 3, first digit '0').
    p.leadingZero = p.digits > 1 && t[first] == u'0';
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        const qsizetype mark = ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        p.decimals = int(i - mark);
        if (p.decimals == 0)
            return p;
    }
    p.ok = i == t.size();
    // Ten digits beyond an int's reach count as more than an integer field takes.
    if (p.ok && p.digits == 10 && t.mid(first, 10) > u"2147483647")
        p.digits = 11;
    return p;
}

// Feeds rows into an ImportTable; the table and the sink are held by reference and must outlive
// the builder.
class TableBuilder
{
public:
    TableBuilder(ImportTable& t, bool header, const textimport::RowSink& sink)
        : m_t(t), m_header(header), m_sink(sink)
    {}

    // Returns false for a row over kMaxFields, or when the sink returns false; the readers'
    // checked calls report that as tooManyFieldsMessage.
    bool add(QStringList&& values, std::vector<bool>&& quoted)
    {
        if (values.size() > textimport::kMaxFields)
            return false;
        if (m_header) {
            m_header = false;
            // Header names are whitespace-simplified. The columns still grow, so a header wider
            // than the data keeps its extra columns.
            m_t.names = values;
            for (QString& n : m_t.names)
                n = n.simplified();
            grow(int(values.size()));
            return true;
        }
        grow(int(values.size()));
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString& v = values[i];
            // Empty values leave every column fact unchanged, so a column with gaps is judged by
            // its filled cells only.
            if (v.isEmpty())
                continue;
            const size_t c = size_t(i);
            if (quoted[c])
                m_t.quoted[c] = true;
            m_t.longest[c] = std::max(m_t.longest[c], int(v.size()));
            if (v.contains(u'\n') || v.contains(u'\r'))
                m_t.lineBreaks[c] = true;
            narrowKind(&m_t.kinds[c], v, quoted[c]);
        }
        // With a sink, rows are not stored in the table; only the column facts are kept.
        if (m_sink)
            return m_sink(values);
        m_t.appendRow(values);
        return true;
    }

private:
    // Columns only grow; new columns start unquoted, width 0, without line breaks and with kind
    // NoValue.
    void grow(int n)
    {
        if (n <= m_t.columns)
            return;
        m_t.columns = n;
        m_t.quoted.resize(size_t(n), false);
        m_t.longest.resize(size_t(n), 0);
        m_t.lineBreaks.resize(size_t(n), false);
        m_t.kinds.resize(size_t(n), ImportTable::NoValue);
    }

    // Integer, then money (at most 2 decimals), then real, then text, as values demand.
    void narrowKind(int* kind, const QString& text, bool quoted) const
    {
        using T = ImportTable;
        // Kinds only move forward, Integer → Money → Real → Text, so one cell can raise a whole
        // column. E.g. "12", "4185.60", "3.125" ends as Real, and a later "12" does not undo it.
        if (*kind == T::Text)
            return;
        if (quoted) {
            *kind = T::Text;
            return;
        }
        // The first filled cell starts the column at Integer before it is judged.
        if (*kind == T::NoValue)
            *kind = T::Integer;
        int k = *kind;
        // Plain digits with at most one decimal mark are judged without parsing.
        const PlainNumber plain = plainNumber(text);
        // Telephone numbers, postcodes and codes keep their leading zero only as text.
        if (plain.ok && plain.leadingZero) {
            *kind = T::Text;
            return;
        }
        if (plain.ok) {
            // E.g. "12345678901" (11 digits) lifts Integer to Money, and 15 integer digits or 3
            // decimals lift Money to Real.
            if (k == T::Integer && (plain.decimals >= 0 || plain.digits > 10))
                k = T::Money;
            if (k == T::Money && (plain.decimals > 2 || plain.digits > 14))
                k = T::Real;
            *kind = k;
            return;
        }
        // Forms that plainNumber rejects go through the locale's number format. numberText first
        // turns a single '.' or ',' into its decimal separator; text that still fails to parse, or
        // parses to a non-finite value, makes the column Text.
        const NumberFormat nf;
        const QString n = texttofield::normaliseNumber(
            textimport::numberText(text, nf.decimalSeparator), nf.decimalSeparator);
        double v = 0;
        if (!nf.parseReal(n, &v) || !std::isfinite(v)) {
            *kind = T::Text;
            return;
        }
        const qsizetype point = n.indexOf(nf.decimalSeparator);
        const bool exponent = n.contains(u'e', Qt::CaseInsensitive);
        const int decimals = point < 0 ? 0 : int(n.size() - point - 1);
        // The same limits as the plain path, judged on the parsed value: a decimal point, an
        // exponent or a magnitude beyond int lifts Integer to Money. More than 2 decimals, an
        // exponent or a magnitude above 1e14 lifts Money to Real.
        if (k == T::Integer && (point >= 0 || exponent || std::abs(v) > 2147483647.0))
            k = T::Money;
        if (k == T::Money && (decimals > 2 || exponent || std::abs(v) > 1e14))
            k = T::Real;
        *kind = k;
    }

    ImportTable& m_t;
    bool m_header;
    const textimport::RowSink& m_sink;
};

// Position behind the line that starts at `from`, and the line's end (without its break).
qsizetype lineEnd(const QString& text, qsizetype from, qsizetype* next)
{
    // CR LF counts as one break, as does a lone CR or LF. E.g. "ab\r\ncd" from 0 returns 2 and
    // sets next to 4. At the end of the text both are text.size().
    qsizetype i = from;
    while (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
        ++i;
    qsizetype n = i;
    if (n < text.size()) {
        if (text[n] == u'\r' && n + 1 < text.size() && text[n + 1] == u'\n')
            n += 2;
        else
            ++n;
    }
    *next = n;
    return i;
}

qsizetype skipLines(const QString& text, int count)
{
    qsizetype pos = 0;
    // Stops early when the text has fewer lines than count.
    for (int i = 0; i < count && pos < text.size(); ++i)
        lineEnd(text, pos, &pos);
    return pos;
}

bool askProgress(const ExchangeProgress& progress, qint64 done, qint64 total, qint64* counter)
{
    // The counter is post-incremented, so the callback runs on calls 1, 1025, 2049, …; all other
    // calls return true without asking.
    if (!progress || ((*counter)++ & 0x3FF) != 0)
        return true;
    return progress(done, total);
}

// Delimited text: one pass over the characters, so quote state is counted as it goes.
ImportRead readDelimited(const QString& text, const ImportSettings& s,
                         const ExchangeProgress& progress, const textimport::RowSink& sink)
{
    ImportRead r;
    // The packed text is reserved only when rows are stored rather than passed to a sink.
    if (!sink)
        r.table.reserveText(text.size());
    TableBuilder builder(r.table, s.header, sink);
    const QString sep = separatorOf(s);
    // A Text record separator with an empty record text falls back to line breaks.
    const bool byText =
        s.recordSeparator == ImportSettings::RecordSeparator::Text && !s.recordText.isEmpty();
    const bool byCount = s.recordSeparator == ImportSettings::RecordSeparator::None;
    const int perRecord = std::clamp(s.fieldsPerRecord, 1, textimport::kMaxFields);
    const QChar q = s.quote;
    // A null quote character turns quoting off even when useQuote is set.
    const bool useQuote = s.useQuote && !q.isNull();
    // Fixed by the first record that is kept, header included, and used only to rejoin values
    // broken over lines.
    int expected = -1; // separators of a complete record: those of the first record

    QStringList values;
    std::vector<bool> quoted;
    QString cur;
    bool curQuoted = false;
    bool atFieldStart = true;
    qint64 counter = 0;
    const qint64 total = text.size();

    // Unquoted values are trimmed; quoted values keep their blanks.
    const auto endField = [&]() {
        values << (curQuoted ? cur : cur.trimmed());
        quoted.push_back(curQuoted);
        cur.clear();
        curQuoted = false;
        atFieldStart = true;
    };
    const auto endRecord = [&]() -> bool {
        endField();
        // A line with nothing but blanks yields one empty unquoted value and is dropped; a line
        // holding only "" is kept as a record.
        if (values.size() == 1 && values[0].isEmpty() && !quoted[0]) {
            values.clear();
            quoted.clear();
            return true; // an empty line is no record
        }
        if (expected < 0)
            expected = int(values.size()) - 1;
        const bool ok = builder.add(std::move(values), std::move(quoted));
        // Reset after the move so the next record starts from an empty list.
        values = QStringList();
        values.reserve(expected + 1);
        quoted.clear();
        quoted.reserve(size_t(expected + 1));
        return ok;
    };

    qsizetype i = skipLines(text, s.skipLines);
    while (i < text.size()) {
        if (!askProgress(progress, i, total, &counter)) {
            r.cancelled = true;
            return r;
        }
        const QChar c = text[i];
        // A quote opens a value only at a field's start; a quote inside a plain value is an
        // ordinary character.
        if (atFieldStart && useQuote && c == q) {
            // A quoted value: up to the closing quote; a doubled quote is one quote.
            atFieldStart = false;
            curQuoted = true;
            ++i;
            while (i < text.size()) {
                if (text[i] == q) {
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        cur += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // lineEnd consumes CR LF as one break, so "a\r\nb" and "a\nb" both become
                // "a\r\nb".
                if (text[i] == u'\r' || text[i] == u'\n') {
                    // Line breaks inside a value are kept in one form, CR LF.
                    lineEnd(text, i, &i);
                    cur += QStringLiteral("\r\n");
                    continue;
                }
                // The run up to the next quote or line break in one piece.
                qsizetype end = i + 1;
                while (end < text.size() && text[end] != q && text[end] != u'\r' &&
                       text[end] != u'\n')
                    ++end;
                if (cur.isEmpty())
                    cur = text.mid(i, end - i);
                else
                    cur.append(QStringView(text).mid(i, end - i));
                i = end;
            }
            // After the closing quote the field stays quoted; blanks behind it are skipped, and
            // other text up to the separator is appended one character at a time.
            continue;
        }
        // A tab counts as a blank only when it is not the separator.
        if ((atFieldStart || curQuoted) && (c == u' ' || (c == u'\t' && sep != u"\t"))) {
            ++i;
            continue; // blanks before a value
        }
        // The first character is checked before the full compare, so most characters cost one
        // comparison.
        if (!sep.isEmpty() && c == sep[0] &&
            (sep.size() == 1 || QStringView(text).mid(i).startsWith(sep))) {
            endField();
            i += sep.size();
            // Without record separators, a record ends as soon as perRecord fields are complete,
            // wherever the lines break.
            if (byCount && values.size() >= perRecord && !endRecord())
                return r.message = textimport::tooManyFieldsMessage(), r;
            continue;
        }
        const bool lineBreak = c == u'\n' || c == u'\r';
        // With a record text, line breaks are not record ends; they fall through and become part
        // of the value.
        if (byText ? c == s.recordText[0] && QStringView(text).mid(i).startsWith(s.recordText)
                   : lineBreak) {
            qsizetype next;
            if (byText)
                next = i + s.recordText.size();
            else
                lineEnd(text, i, &next);
            // E.g. the first record "a;b;c;d" sets expected to 3. The line "a;b;c" reaches its
            // break with 2 values ended, and the next line "d;e" holds 1 separator; 2 + 1 == 3, so
            // the result is a, b, "c\r\nd", e.
            if (!byText && !byCount && expected > 0 && !sep.isEmpty()) {
                // A value broken over two lines without quotes: join the lines when neither
                // is complete alone and together they hold the separators of a record.
                const int have = int(values.size());
                if (have < expected) {
                    qsizetype after;
                    const qsizetype e = lineEnd(text, next, &after);
                    const int more = separatorsOutsideQuotes(QStringView(text).mid(next, e - next),
                                                             sep, q, useQuote);
                    // The next line must be non-empty and must not be a complete record by itself.
                    if (e > next && more < expected && have + more == expected) {
                        cur += QStringLiteral("\r\n");
                        atFieldStart = false;
                        i = next;
                        continue;
                    }
                }
            }
            if (byCount) {
                // Records follow each other; a line break ends a value only.
                if (!cur.isEmpty() || curQuoted)
                    endField();
                if (values.size() >= perRecord && !endRecord())
                    return r.message = textimport::tooManyFieldsMessage(), r;
            } else if (!endRecord()) {
                r.message = textimport::tooManyFieldsMessage();
                return r;
            }
            i = next;
            continue;
        }
        atFieldStart = false;
        if (curQuoted) {
            cur += c;
            ++i;
            continue;
        }
        // The rest of a plain value in one piece: up to a separator, a line break or the
        // record text.
        qsizetype end = i + 1;
        // With no separator, '\n' takes its place, so the scan stops only at breaks; rec0 does the
        // same when there is no record text.
        const QChar sep0 = sep.isEmpty() ? QChar(u'\n') : sep[0];
        const QChar rec0 = byText ? s.recordText[0] : QChar(u'\n');
        while (end < text.size()) {
            const QChar d = text[end];
            if (d == sep0 || d == u'\n' || d == u'\r' || d == rec0)
                break;
            ++end;
        }
        if (cur.isEmpty())
            cur = text.mid(i, end - i);
        else
            cur.append(QStringView(text).mid(i, end - i));
        i = end;
    }
    // A last record without a closing line break is still ended.
    if (!cur.isEmpty() || curQuoted || !values.isEmpty())
        if (!endRecord()) {
            r.message = textimport::tooManyFieldsMessage();
            return r;
        }
    r.ok = true;
    return r;
}

QString unquote(QString v, const ImportSettings& s)
{
    v = v.trimmed();
    // Strips one pair of matching double or single quotes whatever quote character the settings
    // name; e.g. "'abc'" gives abc.
    if (s.useQuote && v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
        v = v.mid(1, v.size() - 2);
    return v;
}

// A line split at blanks into at most `fields` values: the last takes the rest of the line.
// With `reversed` the line is read from its end, so the first value is its last word.
QStringList blankFields(QString line, int fields, bool reversed)
{
    // E.g. "Jan de Vries 1234" with 2 fields, reversed, gives ["1234", "Jan de Vries"]: the last
    // word is split off first and each value is reversed back.
    if (reversed)
        std::reverse(line.begin(), line.end());
    QStringList row;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i].isSpace())
            ++i;
        if (i >= line.size())
            break;
        qsizetype end = line.size();
        // Only the last allowed value runs to the line's end, keeping its inner blanks.
        if (row.size() + 1 < fields) {
            end = i;
            while (end < line.size() && !line[end].isSpace())
                ++end;
        }
        QString v = line.mid(i, end - i).trimmed();
        if (reversed)
            std::reverse(v.begin(), v.end());
        row << v;
        i = end;
    }
    return row;
}

ImportRead readLines(const QString& text, const ImportSettings& s, const ExchangeProgress& progress,
                     const textimport::RowSink& sink)
{
    ImportRead r;
    if (!sink)
        r.table.reserveText(text.size());
    TableBuilder builder(r.table, s.header, sink);
    const bool aligned = s.separator == ImportSettings::Separator::Aligned;
    std::vector<int> starts = s.columnStarts;
    // Without given starts, aligned columns are guessed from the preview of the lines after the
    // skipped ones.
    if (aligned && starts.empty())
        starts = textimport::alignedColumnStarts(
            textimport::previewLines(text.mid(skipLines(text, s.skipLines))), s.header);
    // Falls back to one column at position 0.
    if (starts.empty())
        starts.push_back(0);
    const int perRecord = std::clamp(s.fieldsPerRecord, 1, textimport::kMaxFields);
    const std::optional<textimport::BlankSplit> blanks = textimport::blankSplit(s);
    QStringList values;
    qint64 counter = 0;
    qsizetype pos = skipLines(text, s.skipLines);
    while (pos < text.size()) {
        if (!askProgress(progress, pos, text.size(), &counter)) {
            r.cancelled = true;
            return r;
        }
        qsizetype next;
        const qsizetype end = lineEnd(text, pos, &next);
        const QString line = text.mid(pos, end - pos);
        pos = next;
        if (blanks) {
            // Blank-only lines are skipped in blank-split and aligned modes, but not when each
            // line is a value.
            if (line.trimmed().isEmpty())
                continue;
            QStringList row = blankFields(line, blanks->fields, blanks->reversed);
            const auto n = size_t(row.size());
            if (!builder.add(std::move(row), std::vector<bool>(n, false)))
                return r.message = textimport::tooManyFieldsMessage(), r;
            continue;
        }
        if (aligned) {
            if (line.trimmed().isEmpty())
                continue;
            QStringList row;
            for (size_t c = 0; c < starts.size(); ++c) {
                const int from = starts[c];
                // The last column takes the rest of the line; a line shorter than a start gives an
                // empty value there.
                const int to = c + 1 < starts.size() ? starts[c + 1] : int(line.size());
                row << (from < line.size() ? line.mid(from, to - from).trimmed() : QString());
            }
            if (!builder.add(std::move(row), std::vector<bool>(starts.size(), false)))
                return r.message = textimport::tooManyFieldsMessage(), r;
            continue;
        }
        // Each line is one value; perRecord consecutive lines make one record.
        values << unquote(line, s);
        if (values.size() >= perRecord) {
            const auto n = size_t(values.size());
            if (!builder.add(std::move(values), std::vector<bool>(n, false)))
                return r.message = textimport::tooManyFieldsMessage(), r;
            values = QStringList();
        }
    }
    if (!values.isEmpty()) {
        const auto n = size_t(values.size());
        // A last, incomplete record is added with fewer fields; its result is not checked.
        builder.add(std::move(values), std::vector<bool>(n, false));
    }
    r.ok = true;
    return r;
}

} // namespace

QString ImportTable::columnName(int column) const
{
    // Columns are 1-based here; e.g. column 3 without a name gives "Veld3".
    const QString n = column >= 1 && column <= names.size() ? names[column - 1] : QString();
    return n.isEmpty() ? QStringLiteral("Veld") + QString::number(column) : n;
}

int ImportTable::rowSize(qsizetype row) const
{
    // m_rowStart holds the index in m_cellEnd of each row's first cell; the next row's start, or
    // the end of m_cellEnd, bounds the row.
    const size_t first = size_t(m_rowStart[size_t(row)]);
    const size_t end = size_t(row) + 1 < m_rowStart.size() ? size_t(m_rowStart[size_t(row) + 1])
                                                           : m_cellEnd.size();
    return int(end - first);
}

QString ImportTable::value(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= rowSize(row))
        return {};
    // Cells are packed in m_text; a cell begins where the previous cell (even one of an earlier
    // row) ends. E.g. rows ["ab","c"], ["de"] give "abcde", ends [2,3,5], starts [0,2]; value(1,0)
    // is cell 2, taking [3,5) = "de".
    const size_t cell = size_t(m_rowStart[size_t(row)]) + size_t(column);
    const qsizetype begin = cell == 0 ? 0 : m_cellEnd[cell - 1];
    return m_text.mid(begin, m_cellEnd[cell] - begin);
}

QStringList ImportTable::row(qsizetype r) const
{
    QStringList out;
    const int n = rowSize(r);
    out.reserve(n);
    for (int c = 0; c < n; ++c)
        out << value(r, c);
    return out;
}

std::vector<QStringList> ImportTable::allRows() const
{
    std::vector<QStringList> out;
    for (qsizetype r = 0; r < rowCount(); ++r)
        out.push_back(row(r));
    return out;
}

void ImportTable::appendRow(const QStringList& values)
{
    // An empty row still gets a start entry and then has size 0.
    m_rowStart.push_back(qsizetype(m_cellEnd.size()));
    for (const QString& v : values) {
        m_text += v;
        m_cellEnd.push_back(m_text.size());
    }
}

namespace textimport {

QString tooManyFieldsMessage()
{
    return QStringLiteral(
        "Record bevat teveel velden (max = 100),\n\rof record scheiding niet gevonden");
}
QString tooLargeValueMessage()
{
    return QStringLiteral(
        "Een te groot veld gevonden. Fout mogelijk door verkeerde tekstindicatoren!");
}
QString checkLimits(const ImportTable& table, const ImportSettings& settings)
{
    if (table.columns > kMaxFields)
        return tooManyFieldsMessage();
    // The length limit applies only with a text indicator, and its message blames wrong
    // indicators; it is still checked against every column's longest value.
    if (settings.useQuote)
        for (int longest : table.longest)
            if (longest > kMaxQuotedValue)
                return tooLargeValueMessage();
    return {};
}

QString accessDeniedMessage()
{
    return QStringLiteral("Toegang bestand geweigerd");
}
QString notFoundMessage()
{
    return QStringLiteral("Bestand niet gevonden.");
}

bool readTextFile(const QString& path, std::optional<TextEncoding> encoding, QString* text,
                  QString* error)
{
    // The largest text read at once; beyond it the memory of a desktop would not do.
    constexpr qint64 kMaxTextSize = qint64(1) << 30;
    QFile in(path);
    // Checks run in order: missing file, not a regular file or not openable, too large, read
    // error. Each sets error and returns false, leaving text unchanged.
    if (!QFileInfo::exists(path)) {
        *error = notFoundMessage() + QStringLiteral(" (%1)").arg(path);
        return false;
    }
    if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly)) {
        *error = accessDeniedMessage() + QStringLiteral(" (%1)").arg(path);
        return false;
    }
    if (in.size() > kMaxTextSize) {
        *error = QStringLiteral("Het tekstbestand is te groot om te importeren (%1).").arg(path);
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Fouten tijdens lezen bestand: %1").arg(in.errorString());
        return false;
    }
    *text = encoding ? textcodec::decodeAs(bytes, *encoding) : textcodec::decode(bytes).text;
    return true;
}

QStringList previewLines(const QString& text, int max)
{
    QStringList lines;
    qsizetype pos = 0;
    // Stops after max lines or at the end; a trailing line break adds no empty line.
    while (pos < text.size() && lines.size() < max) {
        qsizetype next;
        const qsizetype end = lineEnd(text, pos, &next);
        lines << text.mid(pos, end - pos);
        pos = next;
    }
    return lines;
}

std::vector<int> alignedColumnStarts(const QStringList& lines, bool header)
{
    int width = 0;
    int used = 0;
    // used counts non-blank lines; width is the longest line.
    for (const QString& l : lines) {
        width = std::max(width, int(l.size()));
        used += l.trimmed().isEmpty() ? 0 : 1;
    }
    std::vector<int> starts{0};
    if (used == 0)
        return starts;
    // Positions past a line's end count as blank.
    const auto at = [](const QString& l, int p) { return p < l.size() ? l[p] : QChar(u' '); };
    for (int p = 1; p < width; ++p) {
        int support = 0;
        bool crossed = false;
        for (const QString& l : lines) {
            if (l.trimmed().isEmpty())
                continue;
            // A position is a word start in a line when a blank precedes a non-blank.
            const bool blankBefore = at(l, p - 1) == u' ';
            const bool blankHere = at(l, p) == u' ';
            if (blankBefore && !blankHere)
                ++support;
            else if (!blankBefore && !blankHere)
                crossed = true;
        }
        // A value that runs through the position means no column starts there.
        if (crossed)
            continue;
        // With a header, only the header line's word starts decide. Without one, at least 40% of
        // the non-blank lines must start a word there; e.g. with 5 used lines, 2 lines are needed
        // (200 >= 200).
        if (header && !lines.isEmpty()) {
            if (at(lines[0], p - 1) == u' ' && at(lines[0], p) != u' ')
                starts.push_back(p);
        } else if (support * 100 >= used * 40) {
            starts.push_back(p);
        }
    }
    return starts;
}

ImportSettings guessSettings(const QString& text)
{
    ImportSettings s;
    const QStringList lines = previewLines(text);
    // A header is assumed whenever the preview has more than one line.
    s.header = lines.size() > 1;
    if (lines.isEmpty())
        return s;
    const QString& first = lines[0];
    const int semi = countOf(first, u";"), tab = countOf(first, u"\t"),
              comma = countOf(first, u",");
    const int blanks = countOf(first, u" ");
    // Ties keep the earlier choice: semicolon, then tab, then comma.
    int best = semi;
    s.separator = ImportSettings::Separator::Semicolon;
    if (tab > best)
        best = tab, s.separator = ImportSettings::Separator::Tab;
    if (comma > best)
        best = comma, s.separator = ImportSettings::Separator::Comma;
    bool aligned = false;
    if (blanks > best) {
        // fifth: blanks make up at most a fifth of the first line's length.
        const bool fifth = blanks * 5 <= first.size();
        if ((fifth || best > 0) && lines.size() > 1) {
            const int next = countOf(lines[1], u" ");
            // E.g. 10 blanks in the first line and 12 in the second: 2 <= lround(6.6) = 7, so
            // aligned.
            if (best == 0 && std::abs(blanks - next) <= int(std::lround(0.3 * (blanks + next))))
                aligned = true;
        }
        if (!fifth && best == 0)
            aligned = true;
    }
    if (aligned) {
        s.separator = ImportSettings::Separator::Aligned;
        s.columnStarts = alignedColumnStarts(lines, s.header);
    } else if (best == 0) {
        // No separator and no alignment: each line is a value, and a single line means records
        // have no separator.
        s.separator = ImportSettings::Separator::EachOnNewLine;
        if (lines.size() == 1)
            s.recordSeparator = ImportSettings::RecordSeparator::None;
    }
    // A quote is taken as text indicator only when it both opens a value (at a line's start
    // or behind a separator) and closes one (before a separator or a line's end): the
    // apostrophes of "'s-Hertogenbosch" and "in 't" open or close nothing.
    const QString sep = separatorOf(s);
    const auto uses = [&](QChar q) {
        int opens = 0, closes = 0;
        for (const QString& l : lines) {
            opens += (l.startsWith(q) ? 1 : 0) + (sep.isEmpty() ? 0 : int(l.count(sep + q)));
            closes += (l.endsWith(q) ? 1 : 0) + (sep.isEmpty() ? 0 : int(l.count(q + sep)));
        }
        // A quote that only opens or only closes scores 0; otherwise its score is its total count
        // of openings and closings.
        return opens > 0 && closes > 0 ? opens + closes : 0;
    };
    const int dq = uses(u'"'), sq = uses(u'\'');
    s.useQuote = dq > 0 || sq > 0;
    // The single quote wins only with a strictly higher score; ties and no use at all give the
    // double quote.
    s.quote = sq > dq ? u'\'' : u'"';
    return s;
}

ImportRead read(const QString& text, const ImportSettings& settings,
                const ExchangeProgress& progress, const RowSink& sink)
{
    // A blank split is an Other separator read line by line, so it also goes to readLines.
    if (settings.separator == ImportSettings::Separator::Aligned ||
        settings.separator == ImportSettings::Separator::EachOnNewLine || blankSplit(settings))
        return readLines(text, settings, progress, sink);
    return readDelimited(text, settings, progress, sink);
}

std::optional<BlankSplit> blankSplit(const ImportSettings& s)
{
    if (s.separator != ImportSettings::Separator::Other ||
        s.recordSeparator != ImportSettings::RecordSeparator::NewLine)
        return std::nullopt;
    // E.g. "rv#3" gives 3 fields read reversed. The 4–5 character limit allows one or two digits
    // after the prefix.
    const QString t = s.otherSeparator.trimmed().toLower();
    if (t.size() < 4 || t.size() > 5 || (!t.startsWith(u"sp#") && !t.startsWith(u"rv#")))
        return std::nullopt;
    bool ok = false;
    const int n = t.mid(3).toInt(&ok);
    if (!ok || n < 1 || n > kMaxFields)
        return std::nullopt;
    return BlankSplit{n, t.startsWith(u"rv#")};
}

QString numberText(const QString& value, QChar decimalSeparator)
{
    // Only values with exactly one '.' or ',' are changed; "1.234,5" and "1234" pass through
    // unchanged. E.g. "12,5" with '.' gives "12.5".
    if (value.count(u'.') + value.count(u',') != 1)
        return value;
    QString v = value;
    for (QChar& c : v)
        if (c == u'.' || c == u',')
            c = decimalSeparator;
    return v;
}

std::vector<int> columnTypes(const ImportTable& table, bool recogniseNumbers, const NumberFormat&)
{
    std::vector<int> types;
    for (int c = 0; c < table.columns; ++c) {
        // Without number recognition every column is treated as Text.
        const int k = recogniseNumbers ? table.kinds[size_t(c)] : ImportTable::Text;
        int type = k == ImportTable::Integer ? 26
                   : k == ImportTable::Money ? 28
                   : k == ImportTable::Real  ? 27
                                             : 0;
        // Text columns whose longest value exceeds 40 characters or holds a line break get 7
        // instead of 0.
        if (type == 0 && (table.longest[size_t(c)] > 40 || table.lineBreaks[size_t(c)]))
            type = 7;
        types.push_back(type);
    }
    return types;
}

} // namespace textimport

/*
 * Converts between a condition text and the editor's rows. `split` reads the text with the shared
 * `SyntaxReader` and flattens nested groups into a flat row list, marking brackets on the first
 * and last row of each group. `build` writes the used rows back as condition text after checking
 * their brackets. `setJoin` grows or trims the list as joins are chosen. Only the rows up to and
 * including the first "Eind" row count. Each row's join describes its link to the row after it.
 */
#include "filtercondition.h"

#include "filtercondition_p.h"

#include "core/addressfile.h"

namespace filter {

using namespace detail;

// ---- the filter editor

QString FilterEditor::caption()
{
    return QStringLiteral("Filter instellen");
}

QString FilterEditor::header(const QString& fieldName)
{
    return QStringLiteral("Filter voor veld \"") + fieldName + QStringLiteral("\" is waar als:");
}

QString FilterEditor::rowCaption(int row)
{
    return QStringLiteral("Voorwaarde ") + QString::number(row + 1) + u':';
}

QStringList FilterEditor::operatorEntries()
{
    return {QStringLiteral("= gelijk aan"),
            QStringLiteral("> groter dan"),
            QStringLiteral("< kleiner dan"),
            QStringLiteral(">= groter of gelijk aan"),
            QStringLiteral("<= kleiner of gelijk aan"),
            QStringLiteral("<> Ongelijk aan")};
}

QString FilterEditor::bracketsMessage()
{
    return bracketsText();
}

// Fields are numbered from 1. The sort ignores case and any '&'. Because it is stable, fields with
// equal names keep their field order.
std::vector<int> FilterEditor::fieldOrder(const AddressFile& file, bool keepFieldOrder)
{
    std::vector<int> order;
    for (int f = 1; f <= file.fields.count(); ++f)
        order.push_back(f);
    if (!keepFieldOrder)
        std::stable_sort(order.begin(), order.end(), [&file](int a, int b) {
            QString na = file.fieldName(a), nb = file.fieldName(b);
            na.remove(u'&');
            nb.remove(u'&');
            return na.compare(nb, Qt::CaseInsensitive) < 0;
        });
    return order;
}

namespace {

// Indexed by `FilterRow::op`, in the same order as `operatorEntries()`.
constexpr const char16_t* kRowOperators[] = {u"=", u">", u"<", u">=", u"<=", u"<>"};

// Any negated operator becomes "<>" (5). Equality, starts-with and every mode without its own
// entry become "=" (0).
int rowOperator(const QString& written)
{
    const Operator& op = operatorOf(written);
    if (op.negate)
        return 5;
    switch (op.mode) {
    case kGreater:
        return 1;
    case kLess:
        return 2;
    case kGreaterOrEqual:
        return 3;
    case kLessOrEqual:
        return 4;
    default:
        return 0;
    }
}

// Recurses into groups. A group that yields rows gets `open` on its first row and `close` on its
// last. An empty group adds no rows and no brackets.
void flatten(const std::vector<SyntaxTerm>& terms, int ownField, std::vector<FilterRow>* rows)
{
    for (size_t k = 0; k < terms.size(); ++k) {
        const SyntaxTerm& t = terms[k];
        // The join belongs to the row before; the first term of a group has none of its own.
        if (k > 0 && !rows->empty())
            rows->back().join = t.andJoin ? FilterRow::Join::And : FilterRow::Join::Or;
        if (t.isGroup) {
            const size_t first = rows->size();
            flatten(t.group, ownField, rows);
            if (rows->size() > first) {
                (*rows)[first].open = true;
                rows->back().close = true;
            }
            continue;
        }
        FilterRow row;
        // A term without a field code tests the editor's own field.
        row.field = t.hasFieldCode ? t.field : ownField;
        row.op = rowOperator(t.op);
        row.value = t.value;
        rows->push_back(row);
    }
}

} // namespace

// An unreadable condition yields no rows. The last row always gets "Eind", including after cutting
// to 20 rows. For example, "a;&b" gives row "a" joined by "EN" and row "b" with "Eind".
std::vector<FilterRow> FilterEditor::split(const QString& condition, int ownField)
{
    SyntaxReader reader;
    std::vector<SyntaxTerm> terms;
    std::vector<FilterRow> rows;
    if (!reader.read(condition, 0, 0, &terms))
        return rows;
    flatten(terms, ownField, &rows);
    if (!rows.empty())
        rows.back().join = FilterRow::Join::End;
    if (rows.size() > size_t(kMaxRows)) {
        rows.resize(size_t(kMaxRows));
        rows.back().join = FilterRow::Join::End;
    }
    return rows;
}

namespace {

// The rows that count: up to the first "Eind".
size_t usedRows(const std::vector<FilterRow>& rows)
{
    // The "Eind" row itself is included. Without one, every row counts, and an empty list gives 0.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].join == FilterRow::Join::End)
            return i + 1;
    return rows.size();
}

} // namespace

// Fails as soon as a close comes before its open, or when opens are left over at the end.
bool FilterEditor::bracketsBalance(const std::vector<FilterRow>& rows)
{
    int depth = 0;
    for (size_t i = 0; i < usedRows(rows); ++i) {
        depth += rows[i].open ? 1 : 0;
        depth -= rows[i].close ? 1 : 0;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

// Rows are separated by ';'. An "EN" join adds '&': before the row for an opening row or an
// own-field row, and after the field code for another field. For example, with own field 2, rows
// ["a", EN] and [field 3, ">", "5"] give "a;{V3}&>5".
std::optional<QString> FilterEditor::build(const std::vector<FilterRow>& rows, int ownField,
                                           QString* message)
{
    if (!bracketsBalance(rows)) {
        if (message)
            *message = bracketsMessage();
        return std::nullopt;
    }
    QString text;
    const size_t n = usedRows(rows);
    for (size_t i = 0; i < n; ++i) {
        const FilterRow& r = rows[i];
        const bool andJoin = i > 0 && rows[i - 1].join == FilterRow::Join::And;
        const bool ownRow = r.field == ownField;
        if (andJoin && (r.open || ownRow))
            text += u'&';
        if (r.open)
            text += u'(';
        // The clamp keeps an out-of-range index from reading past `kRowOperators`.
        const int op = qBound(0, r.op, 5);
        QString value = r.value;
        // An unclosed formula "[..." gets its closing bracket.
        if (value.startsWith(u'[') && !value.endsWith(u']'))
            value += u']';
        // Rows on another field always carry a field code and an explicit operator, even "=".
        if (!ownRow) {
            text += QStringLiteral("{V") + QString::number(r.field) + u'}';
            if (andJoin && !r.open)
                text += u'&';
            text += QString::fromUtf16(kRowOperators[op]);
        } else if (op != 0) {
            text += QString::fromUtf16(kRowOperators[op]);
        } else if (!value.isEmpty() && QStringLiteral("{<>=&(").contains(value[0])) {
            // Without it the value would read as a field code, an operator or a group.
            text += u'=';
        }
        text += value;
        if (r.close)
            text += u')';
        if (i + 1 < n)
            text += u';';
    }
    return text;
}

// A row index out of range is ignored. The 20th row cannot gain a successor, so "OF"/"EN" there
// falls back to "Eind". A new row, set to the own field, is added only after the last row.
void FilterEditor::setJoin(std::vector<FilterRow>& rows, int row, FilterRow::Join join,
                           int ownField)
{
    if (row < 0 || row >= int(rows.size()))
        return;
    rows[size_t(row)].join = join;
    if (join == FilterRow::Join::End) {
        rows.resize(size_t(row) + 1);
        return;
    }
    if (row + 1 >= kMaxRows) {
        rows[size_t(row)].join = FilterRow::Join::End;
        return;
    }
    if (row + 1 == int(rows.size())) {
        FilterRow next;
        next.field = ownField;
        rows.push_back(next);
    }
}

} // namespace filter

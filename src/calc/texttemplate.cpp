/*
 * Expands a record's text template in one left-to-right scan. closingBrackets pairs every bracket
 * first; expandTemplate then walks the text, hands each bracketed formula to formulaText and each
 * usable field code to the field's display text, and copies every other character as it stands.
 * formulaText evaluates through the FormulaEngine and picks the format from the formula itself: a
 * field code's own format, a time, a date, a raw number, or a rounded whole number. The output is
 * built apart from the input, so inserted text is never scanned again.
 */
#include "texttemplate.h"

#include "formulaengine.h"

#include "core/addressfile.h"
#include "core/fieldformat.h"

#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace {

// For each "[" the index of the "]" that closes it (-1 when none), found in one pass so that a
// text full of unclosed brackets costs no more than any other.
std::vector<qsizetype> closingBrackets(const QString& s)
{
    // Matching uses a stack of open positions, innermost first: "[a[b]" maps index 2 to 4 and
    // leaves index 0 at -1, and a "]" with no open bracket is ignored.
    std::vector<qsizetype> close(size_t(s.size()), -1);
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'[') {
            open.push_back(i);
        } else if (s[i] == u']' && !open.empty()) {
            close[size_t(open.back())] = i;
            open.pop_back();
        }
    }
    return close;
}

// Drops the fraction of the day count with floor and counts whole days from the fixed base date,
// at midnight; e.g. 2.75 gives the day two days after the base.
QDateTime dateTime(double day)
{
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(std::floor(day))), QTime(0, 0));
}

// The result of a bracketed formula, formatted as its codes ask.
QString formulaText(const FormulaEngine& engine, const TGegevens& rec, const QString& formula)
{
    const AddressFile& file = engine.file();
    // Text results pass through unformatted, and a failed evaluation shows as ".".
    const FormulaResult r = engine.evaluate(formula, rec);
    if (r.isText())
        return r.text;
    if (!r.ok())
        return QStringLiteral(".");
    // The first V or K field code in the formula decides the format, unless "{A" appears before
    // it; e.g. "{V3}*2" is formatted the way field 3 shows its values.
    static const QRegularExpression code(QStringLiteral("\\{[VvKk](\\d+)"));
    const QRegularExpressionMatch m = code.match(formula);
    const QString plain = formula.trimmed().toUpper();
    if (m.hasMatch() &&
        !formula.left(m.capturedStart()).contains(QStringLiteral("{A"), Qt::CaseInsensitive)) {
        const int field = m.captured(1).toInt();
        if (file.fields.isValid(field)) {
            const int type = file.fields.at(field).type();
            // A type 33 result of zero or less gives an empty text instead of a date.
            if (type == 33)
                return r.value > 0 ? fieldformat::FormatDate(file, field, dateTime(r.value))
                                   : QString();
            return fieldformat::FormatNumber(file, FieldValue::real(r.value), field,
                                             fieldformat::DisplayMode);
        }
    }
    // Only a formula that is exactly {T} or {U} is read as seconds and shown as
    // hours:minutes:seconds; e.g. 3725 gives 01:02:05, and hours do not wrap at 24.
    if (plain == u"{T}" || plain == u"{U}") {
        const qint64 s = qint64(r.value);
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600, 2, 10, QChar(u'0'))
            .arg(s / 60 % 60, 2, 10, QChar(u'0'))
            .arg(s % 60, 2, 10, QChar(u'0'));
    }
    if (plain == u"{D}")
        return fieldformat::FormatDate(file, 0, dateTime(r.value));
    // Shows the unrounded number with the file's own decimal separator.
    if (plain == u"{PI}")
        return FormulaEngine::rawNumber(r.value).replace(u'.', file.numberFormat.decimalSeparator);
    // Any other result is rounded half away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return QString::number(qint64(std::llround(r.value)));
}

} // namespace

QString expandTemplate(const FormulaEngine& engine, const TGegevens& rec, const QString& text)
{
    const AddressFile& file = engine.file();
    // \G anchors the match at the brace being examined, so a code is only found exactly where the
    // scan stands; the ",a,b" part and the trailing "!" or "." are optional.
    static const QRegularExpression fieldCode(
        QStringLiteral("\\G\\{([VvKk])(\\d+)(?:,(-?\\d+),(\\d+))?([!.]?)\\}"));
    // Computed once so each "[" finds its partner without a search.
    const std::vector<qsizetype> closing = closingBrackets(text);
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        QString inserted;
        qsizetype next = -1;
        if (c == u'[') {
            const qsizetype close = closing[size_t(i)];
            // An unmatched "[" holds -1 and falls through to be copied as a plain character.
            if (close > i) {
                inserted = formulaText(engine, rec, text.mid(i + 1, close - i - 1));
                next = close + 1;
            }
        } else if (c == u'{') {
            // A code ends with a "}" within 50 characters.
            const qsizetype limit =
                QStringView(text).sliced(i, qMin<qsizetype>(51, text.size() - i)).indexOf(u'}');
            // The regex runs only when the window holds a "}", so a lone "{" is copied without
            // matching against the rest of the text.
            const QRegularExpressionMatch m =
                limit > 0 ? fieldCode.match(text, i) : QRegularExpressionMatch();
            if (limit > 0 && m.hasMatch()) {
                const bool copy = m.captured(1).toUpper() == u"K";
                const int field = m.captured(2).toInt();
                const int from = m.captured(3).toInt();
                const int count = m.captured(4).toInt();
                // V codes must have no position part; K codes need one, with a start of 1 or more
                // (or -1) and a count of at least 1. E.g. "{K2,-1,3}" keeps the last three
                // characters of field 2. An unusable code is copied character by character.
                const bool usable =
                    copy ? !m.captured(3).isEmpty() && (from >= 1 || from == -1) && count >= 1
                         : m.captured(3).isEmpty();
                if (usable && file.fields.isValid(field)) {
                    const int type = file.fields.at(field).type();
                    // Fields of type 10 or 11 insert the field's name instead of a value.
                    inserted = type == 10 || type == 11 ? file.plainFieldName(field)
                                                        : engine.displayText(rec, field);
                    if (copy)
                        inserted =
                            from == -1 ? inserted.right(count) : inserted.mid(from - 1, count);
                    const QString flag = m.captured(5);
                    if (flag == u"!")
                        inserted.remove(u' ');
                    else if (flag == u".") {
                        const qsizetype comma = inserted.indexOf(u',');
                        if (comma >= 0)
                            inserted[comma] = u'.';
                    }
                    next = m.capturedEnd();
                }
            }
        }
        // Nothing recognised at this position: the character is copied and the scan moves one
        // step.
        if (next < 0) {
            out += c;
            ++i;
            continue;
        }
        out += inserted;
        i = next;
        // When a code expands to nothing, one following blank is dropped as well, so "{V1} {V2}"
        // with field 1 empty does not start with a space.
        if (inserted.isEmpty() && i < text.size() && text[i] == u' ')
            ++i;
    }
    return out;
}

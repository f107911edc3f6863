#include "numberformat.h"

#include <QLocale>
#include <QString>

// Thousands separators are not accepted: with "," as decimal separator, "1.234,5" stops at "." and
// fails the end check.
bool NumberFormat::parseReal(QStringView text, double* out) const
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    QString plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+')
        plain += text[i++];
    int digits = 0;
    bool decimal = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            plain += c;
            ++digits;
        } else if (c == decimalSeparator && !decimal) {
            plain += u'.';
            decimal = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    // The exponent needs at least one digit: "1e" fails and "1e-3" passes.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        plain += u'e';
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            plain += text[i++];
        int expDigits = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++expDigits)
            plain += text[i];
        if (expDigits == 0)
            return false;
    }
    if (i != text.size())
        return false;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok)
        return false;
    *out = v;
    return true;
}

bool NumberFormat::parseInteger(QStringView text, qint64 min, qint64 max, qint64* out)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+')
        ++i;
    if (i == text.size())
        return false;
    // Only ASCII digits may follow the sign, so blanks or other digit characters inside are
    // refused before conversion.
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9')
            return false;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // Overflow makes ok false, and the range check is inclusive: with min 1, "-3" fails.
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

NumberFormat NumberFormat::fromLocale(const QLocale& locale)
{
    NumberFormat nf;
    if (locale.language() == QLocale::C)
        return nf; // no conventions of its own: keep the Dutch ones
    const QString dec = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (dec.size() == 1)
        nf.decimalSeparator = dec[0];
    // A group separator is used only if it is one character and differs from the decimal one.
    // Otherwise a "." decimal gets "," and any other decimal keeps the default.
    if (group.size() == 1 && group[0] != nf.decimalSeparator)
        nf.thousandsSeparator = group[0];
    else if (nf.decimalSeparator == u'.')
        nf.thousandsSeparator = u',';
    // The date separator is the first character of the short date format that is no letter.
    for (QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) {
            // "dd-MM-yyyy" gives "-". A format with no non-letter keeps the default.
            nf.dateSeparator = c;
            break;
        }
    return nf;
}

/*
 * Builds Decimal values from integers, raw money amounts, doubles and typed text. It turns them
 * back into text with the separators of a NumberFormat. A double goes first through realDigits,
 * which cuts it to kRealDigits significant digits in scientific form. fromRealDigits then places
 * the decimal point, and every later step works on the digit strings.
 */
#include "decimaltext.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace decimaltext {

Decimal fromUnsigned(bool negative, quint64 magnitude)
{
    Decimal d;
    d.negative = negative;
    d.intDigits = std::to_string(magnitude);
    return d;
}

quint64 magnitudeOf(qint64 v)
{
    // Negating in unsigned arithmetic also gives the magnitude of the most negative qint64, which
    // signed negation cannot hold.
    return v < 0 ? 0 - quint64(v) : quint64(v);
}

Decimal fromInteger(qint64 v)
{
    return fromUnsigned(v < 0, magnitudeOf(v));
}

// The raw money amount has exactly four decimals.
Decimal fromMoneyRaw(qint64 raw)
{
    const quint64 m = magnitudeOf(raw);
    // Raw -12345 gives integer part "1" and fraction "2345". Raw 5 gives "0" and, after zero
    // padding, "0005".
    Decimal d = fromUnsigned(raw < 0, m / 10000);
    d.fracDigits = std::to_string(m % 10000);
    d.fracDigits.insert(0, 4 - d.fracDigits.size(), '0');
    return d;
}

bool realDigits(double v, RealDigits* out)
{
    if (!std::isfinite(v))
        return false;
    char buf[64];
    // Scientific format with kRealDigits - 1 decimals always yields kRealDigits digits: 1.5
    // becomes "1.50000000000000e+00".
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, kRealDigits - 1);
    if (r.ec != std::errc())
        return false;
    const std::string s(buf, r.ptr);
    size_t i = 0;
    out->negative = s[0] == '-';
    if (out->negative)
        ++i;
    const size_t e = s.find('e');
    out->digits.clear();
    // The digits are every character between the sign and the 'e', with the point left out.
    for (; i < e; ++i)
        if (s[i] != '.')
            out->digits += s[i];
    out->exponent = std::atoi(s.c_str() + e + 1);
    return true;
}

Decimal fromRealDigits(const RealDigits& r)
{
    Decimal d;
    d.negative = r.negative;
    const int n = int(r.digits.size());
    if (r.exponent >= 0) {
        // Example: digits "150000000000000" with exponent 1 give integer part "15" and a fraction
        // of thirteen zeros.
        const int intLen = r.exponent + 1;
        if (intLen >= n) {
            d.intDigits = r.digits + std::string(size_t(intLen - n), '0');
        } else {
            d.intDigits = r.digits.substr(0, size_t(intLen));
            d.fracDigits = r.digits.substr(size_t(intLen));
        }
    } else {
        d.intDigits = "0";
        // Exponent -3 puts two zeros before the digits, so 1.5e-3 becomes integer part "0" with
        // fraction "0015" followed by zeros.
        d.fracDigits = std::string(size_t(-r.exponent - 1), '0') + r.digits;
    }
    d.normalise();
    return d;
}

// "1,5E20" / "-1,2345E-7": the form of a real too large or too small for plain digits.
QString scientificText(const RealDigits& r, QChar decimalSeparator)
{
    std::string digits = r.digits;
    const size_t last = digits.find_last_not_of('0');
    // Trailing zeros are dropped. A value made only of zeros keeps a single digit.
    digits.resize(last == std::string::npos ? 1 : last + 1);
    QString s = r.negative ? QStringLiteral("-") : QString();
    s += QChar(digits[0]);
    if (digits.size() > 1)
        s += decimalSeparator + QString::fromLatin1(digits.substr(1));
    return s + u'E' + QString::number(r.exponent);
}

// A plain number text ("-1234,5", "." accepted too) straight to digits; others by parseReal.
bool decimalFromText(QStringView text, const NumberFormat& nf, Decimal* out)
{
    text = text.trimmed();
    Decimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        d.negative = text[i++] == u'-';
    std::string intPart, fracPart;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        intPart += char(text[i].unicode());
    // Either the format's decimal separator or a point starts the fraction. Only ASCII digits
    // count.
    if (i < text.size() && (text[i] == nf.decimalSeparator || text[i] == u'.')) {
        for (++i; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
            fracPart += char(text[i].unicode());
    }
    // The direct path needs the whole text consumed and at least one digit. Texts like "1.234,5"
    // or "1e3" stop early and fall back to the NumberFormat parser.
    if (i == text.size() && !(intPart.empty() && fracPart.empty())) {
        d.intDigits = intPart.empty() ? "0" : intPart;
        d.fracDigits = fracPart;
        d.normalise();
        *out = d;
        return true;
    }
    double v = 0;
    RealDigits r;
    // The fallback goes through a double, so its result keeps only kRealDigits significant digits.
    if (!nf.parseReal(text, &v) || !realDigits(v, &r))
        return false;
    *out = fromRealDigits(r);
    return true;
}

QString groupedDigits(const std::string& digits, QChar separator)
{
    QString s;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each position where a multiple of three digits remains:
        // "1234567" with '.' gives "1.234.567".
        if (i > 0 && (n - i) % 3 == 0)
            s += separator;
        s += QChar(digits[size_t(i)]);
    }
    return s;
}

QString renderDecimal(const Decimal& d, const NumberFormat& nf, bool group)
{
    // A zero value drops its sign, so -0,00 left after rounding shows as "0,00".
    QString s = d.negative && !d.isZero() ? QStringLiteral("-") : QString();
    s += group ? groupedDigits(d.intDigits, nf.thousandsSeparator)
               : QString::fromLatin1(d.intDigits);
    if (!d.fracDigits.empty())
        s += nf.decimalSeparator + QString::fromLatin1(d.fracDigits);
    return s;
}

// Zeros behind a leading "-" until `minimum` characters stand before the decimal separator.
QString padLeadingZeros(const QString& text, int minimum, QChar decimalSeparator)
{
    // Example: "-5,3" with minimum 3 has one digit before the separator and becomes "-005,3".
    const int sign = text.startsWith(u'-') ? 1 : 0;
    qsizetype sep = text.indexOf(decimalSeparator);
    if (sep < 0)
        sep = text.size();
    const int before = int(sep) - sign;
    if (before >= minimum)
        return text;
    QString s = text;
    s.insert(sign, QString(minimum - before, u'0'));
    return s;
}

} // namespace decimaltext

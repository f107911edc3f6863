/*
 * Converts money between text and the integer form scaled by 10000. parse reads an optional sign,
 * whole digits and an optional fraction after the given separator. It keeps four fraction digits
 * and rounds on the fifth, then scales the whole part and adds the fraction. toPlainText reverses
 * this by writing digits from the end of a fixed buffer.
 */
#include "money.h"

#include <limits>

namespace money {

bool parse(QStringView text, QChar decimalSeparator, qint64* out)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    // A leading "+" is accepted as well as "-".
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    quint64 whole = 0;
    int wholeDigits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i) {
        const int d = text[i].digitValue();
        if (d < 0 || d > 9)
            return false;
        // Refuses the digit before the multiplication could wrap the unsigned accumulator.
        if (whole > (std::numeric_limits<quint64>::max() - 9) / 10)
            return false;
        whole = whole * 10 + quint64(d);
        ++wholeDigits;
    }
    quint64 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == decimalSeparator) {
        ++i;
        for (; i < text.size() && text[i].isDigit(); ++i) {
            const int d = text[i].digitValue();
            if (d < 0 || d > 9)
                return false;
            // Only four fraction digits are kept; the fifth decides rounding and later ones are
            // ignored: "1,23456" gives frac 2345 with roundUp, so raw 12346.
            if (fracDigits < 4) {
                frac = frac * 10 + quint64(d);
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = d >= 5;
                ++fracDigits;
            }
        }
    }
    // Refuses trailing text and a lone sign or separator, such as "-" or ",".
    if (i != text.size() || (wholeDigits == 0 && fracDigits == 0))
        return false;
    // Pads a short fraction to four digits: "1,5" has frac 5, times 1000 gives 5000, so raw 15000.
    for (int k = qMin(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    const quint64 limit = quint64(std::numeric_limits<qint64>::max());
    // Checked before multiplying so whole * 10000 cannot wrap.
    if (whole > limit / 10000)
        return false;
    quint64 raw = whole * 10000 + frac + (roundUp ? 1 : 0);
    // Rounding can still push the magnitude past the largest qint64.
    if (raw > limit)
        return false;
    *out = negative ? -qint64(raw) : qint64(raw);
    return true;
}

QString toPlainText(qint64 raw)
{
    const bool negative = raw < 0;
    // Work in unsigned so that the lowest int64 has a magnitude too.
    const quint64 mag = negative ? quint64(0) - quint64(raw) : quint64(raw);
    // Written from the back into one buffer: imports convert every money value through here.
    char16_t buf[32];
    int p = 32;
    // The fraction always gets four digits, zero-padded: raw -5 gives "-0.0005".
    quint64 frac = mag % 10000;
    for (int k = 0; k < 4; ++k, frac /= 10)
        buf[--p] = char16_t(u'0' + frac % 10);
    buf[--p] = u'.';
    quint64 whole = mag / 10000;
    do {
        buf[--p] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (negative)
        buf[--p] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + p), 32 - p);
}

} // namespace money

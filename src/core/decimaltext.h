#pragma once

#include "numberformat.h"

#include <QString>
#include <QStringView>
#include <string>

// Numbers as sign and decimal digits for display: rounding, grouping and padding work on the
// digits, never on a binary double.
namespace decimaltext {

// A number as sign and decimal digits. Rounding works on these digits, so that 1,005 rounds
// to 1,01 as written and money never passes through a double.
struct Decimal
{
    bool negative = false;
    std::string intDigits = "0"; // no leading zeros except a lone "0"
    std::string fracDigits;

    bool isZero() const
    {
        return intDigits.find_first_not_of('0') == std::string::npos &&
               fracDigits.find_first_not_of('0') == std::string::npos;
    }
    void normalise()
    {
        const size_t first = intDigits.find_first_not_of('0');
        intDigits = first == std::string::npos ? "0" : intDigits.substr(first);
    }
    void stripTrailingZeros()
    {
        const size_t last = fracDigits.find_last_not_of('0');
        fracDigits.resize(last == std::string::npos ? 0 : last + 1);
    }
    void padTo(int decimals)
    {
        if (int(fracDigits.size()) < decimals)
            fracDigits.append(size_t(decimals - int(fracDigits.size())), '0');
    }
    // Half away from zero: the sign stays, the digits round up on a 5 or more.
    void roundTo(int decimals)
    {
        if (int(fracDigits.size()) <= decimals)
            return;
        const bool up = fracDigits[size_t(decimals)] >= '5';
        fracDigits.resize(size_t(decimals));
        if (!up)
            return;
        std::string all = intDigits + fracDigits;
        int i = int(all.size()) - 1;
        while (i >= 0 && all[size_t(i)] == '9')
            all[size_t(i--)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[size_t(i)];
        intDigits = all.substr(0, all.size() - size_t(decimals));
        fracDigits = all.substr(all.size() - size_t(decimals));
    }
    // |value| > 999.99999999, the point from which thousands get a separator.
    bool aboveGroupingThreshold() const
    {
        if (intDigits.size() > 3)
            return true;
        if (intDigits != "999" || fracDigits.compare(0, 8, "99999999") != 0)
            return false;
        return fracDigits.find_first_not_of('0', 8) != std::string::npos;
    }
};

// 15 significant digits: what a double holds reliably; the noise of binary fractions
// (1,005 is 1,00499999999999989...) stays behind the last digit.
constexpr int kRealDigits = 15;

struct RealDigits
{
    bool negative = false;
    std::string digits; // kRealDigits digits, the first one not 0 unless the value is 0
    int exponent = 0;   // of the first digit
};

Decimal fromUnsigned(bool negative, quint64 magnitude);
quint64 magnitudeOf(qint64 v);
Decimal fromInteger(qint64 v);
Decimal fromMoneyRaw(qint64 raw);
bool realDigits(double v, RealDigits* out);
Decimal fromRealDigits(const RealDigits& r);
QString scientificText(const RealDigits& r, QChar decimalSeparator);
bool decimalFromText(QStringView text, const NumberFormat& nf, Decimal* out);
QString groupedDigits(const std::string& digits, QChar separator);
QString renderDecimal(const Decimal& d, const NumberFormat& nf, bool group);
QString padLeadingZeros(const QString& text, int minimum, QChar decimalSeparator);

} // namespace decimaltext

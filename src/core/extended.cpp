#include "extended.h"

#include "bytes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace extended {

double toDouble(const uchar* p)
{
    const quint64 mantissa = le::u64(p);
    const quint16 se = le::u16(p + 8);
    const bool negative = se & 0x8000;
    const int exponent = se & 0x7FFF;
    double result;
    if (exponent == 0x7FFF) {
        // Infinity has only the integer bit set; anything else is a NaN.
        result = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa == 0) {
        result = 0.0;
    } else {
        // value = mantissa * 2^(exponent - 16383 - 63); ldexp rounds once, correctly.
        const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        // Split so that the conversion of the 64-bit mantissa to double rounds only once.
        const quint64 hi = mantissa >> 11 << 11;
        const quint64 lo = mantissa & 0x7FF;
        result = std::ldexp(double(hi), e) + std::ldexp(double(lo), e);
    }
    return negative ? -result : result;
}

void fromDouble(uchar* p, double value)
{
    const quint64 bits = std::bit_cast<quint64>(value);
    const bool negative = bits >> 63;
    const int exp = int((bits >> 52) & 0x7FF);
    const quint64 frac = bits & ((quint64(1) << 52) - 1);
    quint64 mantissa = 0;
    int exponent = 0;
    if (exp == 0x7FF) {
        exponent = 0x7FFF;
        mantissa = (quint64(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        if (frac != 0) {
            // Subnormal double: normalise into the wider exponent range.
            const int shift = std::countl_zero(frac);
            mantissa = frac << shift;
            exponent = 1 - 1023 + 16383 - (shift - 11);
        }
    } else {
        mantissa = (quint64(1) << 63) | (frac << 11);
        exponent = exp - 1023 + 16383;
    }
    le::setU64(p, mantissa);
    le::setU16(p + 8, quint16((negative ? 0x8000 : 0) | exponent));
}

} // namespace extended

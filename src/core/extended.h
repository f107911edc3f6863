#pragma once

#include <QtGlobal>

// 80-bit extended-precision floats as stored in records: 64-bit mantissa with an explicit
// integer bit, 15-bit exponent (bias 16383), sign. Converted bit by bit so that nothing
// depends on the compiler's `long double`.
namespace extended {

/// Reads 10 bytes. Values outside the double range become +-infinity; NaNs stay NaN.
double toDouble(const uchar* p);
/// Writes 10 bytes; every double converts exactly.
void fromDouble(uchar* p, double value);

} // namespace extended

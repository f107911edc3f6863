#pragma once

#include <QString>

// Money is kept as a 64-bit integer of the amount x 10000, from text to storage and back,
// never through a double.
namespace money {

/// Parses "-1234,5" style text with the given decimal separator (the other of "." and ","
/// is refused, blanks around the number are allowed). Rounds to 4 decimals, half away from
/// zero. False on anything that is not a plain number or does not fit.
bool parse(QStringView text, QChar decimalSeparator, qint64* out);
/// Exactly 4 decimals with "." ("-12.5000").
QString toPlainText(qint64 raw);

} // namespace money

#pragma once

#include <QString>

class TGegevens;
struct NumberFormat;

/// Flag on the field number of TextToFieldValue: the low 7 bits are then a date order
/// (0 day-month-year, 1 month-day-year, 2 year-month-day).
constexpr int kDateOrderBit = 0x80;

/// Converts a text from outside (import, paste, field operations) into the text that
/// TGegevens::SetVeldStr stores for a field of type `type`. `field` is the field number,
/// possibly with kDateOrderBit and a date order; `record` may be null. Unreadable numbers and
/// dates give an empty text, never a wrong value.
QString TextToFieldValue(const QString& text, int type, int field, bool addItems,
                         const TGegevens* record, const NumberFormat& nf);

namespace texttofield {

/// A number text with its thousands separator removed and its decimal separator made
/// `decimalSeparator` ("1.234,5" and "1,234.5" both give "1234,5" for ",").
QString normaliseNumber(QString text, QChar decimalSeparator);
/// Reads a time with an optional unit mark ("!", "$", "%", "&") as seconds.
bool readTimeSeconds(QString text, qint64* seconds);

} // namespace texttofield

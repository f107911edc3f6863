#pragma once

#include <QString>

/// Text matching shared by selection, simple search, sorting and the filter.
namespace textmatch {

/// Latin-1 letters with diacritics replaced by their base letter ("Café" -> "Cafe").
QString foldAccents(QStringView text);
/// Whether the text holds a letter that foldAccents would change.
bool hasAccents(QStringView text);
/// The upper-casing used for comparisons and sort keys.
QString upper(QStringView text);
/// A strict "reads as a number": an optional sign, digits with at most one decimal separator
/// ("," or "."), nothing else (no blanks, no "inf", no hexadecimal, no exponent).
bool readsAsNumber(QStringView text, double* value = nullptr);
/// The wildcard matcher. Modes: 0 equal, 1 starts with, 2 ends with, 3 contains (the result
/// is the 1-based position, 0 when absent); 7 value < criterion, 8 >, 9 <=, 10 >= (1 or 0).
/// With `wildcards`, "*" and "?" in the criterion match any run / any one character.
int Match(QStringView criterion, QStringView value, int mode, bool wildcards);

} // namespace textmatch

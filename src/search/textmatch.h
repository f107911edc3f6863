#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

/// Text matching shared by selection, simple search, sorting and the filter.
namespace textmatch {

/// Latin-1 letters with diacritics replaced by their base letter ("Café" -> "Cafe"). The
/// table: ª à..æ -> a, À..Æ -> A, Ç -> C, È..Ë -> E, Ñ -> N, Ò..Ö Ø -> O, Ù..Ü -> U, ç -> c,
/// è..ë -> e, ì..ï -> i, ñ -> n, ò..ô ö ø -> o, ù..ü -> u, ý ÿ -> y. Ì..Ï, Ý and õ are not
/// in it and stay, as does every other character.
QString foldAccents(QStringView text);
/// The base letter of one character by the table of foldAccents; the character itself when
/// the table does not change it (so `foldedLetter(c) != c` tells that it is folded).
QChar foldedLetter(QChar c);
/// Whether the text holds a letter that foldAccents would change.
bool hasAccents(QStringView text);
/// The upper-casing of sort keys and filter conditions: only "a".."z" and ä, ö, ü become
/// capitals; every other character, other accented letters included, stays.
QString upper(QStringView text);
/// The upper-casing of the query form and the simple search: every character that has a
/// single upper-case form gets it ("é" -> "É"); the length never changes ("ß" stays), so
/// positions found in the upper-cased text hold in the original.
QString upperForSearch(QStringView text);
/// Folds accents and/or upper-cases for searching in place, in one pass (the hot path of a
/// selection over many records).
void prepareForSearch(QString& text, bool fold, bool upperCase);
/// A strict "reads as a number": an optional sign, digits with at most one decimal separator
/// ("," or "."), nothing else (no blanks, no "inf", no hexadecimal, no exponent).
bool readsAsNumber(QStringView text, double* value = nullptr);
/// The wildcard matcher. Modes: 0 equal, 1 starts with, 2 ends with, 3 contains (the result
/// is the 1-based position, 0 when absent); 7 value < criterion, 8 >, 9 <=, 10 >= (1 or 0).
/// With `wildcards`, "*" and "?" in the criterion match any run / any one character.
///
/// Details:
/// - Equality (mode 0 without wildcard characters) and the modes 7..10 compare two texts that
///   both read as numbers as numbers, other texts by their code points.
/// - The modes 7..10 compare the whole criterion: stars and question marks are plain
///   characters there.
/// - With `wildcards` in mode 0, "***" matches an empty value, "**#" a value that does not
///   start with a capital A..Z, "**%" one that starts with neither a digit nor a capital.
/// - Stars split the criterion into parts that must appear in order; in mode 0 the first part
///   starts the value and the last one ends it (a leading star turns it into an ends-with
///   match), mode 1 anchors only the first part, mode 2 only the last, mode 3 none. Each
///   part is placed at its first fit, which is always right for star patterns, so any
///   number of stars costs one pass over the value per part and never backtracks. In mode 3
///   the result is the position of the first part that is not empty (1 when all are).
/// - Modes outside 0..3 and 7..10 give 0.
int Match(QStringView criterion, QStringView value, int mode, bool wildcards);

} // namespace textmatch

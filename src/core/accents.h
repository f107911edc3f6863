#pragma once

#include <QString>

/// The one folding table of accented Latin-1 letters, shared by the quick search, the
/// selection, the simple search, the filter and the sort keys.
namespace accents {

/// The base letter of an accented Latin-1 letter ("é" -> "e", "ª" -> "a"), 0 for any other
/// character (Ì..Ï, Ý and õ keep their accents, as they always have).
char16_t foldedLatin1(char16_t c);
/// The text with every accented Latin-1 letter replaced by its base letter.
QString foldAccents(QStringView text);

} // namespace accents

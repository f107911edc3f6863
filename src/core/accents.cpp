/*
 * Folds accented Latin-1 letters to their base letters, code by code; foldAccents copies the text
 * and replaces each character for which foldedLatin1 gives a nonzero result.
 */
#include "accents.h"

namespace accents {

char16_t foldedLatin1(char16_t c)
{
    // Anything outside 170..255, and any code in range that no branch names, returns 0 and is left
    // unchanged; for example 233 lies in 232..235 and becomes 'e'.
    if (c < 170 || c > 255)
        return 0;
    if (c == 170 || (c >= 224 && c <= 230))
        return u'a';
    if (c >= 192 && c <= 198)
        return u'A';
    if (c == 199)
        return u'C';
    if (c >= 200 && c <= 203)
        return u'E';
    if (c == 209)
        return u'N';
    if ((c >= 210 && c <= 214) || c == 216)
        return u'O';
    if (c >= 217 && c <= 220)
        return u'U';
    if (c == 231)
        return u'c';
    if (c >= 232 && c <= 235)
        return u'e';
    if (c >= 236 && c <= 239)
        return u'i';
    if (c == 241)
        return u'n';
    if ((c >= 242 && c <= 244) || c == 246 || c == 248)
        return u'o';
    if (c >= 249 && c <= 252)
        return u'u';
    if (c == 253 || c == 255)
        return u'y';
    return 0;
}

QString foldAccents(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        if (const char16_t f = foldedLatin1(c.unicode()))
            c = QChar(f);
    return out;
}

} // namespace accents

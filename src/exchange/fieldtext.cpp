/*
 * Implements the text rules of the bulk field operations: case changes limited to A..Z with "ij"
 * treated as one letter, two separator sets (one for whole-word search and word capitals, one for
 * word counts), sentence and word capitals, trimming, word counting, and search and replace. The
 * small helpers in the anonymous namespace feed the public functions; lowerAZ also serves
 * replaceText, which searches a case-folded copy that it edits in step with the result so that
 * positions in both strings stay equal.
 */
#include "fieldtext.h"

namespace fieldtext {

namespace {

bool isLowerAZ(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool isUpperAZ(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isLetterAZ(QChar c)
{
    return isLowerAZ(c) || isUpperAZ(c);
}

QChar toUpperAZ(QChar c)
{
    // Only a..z move by 32 code points, so accented letters such as "é" keep their case in every
    // function here.
    return isLowerAZ(c) ? QChar(c.unicode() - 32) : c;
}

QChar toLowerAZ(QChar c)
{
    return isUpperAZ(c) ? QChar(c.unicode() + 32) : c;
}

// Makes text[i] a capital; an "ij" there becomes "IJ".
void capitalAt(QString& text, qsizetype i)
{
    const QChar c = text[i];
    text[i] = toUpperAZ(c);
    // The test uses the character before the change, so "ij" and "Ij" both become "IJ" ("ijssel"
    // -> "IJssel"); only a small j after it is raised.
    if ((c == u'i' || c == u'I') && i + 1 < text.size() && (text[i + 1] == u'j'))
        text[i + 1] = u'J';
}

bool isBaseSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n':
    case u'!':
    case u'(':
    case u')':
    case u',':
    case u';':
    case u'<':
    case u'>':
    case u'?':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'&':
    case u'+':
    case u'.':
    case u'/':
    case u':':
    case u'=':
    case u'\\':
    case u'_':
    case u'|':
    case 0x00B7:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isWordSeparator(QChar c)
{
    // The word set adds the hyphen, '"', '#', '*' and '@', so "jan-piet" is two words for capitals
    // but one word for the count.
    return isBaseSeparator(c) || c == u'-' || c == u'"' || c == u'#' || c == u'*' || c == u'@';
}

bool isCountSeparator(QChar c)
{
    return isBaseSeparator(c);
}

QString upperAZ(QString text)
{
    for (QChar& c : text)
        c = toUpperAZ(c);
    return text;
}

QString lowerAZ(QString text)
{
    for (QChar& c : text)
        c = toLowerAZ(c);
    return text;
}

QString sentenceCapitals(QString text)
{
    // Starts pending so that the first letter or digit of the text is capitalised.
    bool pending = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (pending) {
            if (c == u'\'') {
                // This step and the loop's own step skip both the apostrophe and the character
                // after it, while pending stays set; in "'s avonds" the 's' stays small and the
                // 'a' becomes the capital.
                ++i; // "'s avonds": the letter after the apostrophe stays small
                continue;
            }
            // A digit also ends the pending state, so in "3 appels" the word "appels" stays small.
            if (c.isLetterOrNumber()) {
                capitalAt(text, i);
                pending = false;
            }
            continue;
        }
        // '!', ':' and '?' end a sentence at once; '.' only before a blank or a line break, so the
        // '.' in "3.5" does not.
        if (c == u'!' || c == u':' || c == u'?')
            pending = true;
        else if (c == u'.' && i + 1 < text.size() &&
                 (text[i + 1] == u' ' || text[i + 1] == u'\r' || text[i + 1] == u'\n'))
            pending = true;
    }
    return text;
}

QString wordCapitals(QString text)
{
    // Lower case first, so "JAN DE VRIES" becomes "Jan De Vries".
    text = lowerAZ(std::move(text));
    // Position 0 is always passed to capitalAt, which leaves non-letters unchanged.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i == 0 || isWordSeparator(text[i - 1]))
            capitalAt(text, i);
    return text;
}

QString trimmed(const QString& text, bool linesToo)
{
    // Every code unit up to 32 counts: the blank and all control characters, tabs and line breaks
    // included.
    const auto blankOrControl = [](QChar c) { return c.unicode() <= 32; };
    qsizetype from = 0, to = text.size();
    while (from < to && blankOrControl(text[from]))
        ++from;
    while (to > from && blankOrControl(text[to - 1]))
        --to;
    QString out = text.mid(from, to - from);
    if (!linesToo)
        return out;
    QString lines;
    lines.reserve(out.size());
    bool lineStart = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // Only blanks are dropped, and only after a CR LF pair; "\r\n   x" becomes "\r\nx", but a
        // lone LF does not start a new line here.
        if (lineStart && c == u' ')
            continue;
        lineStart = c == u'\n' && i > 0 && out[i - 1] == u'\r';
        lines += c;
    }
    return lines;
}

void countWords(const QString& text, bool choice, WordCount* count)
{
    // Characters are counted for every value, even an empty one.
    count->characters += text.size();
    if (text.size() <= 1)
        return;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isCountSeparator(text[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !isCountSeparator(text[i]))
            ++i;
        // "12:30" is one word: a run followed by ":" goes on when the run, the ":" and the
        // two characters after it are not mostly letters.
        while (i < n && text[i] == u':') {
            // The probe spans the run, the ':' and at most two characters after it. "12:30": start
            // 0, ':' at 2, probe end 5, letters 0, not more than 5/2 = 2, so the run goes on to
            // "12:30", one word instead of two.
            const qsizetype probeEnd = qMin(n, i + 3);
            int letters = 0;
            for (qsizetype k = start; k < probeEnd; ++k)
                letters += text[k].isLetter() ? 1 : 0;
            if (letters > (probeEnd - start) / 2)
                break;
            ++i;
            while (i < n && !isCountSeparator(text[i]))
                ++i;
        }
        const qsizetype length = i - start;
        if (choice) {
            int letters = 0;
            for (qsizetype k = start; k < i; ++k)
                letters += isLetterAZ(text[k]) ? 1 : 0;
            // With `choice`, a run is skipped when it has one character or when A..Z letters are
            // at most half of it: "2024" and "ab12" are skipped, "abc1" is counted.
            if (length <= 1 || letters * 2 <= length)
                continue;
        }
        ++count->words;
    }
}

QString expandLineBreaks(QString text)
{
    return text.replace(QStringLiteral("#13#10"), QStringLiteral("\r\n"));
}

bool replaceText(const QString& value, const QString& find, const QString& replacement,
                 const ReplaceOptions& options, QString* result)
{
    // An empty search text counts nothing, and `result` is left untouched.
    if (find.isEmpty())
        return false;
    QString out = value;
    // Case is ignored for A..Z only: search a folded copy kept in step with the result.
    const QString needle = options.matchCase ? find : lowerAZ(find);
    // lowerAZ keeps the length, and every replacement is made in both strings, so an index in
    // `hay` is the same index in `out`.
    QString hay = options.matchCase ? out : lowerAZ(out);
    const QString foldedReplacement = options.matchCase ? replacement : lowerAZ(replacement);
    bool counted = false;
    qsizetype pos = 0;
    while (pos <= hay.size()) {
        const qsizetype at = hay.indexOf(needle, pos, Qt::CaseSensitive);
        if (at < 0)
            break;
        const qsizetype end = at + needle.size();
        if (options.wholeWords && !((at == 0 || isWordSeparator(hay[at - 1])) &&
                                    (end == hay.size() || isWordSeparator(hay[end])))) {
            // After a whole-word miss the search moves on by one character, so an occurrence
            // starting inside the skipped one can still be found.
            pos = at + 1;
            continue;
        }
        // Set before the length check, so an occurrence kept for `noOverflow` still makes the call
        // return true.
        counted = true;
        if (options.noOverflow &&
            out.size() - needle.size() + replacement.size() > options.maxLength) {
            pos = end;
            continue;
        }
        out.replace(at, needle.size(), replacement);
        hay.replace(at, needle.size(), foldedReplacement);
        // The search resumes after the inserted text, so a replacement that contains the search
        // text is not matched again: "a" -> "aa" ends.
        pos = at + replacement.size();
    }
    if (!counted)
        return false;
    // Without `noOverflow` the value can grow past the maximum during the loop and is only cut
    // here, possibly in the middle of a replacement.
    if (out.size() > options.maxLength)
        out.truncate(options.maxLength);
    *result = out;
    return true;
}

} // namespace fieldtext

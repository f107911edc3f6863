#pragma once

#include <QString>

/// The text rules of the bulk field operations: search and replace, capitals, word counts
/// and trimming. Only the letters A..Z and a..z change case; "ij" becomes "IJ".
namespace fieldtext {

/// Separators of whole-word search and word capitals.
bool isWordSeparator(QChar c);
/// Separators of the word count: the same without '"', '#', '*', '@' and the hyphen.
bool isCountSeparator(QChar c);

QString upperAZ(QString text);
QString lowerAZ(QString text);
/// The first letter or digit of the text and of every sentence capitalised; an apostrophe
/// skips the letter after it ("'s avonds" -> "'s Avonds").
QString sentenceCapitals(QString text);
/// Lower case first, then the first character and every character after a separator
/// capitalised.
QString wordCapitals(QString text);
/// Blanks and control characters removed at both ends; with `linesToo` also the blanks at
/// the start of every line.
QString trimmed(const QString& text, bool linesToo);

struct WordCount
{
    qint64 words = 0;
    qint64 characters = 0;
};
/// Adds the words and characters of one value; `choice` counts only runs that are mostly
/// letters and longer than one character.
void countWords(const QString& text, bool choice, WordCount* count);

struct ReplaceOptions
{
    bool matchCase = false;
    bool wholeWords = false;
    bool noOverflow = false; // keep an occurrence whose replacement would pass `maxLength`
    int maxLength = 4096;
};
/// "#13#10" in a search or replacement text stands for CR LF.
QString expandLineBreaks(QString text);
/// Replaces the counted occurrences of `find` (not empty) in `value`; false when none
/// counted. The result is cut to the maximum length.
bool replaceText(const QString& value, const QString& find, const QString& replacement,
                 const ReplaceOptions& options, QString* result);

} // namespace fieldtext

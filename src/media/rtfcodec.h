#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// The rich text that memos keep: paragraphs of runs with bold, italic, underline, font size
/// and colour, paragraphs that are list items and an alignment. Read from and written to RTF
/// by our own small reader and writer; whatever else an RTF file holds (fonts, pictures,
/// tables, style sheets) is skipped when read.
struct RtfRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // font size in half points, 0 = the document's size
    qint64 colour = -1; // 0xRRGGBB, -1 = automatic
    bool sameFormat(const RtfRun& o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline &&
               halfPoints == o.halfPoints && colour == o.colour;
    }
    bool operator==(const RtfRun& o) const { return text == o.text && sameFormat(o); }
};

struct RtfParagraph
{
    enum Align
    {
        Left = 0,
        Centre = 1,
        Right = 2,
        Justify = 3
    };
    QList<RtfRun> runs;
    bool bullet = false;
    int align = Left;
    bool operator==(const RtfParagraph& o) const
    {
        return runs == o.runs && bullet == o.bullet && align == o.align;
    }
};

struct RtfDocument
{
    QList<RtfParagraph> paragraphs;
    QString fontName = QStringLiteral("Arial");
    int defaultHalfPoints = 20;

    /// The text without formatting, paragraphs joined by "\n".
    QString plainText() const;
    /// A document of plain text: one paragraph per line.
    static RtfDocument fromPlainText(const QString& text);
    /// Joins neighbouring runs of the same format and drops empty runs.
    void normalise();
    bool operator==(const RtfDocument& o) const
    {
        return paragraphs == o.paragraphs && fontName == o.fontName &&
               defaultHalfPoints == o.defaultHalfPoints;
    }
};

namespace rtf {

/// Whether the bytes begin as an RTF document ("{\rtf").
bool looksLikeRtf(const QByteArray& bytes);
/// Reads an RTF document. Unbalanced or truncated input gives what was read up to there and
/// `ok` false; nothing in the input can make it fail harder than that.
RtfDocument read(const QByteArray& bytes, bool* ok = nullptr);
/// Writes the document as RTF (7-bit: other characters as \u escapes).
QByteArray write(const RtfDocument& document);

} // namespace rtf

namespace memofile {

/// The text of a plain memo file: UTF-8 when the bytes are valid UTF-8 (a byte-order mark
/// is dropped), else the 8-bit code page of older files.
QString decodePlainText(const QByteArray& bytes);
/// The bytes of a plain memo: the 8-bit code page when it holds every character (as older
/// versions read them), else UTF-8 with a byte-order mark.
QByteArray encodePlainText(const QString& text);

} // namespace memofile

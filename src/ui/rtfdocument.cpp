/*
 * Converts between the memo's RtfDocument (paragraphs of formatted runs) and a QTextDocument that
 * can be edited. toTextDocument rebuilds the target from scratch: the document's font and size
 * become the default font, each paragraph becomes a block with its alignment, consecutive bullet
 * paragraphs share one disc list, and each run is inserted with its own character format.
 * fromTextDocument walks blocks and fragments back into paragraphs and runs, keeps sizes equal to
 * the default as 0 and colours only where a brush is set, then normalises the result. The two
 * helpers map alignments both ways, with anything unknown falling back to left.
 */
#include "rtfdocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace rtfdocument {

namespace {

Qt::Alignment alignmentOf(int align)
{
    switch (align) {
    case RtfParagraph::Centre:
        return Qt::AlignHCenter;
    case RtfParagraph::Right:
        return Qt::AlignRight;
    case RtfParagraph::Justify:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// The flags are tested in this order, so a value with several horizontal flags takes the first
// match; AlignLeft or no flag gives Left.
int alignOf(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return RtfParagraph::Centre;
    if (a & Qt::AlignRight)
        return RtfParagraph::Right;
    if (a & Qt::AlignJustify)
        return RtfParagraph::Justify;
    return RtfParagraph::Left;
}

} // namespace

void toTextDocument(const RtfDocument& document, QTextDocument& target)
{
    target.clear();
    QFont base = target.defaultFont();
    base.setFamily(document.fontName);
    // Sizes are kept in half points: a default of 24 half points gives a 12.0 point font.
    base.setPointSizeF(document.defaultHalfPoints / 2.0);
    target.setDefaultFont(base);
    QTextCursor cursor(&target);
    QTextList* list = nullptr;
    // The first paragraph reuses the block that a cleared document already has, and later
    // paragraphs insert a new block, so the text never starts with an empty block.
    bool first = true;
    for (const RtfParagraph& p : document.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(alignmentOf(p.align));
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, QTextCharFormat());
        first = false;
        // Consecutive bullet paragraphs join the same list, and a paragraph without a bullet ends
        // it, so the next bullet after it starts a new list.
        if (p.bullet) {
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(QTextListFormat::ListDisc);
        } else {
            list = nullptr;
        }
        for (const RtfRun& r : p.runs) {
            QTextCharFormat f;
            f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r.italic);
            f.setFontUnderline(r.underline);
            // A run size of 0 or less keeps the document's default size.
            if (r.halfPoints > 0)
                f.setFontPointSize(r.halfPoints / 2.0);
            // A colour is a 24-bit RGB value, negative for none; the alpha byte is forced to
            // opaque, so 0xFF0000 becomes opaque red.
            if (r.colour >= 0)
                f.setForeground(QColor(QRgb(0xFF000000u | quint32(r.colour))));
            cursor.insertText(r.text, f);
        }
    }
    target.setModified(false);
}

RtfDocument fromTextDocument(const QTextDocument& source)
{
    RtfDocument doc;
    doc.fontName = source.defaultFont().family();
    const qreal basePoints = source.defaultFont().pointSizeF();
    // Rounds to whole half points, so 10.5 pt gives 21; a font sized in pixels has point size -1
    // and falls back to 20, which is 10 points.
    doc.defaultHalfPoints = basePoints > 0 ? int(basePoints * 2 + 0.5) : 20;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        RtfParagraph p;
        p.align = alignOf(block.blockFormat().alignment());
        p.bullet = block.textList() != nullptr;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            RtfRun r;
            r.text = fragment.text();
            // Runs keep only a bold flag, so any weight from DemiBold up counts as bold.
            r.bold = f.fontWeight() >= QFont::DemiBold;
            r.italic = f.fontItalic();
            r.underline = f.fontUnderline();
            if (f.hasProperty(QTextFormat::FontPointSize)) {
                const int half = int(f.fontPointSize() * 2 + 0.5);
                // A size equal to the document default is stored as 0, so that the run follows the
                // default.
                r.halfPoints = half == doc.defaultHalfPoints ? 0 : half;
            }
            // Only an explicitly set brush with a style gives a colour; its alpha byte is dropped
            // to fit the 24-bit value.
            if (f.hasProperty(QTextFormat::ForegroundBrush) &&
                f.foreground().style() != Qt::NoBrush)
                r.colour = qint64(f.foreground().color().rgb() & 0xFFFFFF);
            p.runs.append(r);
        }
        doc.paragraphs.append(p);
    }
    doc.normalise();
    return doc;
}

} // namespace rtfdocument

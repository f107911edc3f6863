/*
 * Tests the RTF reader and writer. A document using every supported format survives write, read
 * and write again byte for byte, and RTF written by other editors is read with the unknown parts
 * skipped. Damaged input gives back the text before the damage and sets ok to false, and plain
 * text becomes one paragraph per line.
 */
#include "media/rtfcodec.h"

#include <gtest/gtest.h>

namespace {

// Builds a run whose defaults describe unformatted text: halfPoints 0 and colour -1 for runs that
// set no size or colour of their own.
RtfRun run(const QString& text, bool bold = false, bool italic = false, bool underline = false,
           int halfPoints = 0, qint64 colour = -1)
{
    RtfRun r;
    r.text = text;
    r.bold = bold;
    r.italic = italic;
    r.underline = underline;
    r.halfPoints = halfPoints;
    r.colour = colour;
    return r;
}

} // namespace

TEST(RtfCodec, round_trip_of_every_format_of_the_subset)
{
    RtfDocument doc;
    doc.fontName = QStringLiteral("Liberation Sans");
    doc.defaultHalfPoints = 22;
    RtfParagraph p1;
    p1.runs = {run(QStringLiteral("Gewoon, ")),
               run(QStringLiteral("vet"), true),
               run(QStringLiteral(" cursief"), false, true),
               run(QStringLiteral(" onderstreept"), false, false, true),
               run(QStringLiteral(" groot"), false, false, false, 36),
               run(QStringLiteral(" rood"), true, false, false, 0, 0xFF0000),
               run(QStringLiteral(" blauw"), false, false, false, 0, 0x0000FF)};
    RtfParagraph p2;
    p2.bullet = true;
    // Braces, a backslash, a tab and characters outside ASCII must be escaped by the writer and
    // restored by the reader.
    p2.runs = {run(QStringLiteral("Punt één: café € ü {accolade} \\ tab\there"))};
    RtfParagraph p3;
    p3.bullet = true;
    p3.runs = {run(QStringLiteral("Punt twee \U0001F600"))};
    RtfParagraph empty;
    RtfParagraph centred;
    centred.align = RtfParagraph::Centre;
    centred.runs = {run(QStringLiteral("midden"))};
    RtfParagraph right;
    right.align = RtfParagraph::Right;
    // U+2028 is a line separator inside one paragraph, so the paragraph count after reading stays
    // the same.
    right.runs = {run(QStringLiteral("rechts") + QChar(0x2028) + QStringLiteral("regel 2"))};
    doc.paragraphs = {p1, p2, p3, empty, centred, right};

    const QByteArray bytes = rtf::write(doc);
    EXPECT_TRUE(rtf::looksLikeRtf(bytes));
    for (const char c : bytes)
        ASSERT_LT(quint8(c), 0x80) << "the writer writes 7-bit RTF";
    bool ok = false;
    const RtfDocument back = rtf::read(bytes, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.fontName, doc.fontName);
    EXPECT_EQ(back.defaultHalfPoints, 22);
    ASSERT_EQ(back.paragraphs.size(), doc.paragraphs.size()) << bytes.constData();
    for (qsizetype i = 0; i < doc.paragraphs.size(); ++i)
        EXPECT_EQ(back.paragraphs[i], doc.paragraphs[i]) << "paragraph " << i;
    // Writing the read document again gives the same bytes, so nothing the writer emits is lost in
    // reading.
    EXPECT_EQ(rtf::write(back), bytes);
}

TEST(RtfCodec, reads_what_other_editors_write)
{
    const QByteArray foreign =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "Calibri;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "{\\stylesheet{ Normal;}}{\\info{\\author Iemand}}"
        "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang19 Hallo \\b wereld\\b0 , "
        "\\cf1 rood\\cf0  en caf\\'e9 \\u8364? \\'80.\\par\r\n"
        "{\\pict\\wmetafile8 0102030405}"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
        "\\fi-360\\li720 item\\par\r\n"
        "{\\*\\unknowndest skip me}\\pard\\qc midden\\par\r\n}\r\n";
    bool ok = false;
    const RtfDocument doc = rtf::read(foreign, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc.fontName, QStringLiteral("Calibri"));
    ASSERT_EQ(doc.paragraphs.size(), 3);
    EXPECT_EQ(doc.plainText(), QStringLiteral("Hallo wereld, rood en café € €.\nitem\nmidden"));
    const RtfParagraph& first = doc.paragraphs[0];
    ASSERT_GE(first.runs.size(), 4);
    EXPECT_TRUE(first.runs[1].bold);
    EXPECT_EQ(first.runs[1].text, QStringLiteral("wereld"));
    // \cf1 selects the first colortbl entry, red 255, which is stored as 0xFF0000.
    EXPECT_EQ(first.runs[3].colour, 0xFF0000);
    EXPECT_TRUE(doc.paragraphs[1].bullet);
    EXPECT_FALSE(doc.paragraphs[0].bullet);
    EXPECT_EQ(doc.paragraphs[2].align, RtfParagraph::Centre);
}

TEST(RtfCodec, damaged_input_reads_what_it_can)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"truncated", "{\\rtf1\\ansi Hallo \\b we", "Hallo we"},
        {"unbalanced_close", "{\\rtf1 a}}}", "a"},
        {"dangling_backslash", "{\\rtf1 a\\", "a"},
        {"hex_cut", "{\\rtf1 a\\'e", "a"},
        {"not_rtf", "plain text", ""},
        {"empty", "", ""},
        {"huge_number", "{\\rtf1\\fs99999999999999999 a\\u99999999999 b}", "a"},
        {"deep_groups", QByteArray(5000, '{') + "x", "x"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        const RtfDocument doc = rtf::read(c.bytes, &ok);
        EXPECT_EQ(doc.plainText(), QString::fromUtf8(c.text)) << c.name;
        if (std::string(c.name) != "huge_number") {
            EXPECT_FALSE(ok) << c.name;
        }
    }
}

TEST(RtfCodec, plain_text_documents)
{
    // \r\n and \n both end a line, and the empty line stays an empty paragraph, which gives four
    // paragraphs.
    const RtfDocument doc = RtfDocument::fromPlainText(QStringLiteral("een\r\ntwee\n\ndrie"));
    ASSERT_EQ(doc.paragraphs.size(), 4);
    EXPECT_EQ(doc.plainText(), QStringLiteral("een\ntwee\n\ndrie"));
    EXPECT_EQ(rtf::read(rtf::write(doc)).plainText(), doc.plainText());
}

/*
 * Tests the print engine on a RecordingCanvas, which records each drawing operation with its kind,
 * rectangle, text, colour and page, so the tests can check pixel positions. The first tests drive
 * TPrintObject directly: line wrapping, cutting to a width, row shading and margin clamping. The
 * rest build a small address file and run ListPrinter, checking column widths, wrapping, headers,
 * paging, bars and conditional colours. The "Mono" font gives 10 pixels a character, and the
 * figures assume 100 pixels an inch. Every ListPrinter test calls dryRun before print.
 */
#include "print/barcode.h"
#include "print/listprint.h"
#include "print/printobject.h"
#include "print/recordingcanvas.h"

#include "calc/veldvoorwaarde.h"
#include "core/addressfile.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

using Kind = RecordingCanvas::Kind;

// Records are numbered from 1, so the loop runs up to and including the count. Each record gets a
// distinct name in field 1 and the same place in field 2, which lets tests find rows by text.
std::unique_ptr<AddressFile> listFile(int records)
{
    auto file = makeTestFile({0, 0}, records);
    for (int i = 1; i <= records; ++i) {
        file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("Naam %1").arg(i));
        file->records.RecordAt(i).SetVeldStr(2, QStringLiteral("Plaats"));
    }
    return file;
}

// Lists record numbers 1 to recordCount, which is every record in file order; a file with no
// records gives an empty list.
std::vector<int> allRecords(const AddressFile& file)
{
    std::vector<int> r;
    for (int i = 1; i <= file.records.recordCount(); ++i)
        r.push_back(i);
    return r;
}

// Starts from the file's stored list settings and overrides the margins. 10 mm at 100 pixels an
// inch is 39 pixels (10 / 25.4 x 100 = 39.4, truncated), the left edge the list tests look for.
ListPrintSettings plainSettings(const AddressFile& file)
{
    ListPrintSettings s = ListPrintSettings::fromFile(file);
    s.topMm = s.bottomMm = s.leftMm = s.rightMm = 10;
    s.columnSpace = 5;
    return s;
}

} // namespace

TEST(PrintObject, line_break_by_the_break_rules)
{
    RecordingCanvas canvas;
    TPrintObject po(canvas);
    po.setFont({u"Mono"_qs, 10, 0}); // 10 pixels a character
    struct Case
    {
        const char* name;
        QString text;
        int room; // characters
        QStringList lines;
    };
    const Case cases[] = {
        {"blank_trimmed_off_the_end", u"abc def"_qs, 5, {u"abc"_qs, u"def"_qs}},
        {"break_character_ends_the_line", u"noord-oost"_qs, 7, {u"noord-"_qs, u"oost"_qs}},
        {"long_word_cut_by_character", u"abcdefgh"_qs, 3, {u"abc"_qs, u"def"_qs, u"gh"_qs}},
        {"line_feed_is_a_hard_break", u"ab\r\ncd"_qs, 10, {u"ab"_qs, u"cd"_qs}},
        {"line_feed_at_first_position_is_not", u"\nab"_qs, 10, {u"\nab"_qs}},
        {"whole_text_fits", u"abc def"_qs, 7, {u"abc def"_qs}},
        {"surrogate_pairs_stay_whole", u"😀😀😀"_qs, 2, {u"😀😀"_qs, u"😀"_qs}},
        {"combining_accent_stays_with_its_letter",
         u"e\u0301e\u0301e\u0301"_qs,
         2,
         {u"e\u0301e\u0301"_qs, u"e\u0301"_qs}},
        {"characters_above_ff_never_break", u"ab\u2014cd"_qs, 3, {u"ab\u2014"_qs, u"cd"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room is given in characters and turned into pixels, e.g. room 3 is 30 pixels, so
        // "abcdefgh" with no blank to break at is cut into 3, 3 and 2 characters.
        EXPECT_EQ(po.wrapLines(c.text, c.room * 10), c.lines);
    }
}

TEST(PrintObject, column_text_is_cut_by_character)
{
    RecordingCanvas canvas;
    TPrintObject po(canvas);
    po.setFont({u"Mono"_qs, 10, 0});
    // At 25 pixels, "a" (10) plus the emoji (10) fits and "b" would reach 30. At 15 only "a" fits,
    // and the emoji's surrogate pair is never split.
    EXPECT_EQ(po.cutToWidth(u"a😀b"_qs, 25), u"a😀"_qs);
    EXPECT_EQ(po.cutToWidth(u"a😀b"_qs, 15), u"a"_qs);
    po.columns.push_back({100, 40, 1, 0});
    po.LastYPosition = 200;
    po.WriteColumnText(2, 1, u"123456"_qs);
    const auto texts = canvas.ops(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // Only four of the six characters are printed: 40 pixels at 10 a character.
    EXPECT_EQ(texts[0].text, u"1234"_qs);
    EXPECT_EQ(texts[0].rect.left(), po.LeftMargin + 100); // right-aligned in a full column
}

TEST(PrintObject, shading_parity)
{
    RecordingCanvas canvas;
    TPrintObject po(canvas);
    // By default odd record numbers are shaded; kShadeEven swaps this to the even ones.
    EXPECT_TRUE(po.ShadeThis(1));
    EXPECT_FALSE(po.ShadeThis(2));
    po.LijstOpties = TPrintObject::kShadeEven;
    EXPECT_FALSE(po.ShadeThis(1));
    EXPECT_TRUE(po.ShadeThis(2));
}

TEST(PrintObject, margins_respect_the_gutters)
{
    // The canvas's margins act as the printer's unprintable gutters: 20 left, 30 top, 25 right, 35
    // bottom.
    RecordingCanvas canvas(QMargins(20, 30, 25, 35));
    TPrintObject po(canvas);
    // Margins of zero are raised to the gutters, because nothing can print inside them.
    po.SetMargins(0, 0, 0, 0);
    EXPECT_EQ(po.LeftMargin, 20);
    EXPECT_EQ(po.TopMargin, 30);
    EXPECT_EQ(po.RightMargin, 25);
    EXPECT_EQ(po.BottomMargin, 35);
    po.SetMargins(10, 10, 150, 150); // 590 + 590 pixels: wider than the sheet
    EXPECT_EQ(po.LeftMargin, 20);
    EXPECT_EQ(po.RightMargin, 25);
    // The top margin is not clamped, so it keeps its 10 mm converted to pixels.
    EXPECT_EQ(po.TopMargin, po.MMtoPixelsVer(10));
    // Drawing subtracts the gutters: a text at the left margin lands at canvas x 0.
    po.WriteLine(0, 100, u"x"_qs);
    // The text is placed at left margin 20 and y 100, and lands at canvas 0 and 100 - 30 = 70.
    EXPECT_EQ(canvas.ops(Kind::Text).at(0).rect.topLeft(), QPoint(0, 70));
}

TEST(ListPrint, columns_and_widths)
{
    auto file = listFile(3);
    file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("Langere naam"));
    ListPrintSettings s = plainSettings(*file);
    RecordingCanvas canvas;
    ListPrinter printer(*file, s, allRecords(*file));
    // Three short records fit on one page, in both the counting pass and the printing pass.
    ASSERT_EQ(printer.dryRun(canvas), 1);
    ASSERT_EQ(printer.print(canvas), 1);
    const auto texts = canvas.ops(Kind::Text);
    // Column 1 is as wide as its widest value (12 characters), column 2 starts behind it
    // with the column space on both sides.
    const int left = 39; // 10 mm at 100 pixels an inch
    std::vector<int> xs;
    for (const auto& t : texts)
        if (t.text == u"Plaats"_qs)
            xs.push_back(t.rect.left());
    ASSERT_EQ(xs.size(), 3u);
    // The first "Plaats" starts at 39 + 120 ("Langere naam", 12 characters) + 5 + 5 = 169.
    EXPECT_EQ(xs[0], left + 120 + 2 * 5);
    // Titles come first, on one line.
    EXPECT_EQ(texts.at(0).text, u"F1"_qs);
    EXPECT_EQ(texts.at(1).text, u"F2"_qs);
    EXPECT_EQ(texts.at(0).rect.top(), texts.at(1).rect.top());
}

TEST(ListPrint, wrapped_field_takes_more_lines)
{
    auto file = listFile(1);
    // The field's stored width of 6 is smaller than the printed minimum noted below, so the value
    // still wraps as "abc def" and "ghi".
    file->fields.at(1).setWidth(6);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("abc def ghi"));
    RecordingCanvas canvas;
    ListPrinter printer(*file, plainSettings(*file), allRecords(*file));
    printer.dryRun(canvas);
    printer.print(canvas);
    QStringList col1;
    for (const auto& t : canvas.ops(Kind::Text))
        if (t.rect.left() == 39)
            col1 << t.text;
    EXPECT_EQ(col1, (QStringList{u"F1"_qs, u"abc def"_qs, u"ghi"_qs})); // at least 10 wide
}

TEST(ListPrint, column_past_the_right_margin_does_not_make_rows_taller)
{
    // Column 1 fills the page, so column 2 starts past the right margin and is not printed;
    // its wrapping value must not push the next row down.
    const auto secondRowTop = [](const QString& hiddenValue) {
        auto file = listFile(2);
        file->fields.at(1).setWidth(100);
        file->fields.at(2).setWidth(10);
        for (int i = 1; i <= 2; ++i) {
            // 90 characters are 900 pixels, more than the 827 - 2 x 39 = 749 pixels between the
            // margins.
            file->records.RecordAt(i).SetVeldStr(1, QString(90, QChar(u'x')));
            file->records.RecordAt(i).SetVeldStr(2, hiddenValue);
        }
        RecordingCanvas canvas;
        ListPrinter printer(*file, plainSettings(*file), allRecords(*file));
        printer.dryRun(canvas);
        printer.print(canvas);
        QList<int> tops;
        for (const auto& t : canvas.ops(Kind::Text))
            if (t.text.startsWith(u'x'))
                tops << t.rect.top();
        return tops.size() == 2 ? tops.at(1) - tops.at(0) : -1;
    };
    const int oneLine = secondRowTop(u"kort"_qs);
    ASSERT_GT(oneLine, 0);
    EXPECT_EQ(secondRowTop(u"aaa bbb ccc ddd eee fff ggg hhh"_qs), oneLine);
}

TEST(ListPrint, header_line_with_date_and_page_numbers)
{
    // 200 records are enough to spread the list over several pages.
    auto file = listFile(200);
    ListPrintSettings s = plainSettings(*file);
    s.options = TPrintObject::kDate | TPrintObject::kPageNumbers | TPrintObject::kHeaderEveryPage |
                TPrintObject::kFileName | TPrintObject::kOwnText | TPrintObject::kTitlesEveryPage;
    s.ownText = u"Leden"_qs;
    RecordingCanvas canvas;
    ListPrinter printer(*file, s, allRecords(*file));
    // A fixed clock and file name make the header text predictable.
    printer.setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    printer.setFileName(u"Adressen"_qs);
    const int pages = printer.dryRun(canvas);
    ASSERT_GT(pages, 1);
    ASSERT_EQ(printer.print(canvas), pages);
    EXPECT_EQ(canvas.pages(), pages);
    // The last header line holds the date and "n/n" with n the page count, three blanks apart.
    const QString last = u"05 mrt 2026   %1/%1"_qs.arg(pages);
    bool found = false;
    for (const auto& t : canvas.ops(Kind::Text)) {
        if (t.text == last) {
            found = true;
            // Canvas pages count from 0, so the last page is pages - 1.
            EXPECT_EQ(t.page, pages - 1);
            // Right-aligned on the column block: "Naam 200" (80) + 2 x 5 + "Plaats" (60).
            EXPECT_EQ(t.rect.right() + 1, 39 + 150);
        }
    }
    EXPECT_TRUE(found);
    const auto texts = canvas.ops(Kind::Text);
    // kHeaderEveryPage repeats the file name and the own text on each page, so each appears once
    // per page.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const auto& t) { return t.text == u"Adressen"_qs; }),
              pages);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const auto& t) { return t.text == u"Leden"_qs; }),
              pages);
}

TEST(ListPrint, dry_run_counts_the_pages_the_real_pass_prints)
{
    // Record counts from a single page up to many pages, each checked for agreement between the
    // two passes.
    for (int records : {1, 40, 41, 200, 1000}) {
        SCOPED_TRACE(records);
        auto file = listFile(records);
        ListPrintSettings s = plainSettings(*file);
        s.options = TPrintObject::kHorizontalLines | TPrintObject::kTitlesEveryPage;
        RecordingCanvas canvas({}, false);
        ListPrinter printer(*file, s, allRecords(*file));
        const int pages = printer.dryRun(canvas);
        // The dry run only measures, so the canvas is still on its first page.
        EXPECT_EQ(canvas.pages(), 1); // nothing reached the canvas
        EXPECT_EQ(printer.print(canvas), pages);
        EXPECT_EQ(canvas.pages(), pages);
    }
}

TEST(ListPrint, row_taller_than_the_page_prints_clipped_once)
{
    auto file = makeTestFile({0, 38}, 3);
    TKixBarCode kix;
    FontRecord f = kix.letter();
    f.setPointSize(100); // 200 pixels a line: taller than the free page below the titles
    kix.setLetter(f);
    file->fields.setBarcode(2, kix.block());
    for (int i = 1; i <= 3; ++i)
        file->records.RecordAt(i).SetVeldStr(2, QStringLiteral("1234AB%1").arg(i));
    ListPrintSettings s = plainSettings(*file);
    // 130 mm is 512 pixels, so 1169 - 2 x 512 = 145 pixels remain for the titles and rows.
    s.topMm = s.bottomMm = 130; // 512 pixels each: 145 left
    RecordingCanvas canvas;
    ListPrinter printer(*file, s, allRecords(*file));
    const int pages = printer.dryRun(canvas);
    EXPECT_EQ(pages, 3); // one row a page, no blank pages
    // Each barcode row gets its own page and is printed once, cut to the space left, not pushed on
    // to a further page.
    EXPECT_EQ(printer.print(canvas), 3);
    int codes = 0;
    for (const auto& t : canvas.ops(Kind::Text))
        codes += t.text.startsWith(u"1234AB"_qs) ? 1 : 0;
    EXPECT_EQ(codes, 3);
}

TEST(ListPrint, bars_shade_odd_rows_or_with_shade_even_the_even_ones)
{
    for (const bool even : {false, true}) {
        SCOPED_TRACE(even);
        auto file = listFile(4);
        ListPrintSettings s = plainSettings(*file);
        s.theme = 2; // bars
        s.options = even ? TPrintObject::kShadeEven : 0;
        RecordingCanvas canvas;
        ListPrinter printer(*file, s, allRecords(*file));
        printer.dryRun(canvas);
        printer.print(canvas);
        // Title cells are shaded too; take the row fills after them.
        const auto fills = canvas.ops(Kind::Fill);
        ASSERT_EQ(fills.size(), 2u + 2u * 2u); // two title cells, two columns in two rows
        std::vector<int> tops;
        // Each shaded row gives one fill per column; stepping by two from index 2 takes the first
        // column's fill of each shaded row.
        for (size_t i = 2; i < fills.size(); i += 2)
            tops.push_back(fills[i].rect.top());
        std::vector<int> rowTops;
        for (const auto& t : canvas.ops(Kind::Text))
            if (t.text.startsWith(u"Naam"_qs))
                rowTops.push_back(t.rect.top());
        ASSERT_EQ(rowTops.size(), 4u);
        const int first = even ? 1 : 0;
        // A shaded row's fill starts lineSpace above its text. Without kShadeEven rows 1 and 3
        // (indices 0 and 2) are shaded, with it rows 2 and 4.
        EXPECT_EQ(tops[0], rowTops[size_t(first)] - s.lineSpace);
        EXPECT_EQ(tops[1], rowTops[size_t(first + 2)] - s.lineSpace);
    }
}

TEST(ListPrint, automatic_font_size_fits_the_columns_between_the_margins)
{
    auto file = makeTestFile({0, 0, 0, 0}, 5);
    for (int i = 1; i <= 5; ++i)
        for (int f = 1; f <= 4; ++f)
            file->records.RecordAt(i).SetVeldStr(f, QString(18, QChar(u'a' + f)));
    ListPrintSettings s = plainSettings(*file); // 4 x 180 + 3 x 10 pixels: too wide
    // A4 width of 827 pixels less two 39-pixel margins leaves 749 pixels for the columns.
    const int room = 827 - 2 * 39;
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit);
        s.options = fit ? 0x800 : 0;
        RecordingCanvas canvas;
        ListPrinter printer(*file, s, allRecords(*file));
        printer.dryRun(canvas);
        printer.print(canvas);
        int right = 0;
        for (const auto& t : canvas.ops(Kind::Text))
            right = qMax(right, t.rect.right() + 1 - 39);
        EXPECT_LE(right, room); // never past the right margin
        // Only the fitting run shrinks the font below 10 points; otherwise the width is kept and
        // text is cut at the margin.
        EXPECT_EQ(canvas.font().pointSize < 10, fit);
        // The last column is cut at the margin without the fit, whole with it.
        const auto texts = canvas.ops(Kind::Text);
        EXPECT_EQ(texts.back().text == QString(18, u'e'), fit);
    }
}

TEST(ListPrint, conditional_formatting_colours_only_the_cells_whose_rule_holds)
{
    auto file = listFile(2);
    TVeldVoorwaarde rule;
    rule.source = 1;
    rule.op = 0; // "Gelijk aan"
    rule.value1 = QStringLiteral("Naam 2");
    rule.flags = TVeldVoorwaarde::kBackground | TVeldVoorwaarde::kTextColour;
    // The colour value keeps red in its low byte, so 0x00FFFF is red plus green, and 0x0000FF is
    // pure red.
    rule.background = 0x00FFFF; // yellow, red in the low byte
    rule.textColour = 0x0000FF; // red
    // The rule is stored the way the file holds it, in printItems, which the printer reads for
    // conditional formatting.
    file->printItems.push_back(rule.write());
    RecordingCanvas canvas;
    ListPrinter printer(*file, plainSettings(*file), allRecords(*file));
    printer.dryRun(canvas);
    printer.print(canvas);
    QColor first, second;
    for (const auto& t : canvas.ops(Kind::Text)) {
        if (t.text == u"Naam 1"_qs)
            first = t.colour;
        if (t.text == u"Naam 2"_qs)
            second = t.colour;
    }
    EXPECT_EQ(second, QColor(Qt::red));
    // Only the cell matching "Naam 2" gets the red text colour; the other record's cell keeps its
    // normal colour.
    EXPECT_NE(first, QColor(Qt::red));
    bool yellow = false;
    for (const auto& f : canvas.ops(Kind::Fill))
        yellow = yellow || f.colour == QColor(Qt::yellow);
    EXPECT_TRUE(yellow);
}

/*
 * Tests how ListPrinter and FormPrinter lay out records on a RecordingCanvas, which keeps each
 * drawing operation with its kind, page, rectangle and text. printBoth runs the dry run and then
 * the real print on the same canvas, and checks that both count the same pages. The tests then
 * read the recorded operations to check positions, page breaks, totals and column groups. Pictures
 * and memo texts come from the small providers below, which a printer is given through
 * setImageProvider or setMemos before printing.
 */
#include "print/formprint.h"
#include "print/imageprovider.h"
#include "print/listprint.h"
#include "print/recordingcanvas.h"

#include "core/addressfile.h"
#include "recordtestfile.h"
#include "search/simplesearch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = RecordingCanvas::Kind;

// Record indexes 1 to recordCount in file order, so every record is printed once.
std::vector<int> allRecords(const AddressFile& file)
{
    std::vector<int> r;
    for (int i = 1; i <= file.records.recordCount(); ++i)
        r.push_back(i);
    return r;
}

/// A picture twice as high as wide for every record, fitted into the box asked for.
class TallPictures final : public PrintImageProvider
{
public:
    // Ignores the file and the record and answers a 100 × 200 image scaled into the box with its
    // aspect ratio kept. A 78 × 78 box gives 39 × 78.
    QImage picture(const AddressFile&, int, int, QSize box) override
    {
        ++asked;
        QImage image(QSize(100, 200).scaled(box, Qt::KeepAspectRatio), QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        return image;
    }
    // Counts the calls to picture.
    int asked = 0;
};

class Memos final : public MemoStore
{
public:
    // Returns the same text for every record and field, so each memo field prints the full line
    // list.
    QString memoText(const TGegevens&, int) const override { return text; }
    QString text;
};

template <class Printer> int printBoth(Printer& printer, RecordingCanvas& canvas)
{
    // The dry run's page count is returned and is also checked against the count from the real
    // print.
    const int pages = printer.dryRun(canvas);
    EXPECT_EQ(printer.print(canvas), pages) << "the dry run counts what the real pass prints";
    return pages;
}

} // namespace

TEST(PrintSources, a_picture_column_prints_the_picture_and_its_row_grows_to_it)
{
    // Three records, each with a value in field 2, the field the picture provider is asked for, so
    // three images are expected.
    auto file = makeTestFile({0, 11}, 3);
    for (int i = 1; i <= 3; ++i)
        file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("Naam %1").arg(i));
    ListPrintSettings s = ListPrintSettings::fromFile(*file);
    s.fields = {1, 2};
    ListPrinter printer(*file, s, allRecords(*file));
    TallPictures pictures;
    printer.setImageProvider(&pictures);
    RecordingCanvas canvas;
    printBoth(printer, canvas);

    const auto images = canvas.ops(Kind::Image);
    ASSERT_EQ(images.size(), 3u);
    // 20 mm at 100 pixels an inch: the box is 78 pixels; the picture keeps its proportions.
    EXPECT_NEAR(images[0].rect.height(), 79, 1);
    // The width is half the height because the provider keeps the 1:2 shape.
    EXPECT_NEAR(images[0].rect.width(), images[0].rect.height() / 2, 1);
    std::vector<int> nameTops;
    for (const auto& op : canvas.ops(Kind::Text))
        if (op.text.startsWith(QStringLiteral("Naam ")))
            nameTops.push_back(op.rect.top());
    ASSERT_EQ(nameTops.size(), 3u);
    // Row 2 must start at least one picture height below row 1, so the picture's height and not
    // the text decides the row.
    EXPECT_GE(nameTops[1] - nameTops[0], images[0].rect.height())
        << "the next row starts below the picture";
    // The picture of row 2 is drawn from the top of its own row.
    EXPECT_EQ(images[1].rect.top(), nameTops[1]);
}

TEST(PrintSources, the_totals_line_adds_up_the_numeric_columns)
{
    auto file = makeTestFile({0, 26}, 5);
    for (int i = 1; i <= 5; ++i) {
        file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("Naam %1").arg(i));
        // Field 2 holds 10, 20, 30, 40 and 50, so the expected total is 150.
        file->records.RecordAt(i).SetVeldStr(2, QString::number(i * 10));
    }
    ListPrintSettings s = ListPrintSettings::fromFile(*file);
    s.fields = {1, 2};
    RecordingCanvas without;
    ListPrinter plain(*file, s, allRecords(*file));
    // This run without totals gives the number of lines to compare against.
    printBoth(plain, without);
    // Option bit 0x40000 switches the totals line on; it is the only difference from the run
    // above.
    s.options |= 0x40000;
    ListPrinter printer(*file, s, allRecords(*file));
    RecordingCanvas canvas;
    printBoth(printer, canvas);

    const auto texts = canvas.ops(Kind::Text);
    ASSERT_FALSE(texts.empty());
    // The total is the last text drawn: 10 + 20 + 30 + 40 + 50 = 150.
    EXPECT_EQ(texts.back().text, QStringLiteral("150"));
    int lastRow = 0;
    // Finds the top of the row holding 50, the last record.
    for (const auto& op : texts)
        if (op.text == QStringLiteral("50"))
            lastRow = op.rect.top();
    EXPECT_GT(texts.back().rect.top(), lastRow) << "under the last row";
    EXPECT_EQ(canvas.ops(Kind::Line).size(), without.ops(Kind::Line).size() + 1)
        << "one rule above the total of the one numeric column";
}

TEST(PrintSources, a_memo_longer_than_a_page_goes_on_over_the_next_pages)
{
    auto file = makeTestFile({0, 10}, 2);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Eerste"));
    file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("Tweede"));
    Memos memos;
    QStringList lines;
    // Each memo has 120 lines, more than one page holds, and both records print the same memo.
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("Regel %1").arg(i);
    memos.text = lines.join(u'\n');
    FormPrintSettings s = FormPrintSettings::fromFile(*file);
    FormPrinter printer(*file, s, allRecords(*file));
    printer.setMemos(&memos);
    RecordingCanvas canvas;
    const int pages = printBoth(printer, canvas);
    EXPECT_GE(pages, 4);
    QStringList printed;
    for (const auto& op : canvas.ops(Kind::Text))
        if (op.text.startsWith(QStringLiteral("Regel ")))
            printed << op.text;
    // 2 × 120 lines; any line lost at a page break would lower the count.
    EXPECT_EQ(printed.size(), 240) << "every line of both memos, none cut off";
    EXPECT_EQ(printed.mid(0, 120), lines);
}

TEST(PrintSources, form_settings_survive_storing_and_reading)
{
    auto file = makeTestFile({0, 0, 0}, 1);
    // Keys 11 to 13 give the fields distinct keys for the field list to be stored against.
    for (int f = 1; f <= 3; ++f)
        file->fields.at(f).setKey(10 + f);
    FormPrintSettings s = FormPrintSettings::fromFile(*file);
    s.options = 0x2 | 0x10000 | 0x18;
    s.ownText = QStringLiteral("Kaart\tvoor leden");
    s.topMm = 12;
    s.font = PrintFont{QStringLiteral("DejaVu Serif"), 12, 1};
    s.fields = {3, 1};
    s.memoLineLimit = 1; // below 2: stored as 15
    EXPECT_TRUE(s.store(*file));
    // A second store with the same settings must report that nothing changed.
    EXPECT_FALSE(s.store(*file)) << "nothing changed the second time";
    const FormPrintSettings back = FormPrintSettings::fromFile(*file);
    EXPECT_EQ(back.options, s.options);
    EXPECT_EQ(back.ownText, s.ownText);
    EXPECT_EQ(back.topMm, 12);
    EXPECT_EQ(back.font, s.font);
    EXPECT_EQ(back.fields, (std::vector<int>{3, 1}));
    EXPECT_EQ(back.memoLineLimit, 15);
    // The raw tab-joined text must not appear in the stored "FPR" entry, because it is written
    // escaped.
    EXPECT_FALSE(file->options.value(QStringLiteral("FPR"), 0).contains(u'\t' + s.ownText))
        << "a tab inside the own text is stored escaped";
}

TEST(PrintSources, a_list_row_longer_than_the_page_goes_on_at_its_next_line)
{
    auto file = makeTestFile({0, 10}, 2);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Eerste"));
    file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("Tweede"));
    Memos memos;
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Regel %1").arg(i);
    memos.text = lines.join(u'\n');
    ListPrintSettings s = ListPrintSettings::fromFile(*file);
    s.options |= 0x1; // titles on every page
    s.fields = {1, 2};
    ListPrinter printer(*file, s, allRecords(*file));
    printer.setMemos(&memos);
    RecordingCanvas canvas;
    const int pages = printBoth(printer, canvas);
    EXPECT_GE(pages, 3);
    QStringList printed;
    int titles = 0;
    for (const auto& op : canvas.ops(Kind::Text)) {
        if (op.text.startsWith(QStringLiteral("Regel ")))
            printed << op.text;
        // Counts the title text "F1", which is expected once at the top of each page.
        titles += op.text == QStringLiteral("F1") ? 1 : 0;
    }
    EXPECT_EQ(printed.mid(0, 80), lines) << "every line, in order, none cut off";
    EXPECT_EQ(printed.size(), 160);
    // Each page, including each one the long row runs onto, must repeat the titles.
    EXPECT_EQ(titles, pages) << "each page of the row starts with the titles";
}

TEST(PrintSources, column_groups_print_the_same_rows_on_each_groups_page)
{
    // Four columns of 300 pixels: two fit the page, so they print as groups a and b.
    auto file = makeTestFile({0, 0, 0, 0}, 150);
    const QString letters = QStringLiteral("ABCD");
    for (int f = 1; f <= 4; ++f)
        file->fields.at(f).setWidth(40);
    for (int i = 1; i <= 150; ++i)
        for (int f = 1; f <= 4; ++f)
            file->records.RecordAt(i).SetVeldStr(
                f, letters.at(f - 1) + QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')) +
                       QString(26, letters.at(f - 1).toLower()));
    ListPrintSettings s = ListPrintSettings::fromFile(*file);
    s.topMm = s.bottomMm = s.leftMm = s.rightMm = 10;
    s.options = 0x10000 | 0x4; // column groups, page numbers
    s.fields = {1, 2, 3, 4};
    ListPrinter printer(*file, s, allRecords(*file));
    RecordingCanvas canvas;
    const int pages = printBoth(printer, canvas);
    ASSERT_GE(pages, 4);
    // Each part of the list prints as a page pair, one page for group a and one for group b.
    ASSERT_EQ(pages % 2, 0);
    EXPECT_FALSE(printer.tooWide());

    // Collects the tops of the 30-character values of one column on one page.
    const auto tops = [&](int page, QChar letter) {
        std::vector<int> out;
        for (const auto& op : canvas.ops(Kind::Text))
            if (op.page == page && op.text.startsWith(letter) && op.text.size() == 30)
                out.push_back(op.rect.top());
        return out;
    };
    // The real pass starts after the dry run's pages.
    const int firstReal = canvas.pages() - pages;
    for (int p = 0; p < pages; p += 2) {
        SCOPED_TRACE(p);
        const auto a = tops(firstReal + p, u'A');
        ASSERT_FALSE(a.empty());
        // The odd page of a pair must show column C at exactly the heights where column A stands
        // on the even page.
        EXPECT_EQ(tops(firstReal + p + 1, u'C'), a) << "group b repeats the rows of group a";
        EXPECT_TRUE(tops(firstReal + p, u'C').empty());
    }
    int lastColumn = 0;
    QStringList numbers;
    for (const auto& op : canvas.ops(Kind::Text)) {
        if (op.page < firstReal)
            continue;
        // Column D counts over all pages of the real pass, so every record's value must appear
        // once.
        lastColumn += op.text.startsWith(u'D') && op.text.size() == 30 ? 1 : 0;
        // Page numbers are taken to be the only texts with '/', printed as group number, group
        // letter, '/', group count.
        if (op.text.contains(u'/'))
            numbers << op.text;
    }
    EXPECT_EQ(lastColumn, 150) << "no column is left off";
    ASSERT_GE(numbers.size(), 2);
    EXPECT_EQ(numbers[0], QStringLiteral("1a/%1").arg(pages / 2));
    EXPECT_EQ(numbers[1], QStringLiteral("1b/%1").arg(pages / 2));
}

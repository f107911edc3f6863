/*
 * Tests label printing on a RecordingCanvas at 100 pixels an inch. labelRun turns records, copies,
 * collation and a start position into sheet slots, and LabelPrinter draws each record's field
 * lines, captions, free texts, QR codes, outlines and background pictures at those slots. Other
 * tests cover reading a stored layout and expanding the "#" codes in free texts. The helpers build
 * a 2 x 7 sheet, a layout in the 10-pixel "Mono" font and a list of text positions in drawing
 * order. Layout positions are in tenths of a millimetre, so 254 means 100 pixels.
 */
#include "print/barcode.h"
#include "print/labelprint.h"
#include "print/recordingcanvas.h"

#include "core/addressfile.h"
#include "recordtestfile.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using Kind = RecordingCanvas::Kind;

// At the fake canvas's 100 pixels per inch, 25.4 mm is 100 pixels: a 2 x 7 sheet of labels
// 400 x 200 pixels, 50 pixels from the top and 100 from the side.
LabelSheet sheet2x7()
{
    LabelSheet s;
    s.id = 1;
    s.name = u"test"_qs;
    s.sizes = {12.7, 25.4, 50.8, 101.6, 50.8, 101.6};
    s.across = 2;
    s.down = 7;
    return s;
}

// Record numbers 1 to n, the form labelRun and LabelPrinter take.
std::vector<int> range(int n)
{
    std::vector<int> r;
    for (int i = 1; i <= n; ++i)
        r.push_back(i);
    return r;
}

LabelLayout layout(quint8 optionsA, std::vector<LabelLine> lines)
{
    LabelLayout l;
    l.font = {u"Mono"_qs, 10, 0}; // 10 pixels a character, 20 a line on the fake canvas
    l.optionsA = optionsA;
    l.lines = std::move(lines);
    return l;
}

// With both kinds of centring off, text sits at its line position from the label's top-left
// corner.
constexpr quint8 kTopLeft = LabelLayout::kNoVerticalCentre | LabelLayout::kNoHorizontalCentre;

// Keeps each text's top-left corner and string, in the order they were drawn.
std::vector<std::pair<QPoint, QString>> texts(const RecordingCanvas& c)
{
    std::vector<std::pair<QPoint, QString>> out;
    for (const auto& op : c.ops(Kind::Text))
        out.emplace_back(op.rect.topLeft(), op.text);
    return out;
}

} // namespace

TEST(LabelRun, order_copies_collate_start_and_pages)
{
    const struct
    {
        int records, copies;
        bool collate;
        int startRow, startColumn;
        std::vector<LabelSlot> want; // the first placed
    } cases[] = {
        {3, 2, false, 0, 0, {{1, 1, 1, 1}, {1, 1, 1, 2}, {2, 1, 2, 1}, {2, 1, 2, 2}, {3, 1, 3, 1}}},
        {3, 2, true, 0, 0, {{1, 1, 1, 1}, {2, 1, 1, 2}, {3, 1, 2, 1}, {1, 1, 2, 2}}},
        // "Begin bij etiket": a pass that ended inside a row leaves the rest of it empty.
        {3, 2, true, 1, 1, {{1, 1, 1, 1}, {2, 1, 1, 2}, {3, 1, 2, 1}, {1, 1, 3, 1}, {2, 1, 3, 2}}},
        {1, 1, false, 3, 2, {{1, 1, 3, 2}}},
        {2, 1, false, 9, 5, {{1, 1, 1, 1}, {2, 1, 1, 2}}}, // beyond the sheet: the first
        {2, 1, false, 7, 2, {{1, 1, 7, 2}, {2, 2, 1, 1}}},
    };
    for (const auto& c : cases) {
        LabelRunOptions o;
        o.copies = c.copies;
        o.collate = c.collate;
        o.startRow = c.startRow;
        o.startColumn = c.startColumn;
        const auto placed = labelRun(range(c.records), sheet2x7(), o);
        ASSERT_GE(placed.size(), c.want.size());
        // Every copy of every record gets a slot.
        EXPECT_EQ(placed.size(), size_t(c.records * c.copies));
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(placed[i], c.want[i]) << "case " << &c - cases << " slot " << i;
    }
    const auto fifteen = labelRun(range(15), sheet2x7(), {});
    // The 15th label overflows the 14 slots and starts page 2 at row 1, column 1.
    EXPECT_EQ(fifteen.back(), (LabelSlot{15, 2, 1, 1}));
}

TEST(LabelPrint, labels_land_on_their_sheet_positions_with_outlines)
{
    auto file = makeTestFile({0}, 3);
    for (int i = 1; i <= 3; ++i)
        file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("R%1").arg(i));
    LabelRunOptions o;
    o.startRow = 3;
    o.startColumn = 2;
    o.outlines = true;
    // The single line, field 1 at position 0, 0, prints at each label's corner.
    LabelPrinter p(*file, sheet2x7(), layout(kTopLeft, {{1, 0, 0}}), range(3), o);
    RecordingCanvas canvas;
    EXPECT_EQ(p.dryRun(canvas), 1);
    EXPECT_EQ(p.print(canvas), 1);
    const std::vector<std::pair<QPoint, QString>> want = {
        {{500, 450}, u"R1"_qs}, {{100, 650}, u"R2"_qs}, {{500, 650}, u"R3"_qs}};
    EXPECT_EQ(texts(canvas), want);
    const auto lines = canvas.ops(Kind::Line);
    // Four outline lines per label, for three labels.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].rect.topLeft(), QPoint(500, 450));
    // The 400 x 200 label starting at 500, 450 ends at pixel 899, 649.
    EXPECT_EQ(lines[1].rect.bottomRight(), QPoint(899, 649));
}

TEST(LabelPrint, centring_relative_spacing_and_empty_lines)
{
    auto file = makeTestFile({0, 0, 0}, 2);
    auto& r1 = file->records.RecordAt(1);
    r1.SetVeldStr(1, u"Naam"_qs);
    r1.SetVeldStr(2, u"Plaatsnaam"_qs);
    // Centred: a block 100 wide and 120 high in the middle of a 400 x 200 label.
    {
        LabelPrinter p(*file, sheet2x7(), layout(0, {{1, 0, 0}, {2, 254, 0}}), {1}, {});
        RecordingCanvas c;
        p.print(c);
        const std::vector<std::pair<QPoint, QString>> want = {{{250, 90}, u"Naam"_qs},
                                                              {{250, 190}, u"Plaatsnaam"_qs}};
        EXPECT_EQ(texts(c), want);
    }
    // Relative spacing: the second field keeps its designed gap (100 pixels from the first
    // field's start minus the 20 of its name "F1") after the first one's value.
    for (const auto& [value, x] :
         {std::pair{u"Jansen"_qs, 100 + 60 + 80}, std::pair{u"Janssen-Groot"_qs, 100 + 130 + 80}}) {
        r1.SetVeldStr(1, value);
        LabelPrinter p(*file, sheet2x7(),
                       layout(kTopLeft | LabelLayout::kRelativeSpacing, {{1, 0, 0}, {2, 0, 254}}),
                       {1}, {});
        RecordingCanvas c;
        p.print(c);
        ASSERT_EQ(c.ops(Kind::Text).size(), 2u);
        EXPECT_EQ(c.ops(Kind::Text)[1].rect.left(), x) << qPrintable(value);
    }
    // "Negeer lege regels": an empty second line gives its row to the third.
    auto& r2 = file->records.RecordAt(2);
    r2.SetVeldStr(1, u"A"_qs);
    r2.SetVeldStr(3, u"C"_qs);
    LabelLayout skip = layout(kTopLeft, {{1, 0, 0}, {2, 100, 0}, {3, 200, 0}});
    skip.optionsB = LabelLayout::kSkipEmptyLines;
    LabelPrinter p(*file, sheet2x7(), skip, {2}, {});
    RecordingCanvas c;
    p.print(c);
    const std::vector<std::pair<QPoint, QString>> want = {{{100, 50}, u"A"_qs},
                                                          {{100, 50 + 39}, u"C"_qs}};
    EXPECT_EQ(texts(c), want);
}

TEST(LabelPrint, text_stays_inside_its_label)
{
    auto file = makeTestFile({7}, 1);
    QStringList many;
    for (int i = 1; i <= 15; ++i)
        many << QStringLiteral("regel %1").arg(i);
    file->records.RecordAt(1).SetVeldStr(1, many.join(u"\r\n"_qs));
    {
        LabelPrinter p(*file, sheet2x7(), layout(kTopLeft, {{1, 0, 0}}), {1}, {});
        RecordingCanvas c;
        p.print(c);
        const auto ops = c.ops(Kind::Text);
        // 15 lines of 20 pixels need 300, but the label is 200 high, so only 10 are drawn.
        ASSERT_EQ(ops.size(), 10u); // 200 pixels high, 20 a line
        EXPECT_LE(ops.back().rect.bottom(), 50 + 199);
    }
    file->records.RecordAt(1).SetVeldStr(1, QString(60, u'x'));
    LabelPrinter p(*file, sheet2x7(), layout(kTopLeft, {{1, 0, 0}}), {1}, {});
    RecordingCanvas c;
    p.print(c);
    ASSERT_EQ(c.ops(Kind::Text).size(), 1u);
    // The 60-character value is cut to 40 characters, the label's 400 pixels.
    EXPECT_EQ(c.ops(Kind::Text)[0].text, QString(40, u'x'));
}

TEST(LabelPrint, envelope_feed_methods_shift_the_envelope)
{
    auto file = makeTestFile({0}, 1);
    file->records.RecordAt(1).SetVeldStr(1, u"x"_qs);
    LabelSheet env;
    env.id = 2;
    env.sizes = {0, 0, 114, 162, 114, 162};
    env.across = env.down = 1;
    RecordingCanvas probe;
    // The 162 x 114 mm envelope is 638 x 449 pixels, leaving 827 - 638 = 189 across and 1169 - 449
    // = 720 down for the feed methods to shift by.
    const int spareX = 827 - int(std::lround(162 * 100 / 25.4));
    const int spareY = 1169 - int(std::lround(114 * 100 / 25.4));
    const struct
    {
        int method, x, y;
    } cases[] = {{0, 0, 0}, {1, spareX, spareY}, {2, spareX, spareY / 2},
                 {4, 0, 0}, {5, spareX / 2, 0},  {6, spareX, 0}};
    for (const auto& c : cases) {
        env.envelope = quint8(LabelSheet::kEnvelope | c.method);
        LabelPrinter p(*file, env, layout(kTopLeft, {{1, 0, 0}}), {1}, {});
        const QPoint o = p.labelOrigin(probe, 1, 1);
        // One pixel of slack allows for rounding in the conversion from millimetres.
        EXPECT_NEAR(o.x(), c.x, 1) << c.method;
        EXPECT_NEAR(o.y(), c.y, 1) << c.method;
    }
}

TEST(LabelPrint, the_stored_layout_reads_sorted_and_skips_unknown_fields)
{
    auto file = makeTestFile({0, 0}, 0);
    file->labelSettings.setU8(8, 3);
    file->labelSettings.setU8(9, 0x5);
    // Three stored items, 12 bytes each; field 9 does not exist in this two-field file.
    const quint8 items[3][12] = {{2, 0, 100, 0, 50, 0, 1}, {1, 0, 100, 0, 10, 0}, {9, 0, 0, 0}};
    std::memcpy(file->labelLayout.data(), items, sizeof items);
    const LabelLayout l = LabelLayout::fromFile(*file);
    EXPECT_EQ(l.optionsA, 0x5);
    // The unknown field is dropped, and field 1 comes first although it is stored second.
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[0].field, 1);
    EXPECT_EQ(l.lines[1].field, 2);
    EXPECT_EQ(l.lines[1].left, 50);
    EXPECT_EQ(l.lines[1].style, 1);
}

TEST(LabelPrint, free_texts_fill_in_their_codes_once)
{
    const QDateTime now(QDate(2026, 1, 5), QTime(14, 7));
    const struct
    {
        const char* text;
        const char* want;
    } cases[] = {
        {"Week #W, #J", "Week 2, 2026"},
        {"#D om #T", "05 jan 2026 om 14:07"},
        {"#N #M", "ma maandag"},
        {"#B: #F.", "Adressen: Feestdag."},
        {"#J #J", "2026 #J"}, // the first occurrence only
        {"&#J #J", "#J #J"},  // "&" keeps the code
        {"geen code #", "geen code #"},
    };
    // Each text is expanded with the fixed clock, the file name "Adressen" and the extra text
    // "Feestdag" that "#F" fills in.
    for (const auto& c : cases)
        EXPECT_EQ(expandLabelCodes(QString::fromUtf8(c.text), now, u"Adressen"_qs, u"Feestdag"_qs),
                  QString::fromUtf8(c.want))
            << c.text;
}

TEST(LabelPrint, free_texts_print_at_their_place_or_centred)
{
    auto file = makeTestFile({0}, 1);
    LabelLayout l = layout(kTopLeft, {});
    l.extraFont = l.font;
    // Each free text holds its flags, its top, its left, one further value and its text, with
    // positions in tenths of a millimetre.
    l.extras = {{LabelExtraText::kShown, 254, 127, 0, u"Afzender"_qs},
                {LabelExtraText::kShown | LabelExtraText::kCentred, 0, 0, 0, u"Jaar #J"_qs},
                {LabelExtraText::kShown, 0, 0, 0, QString(50, u'y')}};
    LabelPrinter p(*file, sheet2x7(), l, {1}, {});
    p.setNow(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    RecordingCanvas c;
    p.print(c);
    const std::vector<std::pair<QPoint, QString>> want = {
        {{100 + 50, 50 + 100}, u"Afzender"_qs},
        {{100 + (400 - 90) / 2, 50}, u"Jaar 2026"_qs},
        {{100, 50}, QString(40, u'y')}};
    EXPECT_EQ(texts(c), want);
}

TEST(LabelPrint, a_qr_field_draws_its_code_at_its_place_and_size)
{
    auto file = makeTestFile({0, 38}, 1);
    FieldDef& def = file->fields.at(2);
    // Setting the QR bit on field 2 makes the printer draw the value as an image.
    def.setU8(FieldDef::Flags65Off, def.u8(FieldDef::Flags65Off) | FieldTable::kQrBit);
    setQrSettings(*file, 2, {2, 0, 25});
    file->records.RecordAt(1).SetVeldStr(1, u"Naam"_qs);
    file->records.RecordAt(1).SetVeldStr(2, u"1234AB56"_qs);
    // Field 2 at top 254 and left 2032, that is 100 and 800 pixels from the label's corner.
    LabelPrinter p(*file, sheet2x7(), layout(kTopLeft, {{1, 0, 0}, {2, 254, 2032, 0, 0}}), {1}, {});
    RecordingCanvas c;
    p.print(c);
    const auto images = c.ops(Kind::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].rect.topLeft(), QPoint(100 + 800, 50 + 100));
    // No wider than 250 tenths of a millimetre, 98 pixels.
    EXPECT_LE(images[0].rect.width(), int(std::lround(250 * 100 / 254.0)));
    EXPECT_GT(images[0].rect.width(), 60);
    ASSERT_EQ(c.ops(Kind::Text).size(), 1u); // the code's text is not printed as well
}

TEST(LabelPrint, captions_print_for_the_job_only)
{
    auto file = makeTestFile({0, 0}, 1);
    file->records.RecordAt(1).SetVeldStr(1, u"Jan"_qs);
    file->records.RecordAt(1).SetVeldStr(2, u"Delft"_qs);
    file->fields.at(2).setU8(FieldDef::LabelCaptionOff, 2); // above its value
    {
        LabelPrinter p(*file, sheet2x7(), layout(kTopLeft, {{1, 0, 0}, {2, 254, 0}}), {1}, {});
        RecordingCanvas c;
        p.print(c);
        const std::vector<std::pair<QPoint, QString>> want = {
            {{100, 50}, u"Jan"_qs}, {{100, 150}, u"F2"_qs}, {{100, 170}, u"Delft"_qs}};
        EXPECT_EQ(texts(c), want);
    }
    // "Inclusief veldnamen": every caption at the left of its value, the fields' own
    // caption modes left as they were.
    LabelPrinter p(*file, sheet2x7(),
                   layout(kTopLeft | LabelLayout::kAllCaptions, {{1, 0, 0}, {2, 254, 0}}), {1}, {});
    RecordingCanvas c;
    p.print(c);
    // "F1 " is three characters, 30 pixels, so the value starts at 130.
    const std::vector<std::pair<QPoint, QString>> want = {{{100, 50}, u"F1 "_qs},
                                                          {{130, 50}, u"Jan"_qs},
                                                          {{100, 150}, u"F2 "_qs},
                                                          {{130, 150}, u"Delft"_qs}};
    EXPECT_EQ(texts(c), want);
    // kAllCaptions applies to this print job only; the fields' stored caption modes are unchanged.
    EXPECT_EQ(file->fields.at(1).u8(FieldDef::LabelCaptionOff), 0);
    EXPECT_EQ(file->fields.at(2).u8(FieldDef::LabelCaptionOff), 2);
}

TEST(LabelPrint, the_bottom_row_moves_up_onto_the_page_unless_switched_off)
{
    auto file = makeTestFile({0}, 1);
    file->records.RecordAt(1).SetVeldStr(1, u"onder"_qs);
    LabelSheet tall = sheet2x7();
    tall.sizes[LabelSheet::TopMargin] = 0;
    tall.down = 6; // row 6 reaches 1200 pixels, the fake sheet is 1169 high
    LabelRunOptions o;
    o.startRow = 6;
    o.startColumn = 1;
    for (const auto& [options, y] :
         {std::pair{kTopLeft, 1169 - 20},
          std::pair{quint8(kTopLeft | LabelLayout::kNoBottomGuard), 1180}}) {
        LabelPrinter p(*file, tall, layout(options, {{1, 457, 0}}), {1}, o);
        RecordingCanvas c;
        p.print(c);
        ASSERT_EQ(c.ops(Kind::Text).size(), 1u);
        EXPECT_EQ(c.ops(Kind::Text)[0].rect.top(), y) << int(options);
    }
}

TEST(LabelPrint, wrapping_and_right_aligned_captions)
{
    auto file = makeTestFile({7}, 1);
    file->records.RecordAt(1).SetVeldStr(1, u"een twee drie vier vijf zes zeven acht"_qs);
    // 400 pixels less a start of 200: 20 characters a line.
    LabelPrinter wrap(*file, sheet2x7(), layout(kTopLeft | LabelLayout::kWrap, {{1, 0, 508}}), {1},
                      {});
    RecordingCanvas c;
    wrap.print(c);
    // "een twee drie vier" is 18 characters; adding " vijf" would make 23, more than 20. Text
    // starts at 100 + 200 = 300.
    const std::vector<std::pair<QPoint, QString>> want = {{{300, 50}, u"een twee drie vier"_qs},
                                                          {{300, 70}, u"vijf zes zeven acht"_qs}};
    EXPECT_EQ(texts(c), want);

    file->records.RecordAt(1).SetVeldStr(1, u"Jan"_qs);
    LabelPrinter right(
        *file, sheet2x7(),
        layout(kTopLeft | LabelLayout::kAllCaptions | LabelLayout::kRightAlignCaptions,
               {{1, 0, 254}}),
        {1}, {});
    RecordingCanvas r;
    right.print(r);
    // The value starts at 100 + 100 = 200, and the right-aligned "F1 " (30 pixels) ends there, at
    // 170.
    const std::vector<std::pair<QPoint, QString>> rightWant = {{{170, 50}, u"F1 "_qs},
                                                               {{200, 50}, u"Jan"_qs}};
    EXPECT_EQ(texts(r), rightWant);
}

TEST(LabelPrint, background_pictures_come_from_the_file_folder_and_keep_proportions)
{
    QTemporaryDir dir;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(dir.filePath(u"logo.png"_qs)));
    auto file = makeTestFile({0}, 1);
    LabelLayout l = layout(kTopLeft, {});
    // Each picture holds its top, its left, its width, its height, a flag and a file name, with
    // sizes in tenths of a millimetre; the file name is looked up in the file's folder.
    l.backgrounds = {{254, 508, 254, 254, true, u"logo.png"_qs},
                     {0, 0, 254, 254, false, u"weg.png"_qs}};
    // The same record twice gives two labels, side by side in row 1.
    LabelPrinter p(*file, sheet2x7(), l, {1, 1}, {});
    p.setFolder(dir.path());
    RecordingCanvas c;
    p.print(c);
    const auto images = c.ops(Kind::Image);
    ASSERT_EQ(images.size(), 2u); // once on each label
    // The 100 x 100 box holds the 40 x 20 logo at 2:1, so it is drawn 100 x 50 at 300, 150.
    EXPECT_EQ(images[0].rect, QRect(100 + 200, 50 + 100, 100, 50));
    EXPECT_EQ(images[1].rect.topLeft(), QPoint(500 + 200, 150));
    // The missing picture is reported once, although both labels refer to it.
    ASSERT_EQ(p.warnings().size(), 1);
    EXPECT_TRUE(p.warnings()[0].contains(u"weg.png"_qs));
}

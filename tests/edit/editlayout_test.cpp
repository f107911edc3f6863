/*
 * Tests for the edit-screen layout helpers: scaling a stored position between resolutions,
 * rewriting a whole file's layout for a new screen, and reading, placing and storing the
 * background picture. rescaleToScreen scales field positions and edit widths, the label and shape
 * entries in the options and the picture box, then writes the new resolution into the header. A
 * second call at the same resolution therefore returns false and changes nothing.
 * BackgroundPicture is read from and stored to the BSA options entry.
 */
#include "edit/editlayout.h"

#include "core/addressfile.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

using editlayout::BackgroundPicture;

namespace {

TEST(EditLayout, ScaledPosition)
{
    struct Case
    {
        const char* name;
        int value, stored, screen, expected;
    };
    // A stored resolution of 0 or 1 counts as unknown and leaves the value unchanged.
    const Case cases[] = {
        // 100 x 120/96 x 1.04 = 130: growing goes a little further than the resolution.
        {"grows", 100, 96, 120, 130},
        // 130 x 96/120 x 0.96154 = 100.0001: back where it came from.
        {"shrinks_back", 130, 120, 96, 100},
        {"same_resolution", 77, 96, 96, 77},
        {"no_stored_resolution", 77, 0, 120, 77},
        {"stored_one_means_none", 77, 1, 120, 77},
        // 5 x 2 x 1.04 = 10.4.
        {"rounds", 5, 96, 192, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editlayout::scaledPosition(c.value, c.stored, c.screen), c.expected);
    }
}

TEST(EditLayout, RescaleToScreenMovesEveryStoredPosition)
{
    // 1 text placed, 2 text not placed (0, 0), 3 memo with a button width.
    auto f = makeTestFile({0, 0, 10}, 0);
    // With 96 stored and a screen of 120, the growing factor gives 100 to 130, 200 to 260, 50 to
    // 65 and 10 to 13, as the checks below expect.
    f->header.setI32(AddressFileHeader::ResolutionOff, 96);
    f->fields.at(1).setU16(FieldDef::PosXOff, 100);
    f->fields.at(1).setU16(FieldDef::PosYOff, 200);
    f->fields.at(3).setU16(FieldDef::PosXOff, 50);
    f->fields.at(3).setU16(FieldDef::PosYOff, 10);
    // The one-byte edit width scales with the positions: 80 becomes 104.
    f->fields.at(3).setU8(FieldDef::EditWidthOff, 80);
    BackgroundPicture manual;
    manual.style = BackgroundPicture::Manual;
    manual.top = 10;
    manual.left = 20;
    manual.width = 300;
    manual.height = 200;
    manual.fileName = QStringLiteral("achtergrond.png");
    manual.store(f->options);
    // Only the position and size parts of these tab-separated entries move: FLB's 100 and 50
    // become 130 and 65, and BVL's 10, 20, 300 and 100 become 13, 26, 390 and 130, while the zero
    // parts stay.
    f->options.SetData(QStringLiteral("FLB"), 2,
                       QStringLiteral("8\t\t\t100\t50\t0\t0\t0\t0\tTitel 10"));
    f->options.SetData(QStringLiteral("BVL"), 1, QStringLiteral("1\t10\t20\t300\t100\t0\t0\t"));

    ASSERT_TRUE(editlayout::rescaleToScreen(*f, 120));
    // Labels and shapes move with the fields; the label's size and text stay.
    EXPECT_EQ(f->options.value(QStringLiteral("FLB"), 2),
              QStringLiteral("8\t\t\t130\t65\t0\t0\t0\t0\tTitel 10"));
    EXPECT_EQ(f->options.value(QStringLiteral("BVL"), 1),
              QStringLiteral("1\t13\t26\t390\t130\t0\t0\t"));
    EXPECT_EQ(f->fields.at(1).u16(FieldDef::PosXOff), 130);
    EXPECT_EQ(f->fields.at(1).u16(FieldDef::PosYOff), 260);
    // "Not placed" stays not placed.
    EXPECT_EQ(f->fields.at(2).u16(FieldDef::PosXOff), 0);
    EXPECT_EQ(f->fields.at(2).u16(FieldDef::PosYOff), 0);
    EXPECT_EQ(f->fields.at(3).u16(FieldDef::PosXOff), 65);
    EXPECT_EQ(f->fields.at(3).u16(FieldDef::PosYOff), 13);
    EXPECT_EQ(f->fields.at(3).u8(FieldDef::EditWidthOff), 104);
    const BackgroundPicture picture = BackgroundPicture::read(f->options);
    // The picture box scales the same way: 10, 20, 300 and 200 become 13, 26, 390 and 260.
    EXPECT_EQ(picture.top, 13);
    EXPECT_EQ(picture.left, 26);
    EXPECT_EQ(picture.width, 390);
    EXPECT_EQ(picture.height, 260);
    EXPECT_EQ(picture.fileName, QStringLiteral("achtergrond.png"));
    // The file now records the screen's resolution: a second opening changes nothing.
    EXPECT_EQ(f->header.i32(AddressFileHeader::ResolutionOff), 120);
    EXPECT_FALSE(editlayout::rescaleToScreen(*f, 120));
    EXPECT_EQ(f->fields.at(1).u16(FieldDef::PosXOff), 130);
}

TEST(EditLayout, BackgroundPictureEntryAndPlacement)
{
    TMynData options;
    // Without a BSA entry the style reads as None.
    EXPECT_EQ(BackgroundPicture::read(options).style, BackgroundPicture::None);
    // The entry's first part gives the style and its sixth the option bits; here 3 reads as the
    // two flags combined.
    options.SetData(QStringLiteral("BSA"), 0, QStringLiteral("2\t0\t0\t0\t0\t3\tfoto's\\bg.jpg"));
    BackgroundPicture p = BackgroundPicture::read(options);
    EXPECT_EQ(p.style, BackgroundPicture::FitRight);
    EXPECT_EQ(p.options, BackgroundPicture::kEditScreenOnly | BackgroundPicture::kFirstPageOnly);
    // A relative name is joined to the folder with '/' and keeps its backslash as typed; an
    // absolute name is returned as it stands.
    EXPECT_EQ(p.path(QStringLiteral("/data")), QStringLiteral("/data/foto's\\bg.jpg"));
    p.fileName = QStringLiteral("/abs/bg.png");
    EXPECT_EQ(p.path(QStringLiteral("/data")), QStringLiteral("/abs/bg.png"));

    const QSize picture(200, 100);
    const QSize page(400, 400);
    struct Case
    {
        const char* name;
        int style;
        QRect expected;
    };
    // A 200 × 100 picture on a 400 × 400 page: fitting scales it by 2 to 400 × 200 at the top,
    // where centre and left agree because the width is full. Stretch fills the page and Original
    // keeps the picture's own size.
    const Case cases[] = {
        {"fit_centre", BackgroundPicture::FitCentre, QRect(0, 0, 400, 200)},
        {"fit_left", BackgroundPicture::FitLeft, QRect(0, 0, 400, 200)},
        {"stretch", BackgroundPicture::Stretch, QRect(0, 0, 400, 400)},
        {"original", BackgroundPicture::Original, QRect(0, 0, 200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.style = c.style;
        EXPECT_EQ(p.placement(picture, page), c.expected);
    }
    // A tall picture keeps its shape: centred or pushed to the right edge.
    p.style = BackgroundPicture::FitCentre;
    // A tall 100 × 200 picture fits by height, scaled by 2 to 200 × 400. Centred it sits at x =
    // (400 − 200) / 2 = 100, and at the right edge at x = 400 − 200 = 200.
    EXPECT_EQ(p.placement(QSize(100, 200), page), QRect(100, 0, 200, 400));
    p.style = BackgroundPicture::FitRight;
    EXPECT_EQ(p.placement(QSize(100, 200), page), QRect(200, 0, 200, 400));

    // No file name: the entry goes.
    p.fileName.clear();
    p.store(options);
    EXPECT_TRUE(options.value(QStringLiteral("BSA"), 0).isEmpty());
}

} // namespace

/*
 * Exercises the EXIF helpers on a tiny JPEG, and the picture-save planner. The first test writes
 * orientation, camera and GPS tags into the same file one call after another, then reads them back
 * through read(), whose summary feeds the text helpers. Later tests cover the orientation and
 * flash tables, typed GPS input, unreadable files and carrying tags over to a new file. The last
 * test maps each stored picture state to an output format, a new state, whether EXIF is kept and a
 * JPEG quality.
 */
#include "mediafixture.h"

#include "media/exifdata.h"
#include "media/picturesave.h"

TEST(Exif, orientation_and_summary_of_a_jpeg_written_with_exiv2)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    writeBytes(path, tinyJpeg());
    // A bare JPEG without tags reads as absent, and orientation() then reports 0 rather than 1.
    EXPECT_FALSE(exif::read(path).present);
    EXPECT_EQ(exif::orientation(path), 0);

    ASSERT_TRUE(exif::writeOrientation(path, 6));
    ASSERT_TRUE(exif::writeCamera(path, QStringLiteral("Orvelle"), QStringLiteral("Kiek 3"),
                                  QDateTime(QDate(2024, 7, 1), QTime(12, 30, 15))));
    // Worked value: 52 + 22/60 + 30.5/3600 degrees north and -(4 + 53/60) degrees; the minus sign
    // is what becomes W in the texts below.
    ASSERT_TRUE(exif::writeGps(path, 52.0 + 22.0 / 60 + 30.5 / 3600, -(4.0 + 53.0 / 60)));
    const ExifSummary s = exif::read(path);
    ASSERT_TRUE(s.present);
    EXPECT_EQ(s.orientation, 6);
    EXPECT_EQ(exif::rotateFlipCode(s.orientation), 1); // turned 90 degrees clockwise
    EXPECT_EQ(s.camera(), QStringLiteral("Orvelle Kiek 3"));
    EXPECT_EQ(s.taken, QDateTime(QDate(2024, 7, 1), QTime(12, 30, 15)));
    ASSERT_TRUE(s.latitude.has_value());
    EXPECT_EQ(exif::gpsText(*s.latitude, *s.longitude),
              QStringLiteral("52°22'30.50\"N 4°53'0.00\"W"));
    // The summary puts one field on each line, each ending in a newline, and gives the orientation
    // number followed by its text in brackets.
    EXPECT_EQ(exif::summaryLines(s),
              QStringLiteral("camera: Orvelle Kiek 3\ndate: 2024-07-01 12:30:15\norientation: 6 "
                             "(90° rechtsom gedraaid)\ngps: 52°22'30.50\"N 4°53'0.00\"W\n"));

    // Passing no position removes the GPS tags; a latitude beyond 90 makes the write fail.
    ASSERT_TRUE(exif::writeGps(path, std::nullopt, std::nullopt));
    EXPECT_FALSE(exif::read(path).latitude.has_value());
    EXPECT_FALSE(exif::writeGps(path, 91.0, 0.0));
}

TEST(Exif, rotate_flip_codes_and_texts)
{
    // The index is the orientation; 0 and 9, outside 1 to 8, map to 0 just like orientation 1.
    const int expected[] = {0, 0, 4, 2, 6, 7, 1, 5, 3, 0};
    for (int o = 0; o <= 9; ++o)
        EXPECT_EQ(exif::rotateFlipCode(o), expected[o]) << o;
    EXPECT_EQ(exif::orientationText(1), QStringLiteral("Normaal"));
    EXPECT_EQ(exif::orientationText(3), QStringLiteral("180° gedraaid"));
    EXPECT_EQ(exif::orientationText(4), QStringLiteral("Verticaal gespiegeld"));
    // Flash value -1 stands for unknown and yields an empty string.
    EXPECT_EQ(exif::flashText(-1), QString());
    EXPECT_EQ(exif::flashText(0x19), QStringLiteral("Ja, Automatisch"));
    EXPECT_EQ(exif::flashText(0x10), QStringLiteral("Nee, Flits uit"));
    ExifSummary s;
    s.exposureSeconds = 1.0 / 250;
    s.fNumber = 5.6;
    s.focalLength = 35;
    // The text joins the exposure as the fraction 1/250, then f-number and focal length, with a
    // double space after "sec.".
    EXPECT_EQ(exif::exposureText(s), QStringLiteral("1/250 sec.  f/5.6 35mm"));
}

TEST(Exif, typed_gps_positions)
{
    struct Case
    {
        const char* name;
        const char* text;
        int code;
        double lat;
        double lon;
    } cases[] = {
        {"comma", "52.37, 4.90", 0, 52.37, 4.90},
        {"semicolon_decimal_comma", "52,37; -4,9", 0, 52.37, -4.9},
        {"blank", "-33.9 151.2", 0, -33.9, 151.2},
        {"latitude_too_far", "91, 4", 181, 0, 0},
        {"longitude_too_far", "52, 180.5", 182, 0, 0},
        {"one_number", "52.37", 180, 0, 0},
        {"words", "noord, oost", 180, 0, 0},
        {"empty", "", 180, 0, 0},
    };
    // Codes: 0 on success, 180 when two numbers can't be read, 181 for a latitude beyond 90 and
    // 182 for a longitude beyond 180; with a semicolon as separator, commas act as decimal marks.
    for (const Case& c : cases) {
        double lat = 0;
        double lon = 0;
        EXPECT_EQ(exif::parseGpsInput(QString::fromLatin1(c.text), &lat, &lon), c.code) << c.name;
        // Coordinates are only compared on success, since the failing cases carry no expected
        // values.
        if (c.code == 0) {
            EXPECT_DOUBLE_EQ(lat, c.lat) << c.name;
            EXPECT_DOUBLE_EQ(lon, c.lon) << c.name;
        }
    }
}

TEST(Exif, unreadable_files_give_an_empty_summary)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("kapot.jpg"));
    // The first 40 bytes of a valid JPEG; this truncated file, a missing file and a text file all
    // give present false, and writing to the truncated file fails.
    writeBytes(broken, tinyJpeg().left(40));
    EXPECT_FALSE(exif::read(broken).present);
    EXPECT_FALSE(exif::read(dir.filePath(QStringLiteral("weg.jpg"))).present);
    EXPECT_FALSE(exif::writeOrientation(broken, 3));
    const QString text = dir.filePath(QStringLiteral("tekst.jpg"));
    writeBytes(text, "geen plaatje");
    EXPECT_FALSE(exif::read(text).present);
}

TEST(Exif, carry_over_clears_orientation_and_marks_the_comment)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("oud.jpg"));
    const QString fresh = dir.filePath(QStringLiteral("nieuw.jpg"));
    writeBytes(old, tinyJpeg());
    writeBytes(fresh, tinyJpeg());
    ASSERT_TRUE(exif::writeOrientation(old, 8));
    ASSERT_TRUE(exif::writeCamera(old, QStringLiteral("Orvelle"), QStringLiteral("X"),
                                  QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))));
    // carryOver copies the make from the old file but sets orientation 1 instead of its 8, and
    // adds a saved-with mark to the comment.
    ASSERT_TRUE(exif::carryOver(old, fresh, QByteArray()));
    const ExifSummary s = exif::read(fresh);
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(s.make, QStringLiteral("Orvelle"));
    EXPECT_TRUE(s.comment.contains(QStringLiteral("Saved with Lumidex")));
}

TEST(PictureSave, plan_by_state)
{
    struct Case
    {
        const char* name;
        int state;
        bool bitmapAsJpeg;
        PictureSavePlan::Format format;
        int newState;
        bool keepExif;
    } cases[] = {
        {"jpg", 4, false, PictureSavePlan::Format::Jpeg, 4, true},
        {"jpeg_becomes_jpg", 5, false, PictureSavePlan::Format::Jpeg, 4, true},
        {"bitmap_yes", 1, true, PictureSavePlan::Format::Jpeg, 4, true},
        {"bitmap_no", 1, false, PictureSavePlan::Format::Bmp, 1, false},
        {"gif_as_png", 7, false, PictureSavePlan::Format::Png, 8, false},
        {"png", 8, false, PictureSavePlan::Format::Png, 8, false},
        {"tif", 9, false, PictureSavePlan::Format::Tiff, 9, false},
        {"tiff_written_as_tif", 10, false, PictureSavePlan::Format::Tiff, 9, false},
        {"wmf_stays", 2, false, PictureSavePlan::Format::Unwritable, 2, false},
        {"emf_stays", 6, false, PictureSavePlan::Format::Unwritable, 6, false},
        {"pasted", 0, false, PictureSavePlan::Format::Jpeg, 4, false},
    };
    for (const Case& c : cases) {
        // Per the case names: JPEG state 5 is rewritten as 4, GIF 7 as PNG 8 and TIFF 10 as 9; a
        // bitmap (1) becomes JPEG only when bitmapAsJpeg is set; states 2 and 6 can't be written;
        // a pasted picture (0) becomes JPEG with no EXIF to keep.
        const PictureSavePlan p = picturesave::plan(c.state, c.bitmapAsJpeg);
        EXPECT_EQ(p.format, c.format) << c.name;
        EXPECT_EQ(p.state, c.newState) << c.name;
        EXPECT_EQ(p.keepExif, c.keepExif) << c.name;
        // Quality is 95 for every JPEG plan and -1 for any other format.
        EXPECT_EQ(p.quality, p.format == PictureSavePlan::Format::Jpeg ? 95 : -1) << c.name;
    }
}

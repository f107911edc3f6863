/*
 * Exercises LabelSheetFile, which keeps label sheet definitions as lines of comma-separated,
 * quoted text in a .slbl file. The tests build sheets with sheet() and add them one at a time with
 * save(), which returns the sheet's id, or 0 when it fails. They then open a fresh LabelSheetFile
 * on the same path and call read() to see what was kept. Further tests cover deletion through the
 * kDelete option bit, parseLine on damaged lines, replacing the file on save, refusing to save
 * over a path that cannot be read, and a one-time convert() from an older binary file of
 * fixed-size entries.
 */
#include "storage/labelsheets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Builds a portrait sheet with fixed sizes and a 3 by 7 grid. Only the name varies, so equality
// checks in the tests come down to the name and the id.
LabelSheet sheet(const QString& name)
{
    LabelSheet s;
    s.options = LabelSheet::kPortrait;
    s.name = name;
    s.sizes = {10.5, 4.2, 38.1, 70, 38.1, 70};
    s.across = 3;
    s.down = 7;
    return s;
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(LabelSheets, awkward_names_survive_a_round_trip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"etiketLX3.slbl"_qs);
    // These names combine commas, quotes, an empty quoted pair, a trailing comma and non-ASCII
    // characters. Each of these would break a field that was quoted naively.
    const QStringList names = {u"Avery, 3 x 7"_qs, u"\"Quoted\""_qs, u"A \"b\", c"_qs,
                               u"\"\""_qs,         u"x,"_qs,         u"Één €"_qs};
    LabelSheetFile file(path);
    // The file does not exist yet, and read() must still succeed.
    ASSERT_TRUE(file.read());
    for (const QString& n : names)
        ASSERT_GT(file.save(sheet(n)), 0);
    LabelSheetFile again(path);
    ASSERT_TRUE(again.read());
    const auto read = again.sheets();
    ASSERT_EQ(read.size(), size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        LabelSheet want = sheet(names[i]);
        // Ids are given out from 1 in the order of saving, so the i-th name gets id i + 1.
        want.id = qint32(i + 1);
        EXPECT_EQ(read[size_t(i)], want) << qPrintable(names[i]);
    }
    // The name is quoted twice over: three quotes on each side of a plain name.
    EXPECT_TRUE(contents(path).contains(",\"\"\"Avery, 3 x 7\"\"\","));
    EXPECT_EQ(again.highestId(), 6);
    // fileId is -1 before anything has been read or written (see the next test) and positive once
    // the file exists.
    EXPECT_GT(again.fileId(), 0);
}

TEST(LabelSheets, delete_keeps_other_ids_and_never_reuses_one)
{
    QTemporaryDir dir;
    LabelSheetFile file(dir.filePath(u"s.slbl"_qs));
    EXPECT_EQ(file.fileId(), -1);
    ASSERT_EQ(file.save(sheet(u"a"_qs)), 1);
    ASSERT_EQ(file.save(sheet(u"b"_qs)), 2);
    ASSERT_EQ(file.save(sheet(u"c"_qs)), 3);
    const qint32 fileId = file.fileId();
    LabelSheet gone = sheet(u"c"_qs);
    gone.id = 3;
    // Saving a sheet with an existing id and the kDelete bit removes that sheet, and save still
    // returns its id.
    gone.options |= LabelSheet::kDelete;
    ASSERT_EQ(file.save(gone), 3);
    LabelSheet renamed = sheet(u"B2"_qs);
    renamed.id = 2;
    // Saving with an existing id replaces that sheet instead of adding a new one.
    ASSERT_EQ(file.save(renamed), 2);
    // Id 3 was deleted, yet the next new sheet gets 4, so a deleted id is not handed out again.
    EXPECT_EQ(file.save(sheet(u"d"_qs)), 4);

    LabelSheetFile again(file.path());
    ASSERT_TRUE(again.read());
    std::vector<std::pair<qint32, QString>> seen;
    for (const LabelSheet& s : again.sheets())
        seen.emplace_back(s.id, s.name);
    const std::vector<std::pair<qint32, QString>> want = {
        {1, u"a"_qs}, {2, u"B2"_qs}, {4, u"d"_qs}};
    EXPECT_EQ(seen, want);
    // Later rewrites keep the file id that the first save gave the file.
    EXPECT_EQ(again.fileId(), fileId);
    EXPECT_FALSE(again.find(3));
}

TEST(LabelSheets, damaged_lines_read_as_empty_definitions)
{
    const struct
    {
        const char* line;
        qint32 id;
        qint32 down;
    } cases[] = {
        {"EF5,2,0,5,\"\"\"x\"\"\",0,0,0,0,0,0,2,7", 5, 7},
        {"EF5,2,0,5,x,0,0,0,0,0,0,2", 0, 0},          // 12 items
        {"EF5,2,0,5,x,0,0,0,0,0,0,2,7,8", 0, 0},      // 14 items
        {"EF5,2,0,five,x,0,0,0,0,0,0,2,seven", 0, 0}, // numbers that do not parse
        {"EF5,2,0,5,\"unclosed,0,0,0,0,0,0,2,7", 0, 0},
    };
    for (const auto& c : cases) {
        // A good line has 13 comma-separated items. With one item too few or too many, a number
        // that does not parse, or an unclosed quote, parseLine returns an empty sheet with id and
        // down at 0 instead of a partial one.
        const LabelSheet s = LabelSheetFile::parseLine(QString::fromLatin1(c.line));
        EXPECT_EQ(s.id, c.id) << c.line;
        EXPECT_EQ(s.down, c.down) << c.line;
    }
}

TEST(LabelSheets, a_failed_write_leaves_the_old_file_whole)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(u"sub"_qs);
    ASSERT_TRUE(QDir().mkpath(sub));
    // The sheet file sits in its own subfolder, so the test can change that folder's permissions
    // without touching the temporary root.
    LabelSheetFile file(sub + u"/s.slbl"_qs);
    ASSERT_EQ(file.save(sheet(u"a"_qs)), 1);
    const QByteArray before = contents(file.path());
    // A folder that refuses new files: the temporary file cannot be made.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    const qint32 id = file.save(sheet(u"b"_qs), &error);
    // Write permission comes back before any assertion, so QTemporaryDir can still remove the
    // folder if a check fails.
    QFile::setPermissions(sub,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A user whose rights ignore permission bits gets a successful save and no error, so the test
    // skips instead of failing.
    if (error.isEmpty())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    // A failed save returns 0 and leaves both the bytes on disk and the in-memory list of one
    // sheet unchanged.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(contents(file.path()), before);
    EXPECT_EQ(file.sheets().size(), 1u);
}

TEST(LabelSheets, saving_replaces_the_file_instead_of_writing_into_it)
{
    QTemporaryDir dir;
    LabelSheetFile file(dir.filePath(u"s.slbl"_qs));
    ASSERT_EQ(file.save(sheet(u"a"_qs)), 1);
    const QByteArray before = contents(file.path());
    // A second name for the old file: rewriting in place would change it too.
    const QString old = dir.filePath(u"old.slbl"_qs);
    // A hard link gives the same file on disk a second name.
    ASSERT_EQ(::link(qPrintable(file.path()), qPrintable(old)), 0);
    ASSERT_EQ(file.save(sheet(u"b"_qs)), 2);
    // The old name still holds the old bytes, so save put a new file at the path instead of
    // writing into the existing one.
    EXPECT_EQ(contents(old), before);
    EXPECT_NE(contents(file.path()), before);
}

TEST(LabelSheets, the_older_binary_file_is_converted_once)
{
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(u"etiketLX3.lbl"_qs);
    // Writes an older binary file: a 36-byte header holding the file id and then the version,
    // followed by two 128-byte entries.
    const auto oldFile = [&](qint32 version) {
        QByteArray b(36 + 2 * 128, '\0');
        qToLittleEndian<qint32>(5150, b.data());
        qToLittleEndian<qint32>(version, b.data() + 4);
        const char* names[] = {"Oud, 1", "Envelop"};
        for (int i = 0; i < 2; ++i) {
            // Each entry as written here holds an option byte, a second byte, the id at 4, a
            // length-prefixed name at 8, six doubles from 52, and the two counts at 100 and 104.
            char* p = b.data() + 36 + 128 * i;
            p[0] = LabelSheet::kPortrait;
            p[1] = char(i ? 0x85 : 0);
            qToLittleEndian<qint32>(i + 3, p + 4);
            p[8] = char(std::strlen(names[i]));
            std::memcpy(p + 9, names[i], std::strlen(names[i]));
            for (int k = 0; k < 6; ++k)
                qToLittleEndian<double>(10.5 + k, p + 52 + 8 * k);
            qToLittleEndian<qint32>(2, p + 100);
            qToLittleEndian<qint32>(7, p + 104);
        }
        QFile f(oldPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    };
    const QString path = dir.filePath(u"etiketLX3.slbl"_qs);
    // Version 2 is refused with the message checked below, and no new file is created.
    oldFile(2);
    LabelSheetFile wrong(path);
    QString error;
    EXPECT_FALSE(wrong.convert(oldPath, &error));
    EXPECT_EQ(error, u"Etiketbestand versie fout!"_qs);
    EXPECT_FALSE(QFile::exists(path));

    oldFile(1);
    LabelSheetFile file(path);
    ASSERT_TRUE(file.convert(oldPath, &error)) << qPrintable(error);
    LabelSheetFile again(path);
    ASSERT_TRUE(again.read());
    EXPECT_EQ(again.fileId(), 5150);
    ASSERT_EQ(again.sheets().size(), 2u);
    EXPECT_EQ(again.sheets()[0].name, u"Oud, 1"_qs);
    EXPECT_EQ(again.sheets()[0].sizes[5], 15.5);
    // Ids carry over from the old entries, where i + 3 gave 3 and 4. The next new sheet below
    // continues at 5.
    EXPECT_EQ(again.sheets()[1].id, 4);
    EXPECT_EQ(again.sheets()[1].feedMethod(), 5);
    EXPECT_EQ(again.save(sheet(u"nieuw"_qs)), 5);
    // Done once: a later conversion leaves the file alone.
    const QByteArray now = contents(path);
    // The new file now exists, so convert succeeds without changing it.
    ASSERT_TRUE(again.convert(oldPath));
    EXPECT_EQ(contents(path), now);
}

TEST(LabelSheets, a_file_that_cannot_be_read_is_not_saved_over)
{
    QTemporaryDir dir;
    // A folder where the sheet file should be: it exists but cannot be read as a file.
    const QString path = dir.filePath(u"s.slbl"_qs);
    ASSERT_TRUE(QDir().mkpath(path));
    LabelSheetFile file(path);
    QString error;
    EXPECT_FALSE(file.read(&error));
    EXPECT_TRUE(error.startsWith(u"Fouten tijdens lezen bestand:"_qs));
    // After the failed read, save returns 0 and does not replace the folder with a file.
    EXPECT_EQ(file.save(sheet(u"a"_qs), &error), 0);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

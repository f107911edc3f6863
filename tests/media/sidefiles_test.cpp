/*
 * Tests SideFiles, which ties a record's memo and picture fields to files in the folder of the
 * address file. It builds their names and imports, stores, detaches and deletes the files, keeping
 * a journal of N and D lines. It also renames older name forms to the current one, copies files to
 * another file's records, and carries files along when the file ID or record IDs change. The
 * fixture gives each test a fresh media file, an address-file folder, and a separate source folder
 * for files to import.
 */
#include "mediafixture.h"

#include "media/filejournal.h"
#include "media/memotexts.h"
#include "media/sidefiles.h"

#include <QFileInfo>

using namespace mediafile;

namespace {

class SideFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = makeMediaFile();
        path = dir.filePath(QStringLiteral("adres.LX3"));
    }
    QString inDir(const QString& name) const { return dir.filePath(name); }
    // Writes a file to import into the source folder and returns its path; the file holds 200
    // bytes of x unless other bytes are given.
    QString source(const QString& name, const QByteArray& bytes = QByteArray(200, 'x'))
    {
        const QString p = src.filePath(name);
        writeBytes(p, bytes);
        return p;
    }

    QTemporaryDir dir;
    QTemporaryDir src;
    std::unique_ptr<AddressFile> file;
    QString path;
};

} // namespace

TEST_F(SideFilesTest, names_for_every_state_and_suffix_form)
{
    SideFiles side(*file, path);
    // Every name starts with the file ID as eight hex digits. Record 1 has ID 26, which follows as
    // 0000001A, then come the side-file number as two digits and the extension for the state.
    const QString id = QStringLiteral("5A3C1F07");
    struct Case
    {
        const char* name;
        int field;
        int state;
        const char* expected; // behind the folder; empty: no name
    } cases[] = {
        {"picture_jpg", kPicture, 4, "0000001A03.jpg"},
        {"picture_bmp", kPicture, 1, "0000001A03.bmp"},
        {"picture_wmf", kPicture, 2, "0000001A03.wmf"},
        {"picture_ico", kPicture, 3, "0000001A03.ico"},
        {"picture_jpeg", kPicture, 5, "0000001A03.jpeg"},
        {"picture_emf", kPicture, 6, "0000001A03.emf"},
        {"picture_gif", kPicture, 7, "0000001A03.gif"},
        {"picture_png", kPicture, 8, "0000001A03.png"},
        {"picture_tif", kPicture, 9, "0000001A03.tif"},
        {"picture_tiff", kPicture, 10, "0000001A03.tiff"},
        {"picture_state_11_is_none", kPicture, 11, ""},
        {"picture_state_0_is_none", kPicture, 0, ""},
        {"memo_plain_takes_lxm", kMemo, 1, "0000001A02.lxm"},
        {"memo_rich_takes_lxm", kMemo, 2, "0000001A02.lxm"},
        {"key_suffix_of_unnumbered_field", kOldStyle, 4, "0000001A107.jpg"},
        {"text_field_has_none", kText, 4, ""},
    };
    for (const Case& c : cases) {
        // A name is the folder, a slash, the file ID and the expected tail. An empty expectation
        // means nameFor must return an empty string.
        const QString expected =
            *c.expected ? dir.path() + u'/' + id + QString::fromLatin1(c.expected) : QString();
        EXPECT_EQ(side.nameFor(1, c.field, c.state), expected) << c.name;
    }
    // A side-file number outside 1..100 falls back to the key.
    file->fields.at(kPicture).setI32(FieldDef::Value32Off, 101);
    // With the number out of range, the name takes the key form, as the unnumbered field does with
    // its key 7.
    EXPECT_TRUE(side.nameFor(1, kPicture, 8).endsWith(QStringLiteral("0000001A167.png")));
    // Without an address file path there is no folder, so there is no name.
    EXPECT_TRUE(SideFiles(*file, QString()).nameFor(1, kPicture, 4).isEmpty());
}

TEST_F(SideFilesTest, state_from_extension)
{
    // Extensions match regardless of case, as photo.JPG shows; an unknown extension gives state 0.
    EXPECT_EQ(sidefile::pictureState(QStringLiteral("photo.JPG")), 4);
    EXPECT_EQ(sidefile::pictureState(QStringLiteral("a.tiff")), 10);
    EXPECT_EQ(sidefile::pictureState(QStringLiteral("a.doc")), 0);
    // txt and prn count as plain memos (1), and rtf and lxm as rich ones (2).
    EXPECT_EQ(sidefile::memoState(QStringLiteral("n.TXT")), 1);
    EXPECT_EQ(sidefile::memoState(QStringLiteral("n.prn")), 1);
    EXPECT_EQ(sidefile::memoState(QStringLiteral("n.rtf")), 2);
    EXPECT_EQ(sidefile::memoState(QStringLiteral("n.lxm")), 2);
    EXPECT_EQ(sidefile::memoState(QStringLiteral("n.doc")), 0);
}

TEST_F(SideFilesTest, import_copies_sets_state_and_journals)
{
    SideFiles side(*file, path);
    QString target;
    const QByteArray bytes(300, 'p');
    // The import copies the source to the record's name for the state its extension maps to, and
    // it reports that target path.
    ASSERT_EQ(side.importFile(1, kPicture, source(QStringLiteral("photo.JPG"), bytes), &target),
              SideFiles::ImportResult::Taken);
    EXPECT_TRUE(target.endsWith(QStringLiteral("0000001A03.jpg")));
    EXPECT_EQ(readBytes(target), bytes);
    EXPECT_EQ(side.state(1, kPicture), 4);
    EXPECT_EQ(side.path(1, kPicture), target);
    // The journal gets one line per change: N, the new state and the target path in local 8-bit
    // encoding, ending with CR LF.
    EXPECT_EQ(readBytes(side.journal().path()), QByteArray("N;4;") + target.toLocal8Bit() + "\r\n");

    // Another format replaces the old file; nothing else of the folder is touched.
    writeBytes(inDir(QStringLiteral("5A3C1F070000001A03.jpg.keep")), "x");
    // Importing a TIFF into the same field sets state 10 and removes the old JPEG. A file whose
    // name merely begins with the JPEG name stays.
    ASSERT_EQ(side.importFile(1, kPicture, source(QStringLiteral("scan.tiff"))),
              SideFiles::ImportResult::Taken);
    EXPECT_EQ(side.state(1, kPicture), 10);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo::exists(inDir(QStringLiteral("5A3C1F070000001A03.jpg.keep"))));

    // A .doc is neither memo kind, so the import is refused and the state stays 0.
    EXPECT_EQ(side.importFile(2, kMemo, source(QStringLiteral("brief.doc"))),
              SideFiles::ImportResult::WrongKind);
    EXPECT_EQ(side.state(2, kMemo), 0);
    EXPECT_EQ(side.importFile(2, kMemo, source(QStringLiteral("brief.rtf"))),
              SideFiles::ImportResult::Taken);
    EXPECT_EQ(side.state(2, kMemo), 2);
    // The file field is neither a memo nor a picture field, so it is refused whatever the source.
    EXPECT_EQ(side.importFile(2, kText, source(QStringLiteral("a.txt"))),
              SideFiles::ImportResult::NotSideField);
    // A source that does not exist is reported as such.
    EXPECT_EQ(side.importFile(2, kMemo, src.filePath(QStringLiteral("missing.txt"))),
              SideFiles::ImportResult::NoSource);
    SideFiles unnamed(*file, QString());
    // Without an address file path there is no folder to import into.
    EXPECT_EQ(unnamed.importFile(3, kMemo, source(QStringLiteral("b.txt"))),
              SideFiles::ImportResult::NoPath);
}

TEST_F(SideFilesTest, import_of_the_file_already_in_place_keeps_it)
{
    SideFiles side(*file, path);
    // The expected PNG name is itself the source, so the import must keep the file intact instead
    // of copying it onto itself.
    const QString name = side.nameFor(1, kPicture, 8);
    writeBytes(name, QByteArray(150, 'q'));
    ASSERT_EQ(side.importFile(1, kPicture, name), SideFiles::ImportResult::Taken);
    EXPECT_EQ(readBytes(name), QByteArray(150, 'q'));
    EXPECT_EQ(side.state(1, kPicture), 8);
}

TEST_F(SideFilesTest, older_names_are_renamed_to_the_expected_one)
{
    SideFiles side(*file, path);
    // The states are set directly, so the files below can only be found under the older name
    // forms.
    file->records.RecordAt(1).SetVeldValue(kPicture, FieldValue::integer(8));
    file->records.RecordAt(2).SetVeldValue(kPicture, FieldValue::integer(8));
    // An older form for record 1 with side-file number 00.
    const QString zero = inDir(QStringLiteral("5A3C1F070000001A00.png"));
    // Record 2 (ID 27, 1B) under the key form of the picture field.
    const QString key = inDir(QStringLiteral("5A3C1F070000001B167.png"));
    writeBytes(zero, "zero");
    writeBytes(key, "key");
    bool renamed = false;
    // path() renames a file found under an older name to the current name, reports this through
    // renamed and returns the new path.
    EXPECT_EQ(side.path(1, kPicture, &renamed), side.nameFor(1, kPicture, 8));
    EXPECT_TRUE(renamed);
    EXPECT_FALSE(QFileInfo::exists(zero));
    EXPECT_EQ(side.path(2, kPicture, &renamed), side.nameFor(2, kPicture, 8));
    EXPECT_EQ(readBytes(side.nameFor(2, kPicture, 8)), "key");
    // Record 3 has no picture state, so it has no file and nothing is renamed.
    EXPECT_TRUE(side.path(3, kPicture, &renamed).isEmpty());
    EXPECT_FALSE(renamed);
}

TEST_F(SideFilesTest, delete_removes_exact_names_only)
{
    SideFiles side(*file, path);
    // One possible name for each picture state 1 to 10, matching the ten extensions in the name
    // table above.
    const QStringList names = side.allNames(1, kPicture);
    ASSERT_EQ(names.size(), 10);
    for (const QString& n : names)
        writeBytes(n, "x");
    // Names a pattern would have matched: other records, other fields, longer names.
    const QStringList bystanders = {
        QStringLiteral("5A3C1F070000001A03.jpg.bak"), QStringLiteral("5A3C1F070000001A030.jpg"),
        QStringLiteral("5A3C1F070000001A03.txt"),     QStringLiteral("5A3C1F070000001B03.jpg"),
        QStringLiteral("5A3C1F070000001A02.lxm"),     QStringLiteral("5A3C1F070000001A03.JPG"),
    };
    for (const QString& b : bystanders)
        writeBytes(inDir(b), "keep");
    file->records.RecordAt(1).SetVeldValue(kPicture, FieldValue::integer(4));
    // Detach sets the state to 0 and removes every exact name of the field, whatever state was
    // recorded.
    EXPECT_TRUE(side.detach(1, kPicture));
    EXPECT_EQ(side.state(1, kPicture), 0);
    for (const QString& n : names)
        EXPECT_FALSE(QFileInfo::exists(n)) << n.toStdString();
    for (const QString& b : bystanders)
        EXPECT_TRUE(QFileInfo::exists(inDir(b))) << b.toStdString();
    EXPECT_TRUE(readBytes(side.journal().path()).startsWith("D;0;"));

    // A record's files: every memo and picture field, nothing else.
    writeBytes(side.nameFor(1, kOldStyle, 7), "x");
    // The count covers all memo and picture fields of record 1: the memo bystander
    // 5A3C1F070000001A02.lxm and the old-style picture. The file of record 27 stays.
    EXPECT_EQ(side.deleteRecordFiles(1), 2); // the memo bystander and the old-style picture
    EXPECT_TRUE(QFileInfo::exists(inDir(QStringLiteral("5A3C1F070000001B03.jpg"))));
}

TEST_F(SideFilesTest, copy_record_files_to_another_file)
{
    SideFiles from(*file, path);
    // Source record 1 gets a PNG picture and a plain text memo.
    ASSERT_EQ(from.importFile(1, kPicture, source(QStringLiteral("p.png"), QByteArray(120, 'a'))),
              SideFiles::ImportResult::Taken);
    ASSERT_EQ(from.importFile(1, kMemo, source(QStringLiteral("m.txt"), "memo")),
              SideFiles::ImportResult::Taken);

    QTemporaryDir other;
    auto target = makeMediaFile();
    target->header.setFileId(0x11111111);
    SideFiles to(*target, other.filePath(QStringLiteral("ander.LX3")));
    // Copies each memo and picture file of source record 1 to target record 3 and returns the
    // paths written.
    const QStringList written = SideFiles::copyRecordFiles(from, 1, to, 3);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(to.state(3, kPicture), 8);
    EXPECT_EQ(to.state(3, kMemo), 1);
    EXPECT_EQ(readBytes(to.path(3, kPicture)), QByteArray(120, 'a'));
    EXPECT_EQ(readBytes(to.path(3, kMemo)), "memo");
    // The target name uses the target's file ID and record 3's ID 28, which is 1C in hex.
    EXPECT_TRUE(to.path(3, kPicture).contains(QStringLiteral("111111110000001C03.png")));
    // The free function sideFilePath gives the same memo path as a SideFiles object for the
    // target.
    EXPECT_EQ(sideFilePath(*target, other.filePath(QStringLiteral("ander.LX3")), 3, kMemo),
              to.path(3, kMemo));
    // Explicit pairs: a memo never goes into a picture field.
    EXPECT_TRUE(SideFiles::copyRecordFiles(from, 1, to, 2, {{kMemo, kPicture}}).isEmpty());
}

TEST_F(SideFilesTest, store_writes_the_state_file_and_drops_other_formats)
{
    SideFiles side(*file, path);
    ASSERT_EQ(side.importFile(1, kPicture, source(QStringLiteral("a.bmp"))),
              SideFiles::ImportResult::Taken);
    const QString bmp = side.path(1, kPicture);
    QString target;
    // store writes the bytes under the name for the given state and sets the record to that state;
    // the file of the earlier BMP state is removed.
    ASSERT_TRUE(side.store(1, kPicture, 4, QByteArray(150, 'j'), &target));
    EXPECT_EQ(target, side.nameFor(1, kPicture, 4));
    EXPECT_EQ(readBytes(target), QByteArray(150, 'j'));
    EXPECT_FALSE(QFileInfo::exists(bmp));
    EXPECT_EQ(side.state(1, kPicture), 4);
    EXPECT_TRUE(readBytes(side.journal().path()).contains("\r\nN;4;"));
    // No folder: nothing is written and the record keeps its state.
    SideFiles unnamed(*file, QString());
    EXPECT_FALSE(unnamed.store(1, kPicture, 8, "x"));
    EXPECT_EQ(side.state(1, kPicture), 4);
}

TEST_F(SideFilesTest, the_simple_search_finds_words_in_memo_files)
{
    SideFiles side(*file, path);
    ASSERT_EQ(side.importFile(2, kMemo,
                              source(QStringLiteral("a.rtf"),
                                     "{\\rtf1\\ansi Bel {\\b Jansen} over de caf\\'e9}")),
              SideFiles::ImportResult::Taken);
    ASSERT_EQ(side.importFile(3, kMemo, source(QStringLiteral("b.txt"), "gewone tekst")),
              SideFiles::ImportResult::Taken);
    // SideFileMemos reads memo text from the folder. An RTF memo comes back as its plain text,
    // with the cp1252 escape decoded.
    const SideFileMemos memos(*file, dir.path());
    EXPECT_EQ(memos.memoText(file->records.RecordAt(2), kMemo),
              QStringLiteral("Bel Jansen over de café"));
    EXPECT_EQ(memos.memoText(file->records.RecordAt(3), kMemo), QStringLiteral("gewone tekst"));
    EXPECT_EQ(memos.memoText(file->records.RecordAt(1), kMemo), QString());

    SimpleSearch search;
    search.text = QStringLiteral("café");
    search.memos = true;
    search.memoStore = &memos;
    // With memos on and a memo store set, the search finds a word that is present only in record
    // 2's memo file.
    const SimpleSearchResult hit = search.run(*file, SimpleSearchMode::Search);
    EXPECT_EQ(hit.row, 2);
    search.memos = false;
    search.resetPosition();
    // Without memos the word occurs in no record field, and the result is row 0, which is no
    // record row since records start at 1.
    EXPECT_EQ(search.run(*file, SimpleSearchMode::Search).row, 0);
}

TEST_F(SideFilesTest, side_files_follow_a_new_name_file_id_and_record_ids)
{
    SideFiles side(*file, path);
    ASSERT_EQ(side.importFile(1, kPicture, source(QStringLiteral("p.png"), QByteArray(130, 'p'))),
              SideFiles::ImportResult::Taken);
    ASSERT_EQ(side.importFile(3, kMemo, source(QStringLiteral("m.txt"), "memo")),
              SideFiles::ImportResult::Taken);
    const QString oldPicture = side.path(1, kPicture);
    // The names are captured before the file ID and record IDs change, because carryTo needs the
    // old names to find the files.
    const SideFileNames before = SideFileNames::of(*file, path);
    // Saved elsewhere with a new file ID and the record IDs renumbered.
    QTemporaryDir elsewhere;
    const QString newPath = elsewhere.filePath(QStringLiteral("kopie.LX3"));
    file->header.setFileId(0x22222222);
    for (int i = 1; i <= 3; ++i)
        file->records.RecordAt(i).setRecID(i - 1);
    QStringList errors;
    // With false the files are copied and the originals stay; written lists the two new files.
    const QStringList written = before.carryTo(*file, newPath, false, &errors);
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_EQ(written.size(), 2);
    const SideFiles after(*file, newPath);
    // The new name uses file ID 22222222, record 1's new ID 0 and side-file number 03.
    EXPECT_TRUE(after.path(1, kPicture).endsWith(QStringLiteral("222222220000000003.png")));
    EXPECT_EQ(readBytes(after.path(1, kPicture)), QByteArray(130, 'p'));
    EXPECT_EQ(readBytes(after.path(3, kMemo)), "memo");
    EXPECT_TRUE(QFileInfo::exists(oldPicture)); // the old file still refers to it

    // Renumbered again in place: the files move.
    const SideFileNames inPlace = SideFileNames::of(*file, newPath);
    const QString moved = after.path(1, kPicture);
    file->records.RecordAt(1).setRecID(40);
    // With true the files are moved. Only record 1's name changed, so one file is written.
    ASSERT_EQ(inPlace.carryTo(*file, newPath, true).size(), 1); // only record 1 changed
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_EQ(readBytes(after.path(1, kPicture)), QByteArray(130, 'p'));
}

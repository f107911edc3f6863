/*
 * Tests FileJournal, the per-file log of side-file changes written as lines of kind, state and
 * file name, and its replay into an address file. Parsing takes the file id, record id and suffix
 * from the hex name and ignores any folder part. Replay finds each file by its name in the
 * journal's folder and applies the lines that match a record and field of this file. It counts the
 * other lines as dropped and removes the journal afterwards.
 */
#include "mediafixture.h"

#include "core/messageasker.h"
#include "media/filejournal.h"
#include "media/sidefiles.h"
#include "storage/addressfilereader.h"

#include <QFileInfo>

using namespace mediafile;

namespace {

// One parse expectation; in the failing cases the remaining fields are zero and are not checked.
struct ParseCase
{
    const char* name;
    const char* line;
    bool ok;
    char kind;
    int state;
    quint32 recordId;
    const char* suffix;
};

} // namespace

TEST(FileJournal, parses_current_and_old_lines)
{
    // Name layout traced from the cases: 5A3C1F07 is the file id, 0000001A the record id (26),
    // then suffix 03, then the extension; 0000001B107 gives record 27 with suffix 107. A
    // lower-case kind comes back upper case, and a trailing \r is dropped.
    const ParseCase cases[] = {
        {"current_full_path", "N;4;/data/5A3C1F070000001A03.jpg", true, 'N', 4, 26, "03"},
        {"old_windows_path", "N;4;C:\\Data\\5A3C1F070000001A03.jpg", true, 'N', 4, 26, "03"},
        {"four_letter_extension", "N;5;5A3C1F070000001A03.jpeg", true, 'N', 5, 26, "03"},
        {"two_digit_state", "N;10;5A3C1F070000001A03.tiff", true, 'N', 10, 26, "03"},
        {"key_suffix", "N;8;5A3C1F070000001B107.png", true, 'N', 8, 27, "107"},
        {"key_suffix_four_letter_ext", "N;10;5A3C1F070000001B107.tiff", true, 'N', 10, 27, "107"},
        {"removal", "D;0;5A3C1F070000001A02.lxm", true, 'D', 0, 26, "02"},
        {"lower_case_hex", "n;4;5a3c1f070000001a03.jpg", true, 'N', 4, 26, "03"},
        {"crlf", "N;4;5A3C1F070000001A03.jpg\r", true, 'N', 4, 26, "03"},
        {"short_name", "N;4;5A3C1F070000001A3.jpg", false, 0, 0, 0, ""},
        {"not_hex", "N;4;5A3C1F07000000XA03.jpg", false, 0, 0, 0, ""},
        {"no_state", "N;;5A3C1F070000001A03.jpg", false, 0, 0, 0, ""},
        {"other_kind", "X;4;5A3C1F070000001A03.jpg", false, 0, 0, 0, ""},
        {"garbage", "hello", false, 0, 0, 0, ""},
    };
    for (const ParseCase& c : cases) {
        const FileJournal::Line l = FileJournal::parseLine(QString::fromLatin1(c.line));
        EXPECT_EQ(l.ok, c.ok) << c.name;
        // Field checks are skipped when either side has ok false, so an ok mismatch is reported
        // once only.
        if (!c.ok || !l.ok)
            continue;
        EXPECT_EQ(l.kind, c.kind) << c.name;
        EXPECT_EQ(l.state, c.state) << c.name;
        EXPECT_EQ(l.fileId, quint32(kFileId)) << c.name;
        EXPECT_EQ(l.recordId, c.recordId) << c.name;
        EXPECT_EQ(l.suffix, QString::fromLatin1(c.suffix)) << c.name;
    }
}

TEST(FileJournal, writes_two_digit_states_in_decimal)
{
    QTemporaryDir dir;
    const FileJournal journal(dir.path() + u'/', kFileId);
    // The journal sits in the given folder and is named by the file id in hex with the .atk
    // extension.
    EXPECT_EQ(journal.path(), dir.path() + QStringLiteral("/5A3C1F07.atk"));
    ASSERT_TRUE(journal.append('N', 10, dir.path() + QStringLiteral("/5A3C1F070000001A03.tiff")));
    ASSERT_TRUE(journal.append('D', 0, dir.path() + QStringLiteral("/5A3C1F070000001A03.tiff")));
    const QByteArray text = readBytes(journal.path());
    EXPECT_TRUE(text.startsWith("N;10;")) << text.constData();
    // Lines end in CRLF, and state 10 is written as the decimal "10".
    EXPECT_TRUE(text.contains("\r\nD;0;"));
}

// An import is journalled, the program ends without saving, and the next open mends the
// record from the journal.
TEST(FileJournal, replay_after_an_unsaved_end_restores_the_states)
{
    QTemporaryDir dir;
    QTemporaryDir src;
    const QString path = dir.filePath(QStringLiteral("adres.LX3"));
    {
        auto file = makeMediaFile();
        file->records.RecordAt(2).SetVeldValue(kMemo, FieldValue::integer(1));
        writeBytes(dir.filePath(QStringLiteral("5A3C1F070000001B02.lxm")), "old memo");
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
        SideFiles side(*file, path);
        writeBytes(src.filePath(QStringLiteral("a.tiff")), QByteArray(200, 't'));
        ASSERT_EQ(side.importFile(1, kPicture, src.filePath(QStringLiteral("a.tiff"))),
                  SideFiles::ImportResult::Taken);
        // The import and the detach each append a journal line; the model is then dropped unsaved.
        ASSERT_TRUE(side.detach(2, kMemo));
        // No save: the model is dropped as a killed program drops it.
    }
    LoadResult loaded = LoadAddressFile(path);
    ASSERT_TRUE(loaded.ok());
    AddressFile& file = *loaded.file;
    const SideFiles side(file, path);
    // Loaded from disk, the records still show the saved states: no picture, and memo state 1.
    EXPECT_EQ(side.state(1, kPicture), 0);
    EXPECT_EQ(side.state(2, kMemo), 1);

    ScriptedAsker no({MessageAnswer{MessageResult::No}});
    ASSERT_TRUE(side.journal().exists());
    // Declined: nothing changes, and the journal is gone (it would ask on every open).
    {
        auto copy = LoadAddressFile(path);
        const QByteArray keep = readBytes(side.journal().path());
        // Replay into a throwaway copy, answered No: the journal is found but nothing is replayed
        // or changed. Declining removes the journal, so its bytes are written back afterwards.
        const FileJournal::Replay r = side.journal().replay(*copy.file, false, &no);
        EXPECT_TRUE(r.found);
        EXPECT_FALSE(r.replayed);
        EXPECT_FALSE(r.changed);
        writeBytes(side.journal().path(), keep);
    }
    ScriptedAsker yes({MessageAnswer{MessageResult::Yes}});
    const FileJournal::Replay r = side.journal().replay(file, false, &yes);
    EXPECT_TRUE(r.replayed);
    EXPECT_TRUE(r.changed);
    // Two lines applied: picture state 10 from the .tiff import and memo state 0 from the detach.
    EXPECT_EQ(r.applied, 2);
    EXPECT_EQ(side.state(1, kPicture), 10);
    EXPECT_EQ(side.state(2, kMemo), 0);
    EXPECT_FALSE(side.journal().exists());
    ASSERT_EQ(yes.asked().size(), 1);
    EXPECT_EQ(yes.asked().at(0).title, QStringLiteral("Memo / Grafische velden koppelen"));
}

TEST(FileJournal, replay_uses_recomputed_names_and_drops_foreign_lines)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    auto file = makeMediaFile();
    const QString folder = dir.path() + u'/';
    // Files exist for record 26 (jpeg) and record 27 (key-suffix png), and a file of record 28
    // exists only in another folder named by its line.
    writeBytes(folder + QStringLiteral("5A3C1F070000001A03.jpeg"), QByteArray(200, 'j'));
    writeBytes(folder + QStringLiteral("5A3C1F070000001B107.png"), QByteArray(200, 'p'));
    writeBytes(elsewhere.filePath(QStringLiteral("5A3C1F070000001C03.png")), QByteArray(200, 'e'));
    const QByteArray journal =
        "N;5;C:\\Oud\\5A3C1F070000001A03.jpeg\r\n" // old form, 4-letter ext.
        "N;8;/nergens/5A3C1F070000001B107.png\r\n" // path not ours: name counts
        "N;8;" +
        elsewhere.filePath(QStringLiteral("5A3C1F070000001C03.png")).toLocal8Bit() +
        "\r\n"                           // no such file here
        "N;4;123456780000001A03.jpg\r\n" // another file
        "N;4;5A3C1F07000000FF03.jpg\r\n" // unknown record
        "N;4;5A3C1F070000001A09.jpg\r\n" // unknown field
        "rubbish\r\n";
    writeBytes(FileJournal::pathFor(folder, kFileId), journal);
    const FileJournal j(folder, kFileId);
    // With no asker given, the replay still applies the lines.
    const FileJournal::Replay r = j.replay(*file, true, nullptr);
    EXPECT_TRUE(r.replayed);
    EXPECT_EQ(r.applied, 2);
    // Applied: record 26 state 5 despite its old Windows path, and record 27 state 8 in the
    // old-style field despite a foreign folder. Dropped: record 28, whose file exists only
    // elsewhere, another file id, record FF, field 09 and the rubbish line.
    EXPECT_EQ(r.dropped, 5);
    const SideFiles side(*file, SideFiles::InFolder{folder});
    EXPECT_EQ(side.state(1, kPicture), 5);
    EXPECT_EQ(side.state(2, kOldStyle), 8);
    // Record 3 keeps state 0, since its file from the journal line isn't in this folder.
    EXPECT_EQ(side.state(3, kPicture), 0);
    EXPECT_FALSE(j.exists());
}

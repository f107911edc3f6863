/*
 * Drives FileCopier against a saved address file with side files, checking the Copy, Sync and
 * Gather modes and the refusals. The fixture builds one file in a home folder and saves it: a
 * picture on record 1, a memo on record 2, a bare file name and a full outside path in text
 * fields, and a profile file. Each test runs the copier toward an away folder, or for Gather back
 * into home. A ScriptedAsker gives its answers in order and records each question, so the tests
 * check both the question texts and what ends up on disk.
 */
#include "mediafixture.h"

#include "core/dosdatetime.h"
#include "core/messageasker.h"
#include "media/filecopy.h"
#include "media/filejournal.h"
#include "media/sidefiles.h"
#include "storage/addressfilereader.h"
#include "storage/lockfile.h"

#include <QFileInfo>
#include <QThread>

using namespace mediafile;

namespace {

// The file must be open for setFileTime to apply; opening ReadWrite doesn't truncate, so the
// content stays as written.
void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class FileCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && away.isValid() && outside.isValid());
        path = home.filePath(QStringLiteral("adres.LX3"));
        file = makeMediaFile();
        // This header date, 2024-05-06 08:00, is what the sync test later beats with dates in 2025
        // and 2026.
        file->header.setChanged(
            dosdatetime::fromDateTime(QDateTime(QDate(2024, 5, 6), QTime(8, 0))));
        SideFiles side(*file, path);
        writeBytes(outside.filePath(QStringLiteral("foto.png")), QByteArray(200, 'f'));
        // importFile gives record 1 a picture side file in home; tests find its generated name
        // later through side.path().
        ASSERT_EQ(side.importFile(1, kPicture, outside.filePath(QStringLiteral("foto.png"))),
                  SideFiles::ImportResult::Taken);
        writeBytes(outside.filePath(QStringLiteral("memo.txt")), "memo");
        ASSERT_EQ(side.importFile(2, kMemo, outside.filePath(QStringLiteral("memo.txt"))),
                  SideFiles::ImportResult::Taken);
        // File-field values: a bare name next to the file and a full path elsewhere.
        writeBytes(home.filePath(QStringLiteral("contract.pdf")), "pdf");
        writeBytes(outside.filePath(QStringLiteral("offerte.pdf")), "offerte");
        // Copy takes only record 1's bare name, which lies next to adres.LX3; Gather takes only
        // record 2's full outside path.
        file->records.RecordAt(1).SetVeldStr(kText, QStringLiteral("contract.pdf"));
        file->records.RecordAt(2).SetVeldStr(kText,
                                             outside.filePath(QStringLiteral("offerte.pdf")));
        // The profile shares the base name of the address file and travels with it in Copy.
        writeBytes(home.filePath(QStringLiteral("adres.PFL")), "profiel");
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
        // Clearing drops the journal lines the two imports wrote, so no journal from the setup
        // remains.
        side.journal().clear();
    }
    // Full path of a name inside the target folder.
    QString there(const QString& name) const { return away.filePath(name); }

    QTemporaryDir home;
    QTemporaryDir away;
    QTemporaryDir outside;
    QString path;
    std::unique_ptr<AddressFile> file;
};

} // namespace

TEST_F(FileCopyTest, copy_takes_side_files_profile_and_bare_external_names)
{
    ScriptedAsker ask;
    FileCopier copier(*file, path, ask);
    const FileCopier::Result r = copier.run(FileCopier::Mode::Copy, away.path(), true);
    ASSERT_EQ(r.status, FileCopier::Status::Done) << r.errors.join(u'\n').toStdString();
    EXPECT_TRUE(ask.asked().isEmpty());
    const SideFiles side(*file, path);
    for (const QString& name :
         {QStringLiteral("adres.LX3"), QFileInfo(side.path(1, kPicture)).fileName(),
          QFileInfo(side.path(2, kMemo)).fileName(), QStringLiteral("contract.pdf"),
          QStringLiteral("adres.PFL")}) {
        EXPECT_EQ(readBytes(there(name)), readBytes(home.filePath(name))) << name.toStdString();
        EXPECT_TRUE(r.copied.contains(there(name))) << name.toStdString();
    }
    // A name with a folder part is not copied by this mode.
    EXPECT_FALSE(QFileInfo::exists(there(QStringLiteral("offerte.pdf"))));
    // Five files: the address file, the two side files, contract.pdf and the profile.
    EXPECT_EQ(r.copied.size(), 5);
    // No lock file stays behind, and no temporary file.
    EXPECT_EQ(QDir(away.path()).entryList(QDir::Files).size(), 5);

    // Copying again asks (same file, same age) and keeps a backup of what it replaces.
    const QByteArray before = readBytes(there(QStringLiteral("adres.LX3")));
    // One Yes answers the single same-age question; the target file it replaces is kept as
    // adres.BAK in the target folder.
    ScriptedAsker yes({MessageAnswer{MessageResult::Yes}});
    FileCopier again(*file, path, yes);
    ASSERT_EQ(again.run(FileCopier::Mode::Copy, away.path(), true).status,
              FileCopier::Status::Done);
    ASSERT_EQ(yes.asked().size(), 1);
    EXPECT_EQ(yes.asked().at(0).text,
              QStringLiteral("Bestand in doel map is even oud. Overschrijven ?"));
    EXPECT_EQ(readBytes(there(QStringLiteral("adres.BAK"))), before);
}

TEST_F(FileCopyTest, a_target_in_use_is_left_alone)
{
    // The temporary asker lives until the end of this statement, which covers the whole run.
    FileCopier(*file, path, *std::make_unique<ScriptedAsker>())
        .run(FileCopier::Mode::Copy, away.path(), false);
    const QByteArray before = readBytes(there(QStringLiteral("adres.LX3")));
    LockFile other(QStringLiteral("anna"));
    // A lock held by another user on the target stops the sync before any question, even though
    // the source changed after the first copy.
    ASSERT_EQ(other.acquire(there(QStringLiteral("adres.LX3"))), LockFile::Result::Held);
    file->records.RecordAt(3).SetVeldStr(kText, QStringLiteral("gewijzigd"));
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    ScriptedAsker ask({MessageAnswer{MessageResult::Yes}});
    FileCopier copier(*file, path, ask);
    const FileCopier::Result r = copier.run(FileCopier::Mode::Sync, away.path(), true);
    EXPECT_EQ(r.status, FileCopier::Status::Refused);
    EXPECT_EQ(r.message,
              QStringLiteral(
                  "Bestand in doel map is in gebruik!\rSluit dit bestand. Kopiëren afgebroken!"));
    EXPECT_TRUE(ask.asked().isEmpty());
    EXPECT_EQ(readBytes(there(QStringLiteral("adres.LX3"))), before);
    EXPECT_TRUE(r.copied.isEmpty());
}

TEST_F(FileCopyTest, sync_copies_the_newer_side_each_way)
{
    ASSERT_EQ(FileCopier(*file, path, *std::make_unique<ScriptedAsker>())
                  .run(FileCopier::Mode::Copy, away.path(), true)
                  .status,
              FileCopier::Status::Done);
    const SideFiles side(*file, path);
    const QString picture = QFileInfo(side.path(1, kPicture)).fileName();
    const QString memo = QFileInfo(side.path(2, kMemo)).fileName();

    // Elsewhere the copy was changed later: its header date is newer, and its memo too.
    {
        LoadResult l = LoadAddressFile(there(QStringLiteral("adres.LX3")));
        ASSERT_TRUE(l.ok());
        l.file->records.RecordAt(3).SetVeldStr(kText, QStringLiteral("elders"));
        // The target's header date in 2025 beats the source's 2024, so in the sync the address
        // file comes back home.
        l.file->header.setChanged(
            dosdatetime::fromDateTime(QDateTime(QDate(2025, 1, 1), QTime(9, 0))));
        ASSERT_TRUE(SaveAddressFile(*l.file, there(QStringLiteral("adres.LX3"))).ok);
    }
    writeBytes(there(memo), "memo elders");
    // Side files are compared by modification time: the memo is newer out there, the picture newer
    // at home.
    setModified(there(memo), QDateTime::currentDateTime().addSecs(60));
    // Here the picture was changed later.
    writeBytes(home.filePath(picture), QByteArray(300, 'n'));
    setModified(home.filePath(picture), QDateTime::currentDateTime().addSecs(120));
    const QByteArray newerFile = readBytes(there(QStringLiteral("adres.LX3")));
    const QByteArray olderFile = readBytes(path);

    ScriptedAsker yes({MessageAnswer{MessageResult::Yes}});
    FileCopier copier(*file, path, yes);
    // Only the address file raises a question; each side file follows its own age without asking.
    const FileCopier::Result r = copier.run(FileCopier::Mode::Sync, away.path(), true);
    ASSERT_EQ(r.status, FileCopier::Status::Done) << r.errors.join(u'\n').toStdString();
    ASSERT_EQ(yes.asked().size(), 1);
    EXPECT_EQ(yes.asked().at(0).text,
              QStringLiteral("Bestand in doel map is nieuwer. Synchroniseren ?"));
    // reloadSource reports that the open file was replaced on disk and must be loaded again; the
    // replaced home copies survive as adres.BAK and as the memo name plus .bak.
    EXPECT_TRUE(r.reloadSource);
    EXPECT_EQ(readBytes(path), newerFile);
    EXPECT_EQ(readBytes(home.filePath(QStringLiteral("adres.BAK"))), olderFile);
    EXPECT_EQ(readBytes(home.filePath(memo)), "memo elders");
    EXPECT_EQ(readBytes(there(picture)), QByteArray(300, 'n'));
    EXPECT_EQ(readBytes(home.filePath(memo) + QStringLiteral(".bak")), "memo");

    // Older target: the open file goes out.
    file->header.setChanged(dosdatetime::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(9, 0))));
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    ScriptedAsker yes2({MessageAnswer{MessageResult::Yes}});
    const FileCopier::Result r2 =
        FileCopier(*file, path, yes2).run(FileCopier::Mode::Sync, away.path(), true);
    EXPECT_EQ(yes2.asked().at(0).text,
              QStringLiteral("Bestand in doel map is ouder. Synchroniseren ?"));
    EXPECT_FALSE(r2.reloadSource);
    EXPECT_EQ(readBytes(there(QStringLiteral("adres.LX3"))), readBytes(path));
}

TEST_F(FileCopyTest, another_file_with_the_same_name_is_only_copied_over_after_asking)
{
    auto stranger = makeMediaFile();
    // A different file id marks the target as another file despite the same name; its 2030 date
    // would otherwise make the sync pull it home.
    stranger->header.setFileId(0x12345678);
    stranger->header.setChanged(
        dosdatetime::fromDateTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0))));
    ASSERT_TRUE(SaveAddressFile(*stranger, there(QStringLiteral("adres.LX3"))).ok);
    const QByteArray theirs = readBytes(there(QStringLiteral("adres.LX3")));
    ScriptedAsker no({MessageAnswer{MessageResult::No}});
    EXPECT_EQ(FileCopier(*file, path, no).run(FileCopier::Mode::Sync, away.path(), false).status,
              FileCopier::Status::Cancelled);
    EXPECT_EQ(
        no.asked().at(0).text,
        QStringLiteral("De doel map bevat een nieuwer LX3 bestand met dezelfde naam,\rmaar is "
                       "niet hetzelfde als het huidige bestand. Overschrijven?"));
    EXPECT_EQ(readBytes(there(QStringLiteral("adres.LX3"))), theirs);
    // Answered yes, the sync falls back to a copy: ours goes out although theirs is newer.
    ScriptedAsker yes({MessageAnswer{MessageResult::Yes}});
    const FileCopier::Result r =
        FileCopier(*file, path, yes).run(FileCopier::Mode::Sync, away.path(), false);
    EXPECT_FALSE(r.reloadSource);
    EXPECT_EQ(readBytes(there(QStringLiteral("adres.LX3"))), readBytes(path));
}

TEST_F(FileCopyTest, refusals_of_the_target_folder)
{
    ScriptedAsker ask;
    FileCopier copier(*file, path, ask);
    // The target may not be the folder the file lives in; a missing folder is refused too, with a
    // message saying so.
    EXPECT_EQ(copier.run(FileCopier::Mode::Copy, home.path(), false).status,
              FileCopier::Status::Refused);
    const FileCopier::Result missing =
        copier.run(FileCopier::Mode::Copy, away.filePath(QStringLiteral("nergens")), false);
    EXPECT_EQ(missing.status, FileCopier::Status::Refused);
    EXPECT_TRUE(missing.message.contains(QStringLiteral("Map bestaat niet!")))
        << missing.message.toStdString();
}

TEST_F(FileCopyTest, gather_lists_the_files_then_copies_under_free_names)
{
    // Home already holds offerte.pdf and offerte(4).pdf, so the gathered copy becomes
    // offerte(5).pdf rather than filling a gap such as offerte(1).pdf.
    writeBytes(home.filePath(QStringLiteral("offerte.pdf")), "al hier");
    writeBytes(home.filePath(QStringLiteral("offerte(4).pdf")), "vier");
    // SFG entry 1 names the same outside file as record 2's text field; entry 2 names a file that
    // doesn't exist.
    file->options.SetData(QStringLiteral("SFG"), 1,
                          outside.filePath(QStringLiteral("offerte.pdf")));
    file->options.SetData(QStringLiteral("SFG"), 2, outside.filePath(QStringLiteral("weg.png")));
    ScriptedAsker no({MessageAnswer{MessageResult::No}});
    EXPECT_EQ(FileCopier(*file, path, no).run(FileCopier::Mode::Gather, QString(), false).status,
              FileCopier::Status::Cancelled);
    ASSERT_EQ(no.asked().size(), 1);
    // The question lists that file once although two places name it, and leaves out the missing
    // weg.png.
    EXPECT_TRUE(no.asked().at(0).text.endsWith(QStringLiteral("\r\rTe kopiëren bestanden:\r- ") +
                                               outside.filePath(QStringLiteral("offerte.pdf"))))
        << no.asked().at(0).text.toStdString();
    // After No, nothing is copied.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("offerte(5).pdf"))));

    ScriptedAsker yes({MessageAnswer{MessageResult::Yes}});
    const FileCopier::Result r =
        FileCopier(*file, path, yes).run(FileCopier::Mode::Gather, QString(), false);
    ASSERT_EQ(r.status, FileCopier::Status::Done);
    EXPECT_TRUE(r.fileChanged);
    // Both references to the source are rewritten to the bare new name, the missing entry stays as
    // it was, the bare contract.pdf is untouched, and fileChanged reports these edits to the
    // model.
    EXPECT_EQ(r.copied, QStringList{home.filePath(QStringLiteral("offerte(5).pdf"))});
    EXPECT_EQ(readBytes(home.filePath(QStringLiteral("offerte(5).pdf"))), "offerte");
    EXPECT_EQ(file->records.RecordAt(2).VeldStr(kText).toText(), QStringLiteral("offerte(5).pdf"));
    EXPECT_EQ(file->options.part(QStringLiteral("SFG"), 1, 0), QStringLiteral("offerte(5).pdf"));
    EXPECT_EQ(file->options.part(QStringLiteral("SFG"), 2, 0),
              outside.filePath(QStringLiteral("weg.png")));
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(kText).toText(), QStringLiteral("contract.pdf"));

    ScriptedAsker again({MessageAnswer{MessageResult::Yes}});
    // With every reference now local, there is nothing left to gather.
    EXPECT_EQ(FileCopier(*file, path, again).run(FileCopier::Mode::Gather, QString(), false).status,
              FileCopier::Status::NothingChanged);
}

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/messagecatalogue.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"
#include "storage/filekind.h"
#include "storage/lockfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const FixedClock kClock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 10)));

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<AddressFile> fileNamed(const QString& name, int records = 1)
{
    // Starts from the basic file's one record, adds records−1 more and writes name into every
    // record. The first and the last record of a file therefore carry the same name, which the
    // concurrency test relies on.
    auto f = makeBasicAddressFile(&kClock);
    for (int i = 1; i < records; ++i)
        f->records.InitNewRecord(f->records.AddRecord(), true);
    for (int i = 1; i <= records; ++i)
        f->records.RecordAt(i).SetVeldStr(basiclayout::Naam, name);
    return f;
}

QString nameIn(const QString& path)
{
    LoadResult r = LoadAddressFile(path);
    return r.ok() ? r.file->records.RecordAt(1).StrDirect(basiclayout::Naam)
                  : QStringLiteral("<kapot>");
}

QStringList leftovers(const QTemporaryDir& dir)
{
    // With QDir::System, entries such as broken links are listed too, which QDir::Files alone
    // would leave out.
    return QDir(dir.path()).entryList({QStringLiteral("*.LX0")}, QDir::Files | QDir::System);
}

TEST(SavePath, ConcurrentSavesLeaveOneWholeFileOfAWriterThatSucceeded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Adressen.LX3"));
    ASSERT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Begin")), path).ok);
    // Big enough that two writes overlap when they start together.
    const auto a = fileNamed(QStringLiteral("Eerste"), 3000);
    const auto b = fileNamed(QStringLiteral("Tweede"), 3000);
    for (int round = 0; round < 15; ++round) {
        int go[2];
        // The pipe is a start gate. Each child blocks in read until the parent has closed both
        // ends; read then returns end-of-file, and both saves begin at about the same moment.
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = ::fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                ::close(go[1]);
                char ch;
                (void)!::read(go[0], &ch, 1); // both start when the pipe closes
                _exit(SaveAddressFile(c == 0 ? *a : *b, path).ok ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        bool succeeded[2];
        for (int c = 0; c < 2; ++c) {
            int status = 0;
            ::waitpid(children[c], &status, 0);
            // Anything but a normal exit with status 0, such as a crash or a refused save, counts
            // as failure.
            succeeded[c] = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        ASSERT_TRUE(succeeded[0] || succeeded[1]) << "round " << round;
        LoadResult r = LoadAddressFile(path);
        ASSERT_TRUE(r.ok()) << "round " << round << ": " << r.message.toStdString();
        // A mix of the two saves would show up as a wrong count, or as different names in records
        // 1 and 3000.
        ASSERT_EQ(r.file->records.recordCount(), 3000) << "round " << round;
        const QString first = r.file->records.RecordAt(1).StrDirect(basiclayout::Naam);
        const QString last = r.file->records.RecordAt(3000).StrDirect(basiclayout::Naam);
        EXPECT_EQ(first, last) << "round " << round << ": a mix of both saves";
        // The kept name must come from a child that reported success, so a save that failed must
        // not replace the file.
        EXPECT_TRUE((first == QStringLiteral("Eerste") && succeeded[0]) ||
                    (first == QStringLiteral("Tweede") && succeeded[1]))
            << "round " << round << ": kept " << first.toStdString()
            << " from a save that reported failure";
        EXPECT_TRUE(leftovers(dir).isEmpty()) << "round " << round;
    }
}

TEST(SavePath, ALinkPlantedAtTheOldTemporaryNameIsNotFollowed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Adressen.LX3"));
    const QString victim = dir.filePath(QStringLiteral("anders.txt"));
    ASSERT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Oud")), path).ok);
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("van iemand anders");
    }
    // On Unix, QFile::link makes a symbolic link named Adressen.LX0 that points at the other file.
    ASSERT_TRUE(QFile::link(victim, dir.filePath(QStringLiteral("Adressen.LX0"))));
    ASSERT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Nieuw")), path).ok);
    // The other file keeps its bytes, and the target ends up a regular file holding the new save.
    EXPECT_EQ(bytesOf(victim), QByteArray("van iemand anders"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(nameIn(path), QStringLiteral("Nieuw"));
}

TEST(SavePath, ALinkedTargetIsSavedThroughAndStaysALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("echt")));
    const QString real = dir.filePath(QStringLiteral("echt/Adressen.LX3"));
    const QString link = dir.filePath(QStringLiteral("Snelkoppeling.LX3"));
    ASSERT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Oud")), real).ok);
    const QByteArray old = bytesOf(real);
    // The save is done through the link name below, while real holds the only data.
    ASSERT_TRUE(QFile::link(real, link));

    ASSERT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Nieuw")), link).ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // The link must be left in place, still pointing at the real file, and the new data must be in
    // the real file.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(nameIn(real), QStringLiteral("Nieuw"));
    // The backup sits beside the real file and is the old version, not a second name of the
    // live one.
    const QString backup = dir.filePath(QStringLiteral("echt/Adressen.BAK"));
    // The backup is named after the real file, holds the old bytes and is not a link.
    EXPECT_FALSE(QFileInfo(backup).isSymLink());
    EXPECT_EQ(bytesOf(backup), old);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Snelkoppeling.BAK"))));

    // The lock of a linked file is the lock of the file it names.
    EXPECT_EQ(LockFile::lockPathFor(link), LockFile::lockPathFor(real));
}

TEST(SavePath, RefusedTargetsAreLeftAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Adressen.LX3"));
    ASSERT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Oud")), path).ok);
    const QByteArray before = bytesOf(path);

    // Read-only: the program's message 5, mode and contents kept.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    SaveResult r = SaveAddressFile(*fileNamed(QStringLiteral("Nieuw")), path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messageCode, 5);
    EXPECT_FALSE(r.reason.isEmpty());
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The refused save must leave both the mode and the content unchanged.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(bytesOf(path), before);
    // Mode 0640 is restored so the next saves can write, and it is the value checked at the end.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    // Held open by another instance: message 304, nothing written. The holder itself saves.
    {
        // Another LockFile, labelled "collega", takes the lock on the target, so a save without
        // that lock is refused with 304.
        LockFile other(QStringLiteral("collega"));
        ASSERT_EQ(other.acquire(path), LockFile::Result::Held);
        r = SaveAddressFile(*fileNamed(QStringLiteral("Nieuw")), path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.messageCode, 304);
        EXPECT_TRUE(r.reason.contains(QStringLiteral("collega")));
        EXPECT_EQ(bytesOf(path), before);
        SaveOptions held;
        held.lock = &other;
        // Passing the holding lock in SaveOptions lets that same save go through.
        EXPECT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Nieuw")), path, held).ok);
    }
    EXPECT_EQ(nameIn(path), QStringLiteral("Nieuw"));
    // The new version kept the permissions of the old one.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The replacement file keeps the mode 0640 of the file it replaced.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Not an address file name, or not a regular file.
    EXPECT_FALSE(
        SaveAddressFile(*fileNamed(QStringLiteral("X")), dir.filePath(QStringLiteral("uit.txt")))
            .ok);
    // A name without an address file extension is refused without creating the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("uit.txt"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Map.LX3")));
    r = SaveAddressFile(*fileNamed(QStringLiteral("X")), dir.filePath(QStringLiteral("Map.LX3")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, QStringLiteral("is een map"));
    // A folder that does not exist is not "protected".
    r = SaveAddressFile(*fileNamed(QStringLiteral("X")), dir.filePath(QStringLiteral("weg/A.LX3")));
    EXPECT_FALSE(r.ok);
    // A missing folder gives message 7, and its text must not contain "beveiligd".
    EXPECT_EQ(r.messageCode, 7);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Bestand niet bewaard! Map bestaat niet!")))
        << r.message.toStdString();
    EXPECT_FALSE(r.message.contains(QStringLiteral("beveiligd")));
    EXPECT_TRUE(leftovers(dir).isEmpty());
}

TEST(SavePath, ALeftoverTemporaryOfTheOldNameIsNoObstacle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Adressen.LX3"));
    // A folder named like the temporary file must not stop the save.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Adressen.LX0")));
    EXPECT_TRUE(SaveAddressFile(*fileNamed(QStringLiteral("Nieuw")), path).ok);
    EXPECT_EQ(nameIn(path), QStringLiteral("Nieuw"));
}

TEST(SavePath, SystemErrorsAreGivenInDutch)
{
    const struct
    {
        int error;
        const char* reason;
    } cases[] = {{ENOSPC, "schijf vol"},           {EDQUOT, "schijf vol"},
                 {EACCES, "geen toegang"},         {EPERM, "geen toegang"},
                 {ENOENT, "map bestaat niet"},     {EISDIR, "is een map"},
                 {EROFS, "schijf is alleen-lezen"}};
    for (const auto& c : cases)
        EXPECT_EQ(systemErrorReason(c.error), QString::fromUtf8(c.reason)) << c.error;
    // A code not in the table gives "systeemfout" followed by the number.
    EXPECT_EQ(systemErrorReason(12345), QStringLiteral("systeemfout 12345"));
}

TEST(OpenPath, NonRegularFilesAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("Pijp.LX3"));
    const QString other = dir.filePath(QStringLiteral("pijp.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Map.LX3")));
    QElapsedTimer timer;
    // Opening a FIFO for reading blocks until something writes to it, so finishing well within 5 s
    // shows neither call read from it.
    timer.start();
    for (const QString& name : {fifo, dir.filePath(QStringLiteral("Map.LX3"))}) {
        const LoadResult r = LoadAddressFile(name);
        EXPECT_EQ(r.error, LoadError::NotAddressFile) << name.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("geen gewoon bestand")));
    }
    // FileKind is also called on a FIFO here and must return within the same time limit.
    EXPECT_EQ(FileKind(other, 4, true), 3); // by the dialog's type, without reading
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace

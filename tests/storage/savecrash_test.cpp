#include "core/addressfile.h"
#include "core/clock.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Passed to makeBasicAddressFile so that every file built here uses the same clock.
const FixedClock kClock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 10)));
// Each test runs once for each step listed here, with a fresh folder every time.
constexpr SaveStep kSteps[] = {SaveStep::OpenTemp, SaveStep::SyncTemp, SaveStep::Backup,
                               SaveStep::Rename, SaveStep::SyncFolder};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A saved file whose first record holds `name`.
QString makeFile(const QTemporaryDir& dir, const QString& name)
{
    // Uses EXPECT, not ASSERT, so a failed first save still returns the path. The later reads then
    // report what went wrong.
    const QString path = dir.filePath(QStringLiteral("Adressen.LX3"));
    auto f = makeBasicAddressFile(&kClock);
    f->records.RecordAt(1).SetVeldStr(basiclayout::Naam, name);
    EXPECT_TRUE(SaveAddressFile(*f, path).ok);
    return path;
}

QString nameIn(const QString& path)
{
    LoadResult r = LoadAddressFile(path);
    // A file that fails to load gives the marker "<kapot>" instead of a name, so the comparisons
    // report it rather than dereferencing an empty file.
    return r.ok() ? r.file->records.RecordAt(1).StrDirect(basiclayout::Naam)
                  : QStringLiteral("<kapot>");
}

TEST(SaveSafety, AFailingStepLeavesTheFileAsItWas)
{
    for (SaveStep failing : kSteps) {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("Oud"));
        ASSERT_TRUE(SaveAddressFile(*LoadAddressFile(path).file, path).ok); // now a .BAK exists
        // Read after the second save, so before is exactly the file the failing save finds.
        const QByteArray before = bytesOf(path);
        LoadResult r = LoadAddressFile(path);
        r.file->records.RecordAt(1).SetVeldStr(basiclayout::Naam, QStringLiteral("Nieuw"));
        SaveOptions o;
        // Returning false only for the chosen step makes that step fail and lets every other step
        // run.
        o.beforeStep = [failing](SaveStep s) { return s != failing; };
        const SaveResult saved = SaveAddressFile(*r.file, path, o);
        if (failing == SaveStep::SyncFolder) {
            EXPECT_TRUE(saved.ok); // the new file is in place; only the folder sync is skipped
            continue;
        }
        EXPECT_FALSE(saved.ok) << int(failing);
        EXPECT_FALSE(saved.message.isEmpty()) << int(failing);
        EXPECT_EQ(bytesOf(path), before) << int(failing);
        // A failed save must also remove its temporary Adressen.LX0.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Adressen.LX0")))) << int(failing);
    }
}

TEST(SaveSafety, AProcessKilledAtAnyStepLeavesACompleteFile)
{
    for (SaveStep crashAt : kSteps) {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("Oud"));
        // The save runs in a forked child, so ending it at a step kills only the child; the parent
        // then inspects the folder.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LoadResult r = LoadAddressFile(path);
            r.file->records.RecordAt(1).SetVeldStr(basiclayout::Naam, QStringLiteral("Nieuw"));
            SaveOptions o;
            o.beforeStep = [crashAt](SaveStep s) {
                if (s == crashAt)
                    _exit(0); // gone, without any clean-up
                return true;
            };
            (void)SaveAddressFile(*r.file, path, o);
            // Reached only if the hook never fired. _exit keeps the child from going on with the
            // parent's test loop.
            _exit(0);
        }
        int status = 0;
        // The exit status is not checked; the test judges only what is on disk.
        waitpid(child, &status, 0);
        const QString name = nameIn(path);
        EXPECT_TRUE(name == QStringLiteral("Oud") || name == QStringLiteral("Nieuw"))
            << "crash at step " << int(crashAt) << ": " << name.toStdString();
        if (crashAt == SaveStep::SyncFolder) {
            EXPECT_EQ(name, QStringLiteral("Nieuw"));
        }
        // The next save goes through whatever was left behind, and clears it away.
        LoadResult again = LoadAddressFile(path);
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(SaveAddressFile(*again.file, path).ok) << int(crashAt);
        // A save run after the crash must leave no *.LX0 in the folder, whatever the crash left
        // behind.
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.LX0")}, QDir::Files).isEmpty())
            << int(crashAt);
    }
}

TEST(SaveSafety, SavingTwiceKeepsOneBackupOfThePreviousVersion)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("Een"));
    for (const char* next : {"Twee", "Drie"}) {
        // Read before each save, so after it Adressen.BAK must equal the version that save
        // replaced, not an older one.
        const QByteArray previous = bytesOf(path);
        LoadResult r = LoadAddressFile(path);
        r.file->records.RecordAt(1).SetVeldStr(basiclayout::Naam, QLatin1String(next));
        ASSERT_TRUE(SaveAddressFile(*r.file, path).ok);
        EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("Adressen.BAK"))), previous);
    }
    // Nothing but the file and its one backup, even with look-alike names around.
    QFile(dir.filePath(QStringLiteral("Adressen.BAK.oud"))).open(QIODevice::WriteOnly);
    LoadResult r = LoadAddressFile(path);
    ASSERT_TRUE(SaveAddressFile(*r.file, path).ok);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Adressen.BAK.oud"))));
    // Three files only: Adressen.LX3, Adressen.BAK and the look-alike. The save must not remove
    // the look-alike or add anything of its own.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

} // namespace

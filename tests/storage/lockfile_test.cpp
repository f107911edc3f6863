/*
 * Tests LockFile, which marks an address file as in use through a lock file named after it; the
 * lock file holds the holder's user name and a newline. OtherInstance stands in for a second
 * program instance: a forked child takes the lock, reports over one pipe whether it holds it, then
 * blocks on a second pipe until it is killed. The tests check that a live holder keeps others out
 * and that a crashed holder's leftover file can be taken over. They also check that release
 * removes only a lock this object holds, and that acquiring another file first gives up the
 * current lock.
 */
#include "storage/lockfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Another program instance: a child process that takes the lock for `addressFile` as user
/// `user` and keeps it until it is killed (or the test process ends).
class OtherInstance final
{
public:
    // The constructor waits until the child has reported, so held() is settled once it returns. If
    // either pipe cannot be made, no child is started and held() stays false.
    OtherInstance(const QString& addressFile, const QString& user)
    {
        int ready[2];
        int stay[2];
        if (::pipe(ready) != 0 || ::pipe(stay) != 0)
            return;
        m_pid = ::fork();
        // The child keeps only the write end of ready and the read end of stay.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stay[1]);
            LockFile lock(user);
            const char state = lock.acquire(addressFile) == LockFile::Result::Held ? 'h' : 'x';
            (void)!::write(ready[1], &state, 1);
            char c;
            (void)!::read(stay[0], &c, 1); // returns when the test process is gone
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stay[0]);
        // The open write end of stay keeps the child blocked in read. Closing it, or the test
        // process ending, gives the child end-of-file and lets it exit.
        m_stay = stay[1];
        char state = 0;
        // If fork failed, m_pid is negative and held() stays false without reading.
        m_held = m_pid > 0 && ::read(ready[0], &state, 1) == 1 && state == 'h';
        ::close(ready[0]);
    }
    ~OtherInstance() { crash(); }

    bool held() const { return m_held; }
    /// Ends the child the way a crash would: no destructor, no cleanup.
    void crash()
    {
        // SIGKILL skips the child's LockFile destructor, so the lock file stays on disk just as
        // after a real crash. waitpid waits for the child to end before the caller checks the
        // lock.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_stay >= 0) {
            ::close(m_stay);
            m_stay = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_stay = -1;
    bool m_held = false;
};

TEST(LockFile, LockPathReplacesTheExtension)
{
    const struct
    {
        const char* name;
        QString address;
        QString lock;
    } cases[] = {
        {"lx3", QStringLiteral("/data/adres.LX3"), QStringLiteral("/data/adres.3Lq")},
        {"lx4", QStringLiteral("/data/adres.lx4"), QStringLiteral("/data/adres.3Lq")},
        {"two_dots", QStringLiteral("/data/adres.2024.LX3"),
         QStringLiteral("/data/adres.2024.3Lq")},
        {"no_extension", QStringLiteral("/data/adres"), QStringLiteral("/data/adres.3Lq")},
        {"dot_in_folder", QStringLiteral("/da.ta/adres"), QStringLiteral("/da.ta/adres.3Lq")},
    };
    // The last extension is replaced by .3Lq whatever its case. A dot inside a folder name is not
    // an extension, so for a file name without a dot .3Lq is appended.
    for (const auto& c : cases)
        EXPECT_EQ(LockFile::lockPathFor(c.address), c.lock) << c.name;
}

TEST(LockFile, OtherProcessKeepsUsOutUntilItDies)
{
    QTemporaryDir dir;
    const QString address = dir.filePath(QStringLiteral("adres.LX3"));
    const QString lockPath = dir.filePath(QStringLiteral("adres.3Lq"));

    OtherInstance other(address, QStringLiteral("anna"));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(contents(lockPath), "anna\n");

    LockFile mine(QStringLiteral("bert"));
    EXPECT_EQ(mine.acquire(address), LockFile::Result::HeldByOther);
    EXPECT_FALSE(mine.isHeld());
    EXPECT_EQ(mine.holder(), QStringLiteral("anna"));
    // release on a lock this object does not hold leaves the other instance's file in place.
    mine.release(); // not ours: must not delete the other's lock file
    EXPECT_TRUE(QFile::exists(lockPath));
    EXPECT_EQ(mine.acquire(address), LockFile::Result::HeldByOther);

    // A crash leaves the lock file behind, but nobody holds it any more.
    other.crash();
    ASSERT_TRUE(QFile::exists(lockPath));
    // The file left by the killed child is taken over, and its contents are replaced with this
    // user's name.
    EXPECT_EQ(mine.acquire(address), LockFile::Result::Held);
    EXPECT_TRUE(mine.isHeld());
    EXPECT_EQ(contents(lockPath), "bert\n");

    // While we hold it, another process is kept out in turn.
    OtherInstance late(address, QStringLiteral("anna"));
    // A new child is refused while this process holds the lock.
    EXPECT_FALSE(late.held());
    late.crash();

    mine.release();
    // Releasing a held lock deletes its file.
    EXPECT_FALSE(QFile::exists(lockPath));
    EXPECT_FALSE(mine.isHeld());
}

TEST(LockFile, ReleasedByDestructorAndWhenAnotherFileIsLocked)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("een.LX3"));
    const QString second = dir.filePath(QStringLiteral("twee.LX3"));
    LockFile waiting(QStringLiteral("bert"));
    {
        LockFile holder(QStringLiteral("anna"));
        ASSERT_EQ(holder.acquire(first), LockFile::Result::Held);
        // Asking again for the file already held still returns Held.
        EXPECT_EQ(holder.acquire(first), LockFile::Result::Held); // asking again is harmless
        EXPECT_EQ(waiting.acquire(first), LockFile::Result::HeldByOther);

        ASSERT_EQ(holder.acquire(second), LockFile::Result::Held);
        // Moving the holder to a second file removes the first lock file.
        EXPECT_FALSE(QFile::exists(LockFile::lockPathFor(first)));
        EXPECT_EQ(waiting.acquire(first), LockFile::Result::Held);
        // Asking for another file gives up the old lock even when the new one is not had.
        EXPECT_EQ(waiting.acquire(second), LockFile::Result::HeldByOther);
        EXPECT_FALSE(waiting.isHeld());
        EXPECT_FALSE(QFile::exists(LockFile::lockPathFor(first)));
    }
    // The holder's destructor released the second lock and removed its file.
    EXPECT_FALSE(QFile::exists(LockFile::lockPathFor(second)));
    EXPECT_EQ(waiting.acquire(second), LockFile::Result::Held);
}

TEST(LockFile, TakesOverAStaleLockFileItMayNotWrite)
{
    // Left behind by another user's run: readable but not writable for us.
    QTemporaryDir dir;
    const QString address = dir.filePath(QStringLiteral("adres.LX3"));
    const QString lockPath = LockFile::lockPathFor(address);
    {
        QFile stale(lockPath);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("oud\n");
    }
    // Mode 0444 makes the stale file read-only, even for its owner.
    ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), 0444), 0);

    LockFile mine(QStringLiteral("bert"));
    // The stale read-only file is taken over anyway, and the other instance below then reads this
    // user's name as holder.
    EXPECT_EQ(mine.acquire(address), LockFile::Result::Held);
    EXPECT_EQ(contents(lockPath), "bert\n");
    LockFile other(QStringLiteral("anna"));
    EXPECT_EQ(other.acquire(address), LockFile::Result::HeldByOther);
    EXPECT_EQ(other.holder(), QStringLiteral("bert"));
}

TEST(LockFile, FailsWhereNoLockFileCanBeMade)
{
    QTemporaryDir dir;
    LockFile lock(QStringLiteral("bert"));
    // The folder does not exist, so no lock file can be made. The result is Failed, not
    // HeldByOther, and an error text is set.
    EXPECT_EQ(lock.acquire(dir.filePath(QStringLiteral("weg/adres.LX3"))),
              LockFile::Result::Failed);
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.error().isEmpty());
}

} // namespace

namespace {

TEST(LockFile, UserNameFromUserOrLognameOrThePasswordDatabase)
{
    // The original values are kept so they can be restored at the end. isNull tells an unset
    // variable apart from an empty one.
    const QByteArray user = qgetenv("USER");
    const QByteArray logname = qgetenv("LOGNAME");
    qunsetenv("USER");
    qputenv("LOGNAME", "piet");
    // With USER unset, LOGNAME is used.
    EXPECT_EQ(LockFile::currentUserName(), QStringLiteral("piet"));
    qunsetenv("LOGNAME");
    // With neither variable set, the name comes from the password database. The test only checks
    // that it is not empty and is not "unknown".
    const QString fromDatabase = LockFile::currentUserName();
    EXPECT_FALSE(fromDatabase.isEmpty());
    EXPECT_NE(fromDatabase, QStringLiteral("unknown"));
    qputenv("USER", "jan");
    // USER wins over the password database once it is set again.
    EXPECT_EQ(LockFile::currentUserName(), QStringLiteral("jan"));
    user.isNull() ? qunsetenv("USER") : qputenv("USER", user);
    logname.isNull() ? qunsetenv("LOGNAME") : qputenv("LOGNAME", logname);
}

} // namespace

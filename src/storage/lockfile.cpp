#include "lockfile.h"

#include "core/messagecatalogue.h"
#include "filekind.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each retry means another instance deleted or replaced the lock file between our open and
// our lock; more than a few in a row means something keeps changing it.
constexpr int kAttempts = 10;

QString errnoText(int e)
{
    return systemErrorReason(e);
}

QString firstLine(int fd)
{
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return {};
    QByteArray bytes(buffer, int(n));
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

/// Whether `fd` is still the file that `path` names.
bool stillNamed(int fd, const QByteArray& path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void writeName(int fd, const QString& name)
{
    const QByteArray line = name.toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0)
        return;
    // The name is only for messages; the flock is the lock, so a failed write is not fatal.
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::pwrite(fd, line.constData() + done, size_t(line.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

QString LockFile::currentUserName()
{
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(variable);
        if (!user.isEmpty())
            return user;
    }
    // Started without a login environment (a service, a desktop launcher that clears it).
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("unknown");
}

QString LockFile::lockPathFor(const QString& addressFilePath)
{
    // A file opened through a symbolic link is locked where it lives, so that an instance
    // that opens it by its real name sees the same lock.
    const QFileInfo info(addressFilePath);
    const QString real = info.isSymLink() ? info.canonicalFilePath() : QString();
    return withExtension(real.isEmpty() ? info.absoluteFilePath() : real, QStringLiteral(".3Lq"));
}

LockFile::LockFile(QString userName) : m_userName(std::move(userName))
{}

LockFile::~LockFile()
{
    release();
}

LockFile::Result LockFile::acquire(const QString& addressFilePath)
{
    const QString lockPath = lockPathFor(addressFilePath);
    if (isHeld()) {
        if (lockPath == m_path)
            return Result::Held;
        release();
    }
    m_path = lockPath;
    m_holder.clear();
    m_error.clear();
    const QByteArray native = QFile::encodeName(lockPath);

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool writable = true;
        int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // A lock file made by another user may not be writable for us; a read-only
            // descriptor can still be locked, so its holder is still respected.
            writable = false;
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            m_error = errnoText(errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EWOULDBLOCK) {
                m_holder = firstLine(fd);
                ::close(fd);
                return Result::HeldByOther;
            }
            ::close(fd);
            if (e == EINTR)
                continue;
            m_error = errnoText(e);
            return Result::Failed;
        }
        // The previous holder deletes its lock file while it still holds the lock. When that
        // happened between our open and our flock we now hold a lock on a file without a
        // name, and the next instance would make and lock a new one: start again.
        if (!stillNamed(fd, native)) {
            ::close(fd);
            continue;
        }
        if (!writable) {
            // Left behind by a run of another user: replace it with our own when the folder
            // lets us. Otherwise keep it; the lock works all the same, only the name is stale.
            if (::unlink(native.constData()) == 0) {
                ::close(fd);
                continue;
            }
        } else {
            writeName(fd, m_userName);
        }
        m_fd = fd;
        return Result::Held;
    }
    m_error = QStringLiteral("het slotbestand verandert steeds");
    return Result::Failed;
}

void LockFile::release()
{
    if (m_fd < 0)
        return;
    // Delete while still holding the lock (see acquire), and only our own file: someone may
    // have removed ours by hand and another instance made a new one under the name.
    const QByteArray native = QFile::encodeName(m_path);
    if (stillNamed(m_fd, native))
        ::unlink(native.constData());
    ::close(m_fd);
    m_fd = -1;
}

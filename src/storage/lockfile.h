#pragma once

#include <QString>

/// Keeps a second program instance to read-only use of an open address file.
///
/// For an address file P the lock file is P with the extension ".3Lq"; it holds one line, the
/// user name of the instance that has the file open. What actually guards the file is an
/// advisory lock (flock) on the lock file's open descriptor, held for as long as the address
/// file is open. A lock file left behind by an instance that crashed has no live holder and
/// is simply taken over, so a crash never leaves a file read-only for everybody.
class LockFile final
{
public:
    enum class Result
    {
        Held,        // we hold the lock; the file may be written
        HeldByOther, // another instance holds it; `holder()` names its user
        Failed,      // no lock file can be made or opened here (see `error()`)
    };

    /// The name written into the lock files of this program run: the environment variable
    /// USER or LOGNAME, else the name of the user in the password database, else "unknown".
    static QString currentUserName();
    /// The lock file that belongs to `addressFilePath` (for a symbolic link: to the file it
    /// names).
    static QString lockPathFor(const QString& addressFilePath);

    explicit LockFile(QString userName = currentUserName());
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    /// Takes the lock for the address file `addressFilePath`. A lock this object already holds
    /// for another file is released first; asking again for the file it holds gives Held.
    [[nodiscard]] Result acquire(const QString& addressFilePath);
    /// Deletes the lock file when this object holds it, and gives the lock up.
    void release();

    bool isHeld() const { return m_fd >= 0; }
    /// The lock file held, or last asked for.
    QString path() const { return m_path; }
    /// After HeldByOther: the user name written in the other instance's lock file (empty
    /// when it had not written it yet).
    QString holder() const { return m_holder; }
    /// After Failed: why, for a log or a status line.
    QString error() const { return m_error; }
    QString userName() const { return m_userName; }

private:
    QString m_userName;
    QString m_path;
    QString m_holder;
    QString m_error;
    int m_fd = -1;
};

#include "keychainstore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
const char* const kService = "Lumidex SMTP";

// Runs a job to its end; the store answers through the session bus. A store that does not
// answer within a few seconds counts as missing, so the dialog never hangs on it.
bool finish(QKeychain::Job& job)
{
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!done)
        loop.exec();
    return done;
}
} // namespace

std::optional<QString> KeychainPasswordStore::read(const QString& account)
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setKey(account);
    if (!finish(job) || job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainPasswordStore::write(const QString& account, const QString& password)
{
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
        job.setKey(account);
        return finish(job) &&
               (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
    }
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setKey(account);
    job.setTextData(password);
    return finish(job) && job.error() == QKeychain::NoError;
}

#include "keychainstore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {
const char* const kService = "Lumidex SMTP";

// Runs a job to its end; the store answers through the session bus.
void finish(QKeychain::Job& job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec();
}
} // namespace

std::optional<QString> KeychainPasswordStore::read(const QString& account)
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setKey(account);
    finish(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainPasswordStore::write(const QString& account, const QString& password)
{
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
        job.setKey(account);
        finish(job);
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    }
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setKey(account);
    job.setTextData(password);
    finish(job);
    return job.error() == QKeychain::NoError;
}

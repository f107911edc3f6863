/*
 * Copies a file so that a failure leaves the target as it was, optionally keeping the old target
 * as a backup, and derives that backup's name. copyFile checks the source and target, makes the
 * backup, writes through QSaveFile, and only then sets the result's time and permissions.
 */
#include "safecopy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace safecopy {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString backupNameFor(const QString& name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().toUpper();
    // Only the extension is swapped: "Adres.lx3" becomes "Adres.BAK", while "a.txt" becomes
    // "a.txt.bak".
    if (suffix == u"LX3" || suffix == u"LX4")
        return name.left(name.size() - info.suffix().size()) + QStringLiteral("BAK");
    return name + QStringLiteral(".bak");
}

bool copyFile(const QString& from, const QString& to, const QString& backupName, QString* error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Kan bestand niet lezen: ") + from);
    const QFileInfo target(to);
    if (target.exists() && !target.isFile())
        return fail(error, QStringLiteral("Doel is geen bestand: ") + to);
    // The backup is made before anything is written, so a later failure still leaves both the
    // backup and the untouched target.
    if (target.isFile() && !backupName.isEmpty()) {
        if (QFileInfo::exists(backupName) && !QFile::remove(backupName))
            return fail(error, QStringLiteral("Kan reservekopie niet vervangen: ") + backupName);
        if (!QFile::copy(to, backupName))
            return fail(error, QStringLiteral("Kan geen reservekopie maken: ") + backupName);
    }
    QSaveFile out(to);
    // A target reached through a symbolic link is replaced where it lives.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("Kan niet schrijven: ") + to);
    QByteArray buffer;
    // Reads 1 MiB at a time; a read error or short write ends the loop, and the check below
    // cancels the save.
    while (!source.atEnd()) {
        buffer = source.read(1 << 20);
        if (buffer.isEmpty() && source.error() != QFile::NoError)
            break;
        if (out.write(buffer) != buffer.size())
            break;
    }
    if (source.error() != QFile::NoError || !source.atEnd()) {
        out.cancelWriting();
        return fail(error, QStringLiteral("Kopiëren mislukt: ") + from);
    }
    if (!out.commit())
        return fail(error, QStringLiteral("Kan niet schrijven: ") + to);
    QFile result(to);
    // Failing to set the time or permissions does not fail the copy, because the content is
    // already committed.
    if (result.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        result.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
        result.close();
    }
    // The result is writable even when the source was not.
    result.setPermissions(result.permissions() | QFileDevice::WriteOwner);
    return true;
}

} // namespace safecopy

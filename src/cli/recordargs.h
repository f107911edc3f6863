#pragma once

#include "clicommon.h"

#include "core/addressfile.h"
#include "exchange/autoexport.h"
#include "storage/addressfilewriter.h"
#include "storage/filecipher.h"
#include "storage/lockfile.h"

#include <QHash>
#include <QList>

// The commands that change records of a file and save it (copy, paste, fieldop, link).

/// The list indexes of "ID,ID,..." in the order given; false after a message when an ID is
/// not a record of the file.
inline bool recordIndexesOf(const QString& ids, const AddressFile& file, QList<int>* out)
{
    QHash<qint32, int> byId;
    byId.reserve(file.records.recordCount());
    for (int i = 1; i < file.records.count(); ++i)
        byId.insert(file.records.RecordAt(i).RecID(), i);
    for (const QString& id : ids.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = byId.value(id.trimmed().toInt(&ok), -1);
        if (!ok || index < 0) {
            reportError(QStringLiteral("Record niet gevonden: %1").arg(id.trimmed()));
            return false;
        }
        out->append(index);
    }
    if (out->isEmpty()) {
        reportError(QStringLiteral("Geen records gegeven bij --ids"));
        return false;
    }
    return true;
}

/// An address file opened to be changed and saved: locked first, as the program does.
class WritableFile final
{
public:
    /// False after a message when the file cannot be locked or read.
    bool open(const QString& path)
    {
        if (!addressFileTarget(path))
            return false;
        if (!lockForWriting(m_lock, path))
            return false;
        m_opened = openDocument(path);
        m_path = path;
        return bool(m_opened);
    }
    AddressFile& file() { return *m_opened.file; }
    /// False after a message when the save failed (the file on disk is then unchanged).
    bool save()
    {
        SaveOptions options;
        options.cipher = m_opened.cipher.get();
        options.lock = &m_lock;
        const SaveResult r = SaveAddressFile(*m_opened.file, m_path, options);
        if (!r.ok) {
            reportError(r.message);
            return false;
        }
        // The save stands; a failed automatic export is reported beside it.
        const AutoExportResult exported = autoexport::run(*m_opened.file, m_path);
        if (!exported.ok || !exported.warning.isEmpty())
            reportError(exported.ok ? exported.warning : exported.message);
        return true;
    }

private:
    LockFile m_lock;
    OpenedFile m_opened;
    QString m_path;
};

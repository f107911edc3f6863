#pragma once

#include "calcargs.h"

#include "media/filejournal.h"
#include "media/sidefiles.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

// An address file opened for a memo or picture command: locked, read, the pending journal
// of an earlier unsaved session replayed, and the record and field found.
struct MediaTarget
{
    LockFile lock;
    OpenedFile opened;
    int recordIndex = 0;
    int field = 0;
};

// Reads "FILE --record ID --field N"; false after the error was reported.
inline bool openMediaTarget(const CalcArgs& a, MediaTarget& t)
{
    const QString path = a.positional.value(0);
    if (!addressFileTarget(path) || !lockForWriting(t.lock, path))
        return false;
    t.opened = openDocument(path);
    if (!t.opened)
        return false;
    AddressFile& file = *t.opened.file;
    if (file.header.protectionMode() == 2) {
        reportError(QStringLiteral("Bestand is alleen lezen"));
        return false;
    }
    bool ok = false;
    const qint32 id = a.value(QStringLiteral("--record")).toInt(&ok);
    t.recordIndex = ok ? file.records.IndexOfRecordID(id) : 0;
    if (t.recordIndex < 1) {
        reportError(
            QStringLiteral("Record niet gevonden: %1").arg(a.value(QStringLiteral("--record"))));
        return false;
    }
    t.field = fieldNumber(a.value(QStringLiteral("--field")), file);
    if (t.field == 0)
        return false;
    const SideFiles side(file, path);
    if (!side.isSideFileField(t.field)) {
        reportError(QStringLiteral("Veld %1 is geen Memo of Grafisch veld").arg(t.field));
        return false;
    }
    // Changes of a session that ended without saving are taken in first, as opening does.
    side.journal().replay(file, true, nullptr);
    return true;
}

// Saves the file after a side-file change; the records then hold every state, so the
// journal is no longer needed.
inline int saveMediaTarget(MediaTarget& t, const QString& path)
{
    SaveOptions options;
    options.cipher = t.opened.cipher.get();
    options.lock = &t.lock;
    const SaveResult r = SaveAddressFile(*t.opened.file, path, options);
    if (!r.ok)
        return reportError(r.message);
    SideFiles(*t.opened.file, path).journal().clear();
    return 0;
}

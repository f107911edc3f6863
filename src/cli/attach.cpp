/*
 * Copies an outside file into a side-file field of one record, saves the address file and prints
 * the name the copy got. openMediaTarget turns --record and --field into a record index and field,
 * and SideFiles does the copy. Each import result that is not Taken maps to its own message and
 * exit code 1. The address file is saved only when the import was taken.
 */
#include "mediaargs.h"

int runAttach(const QStringList& args)
{
    const QString usage =
        QStringLiteral("Gebruik: lumidex-cli attach BESTAND --record ID --field N PAD");
    const CalcArgs a(args, {QStringLiteral("--record"), QStringLiteral("--field")}, {});
    if (!a.ok || a.positional.size() != 2 || !a.has(QStringLiteral("--record")) ||
        !a.has(QStringLiteral("--field")))
        return reportError(usage);
    MediaTarget t;
    if (!openMediaTarget(a, t))
        return 1;
    // path is the address file named first; a.positional[1] is the file being imported.
    const QString path = a.positional[0];
    SideFiles side(*t.opened.file, path);
    QString name;
    switch (side.importFile(t.recordIndex, t.field, a.positional[1], &name)) {
    case SideFiles::ImportResult::Taken:
        break;
    case SideFiles::ImportResult::NoSource:
        return reportError(QStringLiteral("Bestand niet gevonden: %1").arg(a.positional[1]));
    case SideFiles::ImportResult::WrongKind:
        // Field type 10 takes text files, so its message lists text extensions; any other side
        // field is told to expect an image.
        return reportError(
            t.opened.file->fields.at(t.field).type() == 10
                ? QStringLiteral("Geen tekstbestand (.txt, .cfg, .prn, .rtf, .lxm): %1")
                      .arg(a.positional[1])
                : QStringLiteral("Geen afbeelding (.bmp, .jpg, .png, .gif, .tif, ...): %1")
                      .arg(a.positional[1]));
    case SideFiles::ImportResult::CopyFailed:
        return reportError(QStringLiteral("Kopiëren mislukt: %1").arg(a.positional[1]));
    // A missing path or a field that holds no side files is a misuse, so the usage line is shown.
    case SideFiles::ImportResult::NoPath:
    case SideFiles::ImportResult::NotSideField:
        return reportError(usage);
    }
    // A non-zero code from saving is passed on unchanged as the exit code.
    if (const int rc = saveMediaTarget(t, path))
        return rc;
    printOut(name + u'\n');
    return 0;
}

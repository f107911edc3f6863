/*
 * Creates a new address file, either from a basic layout or shaped like an existing file, and
 * saves it under a write lock. Options may come in any order around the single output name. The
 * empty kind is accepted by the parser but always refused afterwards. The target must not exist
 * unless --force is given, and it may never be the example file itself.
 */
#include "clicommon.h"

#include "core/addressfile.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"
#include "storage/lockfile.h"
#include "storage/newfile.h"
#include <QFileInfo>

int runNew(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "Gebruik: lumidex-cli new UIT --basic | --empty | --like BESTAND [--keep-lists] [--force]");
    QString out;
    QString like;
    int kind = 0; // 1 empty, 2 basic, 3 like
    bool keepLists = false;
    bool force = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--basic" || a == u"--empty") {
            if (kind)
                return reportError(usage);
            kind = a == u"--basic" ? 2 : 1;
        } else if (a == u"--like" && i + 1 < args.size() && !kind) {
            kind = 3;
            like = args[++i];
        } else if (a == u"--keep-lists") {
            keepLists = true;
        } else if (a == u"--force") {
            force = true;
        } else if (!a.startsWith(u"--") && out.isEmpty()) {
            out = a;
        } else {
            return reportError(usage);
        }
    }
    // --keep-lists is only meaningful with --like, so it is refused with --basic.
    if (out.isEmpty() || !kind || (keepLists && kind != 3))
        return reportError(usage);
    if (kind == 1)
        return reportError(QStringLiteral(
            "Een leeg bestand zonder velden wordt niet gemaakt: definieer eerst velden."));
    const std::optional<QString> target = addressFileTarget(out);
    if (!target)
        return 1;
    const QFileInfo targetInfo(*target);
    // Canonical paths are compared only when both files exist, because canonicalFilePath is empty
    // for a missing file. The comparison catches one file reached through two different paths.
    if (kind == 3 && targetInfo.exists() && QFileInfo(like).exists() &&
        targetInfo.canonicalFilePath() == QFileInfo(like).canonicalFilePath())
        return reportError(QStringLiteral("Niet bewaard: het nieuwe bestand kan niet het "
                                          "voorbeeldbestand zelf zijn (%1).")
                               .arg(*target));
    // exists() follows symlinks and is false for a dangling link, so isSymLink is checked as well
    // to avoid writing over the link.
    if ((targetInfo.exists() || targetInfo.isSymLink()) && !force)
        return reportError(QStringLiteral("Niet bewaard: %1 bestaat al (gebruik --force om het "
                                          "te vervangen).")
                               .arg(*target));
    LockFile lock;
    if (!lockForWriting(lock, *target))
        return 1;
    std::unique_ptr<AddressFile> file;
    if (kind == 2) {
        file = makeBasicAddressFile();
    } else {
        const auto source = openOrReport(like);
        if (!source)
            return 1;
        file = makeFileLike(*source, keepLists);
    }
    SaveOptions options;
    options.newIdentity = true;
    // The lock taken before the source was read is handed to the save, so the write happens under
    // that same lock.
    options.lock = &lock;
    const SaveResult r = SaveAddressFile(*file, *target, options);
    return r.ok ? 0 : reportError(r.message);
}

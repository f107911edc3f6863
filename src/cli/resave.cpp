/*
 * Reads an address file and writes it again to a second path. It keeps the cipher the file was
 * opened with and holds a lock on the output from before reading until the save.
 */
#include "clicommon.h"
#include "core/addressfile.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

int runResave(const QStringList& args)
{
    if (args.size() != 2)
        return reportError(QStringLiteral("Gebruik: lumidex-cli resave IN UIT"));
    // The save goes to the path that addressFileTarget returns, not to args[1] as typed.
    const std::optional<QString> out = addressFileTarget(args[1]);
    if (!out)
        return 1;
    // Locked before reading: when IN is UIT nobody may save it in between.
    LockFile lock;
    if (!lockForWriting(lock, *out))
        return 1;
    const OpenedFile opened = openDocument(args[0]);
    if (!opened)
        return 1;
    SaveOptions options;
    options.cipher = opened.cipher.get();
    options.lock = &lock;
    const SaveResult r = SaveAddressFile(*opened.file, *out, options);
    if (!r.ok)
        return reportError(r.message);
    return 0;
}

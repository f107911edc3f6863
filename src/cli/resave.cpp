#include "clicommon.h"
#include "core/addressfile.h"
#include "storage/addressfilewriter.h"

int runResave(const QStringList& args)
{
    if (args.size() != 2)
        return reportError(QStringLiteral("Gebruik: lumidex-cli resave IN UIT"));
    const OpenedFile opened = openDocument(args[0]);
    if (!opened)
        return 1;
    SaveOptions options;
    options.cipher = opened.cipher.get();
    const SaveResult r = SaveAddressFile(*opened.file, args[1], options);
    if (!r.ok)
        return reportError(r.message);
    return 0;
}

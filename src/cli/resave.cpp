#include "addressfile.h"
#include "addressfilewriter.h"
#include "clicommon.h"

int runResave(const QStringList& args)
{
    if (args.size() != 2)
        return reportError(QStringLiteral("Gebruik: lumidex-cli resave IN UIT"));
    const auto file = openOrReport(args[0]);
    if (!file)
        return 1;
    const SaveResult r = SaveAddressFile(*file, args[1]);
    if (!r.ok)
        return reportError(r.message);
    return 0;
}

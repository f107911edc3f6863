/*
 * Prints the EXIF summary lines of one image path, after checking that it is a regular file.
 */
#include "clicommon.h"

#include "media/exifdata.h"

#include <QFileInfo>

int runExif(const QStringList& args)
{
    if (args.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli exif PAD"));
    if (!QFileInfo(args[0]).isFile())
        return reportError(QStringLiteral("Bestand niet gevonden: %1").arg(args[0]));
    printOut(exif::summaryLines(exif::read(args[0])));
    return 0;
}

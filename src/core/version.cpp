/*
 * Returns the version text that the build defines as LUMIDEX_VERSION.
 */
#include "version.h"

QString programVersion()
{
    return QStringLiteral(LUMIDEX_VERSION);
}

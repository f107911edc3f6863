#include "clicommon.h"

int runFilter(const QStringList& args)
{
    Q_UNUSED(args);
    return reportError(QStringLiteral("Nog niet beschikbaar"));
}

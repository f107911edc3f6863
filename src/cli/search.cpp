#include "clicommon.h"

int runSearch(const QStringList& args)
{
    Q_UNUSED(args);
    return reportError(QStringLiteral("Nog niet beschikbaar"));
}

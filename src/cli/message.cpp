#include "clicommon.h"

int runMessage(const QStringList& args)
{
    Q_UNUSED(args);
    return reportError(QStringLiteral("Nog niet beschikbaar"));
}

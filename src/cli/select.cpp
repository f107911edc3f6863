#include "clicommon.h"

int runSelect(const QStringList& args)
{
    Q_UNUSED(args);
    return reportError(QStringLiteral("Nog niet beschikbaar"));
}

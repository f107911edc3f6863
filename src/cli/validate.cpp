#include "clicommon.h"

int runValidate(const QStringList& args)
{
    Q_UNUSED(args);
    return reportError(QStringLiteral("Nog niet beschikbaar"));
}

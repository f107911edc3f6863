/*
 * Detaches the side file of one record's field and saves the address file; openMediaTarget
 * resolves --record and --field, and saveMediaTarget writes the result.
 */
#include "mediaargs.h"

int runDetach(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--record"), QStringLiteral("--field")}, {});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--record")) ||
        !a.has(QStringLiteral("--field")))
        return reportError(
            QStringLiteral("Gebruik: lumidex-cli detach BESTAND --record ID --field N"));
    MediaTarget t;
    if (!openMediaTarget(a, t))
        return 1;
    SideFiles side(*t.opened.file, a.positional[0]);
    side.detach(t.recordIndex, t.field);
    return saveMediaTarget(t, a.positional[0]);
}

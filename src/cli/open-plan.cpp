/*
 * Prints how a field value of one record would be opened, without opening it, by describing the
 * plan that planOpen builds from the field text and the file's folder.
 */
#include "calcargs.h"

#include "links/openlink.h"

#include <QFileInfo>

int runOpenPlan(const QStringList& args)
{
    const CalcArgs a(args, {u"--record"_qs, u"--field"_qs}, {});
    if (!a.ok || a.positional.size() != 1 || !a.has(u"--record"_qs) || !a.has(u"--field"_qs))
        return reportError(u"Gebruik: lumidex-cli open-plan BESTAND --record ID --field N"_qs);
    std::unique_ptr<AddressFile> file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    const int index = recordIndex(a, *file, true);
    if (index < 0)
        return 1;
    const int field = fieldNumber(a.value(u"--field"_qs), *file);
    if (field == 0)
        return 1;
    const TGegevens& rec = file->records.RecordAt(index);
    const OpenPlan plan = planOpen(*file, QFileInfo(a.positional[0]).absolutePath(), field,
                                   rec.VeldStr(field).toText(), openflags::kOpen);
    printOut(plan.describe() + u'\n');
    // Exit code 2 separates a refused or empty plan from success (0).
    return plan.kind == OpenPlan::Refused || plan.kind == OpenPlan::Nothing ? 2 : 0;
}

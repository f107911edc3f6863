/*
 * Lists the entries of a choice or selection list field, one per line as ID, tab and text. Hidden
 * entries get a third column, "verborgen".
 */
#include "calcargs.h"

#include "core/keuzeveld.h"

int runChoices(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--field")}, {});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--field")))
        return reportError(QStringLiteral("Gebruik: lumidex-cli choices BESTAND --field N"));
    // openOrReport has already reported why the file did not open.
    const std::unique_ptr<AddressFile> file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    bool ok = false;
    const int field = a.value(QStringLiteral("--field")).toInt(&ok);
    if (!ok || !file->fields.isValid(field))
        return reportError(
            QStringLiteral("Onbekend veld: %1").arg(a.value(QStringLiteral("--field"))));
    const int type = file->fields.at(field).type();
    // Only field types 24 and 25 hold such lists, and the message names both kinds.
    if (type != 24 && type != 25)
        return reportError(
            QStringLiteral("Veld %1 is geen keuzelijst of selectielijst").arg(field));
    const TKeuzeveld list(*file, field);
    QString out;
    // E.g. a hidden entry 3 with text "Rood" prints as "3\tRood\tverborgen".
    for (const TKeuzeveld::Choice& c : list.choices())
        out += QString::number(c.id) + u'\t' + c.text +
               (c.hidden ? QStringLiteral("\tverborgen") : QString()) + u'\n';
    printOut(out);
    return 0;
}

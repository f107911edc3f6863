/*
 * Links records to a master record through a set of field keys and saves the file. It rebuilds the
 * link data, takes the master's existing definition and replaces only its keys with those from
 * --fields. The new records are added to those already linked, and the combined list is checked
 * against the link limit before SetMasterData stores it.
 */
#include "calcargs.h"
#include "recordargs.h"

#include "links/linkedrecords.h"

int runLink(const QStringList& args)
{
    const CalcArgs a(
        args, {QStringLiteral("--master"), QStringLiteral("--ids"), QStringLiteral("--fields")},
        {});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--master")) ||
        !a.has(QStringLiteral("--ids")) || !a.has(QStringLiteral("--fields")))
        return reportError(QStringLiteral(
            "Gebruik: lumidex-cli link BESTAND --master ID --ids ID,ID,... --fields SLEUTEL,..."));
    WritableFile target;
    if (!target.open(a.positional[0]))
        return 1;
    AddressFile& file = target.file();
    QList<int> master;
    QList<int> indexes;
    // Each list is filled from the given IDs. Only the first index of --master is used as the
    // master.
    if (!recordIndexesOf(a.value(QStringLiteral("--master")), file, &master) ||
        !recordIndexesOf(a.value(QStringLiteral("--ids")), file, &indexes))
        return 1;
    LinkedRecords links(file);
    links.rebuild();
    const qint32 masterId = file.records.RecordAt(master.first()).RecID();
    LinkDefinition d = links.definition(masterId);
    d.linkKeys.clear();
    // Every key must be an integer that fieldOfKey maps to a field number above 0; one bad key
    // refuses the whole command before anything changes.
    for (const QString& k : a.value(QStringLiteral("--fields")).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 key = k.trimmed().toInt(&ok);
        if (!ok || file.fields.fieldOfKey(key) <= 0)
            return reportError(QStringLiteral("Geen veld met sleutel: %1").arg(k.trimmed()));
        d.linkKeys.append(key);
    }
    // A record that is itself linked to a master cannot become a master.
    if (file.records.RecordAt(master.first()).attr & TGegevens::kHasMasterLink)
        return reportError(
            QStringLiteral("Een gekoppeld Record kan niet als hoofdrecord fungeren!"));
    // The records linked before keep their link; the new ones are added to them.
    QList<int> linked = links.linkedIndexes(masterId);
    // Records already linked to this master are skipped, so repeating them is harmless. The master
    // itself, and any record that is linked elsewhere or is a master, is refused.
    for (int index : indexes) {
        if (linked.contains(index))
            continue;
        const TGegevens& rec = file.records.RecordAt(index);
        if (index == master.first() ||
            (rec.attr & (TGegevens::kHasMasterLink | TGegevens::kIsMaster)))
            return reportError(
                QStringLiteral("Record %1 is al gekoppeld of is een hoofdrecord").arg(rec.RecID()));
        linked.append(index);
    }
    // The limit is checked against the old and new links together; for example, links already
    // present plus new ones that go past kMaxLinks are refused.
    if (linked.size() > LinkedRecords::kMaxLinks)
        return reportError(QStringLiteral("Maximum aantal te koppelen records bereikt!"));
    links.SetMasterData(master.first(), d, linked);
    if (!target.save())
        return 1;
    // The count is read back from the link data after SetMasterData has stored it.
    printOut(QStringLiteral("linked: %1\n").arg(links.linkCount(masterId)));
    return 0;
}

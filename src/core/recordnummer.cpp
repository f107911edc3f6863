/*
 * Works out which record a cell takes its value from: a master field on a record whose master line
 * names that field shows the master record's value. SetRecNr caches the last index, field and
 * result, so repeated calls for the same cell skip the lookup.
 */
#include "recordnummer.h"

#include "addressfile.h"

int TRecordNummer::SetRecNr(const AddressFile& file, int index, int field)
{
    if (index != RecNr || field != Kolnr) {
        RecNr = index;
        Kolnr = field;
        MasterRec = CalcMRec(file, index, field);
    }
    return MasterRec;
}

int TRecordNummer::CalcMRec(const AddressFile& file, int index, int field) const
{
    if (!file.records.isRecord(index) || !file.fields.isValid(field) ||
        !file.fields.at(field).isMasterField())
        return index;
    const TGegevens& rec = file.records.RecordAt(index);
    if (rec.StrMaster == 0)
        return index;
    const QString line = rec.GetStrNummer();
    // Only the fields named in the record's own master line show the master's value.
    const QString marker = u'<' + masterLinkHex(file.fields.at(field).key());
    // The first nine characters of the line are skipped; characters 1..8 hold the master's record
    // ID in hexadecimal.
    if (!QStringView(line).mid(9).contains(marker, Qt::CaseInsensitive))
        return index;
    const int master = file.records.IndexOfRecordID(qint32(line.mid(1, 8).toUInt(nullptr, 16)));
    // An ID that matches no record leaves the cell on its own record.
    return master > 0 ? master : index;
}

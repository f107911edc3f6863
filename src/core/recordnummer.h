#pragma once

class AddressFile;

/// Row/record mapper ("record nummer"): which record's value a cell shows, following master
/// links for master fields.
class TRecordNummer final
{
public:
    /// The list index of the record whose value is shown for `field` on record `index`;
    /// recomputed only when index or field differs from the last call.
    int SetRecNr(const AddressFile& file, int index, int field);
    int CalcMRec(const AddressFile& file, int index, int field) const;
    void reset() { RecNr = -1; MasterRec = -1; Kolnr = -1; }

    int RecNr = -1;
    int MasterRec = -1;
    int Kolnr = -1;
};

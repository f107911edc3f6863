#pragma once

#include "importtarget.h"

#include <QString>
#include <QStringList>
#include <vector>

class AddressFile;

/// What the field mapping dialog ("Gegevens importeren") works on: the source columns of the
/// text, the target fields of the open file, the pairs made between them and the key field
/// with its actions. The dialog only shows this.
class ImportMapping final
{
public:
    struct Pair
    {
        int column; // 1-based source column
        int field;  // target field, 255 the record ID
    };
    static constexpr int kRecordId = 255;

    /// Starts with the columns paired to the fields of the same name (none when no name
    /// matches). `withSideFiles`: memo and picture fields are targets too.
    ImportMapping(const AddressFile& file, const ImportTable& table, bool withSideFiles = false);

    /// Every source column (1-based), and those still to be paired ("Bron veld éénmaal":
    /// a column used in a pair is no longer offered).
    std::vector<int> sources() const;
    /// The target fields: every field that can receive values, then the record ID.
    const std::vector<int>& targets() const { return m_targets; }
    QString sourceName(int column) const;
    QString targetName(int field) const;
    /// A pair as listed: source " » " target, with " <!>" for the key.
    QString pairText(int index) const;
    const std::vector<Pair>& pairs() const { return m_pairs; }

    /// "Importeren": pairs a column and a field; a field takes one column, so a pair of that
    /// field is replaced. The record ID can only be the key. False for an unknown column or
    /// field.
    bool add(int column, int field);
    /// "Verwijder": removes a pair (and the key when it was its field).
    void remove(int index);
    /// The double-A button: pairs columns and fields of equal names; `targetOrder` (Shift):
    /// column n with the n-th target instead. Existing pairs stay.
    void matchNames(bool targetOrder);
    /// "Sleutel": the pair's field becomes the key (again: the key is dropped).
    void toggleKey(int index);
    int keyField() const { return m_key; }

    bool sourceOnce = true;
    AppendSettings::Found found = AppendSettings::Found::Overwrite;
    AppendSettings::Lost lost = AppendSettings::Lost::NewRecord;
    bool intoSelection = false;
    bool selectChanged = false;

    /// The guidance line for what is chosen in the two lists.
    static QString guidance(bool sourceChosen, bool targetChosen);
    /// The settings of the import (`files` is left for the caller).
    AppendSettings settings() const;

private:
    const AddressFile& m_file;
    const ImportTable& m_table;
    std::vector<int> m_targets;
    std::vector<Pair> m_pairs;
    int m_key = -1; // -1 none, else a target field (255 the record ID)
};

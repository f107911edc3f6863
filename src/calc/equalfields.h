#pragma once

#include <vector>

class AddressFile;
class FormulaEngine;

/// The choices of "Selecteer records met gelijke velden".
struct EqualFieldsOptions
{
    std::vector<int> fields;  // compared in this order
    bool deselectOne = false; // "De-selecteer één "gelijk" record"
    bool keepNewest = false;  // the one left unselected: highest record ID instead of lowest
    bool caseSensitive = false;
    bool skipEmpty = true; // "Alle velden leeg, niet selecteren"
};

/// Selects every record that agrees with another one in all chosen fields (display texts,
/// formula fields computed). The record list is sorted on those fields; when records were
/// selected it is then sorted on the first field with the selected records first, and one
/// record of each group is unselected when asked. Returns the number of selected records.
int selectEqualFields(AddressFile& file, const FormulaEngine& engine,
                      const EqualFieldsOptions& options);

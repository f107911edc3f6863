#pragma once

#include "textimport.h"

#include <memory>
#include <utility>
#include <vector>

class AddressFile;
class Clock;

struct ImportResult
{
    bool ok = false;
    bool cancelled = false;
    QString message;
    qint64 added = 0;
    qint64 updated = 0;
};

/// How rows go into an open file ("Toevoegen" with its field mapping).
struct AppendSettings
{
    enum class Found
    {
        Overwrite = 0,
        FillEmpty = 1,
        Append = 2,
        Ignore = 3
    };
    enum class Lost
    {
        NewRecord = 0,
        Ignore = 1
    };

    /// Pairs of source column (1-based) and target field number.
    std::vector<std::pair<int, int>> map;
    /// Key field for merging: -1 none, 0 the record ID, else a field number.
    int keyField = -1;
    Found found = Found::Overwrite;
    Lost lost = Lost::NewRecord;
    /// Fill the selected records in list order instead of adding new ones (without a key),
    /// or match only selected records (with a key).
    bool intoSelection = false;
    /// Give records that received a value the selection mark.
    bool selectChanged = false;
};

namespace importtarget {

/// A new address file with a field per column (named from the header, typed by the
/// columns' values) and a record per row. Null with the Dutch message on failure.
std::unique_ptr<AddressFile> makeFile(const ImportTable& table, const ImportSettings& settings,
                                      ImportResult* result, const ExchangeProgress& progress = {},
                                      const Clock* clock = nullptr);

/// The same straight from the text in two passes (the columns' facts, then the records), so
/// that the rows are never held beside the text: what the import of a large file uses.
std::unique_ptr<AddressFile> makeFileFromText(const QString& text, const ImportSettings& settings,
                                              ImportResult* result,
                                              const ExchangeProgress& progress = {},
                                              const Clock* clock = nullptr);

/// Whether a field can receive imported values (not a formula, memo or picture field).
bool isTargetField(const AddressFile& file, int field);
/// Columns to fields by equal names (punctuation and case ignored); when no name matches,
/// column n to the n-th target field.
std::vector<std::pair<int, int>> defaultMapping(const AddressFile& file, const ImportTable& table);
/// Checks a mapping against the table and the file; the Dutch message when it is wrong.
QString checkMapping(const AddressFile& file, const ImportTable& table, const AppendSettings& s);

/// Appends or merges the rows into `file`. All changes are worked out first and applied at
/// the end, so a cancelled or failed import leaves the file as it was. Merging looks keys
/// up in hash maps built once over the records that existed before (first one wins).
ImportResult append(AddressFile& file, const ImportTable& table, const AppendSettings& settings,
                    const ExchangeProgress& progress = {});

} // namespace importtarget

#pragma once

#include "textimport.h"

#include <memory>
#include <utility>
#include <vector>

class AddressFile;
class Clock;
class UndoList;

struct ImportResult
{
    bool ok = false;
    bool cancelled = false;
    QString message;
    qint64 added = 0;
    qint64 updated = 0;
    /// Memo or picture files that could not be taken, and texts a full choice list could not
    /// take (their fields stay empty).
    qint64 notTaken = 0;
};

/// Takes a named file into a memo or picture field of a record (the side files of the open
/// address file); the layer that keeps those files implements it.
class ImportFileTaker
{
public:
    virtual ~ImportFileTaker() = default;
    /// False when the file could not be taken (the record is then unchanged).
    virtual bool takeFile(int recordIndex, int field, const QString& source) = 0;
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

    /// Pairs of source column (1-based) and target field number; target 255 (the record ID)
    /// is only read as the merge key, never written.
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
    /// Memo and picture fields receive the files their values name through this; without it
    /// they are no targets (a file without a folder has no side files).
    ImportFileTaker* files = nullptr;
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

/// Whether a field can receive imported values: not a formula field, and a memo or picture
/// field only `withSideFiles`.
bool isTargetField(const AddressFile& file, int field, bool withSideFiles = false);
/// Columns to fields by equal names (punctuation and case ignored); when no name matches,
/// column n to the n-th target field. A column named "Record ID" goes to 255.
std::vector<std::pair<int, int>> defaultMapping(const AddressFile& file, const ImportTable& table,
                                                bool withSideFiles = false);
/// Checks a mapping against the table and the file; the Dutch message when it is wrong.
QString checkMapping(const AddressFile& file, const ImportTable& table, const AppendSettings& s);

/// Appends or merges the rows into `file`. All changes are worked out first and applied at
/// the end, so a cancelled or failed import leaves the file as it was. Merging looks keys
/// up in hash maps built once over the records that existed before (first one wins). With
/// `undo`, the overwritten values and the added records are logged as one undo step.
ImportResult append(AddressFile& file, const ImportTable& table, const AppendSettings& settings,
                    const ExchangeProgress& progress = {}, UndoList* undo = nullptr);

} // namespace importtarget

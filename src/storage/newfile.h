#pragma once

#include <QString>
#include <memory>

class AddressFile;
class Clock;

/// The settings every new file starts with, whichever way it was made: the default sort
/// options, and a quick search in the grid's current column that ignores case.
void applyNewFileSettings(AddressFile& file);

/// A new, unnamed file with the field definitions of `source` (the new-file choices "the same
/// fields as the open file"): records, identity, print and label settings and links are not
/// taken over. With `keepLists` the choice and selection lists, conditional formats, barcode
/// settings and index tabs stay as well. The new file has one empty record.
std::unique_ptr<AddressFile> makeFileLike(const AddressFile& source, bool keepLists,
                                          const Clock* clock = nullptr);

/// A new, unnamed file without fields or records, for the field definitions to fill.
std::unique_ptr<AddressFile> makeEmptyAddressFile(const Clock* clock = nullptr);
/// Gives a file whose fields were just defined its first, empty record.
void addFirstRecord(AddressFile& file);

/// A file flagged as a template that holds a single empty record (and is not a backup):
/// opening it starts a new unnamed file instead of changing the template.
bool opensAsTemplate(const AddressFile& file, const QString& path);
/// Turns an opened template into that new file: a new file ID and creation date, no last
/// change, the template flag off, record IDs and counters from the start, the record fresh.
void startFromTemplate(AddressFile& file);

#pragma once

#include <memory>

class AddressFile;
class Clock;

/// A new, unnamed file with the field definitions of `source` (the new-file choices "the same
/// fields as the open file"): records, identity, print and label settings and links are not
/// taken over. With `keepLists` the choice and selection lists, conditional formats, barcode
/// settings and index tabs stay as well. The new file has one empty record.
std::unique_ptr<AddressFile> makeFileLike(const AddressFile& source, bool keepLists,
                                          const Clock* clock = nullptr);

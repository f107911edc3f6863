#pragma once

#include <QtGlobal>
#include <memory>

class AddressFile;
class Clock;

/// Synthetic address files with realistic, invented Dutch records. The same arguments always
/// give the same file (with a pinned clock).
///
/// `extraFields` adds an integer field "Nummer" and a money field "Saldo" to the basic
/// address layout (the benchmark and test files); without it the file has the nine basic
/// fields only (the bundled sample).
std::unique_ptr<AddressFile> generateAddressFile(int records, quint64 seed, bool extraFields,
                                                 const Clock* clock);

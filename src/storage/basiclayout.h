#pragma once

#include <memory>

class AddressFile;
class Clock;

/// A new, unnamed file with the nine fields of the basic address layout and one empty record.
std::unique_ptr<AddressFile> makeBasicAddressFile(const Clock* clock = nullptr);

/// Field numbers of the basic address layout.
namespace basiclayout {
enum Field {
    BewerktOp = 1,
    Naam = 2,
    GebDatum = 3,
    Straat = 4,
    Postcode = 5,
    Plaats = 6,
    Telefoon = 7,
    Email = 8,
    Opmerking = 9,
};
}

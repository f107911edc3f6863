#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class AddressFile;
class RecordEditor;

/// Automatic filling of a field from other records ("Veld automatisch invullen"). The rule
/// sits in the target field's definition: the activation field, an option byte and a number
/// of characters.
namespace autofill {

// Option bits of the target field's rule.
inline constexpr quint8 kOverwrite = 0x02;      // fill also when the target has a value
inline constexpr quint8 kFirstChars = 0x04;     // only the first N characters must match
inline constexpr quint8 kSameCase = 0x08;       // "Identieke kleine / hoofdletters"
inline constexpr quint8 kCopyActivation = 0x10; // "Kopieer activatie veld naar doelveld"
inline constexpr quint8 kBottomUp = 0x40;       // "Onder naar Boven"
inline constexpr quint8 kEmptySources = 0x80;   // records with an empty target qualify too

/// The value rule `target` gives record `index`, nothing when it gives none (no activation
/// value, a target that already has one, no qualifying record).
std::optional<QString> valueFor(const AddressFile& file, int index, int target);

/// Runs the rules activated by `field` for record `index` through the edit path (undo,
/// validation); returns the number of fields filled.
int run(RecordEditor& editor, int index, int field);
/// Applies the rule of `target` to every record ("Veld van bestaande records vernieuwen");
/// returns the number of records filled.
int runAll(RecordEditor& editor, int target);

} // namespace autofill

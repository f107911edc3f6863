#pragma once

#include <QString>
#include <vector>

class AddressFile;

/// One line of the field code list ("Veldcode"): the text shown and the code it inserts.
struct FieldCodeEntry
{
    QString text;
    QString code;
};

/// Modes of the field code list.
namespace fieldcodes {
constexpr int kConditions = 100;
constexpr int kFormulas = 200;
constexpr int kTemplates = 226;     // formulas plus "{K..}"
constexpr int kPlainFormulas = 250; // without the special commands
} // namespace fieldcodes

/// The entries of the field code list: "{Vn} = name" for the numeric fields (all fields with
/// `allFields`), then the codes of the mode. Codes that name a field take `callingField`.
std::vector<FieldCodeEntry> fieldCodeEntries(const AddressFile& file, int mode, bool allFields,
                                             int callingField);

/// Rewrites the field codes "{Vn}", "{Vn,", "{Vn ", "{Ln}", "{Rn}", "{Gn}", "{Fn}", "{Fn,"
/// and "{Kn," of `text` in one pass: `newNumber[n]` is the new number of old field n, 0 when
/// the field is gone. A code of a gone field (or of a number outside the map) is written as
/// "{V?n..." with its old number, so that it shows and never points at another field.
QString renumberFieldCodes(const QString& text, const std::vector<int>& newNumber);

#pragma once

#include "core/fielddef.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class AddressFile;

/// One field of a new field table: where its values come from and its definition.
struct NewFieldRow
{
    /// Field number in the current table; 0 for a new field.
    int from = 0;
    FieldDef def;
    QString name;
    /// For a "Tijd" field made from a number or text of another type: the unit of the old
    /// values ('!' minutes:seconds, '$' hours:minutes:seconds, '%' hhmmss, '&' mmss; 0 as read).
    QChar timeSource;
    /// A new input mask for the field ("REK"); an empty text deletes it, none keeps it.
    std::optional<QString> mask;
    /// The formula given with the definition: a general formula's "REK" text, or the formula
    /// that every record without one of its own gets in a local formula field. None keeps
    /// what there is.
    std::optional<QString> formula;
};

/// Outcome of a restructure. On failure the file is exactly as it was.
struct [[nodiscard]] RestructureResult
{
    bool ok = false;
    QString error;
    /// Old field number to new number (index 0 unused; 0 = the field is gone).
    std::vector<int> newNumber;
    /// Whether every record was rebuilt (false when only the definitions changed).
    bool recordsRebuilt = false;
};

/// Everything a restructure needs from outside the file.
struct RestructureOptions
{
    /// Called every few thousand records; returning false cancels (the file stays unchanged).
    std::function<bool(int done, int total)> progress;
    /// The side file (memo, picture) of old field `field` in record `index`, empty when none.
    /// Files of gone fields are listed in the file's pending side files, which are removed
    /// only after the next successful save.
    std::function<QString(int index, int field)> sideFileName;
};

/// The definition of a new field of `type`: its storage width (or `width` for the types that
/// have none fixed), the usual alignment and the flags the type starts with.
FieldDef newFieldDef(int type, int width);
/// `old` given another type and width: its place, key and layout stay, the options of its old
/// type go.
FieldDef retypedFieldDef(const FieldDef& old, int type, int width);

/// Replaces the field table of `file` by `rows`: every record (the global values first) is
/// rebuilt in the new layout with values of changed types converted by the value rules, field
/// codes in stored texts are renumbered, and what belonged to gone fields is removed. Built
/// aside and swapped in only when complete.
RestructureResult restructureFields(AddressFile& file, const std::vector<NewFieldRow>& rows,
                                    const RestructureOptions& options = {});

/// One item of the type menu of the field definitions: a type, or a submenu of types.
struct FieldTypeMenuItem
{
    const char* text;
    int type;           // -1 for a submenu
    const char* parent; // the submenu the item belongs to, nullptr at the top
};
/// The type menu in its order; "Re&cord Alleen Lezen" (99) last.
const std::vector<FieldTypeMenuItem>& fieldTypeMenu();
/// Whether the user gives the type a length (else the dialog shows "-").
bool typeHasLength(int type);
/// The rows of the current field table, as the definition dialog starts with them.
std::vector<NewFieldRow> currentFieldRows(const AddressFile& file);

/// The longest stored value of `field` over all records (the global value for a global field)
/// and the record ID where it was found (-1 for the global value or when all are empty).
struct LongestValue
{
    int length = 0;
    qint32 recordId = -1;
};
LongestValue longestValue(const AddressFile& file, int field);

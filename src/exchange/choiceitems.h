#pragma once

#include <QHash>
#include <QString>

class AddressFile;

/// The items of choice lists by their texts, for values that arrive as texts (paste, field
/// operations).
namespace choiceitems {

/// Item number by display text (first one wins) of the choice list (25) or selection
/// list (24) of `field`.
QHash<QString, int> itemsOf(AddressFile& file, int field);
/// Appends `text` as a new item of the field's list; its number, or 0 when the list is full.
int addItem(AddressFile& file, int field, const QString& text);

} // namespace choiceitems

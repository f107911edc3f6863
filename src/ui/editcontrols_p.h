#pragma once

#include "core/fielddef.h"

#include <QColor>
#include <QString>
#include <vector>

class AddressFile;

namespace editcontrols {

// Bits of the field definition the controls read.
constexpr quint8 kUniqueOrSorted = 0x02;  // first flag byte: unique values, sorted list
constexpr quint8 kTypeOption04 = 0x04;    // first flag byte: seconds, inline picture, ...
constexpr quint8 kPlainNumberEdit = 0x08; // first flag byte, type 26
constexpr quint8 kLinkOrUpper = 0x20;     // first flag byte: link field, upper-case barcode
constexpr quint8 kHidden = 0x40;          // first flag byte: not on the edit screen
constexpr quint8 kCriterion = 0x80;       // first flag byte: the query record holds a criterion
constexpr quint8 kReadOnly = 0x20;        // second flag byte
// The query form's own flag byte (hidden on the query form: 0x40, history button: 0x10).
constexpr int kQueryFlagsOff = FieldDef::QueryFlagsOff;
constexpr quint8 kQueryHidden = 0x40;

constexpr int kDefaultX = 125;
constexpr int kDefaultGrid = 5;
constexpr int kMinButtonHeight = 25;

/// Types whose value the program fills in itself (stamps and formulas).
bool isAutomaticType(int type);
/// Logic types shown as "J"/"N".
bool isLogicType(int type);

/// One item of a field's choice list as the edit controls offer it.
struct ChoiceItem
{
    int id = 0;
    QString text; // the display text
    QString hint;
    bool hidden = false;
};

/// The choices of list field `field` in display order (sorted when the field asks for it);
/// hidden choices only with `withHidden`.
std::vector<ChoiceItem> choiceItems(const AddressFile& file, int field, bool withHidden);

/// A colour as the layout entries store it: a platform colour name ("clRed"), "$00BBGGRR"
/// or a decimal colour value. Invalid for an empty or unknown text.
QColor colourFromName(const QString& name);

/// The caption without its accelerator marks.
QString plainCaption(QString caption);

} // namespace editcontrols

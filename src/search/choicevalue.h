#pragma once

#include <QtGlobal>

class AddressFile;
class FieldDef;

/// The number a choice stands for: its second part when that reads as a number, else its
/// display text read as a number, else 0. For a "Selectielijst" value (a mask) the sum over
/// the chosen choices. Formulas calculate with it, and conditions compare it for lists whose
/// second parts are numbers.
double choiceValue(const AddressFile& file, const FieldDef& def, qint64 value);

#pragma once

#include "fieldvalue.h"
#include "messageasker.h"

#include <QString>

class AddressFile;
class TGegevens;

/// Error codes of input checks. Where the message catalogue has the message (dates) its code
/// is used; the others are numbered here and shown by the command-line tool.
enum class InputError : int {
    None = 0,
    InvalidDateDayMonthYear = 50,
    InvalidDateMonthDayYear = 51,
    InvalidDateYearMonthDay = 52,
    OutOfRange = 1001,
    NotANumber = 1002,
    TooManyDigits = 1003,
    InvalidTime = 1004,
    InvalidPostcode = 1005,
    InvalidDigits = 1006,
    NotUnique = 1007,
    InvalidLogic = 1008,
    NoInput = 1009, // the field takes no typed value (formulas, stamps, memo and picture state)
    UnknownField = 1010,
};

/// The outcome of checking one typed text for a field.
struct [[nodiscard]] InputCheck
{
    InputError error = InputError::None;
    /// The text to store (normalised: dates as "yyyymmdd", times as "hh:mm", postcodes as
    /// "1234 AB", numbers with the program's decimal separator and no thousands separators).
    QString text;
    /// The message for the user, as the dialog would show it.
    MessageRequest message;

    bool ok() const { return error == InputError::None; }
};

/// Checks text typed into `field` by the field's type and settings (number ranges, digits,
/// dates in the field's order, times, postcodes, logic values, uniqueness against the other
/// records). Asks nothing: a value that is not unique gives NotUnique with the question.
InputCheck checkInput(const AddressFile& file, int field, const QString& text,
                      const TGegevens* own = nullptr);

/// Whether a number typed for `field` may be stored; reports the failure through `report`
/// when given and then checks uniqueness through CheckUnique.
bool ValidateNumber(TGegevens& record, const QString& value, int field, MessageAsker* report,
                    bool unique);

/// For a field with unique values: asks whether a value that another record already has may
/// be stored. `otherIndex` receives the list index of that record when the user ticked
/// "Naar Record met bestaande waarde" (else -1).
bool CheckUnique(TGegevens& record, const QString& value, int field, MessageAsker* ask,
                 int* otherIndex = nullptr);

/// Orders two stored values of a field of `type`: texts by code point, numbers and money by
/// value, dates by their stored text. -1, 0 or 1.
int compareValues(int type, const FieldValue& a, const FieldValue& b);

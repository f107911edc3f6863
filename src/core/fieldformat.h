#pragma once

#include "dateformat.h"

#include <QDateTime>
#include <QString>

class AddressFile;
class FieldValue;
class TGegevens;

/// Display of field values: texts as the user sees them in the grid, on forms and in prints.
namespace fieldformat {

/// Flags of FormatNumber.
enum NumberFlag : int
{
    DisplayMode = 0x01,    // as shown to the user (money with 2 decimals, times as hh:mm)
    KindFromCaller = 0x02, // the number kind comes from IntegerKind / RealKind, not the field
    NoGroupingPadding = 0x04,
    IntegerKind = 0x08,
    RealKind = 0x10,
    QuestionOnFailure = 0x80, // "?" instead of nothing when the value does not convert
};

/// The display text of a value. With `checkBox`, check-box fields show the check-mark texts
/// when the file asks for them.
QString PrintStr(const TGegevens& rec, int field, bool checkBox);
/// What the status bar tells about a cell beyond its text: for a date the long date (with
/// the time when it has one), " | " and the age text on one line, or "Ongeldige datum"; for a
/// choice field the choice's text; otherwise the record's state ("Record = Alleen Lezen",
/// "Hoofdrecord koppeling", "Gekoppeld Record"); empty when there is nothing to tell.
QString cellInformation(const TGegevens& rec, int field);
/// The date of a date field's value without its time; invalid when it holds no valid date.
QDate recordDate(const TGegevens& rec, int field);
/// The value as plain text for export and comparison. Mode 0 and 5 display text, 1 the
/// stored form (line breaks as U+00FF U+00FE, logic values as byte numbers), 2 display text
/// with "<br>" line breaks, 3 display text with check-mark texts; bit 0x80 gives choice
/// fields their item texts (a selection joined by U+0003).
QString StraightStr(const TGegevens& rec, int field, int mode);

/// A number as text by the field's number options (decimals, grouping, leading zeros, hide
/// zero); `field` may be 0 for a number without field options (give the kind in `flags`).
/// Money is formatted from its exact raw amount; reals are rounded half away from zero on
/// their decimal digits.
QString FormatNumber(const AddressFile& file, const FieldValue& value, int field, int flags);

/// A date by the field's date options or its own date format. Parts that do not form a
/// date are shown one by one; an empty date shows nothing. A valid `time` is used by the
/// formats that show one.
QString FormatDate(const AddressFile& file, int field, const dateformat::DateParts& date,
                   const QTime& time = {});
QString FormatDate(const AddressFile& file, int field, const QDateTime& dt);

/// The age or countdown text of `date` against the file's today, with the field's age
/// options (the low byte of its offset-32 value).
QString AgeText(const AddressFile& file, int field, const QDate& date);
/// The same with an option byte given by the caller: 0x01 days, 0x02 weeks, 0x04 months,
/// 0x08 years, 0x10 congratulate, 0x20 week number, 0x40 no holiday name, 0x80 numeric.
QString ageTextWithOptions(const AddressFile& file, int options, const QDate& date);

} // namespace fieldformat

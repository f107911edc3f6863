#pragma once

#include <QChar>
#include <QString>

/// Input masks are stored in the program's own mask syntax; the edit widgets speak Qt's,
/// where several letters mean nearly the opposite. This is the one place that translates.
///
/// A stored mask has up to three sections separated by ";": the mask itself, "0" when the
/// value is stored without the mask's literal characters (anything else, or no section:
/// with them), and the character shown in empty positions ("_" when not given). The mask may
/// carry the marker "[IBAN]" and one segment "[\"...\"]"; neither is part of the mask.
namespace inputmask {

/// Qt's `QLineEdit::inputMask` form of a stored mask ("!99\-99\-9999" ->
/// "99\-99\-9999;_"); empty for an empty mask. `dateSeparator` and `timeSeparator` stand in
/// for the stored "/" and ":".
QString toQtMask(const QString& stored, QChar dateSeparator = u'/', QChar timeSeparator = u':');
/// Whether the value keeps the mask's literal characters (the second section is not "0").
bool savesLiterals(const QString& stored);
/// The character shown in positions not yet typed.
QChar blankChar(const QString& stored);
/// Whether the mask asks for the IBAN check ("[IBAN]").
bool hasIbanCheck(const QString& stored);
/// The length the mask dialog checks against the field width: without the markers and the
/// characters "!", "<", ">", "\", the part before the first ";".
int measuredLength(const QString& stored);
/// The value to store from `text` as an edit with the mask shows it: without the mask's
/// literal characters when the mask says so (second section "0"), else `text` itself.
QString valueFromEdit(const QString& stored, const QString& text);
/// The warning of the mask dialog when the mask is longer than a field of `width`
/// characters ("Veldlengte N karakters te kort voor dit invoermasker!"); empty when it fits.
QString lengthWarning(const QString& stored, int width);

} // namespace inputmask

#pragma once

#include <QString>

/// Input masks are stored in the program's own mask syntax; the edit widgets speak Qt's,
/// where several letters mean nearly the opposite. This is the one place that translates.
namespace inputmask {

/// Qt's `QLineEdit::inputMask` form of a stored mask ("!99\-99\-9999", "!9999 ll;0;_", ...);
/// empty for an empty mask.
QString toQtMask(const QString& stored);

} // namespace inputmask

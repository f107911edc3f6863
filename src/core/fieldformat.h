#pragma once

#include <QString>

class TGegevens;

/// Display of field values: texts as the user sees them in the grid, on forms and in prints.
namespace fieldformat {

QString PrintStr(const TGegevens& rec, int field, bool checkBox);
QString StraightStr(const TGegevens& rec, int field, int mode);

} // namespace fieldformat

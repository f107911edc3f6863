#include "fieldformat.h"

#include "gegevens.h"

namespace fieldformat {

QString PrintStr(const TGegevens& rec, int field, bool checkBox)
{
    Q_UNUSED(checkBox);
    const FieldValue v = rec.VeldStr(field);
    return v.kind() == FieldValue::Kind::Text ? v.toText() : QString::number(v.toInteger());
}

QString StraightStr(const TGegevens& rec, int field, int mode)
{
    Q_UNUSED(mode);
    return PrintStr(rec, field, false);
}

} // namespace fieldformat

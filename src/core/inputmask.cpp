#include "inputmask.h"

namespace inputmask {

QString toQtMask(const QString& stored)
{
    return stored;
}

} // namespace inputmask

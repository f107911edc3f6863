#include "textmatch.h"

namespace textmatch {

QString foldAccents(QStringView text) { return text.toString(); }
bool hasAccents(QStringView text) { Q_UNUSED(text); return false; }
QString upper(QStringView text) { return text.toString().toUpper(); }
bool readsAsNumber(QStringView text, double* value) { Q_UNUSED(text); Q_UNUSED(value); return false; }
int Match(QStringView criterion, QStringView value, int mode, bool wildcards)
{
    Q_UNUSED(wildcards);
    Q_UNUSED(mode);
    return criterion == value ? 1 : 0;
}

} // namespace textmatch

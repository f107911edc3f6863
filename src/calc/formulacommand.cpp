/*
 * Writes one special command of the formula language from the dialog's choices. The pattern is
 * picked by kind, and each number is clamped to the digits that pattern allows.
 */
#include "formulacommand.h"

QString buildFormulaCommand(const FormulaCommandSpec& s)
{
    const QString field = QStringLiteral("{V%1}").arg(s.field);
    // Without a record id, OtherRecord writes "0" and Compare writes no number at all.
    const QString id = s.recordId ? QString::number(*s.recordId) : QString();
    switch (s.kind) {
    case FormulaCommandSpec::Kind::OtherRecord:
        return QStringLiteral("{I") + (id.isEmpty() ? QStringLiteral("0") : id) + u';' + field +
               u'}';
    case FormulaCommandSpec::Kind::Compare: {
        QString out = QStringLiteral("{C") + id + u';' + field + u';' + s.x2;
        // The results are written only if one of them is set; R0 and Rk always go together, and Rg
        // only when it is not empty. For example, x2 "5" with only r0 "A" gives "{C;{V1};5;A;}".
        if (!s.r0.isEmpty() || !s.rk.isEmpty() || !s.rg.isEmpty()) {
            out += u';' + s.r0 + u';' + s.rk;
            if (!s.rg.isEmpty())
                out += u';' + s.rg;
        }
        return out + u'}';
    }
    case FormulaCommandSpec::Kind::Statistics: {
        QString out = QStringLiteral("{S") + QString::number(qBound(0, s.statistic, 9));
        if (!s.statisticOption.isNull())
            out += u',' + QString(s.statisticOption);
        return out + u';' + field + u'}';
    }
    case FormulaCommandSpec::Kind::DateCode:
        return QStringLiteral("{N;%1;%2;%3}")
            .arg(qBound(0, s.day, 99))
            .arg(qBound(0, s.month, 99))
            .arg(qBound(0, s.year, 9999));
    case FormulaCommandSpec::Kind::DateInfo:
        return QStringLiteral("{A") + QString::number(qBound(0, s.info, 9)) + u',' + field + u'}';
    }
    return {};
}

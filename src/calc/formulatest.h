#pragma once

#include <QString>

class FormulaEngine;
class TGegevens;

/// The work of "&Test" in the formula editor, without its window.
struct FormulaTestResult
{
    bool ok = false;
    /// "Resultaat = " + the value as the field shows it, or the fault's message.
    QString message;
    /// Where the editor puts its cursor on a fault (characters from the start), else -1.
    int cursor = -1;
};

/// Whether the formula holds blanks (the editor offers to remove them first).
bool formulaHasBlanks(const QString& text);
/// Evaluates `text` as the formula of field `field` for `record` (0: free text mode, the
/// result shown as a number).
FormulaTestResult testFormula(const FormulaEngine& engine, const QString& text,
                              const TGegevens& record, int field);

#pragma once

#include <QString>

class TGegevens;

/// Computed values of formula fields as the layers below the formula engine need them (sort
/// keys); the formula engine implements it.
class FormulaValues
{
public:
    virtual ~FormulaValues() = default;
    /// The display text of formula field `field` for `record`, as the grid shows it.
    virtual QString formulaDisplay(const TGegevens& record, int field) const = 0;
};

#pragma once

#include <QString>
#include <optional>

class TGegevens;

/// Computed values of formula fields as the layers below the formula engine need them (sort
/// keys); the formula engine implements it.
class FormulaValues
{
public:
    virtual ~FormulaValues() = default;
    /// The display text of formula field `field` for `record`, as the grid shows it.
    virtual QString formulaDisplay(const TGegevens& record, int field) const = 0;
    /// The value of formula field `field` for `record` as the number its display text shows,
    /// when the field shows a plain number (not a date, time or text) and could be computed.
    /// Sort keys take it instead of reading the display text back.
    virtual std::optional<double> formulaNumber(const TGegevens& record, int field) const
    {
        Q_UNUSED(record);
        Q_UNUSED(field);
        return std::nullopt;
    }
};

#pragma once

#include "formula.h"
#include "statistics.h"

#include "search/filtercondition.h"
#include "search/formulavalues.h"

#include <QHash>
#include <QString>
#include <bitset>
#include <memory>
#include <vector>

class AddressFile;
class TGegevens;

/// The outcome of one evaluation: a number, or a text (fault code kTextResult), or a fault.
struct FormulaResult
{
    double value = 0;
    QString text;
    formula::Fault fault;
    bool ok() const { return fault.ok(); }
    bool isText() const { return fault.code == formula::kTextResult; }
};

/// The formula engine of one open file: reads each formula text once (kept per text) and
/// evaluates it for records. Computes formula fields for display, sorting and conditions.
class FormulaEngine final : public FormulaEvaluator, public FormulaValues
{
public:
    /// Bits of `display`.
    enum Mode : int
    {
        ErrorsAsDot = 0x01, // a fault shows as "."
        TestMode = 0x80,    // a fault shows as "Fout;" + the characters still unread
    };

    explicit FormulaEngine(const AddressFile& file);
    ~FormulaEngine() override;
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    const AddressFile& file() const { return m_file; }

    /// The compiled form of `text`, read once and kept.
    std::shared_ptr<const formula::Program> program(const QString& text) const;
    /// Forgets the compiled texts, the settings of formula fields and the column totals: call
    /// it after formulas or field definitions changed.
    void reset();

    /// Evaluates `text` for `record`; `ownField` is the formula field being computed (0 for
    /// none: a free formula).
    FormulaResult evaluate(const QString& text, const TGegevens& record, int ownField = 0) const;
    FormulaResult evaluate(const formula::Program& program, const TGegevens& record,
                           int ownField = 0) const;

    /// The formula of formula field `field` for `record` (empty when it has none).
    QString formulaText(const TGegevens& record, int field) const;
    /// The value of formula field `field` (absolute value applied, not formatted).
    FormulaResult fieldResult(const TGegevens& record, int field) const;
    /// The display text of formula field `field`: "--" without a formula, the text of a
    /// text result, else the number formatted by the field's result type; a fault by `mode`.
    QString display(const TGegevens& record, int field, int mode = ErrorsAsDot) const;
    /// The display text of any field, formula fields computed.
    QString displayText(const TGegevens& record, int field) const;

    /// The numeric value of field `field` as formulas read it (dates as day numbers, times as
    /// seconds); `ownField` decides how stamps are read. A fault code in `error`.
    double fieldNumber(const TGegevens& record, int field, int ownField, int* error) const;

    /// The column totals of this file (kept until reset).
    ColumnTotals& totals() const { return m_totals; }

    // FormulaEvaluator
    std::unique_ptr<CompiledFormula> compile(const AddressFile& file, const QString& formula,
                                             int ownField, QString* error) const override;
    // FormulaValues
    QString formulaDisplay(const TGegevens& record, int field) const override;
    std::optional<double> formulaNumber(const TGegevens& record, int field) const override;

    /// A number as the command-line tool writes it: "." as decimal point, no grouping, the
    /// shortest text that reads back to the same value.
    static QString rawNumber(double value);
    /// Seconds since midnight of a time text ("12:30", "1230", "12.30.15", or seconds).
    static double timeTextSeconds(QStringView text);

private:
    friend class Evaluator;
    const AddressFile& m_file;
    mutable QHash<QString, std::shared_ptr<const formula::Program>> m_programs;
    mutable std::bitset<256> m_busy;
    mutable ColumnTotals m_totals;
    // What a general formula field needs per record, looked up once per field.
    struct FieldCache
    {
        bool known = false;
        bool absolute = false;
        QString text;
        std::shared_ptr<const formula::Program> program;
    };
    const FieldCache& fieldCache(int field) const;
    mutable std::vector<FieldCache> m_fields;
};

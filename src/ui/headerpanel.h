#pragma once

#include <QFrame>
#include <QString>

#include <array>
#include <functional>

class AddressFile;
class FormulaEngine;
class QLabel;
class RuleEvaluator;

/// The header panel above the grid: three texts (left, centre, right) from the file's
/// settings. A text with field codes or a formula follows the current record; a plain text
/// is shown as it is.
class HeaderPanel final : public QFrame
{
    Q_OBJECT

public:
    explicit HeaderPanel(QWidget* parent = nullptr);

    /// Reads the texts, font and colour of `file` (nullptr: nothing is shown) and shows or
    /// hides the panel. `formulas` expands the live texts (not owned; may be nullptr).
    void setFile(AddressFile* file, const FormulaEngine* formulas);
    /// Fills the live texts for the record at list index `index` (-1: none).
    void showRecord(int index);

    QString text(int part) const;
    /// Where the rules that show, hide or format the texts come from (the evaluator is not
    /// owned and may change with the file).
    void setRules(std::function<RuleEvaluator*()> rules) { m_rules = std::move(rules); }

    /// Applies the rules that target text `part` for the record at `index`.
    void applyRules(int part, int index);

private:
    AddressFile* m_file = nullptr;
    std::function<RuleEvaluator*()> m_rules;
    const FormulaEngine* m_formulas = nullptr;
    std::array<QLabel*, 3> m_labels{};
    std::array<QString, 3> m_texts;
    std::array<bool, 3> m_live{};
};

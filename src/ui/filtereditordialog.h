#pragma once

#include "search/filtercondition.h"

#include <QDialog>

#include <vector>

class AddressFile;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

/// Filter editor ("Filter instellen"): a condition for one field, written row by row.
class TEditFilter final : public QDialog
{
    Q_OBJECT

public:
    /// `formulas` checks bracketed formulas when given; without it they are left to the test.
    TEditFilter(const AddressFile& file, int kol, const FormulaEvaluator* formulas = nullptr,
                bool keepFieldOrder = false, QWidget* parent = nullptr);
    ~TEditFilter() override;

    /// Edits `filter`; true when "Ok" gave a new condition.
    bool Open(QString& filter);

    /// Splits `condition` into the rows.
    void setCondition(const QString& condition);
    /// The condition "Ok" accepted.
    QString condition() const { return m_condition; }
    std::vector<filter::FilterRow> rows();
    void setRows(const std::vector<filter::FilterRow>& rows);
    /// What keeps the dialog open: unbalanced brackets or a condition that cannot be read.
    QString errorText() const;
    /// "Ok": checks and builds the condition; stays open with the reason when it cannot.
    bool tryAccept();
    /// The rows on screen (hidden rows below "Eind" are not counted).
    int shownRows() const;
    /// The field of the first row, which the heading names.
    int chosenField() const;
    /// The accepted condition as seen from the chosen field (its own value without a field
    /// code), for the filter button's hint.
    QString hintCondition() const;
    QString headingText() const;

private:
    struct RowWidgets;

    RowWidgets& rowWidgets(int row);
    void readRows();
    void showRows();
    void joinChosen(int row, filter::FilterRow::Join join);
    void updateHeading();

    const AddressFile& m_file;
    int m_kol;
    const FormulaEvaluator* m_formulas;
    std::vector<int> m_fieldOrder;
    std::vector<filter::FilterRow> m_rows;
    std::vector<RowWidgets> m_widgets;
    QString m_condition;
    bool m_updating = false;
    QScrollArea* m_scroll;
    QWidget* m_rowHost;
    QVBoxLayout* m_rowLayout;
    QLabel* m_error;
    QLabel* m_heading;
};

#pragma once

#include "calc/restructure.h"

#include <QDialog>
#include <vector>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

/// The field definition dialog ("Velden definiëren"): names, types, lengths and options of
/// up to 100 fields. It edits rows only; the caller restructures the file on OK.
class TVeldIndeel final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRows = 100;

    TVeldIndeel(const AddressFile& file, MessageAsker* asker, QWidget* parent = nullptr);

    /// Shows the dialog modally; 0 on cancel, else 0x100 (+1 when row heights must be
    /// recalculated).
    int Open();
    /// The new field table as edited.
    const std::vector<NewFieldRow>& rows() const { return m_rows; }
    /// Whether the edit drops or retypes fields that hold values (the OK question).
    bool losesValues() const;

    /// The table of names, types and lengths (for tests).
    QTableWidget* table() const { return m_table; }
    /// Gives row `row` (0-based) type `type`, as the type menu does.
    void setRowType(int row, int type);
    /// Deletes row `row` after the question ("&Verwijder veld").
    void deleteRow(int row);

private:
    void fillTable();
    void showRow(int row);
    void cellChanged(int row, int column);
    void showOptions();
    void optionChanged();
    void showTypeMenu(int row, const QPoint& globalPos);
    void moveRow(int step);
    void insertRow();
    void showMinimumLength();
    void editMask();
    bool ask(const QString& title, const QString& text, bool warning);
    void tell(const QString& title, const QString& text);
    QString typeText(const FieldDef& d) const;
    int currentRow() const;

    const AddressFile& m_file;
    MessageAsker* m_asker;
    std::vector<NewFieldRow> m_rows;
    QTableWidget* m_table;
    QGroupBox* m_options;
    QLabel* m_optionsTitle;
    QCheckBox* m_hidden;
    QCheckBox* m_unique;
    QCheckBox* m_global;
    QCheckBox* m_sorted;
    QCheckBox* m_max32;
    QCheckBox* m_seconds;
    QCheckBox* m_general;
    QLabel* m_linesLabel;
    QSpinBox* m_lines;
    QLabel* m_lowLabel;
    QSpinBox* m_low;
    QLabel* m_highLabel;
    QSpinBox* m_high;
    QLabel* m_sourceLabel;
    QComboBox* m_source;
    QPushButton* m_maskButton;
    bool m_filling = false;
    bool m_rowHeights = false;
};

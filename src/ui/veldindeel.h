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
    /// Gives row `row` (0-based) type `type`.
    void setRowType(int row, int type);
    /// What choosing `type` in the type menu does: "&Formule" (41) opens the formula editor
    /// as well.
    void chooseType(int row, int type);
    /// Whether the type menu of row `row` offers "Re&cord Alleen Lezen" (99).
    bool offersReadOnlySwitch(int row) const;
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
    /// "&Formule": the formula editor for the row's formula (a general formula's "REK").
    void editFormula(int row);
    /// The case options of a text row: the type (15 lower case, 64 upper case) and the
    /// capital-first bit follow the three boxes, which exclude each other.
    void caseChanged(QCheckBox* box);
    void caseOptionsChanged(int row);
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
    QCheckBox* m_upper;
    QCheckBox* m_lower;
    QCheckBox* m_capital;
    QCheckBox* m_fileLink;
    QCheckBox* m_typeOption; // the flag-byte option of a few types; text and bit by type
    QLabel* m_dateFormatLabel;
    QComboBox* m_dateFormat;
    QLabel* m_barcodeLabel;
    QComboBox* m_barcode;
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

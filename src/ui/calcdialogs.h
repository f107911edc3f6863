#pragma once

#include "calc/birthdays.h"
#include "calc/equalfields.h"
#include "calc/formulacommand.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class AddressFile;
class FormulaEngine;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

/// "Statistische functies": the figures of one numeric or time field over the selected or
/// the shown records, or (history mode) over the values of one record's number history.
class TBerekenStat final : public QDialog
{
    Q_OBJECT

public:
    TBerekenStat(const FormulaEngine& engine, int currentField, QWidget* parent = nullptr);
    /// History mode: the figures of `history` (the values in the order stored) of `field`.
    TBerekenStat(const AddressFile& file, int field, std::vector<double> history,
                 QWidget* parent = nullptr);

    /// Whether the file has a field the figures can be computed over (else message 99).
    bool hasFields() const;
    /// The value shown beside `caption` ("Totaal :"), empty when there is no such line.
    QString shownValue(const QString& caption) const;
    QComboBox* fieldList() const { return m_fields; }
    QRadioButton* selectedChoice() const { return m_selected; }
    QRadioButton* allChoice() const { return m_all; }

private:
    void build();
    void recompute();

    const FormulaEngine* m_engine; // nullptr in history mode
    const AddressFile& m_file;
    std::vector<double> m_history;
    QComboBox* m_fields;
    QRadioButton* m_selected;
    QRadioButton* m_all;
    QGridLayout* m_figures;
    std::vector<std::pair<QLabel*, QLabel*>> m_lines;
    QString m_clipboard;
};

/// "Selecteer records met gelijke velden": the fields to compare and the options.
class TGelijkVeld final : public QDialog
{
    Q_OBJECT

public:
    TGelijkVeld(const AddressFile& file, int currentField, QWidget* parent = nullptr);

    /// The choices made; nothing when cancelled or no field was chosen.
    std::optional<EqualFieldsOptions> choices() const;
    QListWidget* available() const { return m_available; }
    QListWidget* chosen() const { return m_chosen; }
    QCheckBox* deselectBox() const { return m_deselect; }
    /// Moves the current item of the available list to the chosen one.
    void addCurrent();

private:
    void removeCurrent();
    void moveCurrent(int step);

    QListWidget* m_available;
    QListWidget* m_chosen;
    QCheckBox* m_deselect;
    QRadioButton* m_oldest;
    QRadioButton* m_newest;
    QCheckBox* m_case;
    QCheckBox* m_skipEmpty;
};

/// "Verjaardagen": finds or selects the records whose date has its anniversary soon or in
/// a chosen month. The work is done by the calc layer; the owner shows its results.
class TVerjaardag final : public QDialog
{
    Q_OBJECT

public:
    struct Host
    {
        /// The grid row that is current, and making a row current.
        std::function<int()> currentRow;
        std::function<void(int row)> setCurrentRow;
        /// Records were selected (and maybe sorted): the grid shows them anew.
        std::function<void()> selectionChanged;
    };

    TVerjaardag(AddressFile& file, MessageAsker& asker, Host host, QWidget* parent = nullptr);

    BirthdayQuery query() const;
    /// "&Zoek" and "&Selecteren".
    void find();
    void select();
    QComboBox* fieldList() const { return m_fields; }
    QSpinBox* daysBox() const { return m_days; }
    QRadioButton* monthChoice() const { return m_byMonth; }
    QComboBox* monthList() const { return m_months; }

private:
    AddressFile& m_file;
    MessageAsker& m_asker;
    Host m_host;
    QComboBox* m_fields;
    QRadioButton* m_byDays;
    QSpinBox* m_days;
    QRadioButton* m_byMonth;
    QComboBox* m_months;
    QCheckBox* m_newSelection;
    QCheckBox* m_sortSelection;
};

/// "Formule bewerken" in its test use: the formula of a field (or a free formula), tested
/// on a record with the cursor put on a fault.
class Trekenen final : public QDialog
{
    Q_OBJECT

public:
    Trekenen(const FormulaEngine& engine, int field, int recordIndex, MessageAsker& asker,
             QWidget* parent = nullptr);

    QLineEdit* formulaEdit() const { return m_text; }
    /// "&Test": the result or the fault, as the message box shows it.
    QString test();
    /// The formula to store after "&Ok" (nothing after "S&luiten" or without a field).
    std::optional<QString> chosenFormula() const;
    /// Free text mode: the formula of another caller (`text`), not of a field of the file;
    /// "&Ok" gives the text back through `chosenFormula`.
    void setFreeText(const QString& text);

private:
    const FormulaEngine& m_engine;
    int m_field;
    bool m_free = false;
    QPushButton* m_ok = nullptr;
    int m_record;
    MessageAsker& m_asker;
    QLineEdit* m_text;
};

/// "Veldcode": the field codes and commands a formula or condition can use; a double click
/// (or "&Invoegen") puts the code in place of the selection of the calling edit box.
class TVeldCode final : public QDialog
{
    Q_OBJECT

public:
    /// `mode`: one of `fieldcodes`; `target` is the calling edit box (not owned).
    TVeldCode(const AddressFile& file, int mode, int callingField, QLineEdit* target,
              QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QRadioButton* allFieldsChoice() const { return m_all; }
    /// Inserts the code of the current entry into the calling edit box.
    void insertCurrent();

private:
    void fill();

    const AddressFile& m_file;
    int m_mode;
    int m_field;
    QLineEdit* m_target;
    QRadioButton* m_numeric;
    QRadioButton* m_all;
    QListWidget* m_list;
};

/// "Speciale opdrachten (formule)": builds one special command; "&Ok" puts it in place of
/// the selection of the calling edit box.
class TFormuleOpdracht final : public QDialog
{
    Q_OBJECT

public:
    TFormuleOpdracht(const AddressFile& file, QLineEdit* target, QWidget* parent = nullptr);

    /// The choices as they stand.
    FormulaCommandSpec spec() const;
    QComboBox* kindList() const { return m_kind; }
    QComboBox* fieldList() const { return m_field; }
    QLineEdit* compareWith() const { return m_x2; }
    QComboBox* statisticList() const { return m_statistic; }
    /// Writes the command into the calling edit box (what "&Ok" does).
    void insert();

private:
    void kindChanged();

    QLineEdit* m_target;
    QComboBox* m_kind;
    QRadioButton* m_own;
    QRadioButton* m_other;
    QSpinBox* m_recordId;
    QComboBox* m_field;
    QLineEdit* m_x2;
    QLineEdit* m_r0;
    QLineEdit* m_rk;
    QLineEdit* m_rg;
    QComboBox* m_statistic;
    QComboBox* m_option;
    QSpinBox* m_day;
    QSpinBox* m_month;
    QSpinBox* m_year;
    QComboBox* m_info;
    QLabel* m_preview;
};

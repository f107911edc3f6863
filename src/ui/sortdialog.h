#pragma once

#include "search/sortkey.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class AddressFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

/// The sample record of the extra options dialog: `step` 0 gives the current record's list
/// index, -1 and +1 move the grid's current record up or down first.
using SampleRecord = std::function<int(int step)>;

/// Quick sort form ("Sorteren"): one field, ascending or descending, selected records first.
class TSortForm final : public QDialog
{
    Q_OBJECT

public:
    TSortForm(const AddressFile& file, bool recordsSelected, QWidget* parent = nullptr);

    /// `col` in: the field in bits 0..11, bit 12 the group toggle. Out: the chosen entry
    /// (0 «Record ID», 1..n a field). Returns 255 when cancelled, else bit 0 descending and
    /// bit 7 "&Selectie".
    quint8 Open(int& col);
    /// Fills the controls as Open does, without running the dialog.
    void prepare(int col);

    /// "&Instelling": opens the sort settings for a field while the form stays open.
    void setSettingsOpener(std::function<void(int field)> open)
    {
        m_openSettings = std::move(open);
    }

    int entry() const;
    bool selectionChecked() const;
    bool descendingChosen() const { return m_descending; }

private:
    void choose(bool descending);

    const AddressFile& m_file;
    bool m_recordsSelected;
    bool m_descending = false;
    std::function<void(int)> m_openSettings;
    QListWidget* m_fields;
    QCheckBox* m_selection;
    QPushButton* m_ascendingButton;
    QPushButton* m_descendingButton;
    QPushButton* m_settingsButton;
};

/// Extra sort options of one field ("Opties voor: "): which characters of a value count.
class TSortExtra final : public QDialog
{
    Q_OBJECT

public:
    /// `swap`: the key component is built with the field's swap flag as the calling row shows.
    TSortExtra(AddressFile& file, int field, bool swap, SampleRecord sample,
               QWidget* parent = nullptr);

    /// Edits `option`; nothing when cancelled.
    std::optional<sortkey::ExtraOption> Open(const sortkey::ExtraOption& option);

    void setOption(const sortkey::ExtraOption& option);
    sortkey::ExtraOption option() const;
    QString sampleText() const;
    /// The part of the sample the option takes, as the box's hint shows it.
    QString selectedPart() const;
    QString numericText() const;

private:
    void refreshSample(int step);
    void refreshPreview();

    AddressFile& m_file;
    int m_field;
    bool m_swap;
    SampleRecord m_sample;
    bool m_updating = false;
    QLineEdit* m_sampleBox;
    QCheckBox* m_fromEnd;
    QSpinBox* m_start;
    QRadioButton* m_toLast;
    QRadioButton* m_useLength;
    QSpinBox* m_length;
    QCheckBox* m_numeric;
    QLabel* m_numericLabel;
};

/// Sort settings ("Sorteer instellingen"): how keys are built, follow-up fields per field, and
/// the automatic sort. It does not sort.
class TSetSort2 final : public QDialog
{
    Q_OBJECT

public:
    TSetSort2(AddressFile& file, SampleRecord sample, QWidget* parent = nullptr);

    /// Edits the settings with the composition of field `col`; true when "&Ok" changed
    /// anything in the file.
    bool OpenSetSort(int col);
    /// Loads the controls as OpenSetSort does, without running the dialog.
    void prepare(int col);
    /// Copies the controls into the settings and writes them; true when the file changed.
    bool store();

    const sortkey::SortSettings& settings() const { return m_settings; }

    /// The row controls, for tests: `row` 0..3.
    QComboBox* fieldBox(int row) const { return m_rows[size_t(row)].field; }
    QCheckBox* swapBox(int row) const { return m_rows[size_t(row)].swap; }
    QCheckBox* reverseBox(int row) const { return m_rows[size_t(row)].reverse; }
    QLabel* summaryLabel(int row) const { return m_rows[size_t(row)].summary; }

private:
    struct Row
    {
        QLabel* caption = nullptr;
        QComboBox* field = nullptr;
        QCheckBox* swap = nullptr;
        QCheckBox* reverse = nullptr;
        QPushButton* options = nullptr;
        QLabel* summary = nullptr;
    };

    QWidget* buildGeneral();
    QWidget* buildAutomatic();
    QWidget* buildRows();
    void loadControls();
    void loadRows();
    void readRows();
    void fieldChosen(int row, int entry);
    /// Rows whose list shows "<Geen>" give their place to the rows below.
    void closeGaps();
    void editExtra(int row);
    int entryOfField(int field) const;
    int fieldOfEntry(int entry) const;
    void autoFieldChanged();

    AddressFile& m_file;
    SampleRecord m_sample;
    sortkey::SortSettings m_settings;
    QStringList m_entries;
    bool m_updating = false;

    QCheckBox* m_caseSensitive;
    QCheckBox* m_emptyLast;
    QCheckBox* m_numbers;
    QCheckBox* m_ignore;
    QLineEdit* m_ignored;
    QLabel* m_ignoredLabel;
    QCheckBox* m_foldAccents;
    QCheckBox* m_accentsLast;
    QComboBox* m_dateOrder;
    QComboBox* m_autoField;
    QCheckBox* m_afterOpen;
    QCheckBox* m_afterEdit;
    QComboBox* m_autoDirection;
    std::array<Row, sortkey::SortSettings::kRows> m_rows;
};

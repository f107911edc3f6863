#pragma once

#include "calc/numberhistory.h"

#include <QDialog>
#include <vector>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QWidget;

/// "Historie": the dated earlier values of a number field in one record, newest first, with
/// the trend of the selected value. "Herstel Waarde" hands the selected value back to the
/// caller, which stores it through the edit path; "Verwijder Waarde" removes an entry.
class THistoryNum final : public QDialog
{
    Q_OBJECT

public:
    /// `editable`: the field and the record may be edited (restore and delete are offered).
    THistoryNum(AddressFile& file, int field, int recordIndex, bool editable, MessageAsker& asker,
                QWidget* parent = nullptr);

    /// Shows the dialog; the value to restore, empty when none was chosen.
    QString Open();
    /// The value chosen with "Herstel Waarde" (empty when none).
    QString chosenValue() const { return m_chosen; }
    /// Whether an entry was removed (the record changed).
    bool historyChanged() const { return m_changed; }

    QTreeWidget* list() const { return m_list; }
    QLabel* trendLabel() const { return m_trend; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* statisticsButton() const { return m_statistics; }
    /// The values of the history in the order stored (what "Statistiek" computes over).
    std::vector<double> values() const;

    /// "Herstel Waarde": takes the selected value and closes.
    void restoreSelected();
    /// "Verwijder Waarde": asks, then removes the selected entry from the record.
    void deleteSelected();
    /// "Kopieer naar Klembord": the text put on the clipboard.
    QString copyToClipboard();
    /// Stores the side panel's choices in the field's options.
    void storeOptions();

    /// A day number as the list shows it.
    static QString dateText(double stamp);

protected:
    void done(int result) override;

private:
    void fill();
    void updateTrend();
    /// Index into m_entries of the selected row, -1 when none.
    int selectedEntry() const;

    AddressFile& m_file;
    int m_field;
    int m_record;
    bool m_editable;
    MessageAsker& m_asker;
    std::vector<numberhistory::Entry> m_entries; // oldest first, as stored
    numberhistory::Options m_options;
    QString m_chosen;
    bool m_changed = false;

    QTreeWidget* m_list;
    QLabel* m_trend;
    QPushButton* m_restore;
    QPushButton* m_delete;
    QPushButton* m_statistics;
    QWidget* m_panel;
    QSpinBox* m_maxItems;
    QSpinBox* m_minutes;
    QCheckBox* m_copyAll;
    QCheckBox* m_withDate;
    QCheckBox* m_numbered;
    QComboBox* m_reference;
};

#pragma once

#include "exchange/importmapping.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

/// "Gegevens importeren": the source columns of the text are paired with the fields of the
/// open file; a pair's field can be marked as the key that merges rows into existing records.
class ImportMappingDialog final : public QDialog
{
    Q_OBJECT

public:
    /// `selection`: records are selected, so "Selectie van records" can be chosen.
    ImportMappingDialog(ImportMapping& mapping, bool selection, QWidget* parent = nullptr);

    QListWidget* sourceList() const { return m_sources; }
    QListWidget* targetList() const { return m_targets; }
    QListWidget* pairList() const { return m_pairs; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* matchButton() const { return m_match; }
    QPushButton* keyButton() const { return m_key; }
    QComboBox* foundBox() const { return m_found; }
    QComboBox* lostBox() const { return m_lost; }
    /// Takes the options shown into the mapping, then closes.
    void accept() override;

private:
    void refresh();
    void updateGuidance();
    void storeOptions();

    ImportMapping& m_mapping;
    QListWidget* m_sources;
    QListWidget* m_targets;
    QListWidget* m_pairs;
    QLabel* m_guidance;
    QPushButton* m_import;
    QPushButton* m_remove;
    QPushButton* m_match;
    QPushButton* m_key;
    QCheckBox* m_once;
    QRadioButton* m_newRecords;
    QRadioButton* m_selection;
    QGroupBox* m_keyOptions;
    QComboBox* m_found;
    QComboBox* m_lost;
    QCheckBox* m_selectChanged;
    QPushButton* m_ok;
};

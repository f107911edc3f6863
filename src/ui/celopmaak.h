#pragma once

#include "calc/veldvoorwaarde.h"

#include <QDialog>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

/// The conditional formatting dialog ("Voorwaardelijke veld opmaak"): the rules of one source
/// field at a time, stored into the file's rule list as the user moves between them.
class TCelOpmaak final : public QDialog
{
    Q_OBJECT

public:
    TCelOpmaak(AddressFile& file, MessageAsker* asker, QWidget* parent = nullptr);

    /// The current record (list index, -1 none) and column field, for "Opmaak voor huidig
    /// record/veld".
    void setCurrent(int index, int field);
    /// Shows the dialog for `field`; true on "OK".
    bool open(int field);
    /// "OK" with a rule that selects records, and the question answered with Yes.
    bool selectRecords() const { return m_selectRecords; }
    /// The source field shown last.
    int sourceField() const { return m_source; }

    // For tests and the keyboard: the controls by role.
    QComboBox* sourceBox() const { return m_sourceBox; }
    QComboBox* operatorBox() const { return m_operator; }
    QComboBox* targetBox() const { return m_target; }
    QLineEdit* firstValue() const { return m_value1; }
    QLineEdit* secondValue() const { return m_value2; }
    /// Stores the rule shown and shows the next one of the same source (or an empty one).
    void next();
    void previous();

private:
    void showSource(int field, int position = 0);
    void showRule();
    bool storeRule();
    void updateControls();
    void updateSample();
    void deleteRule();
    void findNextSource();
    void accept() override;
    bool ask(const QString& text);
    void tell(const QString& text);
    /// Indices into the rule list of the rules of the shown source field.
    std::vector<int> rulesOfSource() const;
    voorwaarde::Kind kind() const;
    bool isFilter() const;
    bool yearFirst() const;
    QString dateToShown(const QString& stored) const;
    QString dateToStored(const QString& shown) const;

    AddressFile& m_file;
    MessageAsker* m_asker;
    int m_index = -1;
    int m_currentField = 0;
    int m_source = 0;
    int m_position = 0; // among the rules of the source; == their count: a new rule
    bool m_loading = false;
    bool m_selectRecords = false;
    bool m_ownCell = false;
    qint32 m_background = 0xFFFFFF;
    qint32 m_textColour = 0;

    QCheckBox* m_forCell;
    QComboBox* m_sourceBox;
    QGroupBox* m_ruleGroup;
    QComboBox* m_operator;
    QLineEdit* m_value1;
    QLabel* m_andLabel;
    QLineEdit* m_value2;
    QPushButton* m_filterButton;
    QComboBox* m_target;
    QCheckBox* m_backgroundBox;
    QCheckBox* m_textColourBox;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_strike;
    QCheckBox* m_underline;
    QCheckBox* m_select;
    QCheckBox* m_allFields;
    QCheckBox* m_matchCase;
    QCheckBox* m_onEditScreen;
    QLabel* m_choiceLabel;
    QComboBox* m_choice;
    QLabel* m_sample;
};

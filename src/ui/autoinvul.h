#pragma once

#include <QDialog>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;
class RecordEditor;

/// The auto-fill dialog ("Veld automatisch invullen"): the rule of one target field, and
/// optionally applying it to every existing record.
class TAutoInvul final : public QDialog
{
    Q_OBJECT

public:
    TAutoInvul(AddressFile& file, RecordEditor& editor, MessageAsker* asker,
               QWidget* parent = nullptr);
    /// Shows the dialog; true when a rule changed or records were filled.
    bool Open();
    /// Stores the rule of the chosen target; with "Veld van bestaande records vernieuwen" it
    /// fills the existing records after the question. Returns the records filled (-1: the
    /// question was answered No, nothing changed).
    int applyRule();
    /// The records the last applyRule filled.
    int filled() const { return m_filled; }

private:
    void loadTarget();

    AddressFile& m_file;
    RecordEditor& m_editor;
    MessageAsker* m_asker;
    int m_filled = 0;
    QComboBox* m_target;
    QComboBox* m_activation;
    QRadioButton* m_whenEmpty;
    QRadioButton* m_always;
    QRadioButton* m_equal;
    QRadioButton* m_firstChars;
    QSpinBox* m_chars;
    QCheckBox* m_sameCase;
    QCheckBox* m_copyActivation;
    QCheckBox* m_emptySources;
    QComboBox* m_direction;
    QCheckBox* m_existing;
};

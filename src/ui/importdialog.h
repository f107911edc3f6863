#pragma once

#include "exchange/importtarget.h"

#include <QDialog>

class AddressFile;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

/// The text import dialog: how the text is split, a preview of its first lines as records,
/// and the choice between a new address file ("&Openen") and adding to the open one
/// ("Toe&voegen ...", whose columns are then paired with fields in the mapping dialog).
class ImportDialog final : public QDialog
{
    Q_OBJECT

public:
    enum Choice
    {
        Cancelled,
        NewFile,
        Append,
    };

    /// `target`: the open file records may be added to (nullptr: only a new file);
    /// `fileName` empty: the text comes from the clipboard.
    ImportDialog(const QString& text, const QString& fileName, const AddressFile* target,
                 QWidget* parent = nullptr);

    ImportSettings settings() const;
    Choice choice() const { return m_choice; }
    /// Takes a choice as its button would (for the program's own use and tests).
    void choose(Choice choice);

    QTableWidget* preview() const { return m_preview; }

private:
    void load(const ImportSettings& s);
    void refreshPreview();

    const AddressFile* m_target;
    QStringList m_previewLines;
    ImportSettings m_guessed;
    Choice m_choice = Cancelled;
    QButtonGroup* m_separator = nullptr;
    QLineEdit* m_other = nullptr;
    QCheckBox* m_header = nullptr;
    QCheckBox* m_numbers = nullptr;
    QCheckBox* m_useQuote = nullptr;
    QLineEdit* m_quote = nullptr;
    QSpinBox* m_skip = nullptr;
    QTableWidget* m_preview = nullptr;
    QPushButton* m_append = nullptr;
};

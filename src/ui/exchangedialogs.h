#pragma once

#include "exchange/bevestig.h"
#include "exchange/fieldoperations.h"
#include "exchange/fieldsplit.h"

#include <QDialog>

#include <functional>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class RecordEditor;

/// The confirmation of one change of a bulk run ("Bevestig"): "&Ja", "Ja, All&es", "&Nee",
/// "&Annuleren". Before it shows, the grid is moved to the record and field.
class TBevestigDialog final : public QDialog, public ConfirmAsker
{
    Q_OBJECT

public:
    using ShowRecord = std::function<void(int recordIndex, int field)>;
    TBevestigDialog(ShowRecord show, QWidget* parent = nullptr);

    ConfirmAnswer confirm(const ConfirmRequest& request) override;
    /// Fills the dialog as `confirm` does, without running it.
    void prepare(const ConfirmRequest& request);

private:
    ShowRecord m_show;
    ConfirmAnswer m_answer = ConfirmAnswer::Cancel;
    QLabel* m_field;
    QLabel* m_current;
    QLabel* m_inLabel;
    QLabel* m_new;
};

/// "Veld bewerkingen": the field, the range and search and replace or one of the other
/// operations.
class TspecialDialog final : public QDialog
{
    Q_OBJECT

public:
    /// `remembered` is restored when its field is `currentField`.
    TspecialDialog(const AddressFile& file, int currentField, bool recordsSelected,
                   const FieldOpSettings* remembered, QWidget* parent = nullptr);

    FieldOpSettings settings() const;

private:
    void fieldChosen();
    void operationChosen();

    const AddressFile& m_file;
    QComboBox* m_fields;
    QCheckBox* m_allFields;
    QRadioButton* m_current;
    QRadioButton* m_selection;
    QRadioButton* m_all;
    QRadioButton* m_replace;
    QRadioButton* m_other;
    QLineEdit* m_find;
    QLineEdit* m_replacement;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
    QCheckBox* m_noOverflow;
    QListWidget* m_operations;
};

/// "Record(s) naar klembord kopiëren": the fields, record or text form, the separator and
/// the text options.
class TCopyPastDialog final : public QDialog
{
    Q_OBJECT

public:
    struct Choice
    {
        QList<int> fields;
        bool asText = false;
        int separator = 0;
        bool selection = false;
        bool quotes = false;
        bool removeLineBreaks = false;
    };

    /// `selected` records are selected; `filterOn` offers "Filter selectie".
    TCopyPastDialog(const AddressFile& file, int selected, bool filterOn, const Choice& start,
                    MessageAsker* ask, QWidget* parent = nullptr);
    Choice choice() const;

private:
    void modeChanged();

    QListWidget* m_fields;
    QRadioButton* m_record;
    QRadioButton* m_text;
    QList<QRadioButton*> m_separators;
    QCheckBox* m_selection;
    QCheckBox* m_quotes;
    QCheckBox* m_removeLineBreaks;
    int m_selected;
    MessageAsker* m_ask;
};

/// "Velden splitsen / samenvoegen / Tekst invoegen": source, the part of its text, what to
/// do with it and where it goes.
class TVeldSplitDialog final : public QDialog
{
    Q_OBJECT

public:
    TVeldSplitDialog(const RecordEditor& editor, int currentField, bool recordsSelected,
                     QWidget* parent = nullptr);
    SplitSettings settings() const;

private:
    void update();

    const AddressFile& m_file;
    QRadioButton* m_fromField;
    QRadioButton* m_insert;
    QComboBox* m_source;
    QLineEdit* m_insertText;
    QComboBox* m_target;
    QRadioButton* m_startFirst;
    QRadioButton* m_startPosition;
    QRadioButton* m_startSearch;
    QSpinBox* m_startNumber;
    QLineEdit* m_startText;
    QCheckBox* m_startBack;
    QSpinBox* m_startPlus;
    QRadioButton* m_endLast;
    QRadioButton* m_endLength;
    QRadioButton* m_endSearch;
    QSpinBox* m_endNumber;
    QLineEdit* m_endText;
    QCheckBox* m_endBack;
    QSpinBox* m_endPlus;
    QRadioButton* m_copy;
    QRadioButton* m_move;
    QRadioButton* m_clear;
    QRadioButton* m_placeAppend;
    QRadioButton* m_placePosition;
    QRadioButton* m_placeSearch;
    QSpinBox* m_placeNumber;
    QLineEdit* m_placeText;
    QCheckBox* m_placeBack;
    QSpinBox* m_placePlus;
    QLineEdit* m_before;
    QLineEdit* m_after;
    QRadioButton* m_current;
    QRadioButton* m_selection;
    QRadioButton* m_all;
};

#pragma once

#include "print/listsettings.h"

#include <QDialog>
#include <functional>
#include <map>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

/// The list settings dialog ("Lijst instellingen"): every setting of the record list over a
/// working copy, stored on "&Ok".
class TFlijstSet final : public QDialog
{
    Q_OBJECT

public:
    /// Opening modes: the page shown first.
    enum Mode
    {
        FirstPage = 0,
        FontPage = 1,   // "Alg&emeen" with the font dialog
        FieldPage = 2,  // "&Veld instellingen"
        SearchPage = 3, // "&Snel zoeken"
    };

    /// `field` is the field shown first on the field page (0: the first listed).
    TFlijstSet(AddressFile& file, int field, MessageAsker* asker, QWidget* parent = nullptr);

    /// Shows the dialog; the `listsettings::Rebuild` bits of what the grid must redo, 0 when
    /// it was cancelled.
    quint32 Open(int mode);
    /// Whether anything stored differs from before (valid after `Open`).
    bool changed() const { return m_changed; }
    /// Opens the conditional formatting of a field (set by the main window).
    std::function<void(int field)> openFieldFormat;

    QTabWidget* tabs() const { return m_tabs; }
    const listsettings::ListSettingsCopy& workingCopy() const { return m_copy; }

private:
    QWidget* buildFieldPage();
    QWidget* buildGeneralPage();
    QWidget* buildSearchPage();
    QWidget* buildEditPage();
    QWidget* buildColumnsPage();
    QWidget* buildIndexPage();
    QWidget* buildHeaderPage();
    QCheckBox* boundBox(const char* text);
    QComboBox* boundChoice(const char* text, const QStringList& entries);

    void loadField(int field);
    void storeField();
    void loadGeneral();
    void storeGeneral();
    void refreshColumns();
    void refreshIndex();
    void storeIndexEdit();
    void chooseFont();
    void accept() override;
    /// A message of the index page; true for "Ja".
    bool message(const QString& title, const QString& text, bool question);

    AddressFile& m_file;
    MessageAsker* m_asker;
    quint32 m_rebuild = 0;
    listsettings::ListSettingsCopy m_copy;
    bool m_changed = false;
    bool m_fontOnOpen = false;
    int m_field = 0; // the field the field page shows
    QTabWidget* m_tabs;

    // Field page.
    QComboBox* m_fieldList = nullptr;
    QCheckBox* m_autoWidth = nullptr;
    QSpinBox* m_width = nullptr;
    QCheckBox* m_windowColour = nullptr;
    QPushButton* m_colourSample = nullptr;
    qint32 m_colour = -1;
    QLineEdit* m_hint = nullptr;
    std::vector<std::pair<const listsettings::FieldBinding*, QWidget*>> m_fieldControls;
    QFormLayout* m_values = nullptr;
    QSpinBox* m_minRows = nullptr;
    QLineEdit* m_dateFormat = nullptr;
    QLabel* m_dateLabel = nullptr;
    QCheckBox* m_showAge = nullptr;
    std::vector<QCheckBox*> m_ageUnits;
    QWidget* m_agePanel = nullptr;
    QCheckBox* m_currencyBox = nullptr;
    QLineEdit* m_currency = nullptr;
    QLabel* m_decimalsLabel = nullptr;
    QSpinBox* m_decimals = nullptr;
    QCheckBox* m_fixedDecimals = nullptr;
    QCheckBox* m_leadingZeros = nullptr;
    QSpinBox* m_zeroDigits = nullptr;
    QLabel* m_separatorLabel = nullptr;
    QComboBox* m_separator = nullptr;

    // General, search and edit pages.
    std::map<const listsettings::Binding*, QCheckBox*> m_boxes;
    std::map<const listsettings::Binding*, QComboBox*> m_choices;
    QCheckBox* m_autoRowHeight = nullptr;
    QSpinBox* m_rowHeight = nullptr;
    QSpinBox* m_frozen = nullptr;
    QLineEdit* m_yesChar = nullptr;
    QLineEdit* m_noChar = nullptr;
    QComboBox* m_searchColumn = nullptr;
    QLabel* m_fontSample = nullptr;

    // Columns page.
    QListWidget* m_available = nullptr;
    QListWidget* m_chosen = nullptr;

    // Index page.
    QListWidget* m_indexList = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_condition = nullptr;
    QLineEdit* m_indexHint = nullptr;
    QComboBox* m_indexField = nullptr;
    QCheckBox* m_withDigits = nullptr;
    QCheckBox* m_sortIndex = nullptr;
    QComboBox* m_position = nullptr;
    QCheckBox* m_filterInStatus = nullptr;
    QCheckBox* m_subjectInHint = nullptr;
    int m_indexRow = -1;

    // Header page.
    std::array<QLineEdit*, 3> m_headerTexts{};
    QLabel* m_headerSample = nullptr;
};

#pragma once

#include "edit/editscreensettings.h"

#include <QDialog>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

/// The edit-screen settings ("Bewerkscherm instellingen"): font, colours, background picture,
/// extra text labels and the tool-bar buttons of the edit screen.
class TBSopties final : public QDialog
{
    Q_OBJECT

public:
    TBSopties(AddressFile& file, MessageAsker* asker, QWidget* parent = nullptr);

    /// Shows the dialog; on OK the settings are written to the file. True when the file
    /// changed.
    bool Open();
    /// Writes the settings as they stand to the file (what OK does); true when it changed.
    bool apply();

    const editscreen::Settings& settings() const { return m_settings; }
    QTabWidget* pages() const { return m_pages; }
    /// "Label toevoegen": a new extra label with the text of the entry box.
    bool addLabel();
    /// "Verwijderen": deletes the selected label after the question.
    bool removeLabel();
    QLineEdit* labelText() const { return m_labelText; }
    QListWidget* labelList() const { return m_labelList; }
    /// "Tabbladen": the page names as the list shows them.
    QListWidget* tabList() const { return m_tabList; }
    QLineEdit* tabName() const { return m_tabName; }
    QLineEdit* pictureFile() const { return m_pictureFile; }
    QComboBox* pictureStyle() const { return m_pictureStyle; }

private:
    QWidget* makeScreenPage();
    QWidget* makeLabelPage();
    QWidget* makeButtonPage();
    QWidget* makeTabPage();
    void showTabs();
    std::vector<editscreen::TabPage>& editedPages();
    void showFont();
    void showBackground();
    void backgroundChanged();
    void showPicture();
    void pictureChanged();
    void showLabels();
    void showLabel();
    void labelChanged();
    void sizeChanged(QSpinBox* box);
    bool pickColour(QString& name);
    editscreen::FreeLabel* currentLabel();

    AddressFile& m_file;
    MessageAsker* m_asker;
    editscreen::Settings m_settings;
    bool m_filling = false;
    double m_ratio = 0; // width / height while "--X--" locks them

    QTabWidget* m_pages;
    QLabel* m_fontName;
    QCheckBox* m_standardColour;
    QCheckBox* m_ownReadOnly;
    QPushButton* m_readOnlyColour;
    QGroupBox* m_backgroundBox;
    QComboBox* m_backgroundTarget;
    QRadioButton* m_windowColour;
    QRadioButton* m_ownColour;
    QPushButton* m_backgroundColour;
    QLineEdit* m_pictureFile;
    QComboBox* m_pictureStyle;
    QSpinBox* m_top;
    QSpinBox* m_left;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QCheckBox* m_lockRatio;
    QCheckBox* m_editOnly;
    QCheckBox* m_allPages;
    QListWidget* m_labelList;
    QLineEdit* m_labelText;
    QComboBox* m_labelSize;
    QComboBox* m_labelStyle;
    QComboBox* m_labelUse;
    QPushButton* m_labelColour;
    QListWidget* m_tabList;
    QLineEdit* m_tabName;
    QComboBox* m_tabUse;
    QList<QCheckBox*> m_buttons; // tool-bar buttons shown, in the order of their bits
    QCheckBox* m_gradient;
};

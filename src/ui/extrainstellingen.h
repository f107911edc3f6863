#pragma once

#include "storage/extrasettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;

/// The settings dialog "Extra instellingen": the installation's settings and, with a file
/// open, the file's own, on the pages "&Beveiliging", "&Extra", "&Thema", "Bestands&locaties"
/// and "&Speciaal bewaren".
class TExtraInstellingen final : public QDialog
{
    Q_OBJECT

public:
    /// `protectionMode` is shown on the first page (-1 without a file); `holidayFile` is the
    /// holiday list "Feestdagen..." edits.
    TExtraInstellingen(const ExtraSettings& settings, int protectionMode, QString holidayFile,
                       QWidget* parent = nullptr);

    /// The settings as the dialog holds them.
    ExtraSettings settings() const;
    /// Whether the holiday list was saved from the dialog.
    bool holidaysChanged() const { return m_holidaysChanged; }
    const QString& holidayFile() const { return m_holidayFile; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    void editHolidays();

    ExtraSettings m_base;
    QString m_holidayFile;
    bool m_holidaysChanged = false;
    QTabWidget* m_tabs;
    QCheckBox* m_autoSave;
    QSpinBox* m_autoMinutes;
    QRadioButton* m_autoAsks;
    QComboBox* m_start;
    QListWidget* m_notify;
    std::vector<std::pair<QCheckBox*, quint32>> m_optionBoxes; // box, bit (set when ticked)
    std::vector<std::pair<QCheckBox*, quint32>> m_offBoxes;    // box, bit (set when not)
    QCheckBox* m_template;
    QSpinBox* m_update;
    QComboBox* m_theme;
    QCheckBox* m_themeNotOnList;
    QCheckBox* m_themeInFile;
    QLineEdit* m_work;
    QLineEdit* m_data;
    QLineEdit* m_help;
    QComboBox* m_shadow;
    QSpinBox* m_shadowProfile;
    QLineEdit* m_shadowFolder;
};

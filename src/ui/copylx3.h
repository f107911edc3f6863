#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

/// "Kopieer huidig bestand": where to copy the open file to and how (copy, keep in step,
/// gather the external files next to it).
class TCopyLX3 final : public QDialog
{
    Q_OBJECT

public:
    /// `fileFolder` is the open file's folder, `proposed` the folder offered first.
    /// `externalOffered`: the check box is enabled (file fields exist); `gatherOffered`: the
    /// third mode is enabled; `copyOnly`: a read-only file or a copy out of a protected
    /// folder can only be copied.
    TCopyLX3(const QString& caption, const QString& fileFolder, const QString& proposed,
             int lastMode, bool externalOffered, bool gatherOffered, bool copyOnly,
             QWidget* parent = nullptr);

    QString targetFolder() const;
    /// 0 copy, 1 synchronise, 2 gather.
    int mode() const;
    bool copyExternal() const;
    QPushButton* okButton() const { return m_ok; }
    QLineEdit* folderEdit() const { return m_folder; }

private:
    void updateState();

    QString m_fileFolder;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QButtonGroup* m_modes;
    QCheckBox* m_external;
    QPushButton* m_ok;
    bool m_externalOffered;
};

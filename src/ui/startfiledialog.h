#pragma once

#include <QDialog>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QListWidget;
class QPushButton;
class RecordEditor;

/// "Open [veld]": the files named in a file field of one record: open one or its folder, link
/// new files (copied next to the address file when wanted), or delete one (the whole line
/// from the value, the file to the trash after a confirmation).
class TStartFile final : public QDialog
{
    Q_OBJECT

public:
    /// `folder`: the address file's folder (empty for a file without a name).
    TStartFile(AddressFile& file, RecordEditor& editor, MessageAsker& asker, QString folder,
               int record, int field, QWidget* parent = nullptr);

    /// Shows the dialog; true when it ended through one of its actions.
    bool Open();

    /// Opens the chosen name (`folder`: its folder); false when it was refused.
    bool openChosen(bool folder);
    /// Links `paths` to the field as "&Bestand instellen ..." does after the file dialog.
    bool linkFiles(const QStringList& paths);
    /// "Bestand Verwijderen" for the chosen name.
    bool deleteChosen();

    QListWidget* names() const { return m_names; }
    QCheckBox* storePathBox() const { return m_storePath; }
    QCheckBox* addFilesBox() const { return m_addFiles; }
    /// Hands a URL to the desktop; tests replace it.
    std::function<bool(const QUrl&)> openUrl;

private:
    QString value() const;
    bool store(const QString& value);
    void refresh();
    void storeOptions();

    AddressFile& m_file;
    RecordEditor& m_editor;
    MessageAsker& m_asker;
    QString m_folder;
    int m_record;
    int m_field;
    bool m_acted = false;
    QListWidget* m_names;
    QCheckBox* m_storePath;
    QCheckBox* m_addFiles;
    QPushButton* m_open;
    QPushButton* m_openFolder;
    QPushButton* m_link;
    QPushButton* m_delete;
};

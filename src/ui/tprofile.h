#pragma once

#include "storage/profilefile.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class AddressFileHeader;
class MessageAsker;

/// The profile dialog: the profiles of one kind in the address file's profile file; saves the
/// current settings as a new or existing profile, applies, renames or deletes one.
class TProfile final : public QDialog
{
    Q_OBJECT

public:
    /// Makes the payload of the current settings and fills in the item's kind, options and
    /// extras. `parts` are the list view parts chosen (kind 3).
    using Saver = std::function<QByteArray(ProfileItem& item, quint32 parts)>;
    /// Applies a payload; false with a Dutch message when it does not fit.
    using Applier =
        std::function<bool(const ProfileItem& item, const QByteArray& data, QString* error)>;

    TProfile(QString path, qint32 fileId, AddressFileHeader& header, MessageAsker* asker,
             QWidget* parent = nullptr);

    /// Mode 0: the dialog with saving (unless `canSave` is false); the number of the item
    /// applied (1-based among the kind's items), -1 when none.
    int Open(int kind, int mode, bool canSave, Saver save, Applier apply);
    /// Whether settings were applied or a profile was saved (the file's header changed).
    bool changedFile() const { return m_changed; }
    /// The parts of a list view profile, in bit order.
    static QStringList listViewParts();

    QListWidget* list() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }

private:
    void refresh();
    void saveCurrent();
    void applyChosen();
    void deleteChosen();
    bool report(const QString& text);

    QString m_path;
    qint32 m_fileId;
    AddressFileHeader& m_header;
    MessageAsker* m_asker;
    ProfileFile m_profiles;
    int m_kind = 0;
    int m_result = -1;
    bool m_changed = false;
    Saver m_save;
    Applier m_apply;
    QListWidget* m_list;
    QLineEdit* m_name;
    QPushButton* m_saveButton;
    QCheckBox* m_sorted;
    QCheckBox* m_afterOpening;
    QListWidget* m_parts;
    std::vector<ProfileItem> m_shown;
};

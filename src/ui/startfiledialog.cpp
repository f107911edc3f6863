/*
 * Shows the names held in one record's file field and lets the user open a name or its folder,
 * link newly chosen files into the value (optionally copying them into the address file's folder),
 * or remove a name and send its file to the trash. The open, link and delete buttons each close
 * the dialog and set m_acted when their action succeeds, so Open reports whether one finished;
 * opening the folder leaves the dialog open. The value is read from the record each time through
 * value() and written back only through the record editor in store(). The two check boxes mirror
 * two bits of the field definition's flags2 byte and are written back by storeOptions only after a
 * successful link or delete.
 */
#include "startfiledialog.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "links/filefield.h"
#include "links/openlink.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
constexpr quint8 kNoPathBit = 0x40; // FieldDef byte 53: names stored without their folder
constexpr quint8 kNoAddBit = 0x80;  // FieldDef byte 53: "Bestanden toevoegen" off

// True for a field of type 7 or one whose value32 exceeds 1; only such fields, when editable, get
// an enabled "Bestanden toevoegen" box.
bool isMultiLine(const AddressFile& file, int field)
{
    const FieldDef& d = file.fields.at(field);
    return d.type() == 7 || d.value32() > 1;
}
} // namespace

TStartFile::TStartFile(AddressFile& file, RecordEditor& editor, MessageAsker& asker, QString folder,
                       int record, int field, QWidget* parent)
    : QDialog(parent), m_file(file), m_editor(editor), m_asker(asker), m_folder(std::move(folder)),
      m_record(record), m_field(field)
{
    setWindowTitle(QStringLiteral("Open [") + file.plainFieldName(field) + u']');
    // The default hands the URL to the desktop; replacing openUrl lets openChosen run without
    // starting another program.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_names = new QListWidget;
    m_open = new QPushButton(QStringLiteral("&Open bestand"));
    m_openFolder = new QPushButton(QStringLiteral("Map van bestand openen"));
    m_link = new QPushButton(QStringLiteral("&Bestand instellen ..."));
    m_delete = new QPushButton(QStringLiteral("Bestand Verwijderen"));
    auto* close = new QPushButton(QStringLiteral("&Sluiten"));
    const quint8 flags2 = file.fields.at(field).flags2();
    m_storePath = new QCheckBox(QStringLiteral("Pad naar bestand opslaan"));
    // The box is the inverse of kNoPathBit: checked means names are stored with their folder.
    m_storePath->setChecked(!(flags2 & kNoPathBit));
    m_addFiles = new QCheckBox(QStringLiteral("Bestanden toevoegen"));
    const bool editable = !m_editor.isFieldReadOnly(record, field);
    const bool multi = editable && isMultiLine(file, field);
    // Add-files is checked only for an editable multi-line field whose no-add bit is clear. A
    // disabled box is unchecked, so storeOptions sets kNoAddBit for such a field after any link or
    // delete.
    m_addFiles->setChecked(multi && !(flags2 & kNoAddBit));
    m_addFiles->setEnabled(multi);
    // A read-only field cannot be linked; deleting is also gated on this in refresh.
    m_link->setEnabled(editable);

    auto* buttons = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_openFolder),
                       static_cast<QWidget*>(m_link), static_cast<QWidget*>(m_delete),
                       static_cast<QWidget*>(m_storePath), static_cast<QWidget*>(m_addFiles)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_names, 1);
    layout->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, [this] {
        if (openChosen(false)) {
            m_acted = true;
            accept();
        }
    });
    // Activating a name goes through the open button's click, so it takes the same path, including
    // closing on success.
    connect(m_names, &QListWidget::itemActivated, m_open, &QPushButton::click);
    connect(m_openFolder, &QPushButton::clicked, this, [this] { openChosen(true); });
    connect(m_link, &QPushButton::clicked, this, [this] {
        // The file dialog starts in the address file's folder, or in the home folder when the
        // address file has none.
        const QString start = m_folder.isEmpty() ? QDir::homePath() : m_folder;
        QStringList chosen;
        // Several files can be picked only while add-files is checked; otherwise one file is
        // picked, and a cancelled pick leaves the list empty so nothing is linked.
        if (m_addFiles->isChecked())
            chosen = QFileDialog::getOpenFileNames(
                this, QStringLiteral("Koppeling naar bestand instellen"), start);
        else if (const QString one = QFileDialog::getOpenFileName(
                     this, QStringLiteral("Koppeling naar bestand instellen"), start);
                 !one.isEmpty())
            chosen = {one};
        if (!chosen.isEmpty() && linkFiles(chosen)) {
            m_acted = true;
            accept();
        }
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (deleteChosen()) {
            m_acted = true;
            accept();
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_names, &QListWidget::currentRowChanged, this, [this] { refresh(); });
    refresh();
    // Selecting row 0 here makes the first name the target of open, delete and replace.
    m_names->setCurrentRow(0);
}

// Read anew on each call so that it reflects what store wrote.
QString TStartFile::value() const
{
    return m_file.records.RecordAt(m_record).VeldStr(m_field).toText();
}

bool TStartFile::store(const QString& v)
{
    // Succeeds only when the record editor reports the text stored; callers stop on false and
    // leave the check box bits unwritten.
    return m_editor.commitText(m_record, m_field, v).stored;
}

void TStartFile::refresh()
{
    const int row = m_names->currentRow();
    const QStringList names = filefield::names(value());
    // The list is rebuilt only when the number of names differs from the items shown; otherwise
    // items and selection stay as they are.
    if (m_names->count() != names.size()) {
        m_names->clear();
        m_names->addItems(names);
    }
    // Counts as chosen when a row is current, or when none was current before and names exist: on
    // the constructor's first call row is -1 and a value with one name still enables the buttons
    // before row 0 is selected.
    const bool chosen = m_names->currentRow() >= 0 || (row < 0 && !names.isEmpty());
    m_open->setEnabled(chosen);
    m_openFolder->setEnabled(chosen);
    m_delete->setEnabled(chosen && !m_editor.isFieldReadOnly(m_record, m_field));
}

// Returns true only when the desktop took the URL. A refused plan shows its reason as a warning, a
// failing openUrl shows the InvalidReference message, and having no current item returns false
// silently.
bool TStartFile::openChosen(bool folder)
{
    const QListWidgetItem* item = m_names->currentItem();
    if (!item)
        return false;
    const OpenPlan plan = planFile(item->text(), m_folder, folder);
    if (plan.kind == OpenPlan::Refused) {
        m_asker.ask(makeMessageRequest(windowTitle(), plan.reason, messageoption::kWarning));
        return false;
    }
    if (!openUrl(plan.url)) {
        ShowMessageCode(m_asker, int(MessageCode::InvalidReference));
        return false;
    }
    return true;
}

// Builds the new value in v one path at a time and stores it once at the end. A Cancel answer to
// any question abandons every path, leaving the record unchanged, while a failed copy skips only
// its own path. `shown` is the selected name, the one a replace swaps out.
bool TStartFile::linkFiles(const QStringList& paths)
{
    QString v = value();
    const QString shown = m_names->currentItem() ? m_names->currentItem()->text() : QString();
    // The cleaned folder path, or empty when the address file has no folder.
    const QString own = m_folder.isEmpty() ? QString() : QDir::cleanPath(m_folder);
    for (const QString& path : paths) {
        const QFileInfo info(path);
        QString name = info.absoluteFilePath();
        // Example: own "/data" and path "/data/a.pdf" is not elsewhere, so with the store-path box
        // unchecked the bare name "a.pdf" is stored without questions. Without an own folder every
        // file counts as elsewhere.
        const bool elsewhere = own.isEmpty() || QDir::cleanPath(info.absolutePath()) != own;
        if (!m_storePath->isChecked() && !elsewhere) {
            name = info.fileName();
        } else if (!m_storePath->isChecked()) {
            const MessageAnswer a = m_asker.ask(makeMessageRequest(
                QStringLiteral("Link naar: ") + info.fileName(),
                QStringLiteral("Locatie van het te koppelen bestand is niet gelijk aan\nde map "
                               "van ") +
                    m_file.plainFieldName(m_field) +
                    QStringLiteral(" \nBestandsnaam zonder pad "
                                   "verwijzing opslaan ?"),
                messageoption::kYesNo | messageoption::kCancel, 3500));
            if (a.result == MessageResult::Cancel)
                return false;
            // A Yes to the copy question copies the file into own. A No stores only the bare name
            // and leaves the file where it is.
            if (a.result == MessageResult::Yes && !own.isEmpty()) {
                const MessageAnswer copy =
                    m_asker.ask(makeMessageRequest(QStringLiteral("Link naar: ") + info.fileName(),
                                                   QStringLiteral("Bestand \"") + info.fileName() +
                                                       QStringLiteral("\" Naar de map van:\n") +
                                                       own + QStringLiteral(" kopiëren?"),
                                                   messageoption::kYesNo | messageoption::kCancel));
                if (copy.result == MessageResult::Cancel)
                    return false;
                name = info.fileName();
                if (copy.result == MessageResult::Yes) {
                    bool overwrite = false;
                    // The overwrite question comes only when the target exists and the field
                    // already names it. An existing target that the field does not name gets a
                    // different name below without asking.
                    if (QFileInfo::exists(QDir(own).filePath(name)) &&
                        filefield::names(v).contains(name)) {
                        // The field already names this file: overwrite it or make a new name.
                        const MessageAnswer same = m_asker.ask(makeMessageRequest(
                            QStringLiteral("Link naar: ") + info.fileName(),
                            QStringLiteral("Bestand \"") + name +
                                QStringLiteral("\" bestaat al.\nBestaand bestand overschrijven ?"),
                            messageoption::kYesNo | messageoption::kCancel));
                        if (same.result == MessageResult::Cancel)
                            return false;
                        overwrite = same.result == MessageResult::Yes;
                    }
                    // When not overwriting, an existing target is avoided by taking the name
                    // filefield::freeName returns for own.
                    if (!overwrite && QFileInfo::exists(QDir(own).filePath(name)))
                        name = filefield::freeName(own, name);
                    const QString target = QDir(own).filePath(name);
                    // QFile::copy does not replace an existing file, so the target is removed
                    // first. The canonical path check keeps the source file from being deleted
                    // when the source is the target itself.
                    if (overwrite &&
                        QFileInfo(target).canonicalFilePath() != info.canonicalFilePath())
                        QFile::remove(target);
                    // An empty name or a failed copy shows a warning and moves on to the next
                    // path; nothing is added for this one.
                    if (name.isEmpty() || !QFile::copy(path, target)) {
                        m_asker.ask(makeMessageRequest(windowTitle(),
                                                       QStringLiteral("Kopiëren ") + path +
                                                           QStringLiteral(" mislukt!"),
                                                       messageoption::kWarning, -1, 15000));
                        continue;
                    }
                }
            }
        }
        if (filefield::names(v).contains(name))
            continue; // already linked (a copy that overwrote its file)
        // Names are added without asking while the value is empty or add-files is checked;
        // otherwise the user picks between adding and replacing the selected name.
        bool add = v.isEmpty() || m_addFiles->isChecked();
        if (!add) {
            MessageRequest choice = makeMessageRequest(
                QStringLiteral("Link naar: ") + info.fileName(), QString(),
                messageoption::kChoice | messageoption::kCancel, 3500, 0, MessageResult::Cancel);
            const QString field = m_file.plainFieldName(m_field);
            choice.choiceCaption = QStringLiteral("Link naar: ") + info.fileName();
            choice.choices = {QStringLiteral("Bestand toevoegen aan veld ") + field,
                              QStringLiteral("Vervang geselecteerde tekst in veld ") + field};
            const MessageAnswer answer = m_asker.ask(choice);
            if (answer.result == MessageResult::Cancel)
                return false;
            // Radio 0 is "toevoegen". When the value was only the selected name, add-files gets
            // checked (if enabled), so later paths in this call are added without the question and
            // storeOptions records the choice.
            add = answer.radio == 0;
            if (add && v.trimmed() == shown.trimmed())
                m_addFiles->setChecked(m_addFiles->isEnabled());
        }
        // Replace swaps the selected name for the new one; with several paths, each later replace
        // looks for the same selected name again.
        v = add ? filefield::addName(v, name) : filefield::replaceName(v, shown, name);
    }
    // The check box bits are written only after the value was stored.
    if (!store(v))
        return false;
    storeOptions();
    return true;
}

// The name leaves the value before the disk is touched: when the store fails the file stays where
// it is. The confirmation defaults to No, and any other answer than Yes does nothing.
bool TStartFile::deleteChosen()
{
    const QListWidgetItem* item = m_names->currentItem();
    if (!item)
        return false;
    const QString name = item->text();
    const MessageAnswer a = m_asker.ask(makeMessageRequest(
        QStringLiteral("Bestand Verwijderen"), QStringLiteral("Verwijder: \r\r") + name,
        messageoption::kYesNo | messageoption::kQuestion, -1, 0, MessageResult::No));
    if (a.result != MessageResult::Yes)
        return false;
    if (!store(filefield::removeName(value(), name)))
        return false;
    const OpenPlan plan = planFile(name, m_folder, false);
    // The path comes from planFile when it plans a file; otherwise the name is joined to the
    // address file's folder.
    const QString path = plan.kind == OpenPlan::File ? plan.path : QDir(m_folder).filePath(name);
    // Without the user's data folder the trash cannot be found, and Qt then puts the file in
    // a trash below the working folder.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    // Only an existing regular file is touched. When moving to the trash fails, the file itself is
    // removed; when the trash reports a relative location, that trashed copy is removed instead.
    if (QFileInfo(path).isFile() &&
        (!QFile::moveToTrash(path, &inTrash) || QDir::isRelativePath(inTrash)))
        QFile::remove(inTrash.isEmpty() ? path : inTrash);
    storeOptions();
    return true;
}

// Clears both bits and sets each one whose box is unchecked; the other flags2 bits are kept. Only
// the in-memory field definition changes.
void TStartFile::storeOptions()
{
    FieldDef& d = m_file.fields.at(m_field);
    quint8 flags2 = d.flags2() & ~(kNoPathBit | kNoAddBit);
    if (!m_storePath->isChecked())
        flags2 |= kNoPathBit;
    if (!m_addFiles->isChecked())
        flags2 |= kNoAddBit;
    d.setU8(FieldDef::Flags2Off, flags2);
}

// The exec result is ignored: closing with "&Sluiten" or after only opening a folder returns
// false.
bool TStartFile::Open()
{
    exec();
    return m_acted;
}

/*
 * Opens, creates, saves, exports and imports the main window's address file, and keeps the file
 * lock in step with it. Loading a file and creating one both hand the grid its new model before
 * the old file is freed, then reset the path, lock, change marks and post-open action. Saving goes
 * through writeFile, which carries the side files along, clears the change marks and runs the
 * automatic export. takeLock works out the read-only state from the file's protection, the
 * folder's write rights and the lock outcome, and it runs again whenever the file gets a new name.
 * CheckVeranderd is the gate before any action that replaces the file: it offers to save unsaved
 * changes and returns whether to go on.
 */
#include "mainwindow.h"

#include "mainwindow_p.h"

#include "edit/recordedit.h"
#include "exchange/autoexport.h"
#include "exportdialog.h"
#include "importdialog.h"
#include "importmappingdialog.h"
#include "media/importedsidefiles.h"
#include "media/sidefiles.h"
#include "newfiledialog.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"
#include "storage/newfile.h"
#include "storage/protection.h"
#include "workprogress.h"

using namespace mainwindowdetail;

namespace {

// The writer names the catalogue message (5, 15, 304) and the reason in Dutch.
void showSaveFailure(MessageAsker& asker, const SaveResult& result)
{
    // A code from the writer is shown together with its reason; without a code, the general
    // no-access message carries the writer's text.
    if (result.messageCode)
        ShowMessageCode(asker, result.messageCode, result.reason);
    else
        ShowMessageCode(asker, int(MessageCode::FileNotSavedNoAccess), result.message);
}

} // namespace

// Opening, saving, closing and the lock of the open file.

bool TSDIAppForm::OpenFile(const QString& name, int filterIndex)
{
    CommandScope scope(*this, commandmode::kOpening);
    // The existence check comes before CheckVeranderd, so a missing file never leads to a question
    // about unsaved changes.
    if (!QFileInfo(name).isFile()) {
        ShowMessageCode(*m_asker, int(MessageCode::FileNotFound), name);
        return false;
    }
    if (!CheckVeranderd())
        return false;
    const QString path = QFileInfo(name).absoluteFilePath();
    // Kinds 1 and 2 are loaded as address files, kind 3 is imported as text, and any other kind is
    // refused without a message.
    switch (FileKind(path, filterIndex, true)) {
    case 1:
    case 2:
        return loadFile(path, false);
    case 3:
        return importTextFile(path);
    default:
        return false;
    }
}

bool TSDIAppForm::loadFile(const QString& path, bool keepCurrentRecord)
{
    qint32 currentId = -1;
    // With keepCurrentRecord, the current record is remembered by its ID so it can be found again
    // in the reloaded file.
    if (keepCurrentRecord && m_file && m_file->records.isRecord(m_grid->currentIndex()))
        currentId = m_file->records.RecordAt(m_grid->currentIndex()).RecID();

    // Drops are refused while the file loads and allowed again if the load fails.
    setAcceptDrops(false);
    InfoLabel(QStringLiteral("Bestand openen: ") + QFileInfo(path).fileName());
    ReadOptions options;
    options.clock = &m_clock;
    // Both callbacks pause the wait cursor while the user is asked: ask handles recovery questions
    // by message code, and password handles a protected file.
    options.ask = [this](int code) {
        const CursorPause pause(m_waitCursor);
        return recoveryAnswer(ShowMessageCode(*m_asker, code).result);
    };
    options.password = [this, &path] {
        const CursorPause pause(m_waitCursor);
        return m_passwordPrompt(protectedFileText(path));
    };
    LoadResult result = LoadAddressFile(path, options);
    // A wrong password is reported and the load is tried again, which asks for the password again;
    // the loop ends on any other outcome.
    while (result.error == LoadError::WrongPassword) {
        ShowMessageCode(*m_asker, int(MessageCode::WrongPassword));
        result = LoadAddressFile(path, options);
    }
    if (!result.ok()) {
        InfoLabel();
        setAcceptDrops(true);
        // A refused password needs no further word.
        if (result.error == LoadError::NeedsPassword)
            return false;
        const QString backup = backupBeside(path);
        // Without a backup, or when the failure is neither a damaged file nor an implausible
        // version, the plain cannot-open message ends the attempt.
        if (backup.isEmpty() ||
            (result.implausibleVersion < 0 && result.error != LoadError::Damaged)) {
            ShowMessageCode(*m_asker, int(MessageCode::CannotOpenFile),
                            openFailureDetail(result.message));
            return false;
        }
        // The previous version of the file may still be whole.
        MessageValues values;
        // Variant bits are added to the message code: the backup is always offered, and an
        // implausible version adds the version variant with that number in place of the failure
        // detail.
        int code = int(MessageCode::CannotOpenFile) | messagevariant::kBackupOffer;
        if (result.implausibleVersion >= 0) {
            code |= messagevariant::kFileVersion;
            values.fileVersion = QString::number(result.implausibleVersion);
        } else {
            values.extra = openFailureDetail(result.message);
        }
        values.fileName = path;
        // Success needs both a Yes and a successful load of the backup; the backup loads as a
        // fresh open, and the backup help then replaces its post-open action.
        if (ShowMessageCode(*m_asker, code, values).result != MessageResult::Yes ||
            !loadFile(backup, false))
            return false;
        m_postOpenAction = kBackupHelp;
        return true;
    }

    // The grid moves to the new model before the old one is freed.
    editFileClosing();
    m_grid->setFile(result.file.get());
    m_file = std::move(result.file);
    // The file reads its holidays from the window's own list.
    m_file->holidays = &m_holidays;
    m_cipher = std::move(result.cipher);
    // A template starts a new file without a name; the template itself stays as it is.
    const bool fromTemplate = opensAsTemplate(*m_file, path);
    if (fromTemplate)
        startFromTemplate(*m_file);
    // A template is given no path, so it never becomes the open path that a plain save writes to.
    m_openPath = fromTemplate ? QString() : path;
    m_paths.setFilePath(m_openPath);
    m_paths.setUOpenen(0);
    m_changes.clearAll();
    m_layoutChangedOnLoad = result.layoutChanged;
    int lockMessage = 0;
    // A template holds no lock and is not read-only by lock or by folder; a named file takes its
    // lock and is added to the recent list.
    if (fromTemplate) {
        m_lock.release();
        m_lockTimer->stop();
        m_readOnlyByLock = false;
        m_inProtectedFolder = false;
        applyReadOnly();
    } else {
        lockMessage = takeLock(path);
        m_recent.add(path);
    }
    InfoLabel();
    // A row above 0 means the remembered record was found; otherwise the grid keeps its own
    // current row.
    if (currentId >= 0) {
        const int row = m_file->records.RowOfRecordID(currentId, true);
        if (row > 0)
            m_grid->setCurrentRow(row);
    }
    const int row = m_grid->currentRow();
    // Row 0 means there is no record, and the panel shows its label instead of a number.
    setStatus(RecordPanel, row > 0 ? QString::number(row) : QStringLiteral("RecNr"));
    setStatus(SearchPanel, QStringLiteral("Zoek:"));
    showSelectionCount();
    // A reload keeps the user where he was; a file the user opened starts as it asks.
    if (keepCurrentRecord)
        m_postOpenAction = kNoAction;
    else if (fromTemplate)
        m_postOpenAction = kFromTemplate;
    else if (m_inProtectedFolder)
        m_postOpenAction = kCopyFile;
    else
        m_postOpenAction = postOpenActionOf(*m_file);
    // The post-open action runs later from a timer, not inside this call.
    m_searchField = 0;
    m_postOpenTimer->start(kFirstPostOpenMs);
    editFileLoaded();
    searchFileLoaded();
    UpdateCaptionAndCommands();
    armAutoSave();
    // The lock message comes last, after the window already shows the new file.
    if (lockMessage)
        ShowMessageCode(*m_asker, lockMessage);
    return true;
}

int TSDIAppForm::takeLock(const QString& path)
{
    m_lockTimer->stop();
    m_readOnlyByLock = false;
    // The folder's write right is checked on every lock, not only when a file is opened.
    m_inProtectedFolder = !m_folderWritable(QFileInfo(path).absolutePath());
    // A file that is read-only by its protection is never written, so it needs no lock.
    if (m_file->header.protectionMode() == 2) {
        m_lock.release();
        applyReadOnly();
        return 0;
    }
    // The retry policy, built from a program setting, turns the outcome of acquiring the lock into
    // a read-only state, a message code and whether the lock timer keeps retrying.
    const LockRetryPolicy policy(m_settings.LumidexUpDate());
    const LockRetryPolicy::OpenOutcome outcome = policy.afterOpen(m_lock.acquire(path));
    // Without the right to write the folder no save could succeed: say so from the start.
    m_readOnlyByLock = outcome.readOnly || m_inProtectedFolder;
    applyReadOnly();
    if (outcome.startRetryTimer)
        m_lockTimer->start(policy.intervalMs());
    // 0 means there is nothing to say; callers show a nonzero code only after the window has been
    // updated.
    return outcome.messageCode;
}

void TSDIAppForm::openWithDialog()
{
    CommandScope scope(*this, commandmode::kOpening);
    QFileDialog dialog(this, QStringLiteral("Lumidex Bestand Openen"),
                       m_paths.DefaultMap(filePath(), 0));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The position of a type is the filter index that decides how the file is read.
    const QStringList types = {
        QStringLiteral("Lumidex bestand (*.LX3 *.lx3 *.LX4 *.lx4)"),
        QStringLiteral("Back-up bestand (*.BAK *.bak)"),
        QStringLiteral("Tekstbestand (*.txt *.csv *.prn *.TXT *.CSV *.PRN)"),
        QStringLiteral("Alle bestanden (*)"),
    };
    dialog.setNameFilters(types);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // indexOf is 0-based and gives -1 for an unknown filter, so the index passed on is 1 to 4, or
    // 0 when nothing matches; for example, the text filter at position 2 gives 3.
    OpenFile(dialog.selectedFiles().constFirst(),
             int(types.indexOf(dialog.selectedNameFilter())) + 1);
}

void TSDIAppForm::openRecent(int index)
{
    const QStringList entries = m_recent.entries();
    // An index past the end is ignored, and a file that no longer exists is reported without
    // touching the open file.
    if (index >= entries.size())
        return;
    const QString name = entries.at(index);
    if (!QFileInfo(name).isFile()) {
        CommandScope scope(*this, 0);
        ShowMessageCode(*m_asker, int(MessageCode::FileNotFound), name);
        return;
    }
    // Recent files are always read with filter index 1.
    OpenFile(name, 1);
}

void TSDIAppForm::newFileWithDialog()
{
    CommandScope scope(*this, commandmode::kOpening);
    // The dialog's choices depend on the open file: whether it has fields, and whether it has
    // lists, meaning print items or a field of type 24, 25 or 40.
    const bool withFields = m_file && m_file->fieldCount() > 0;
    bool lists = withFields && !m_file->printItems.empty();
    for (int f = 1; withFields && f <= m_file->fieldCount(); ++f) {
        const int type = m_file->fields.at(f).type();
        lists = lists || type == 24 || type == 25 || type == 40;
    }
    TRovavNew dialog(withFields, lists, this);
    const int choice = dialog.Open();
    if (choice == TRovavNew::Cancelled)
        return;
    // For Empty, the question about unsaved changes comes after the choice, and cancelling the
    // field dialog keeps the open file.
    if (choice == TRovavNew::Empty) {
        if (!CheckVeranderd())
            return;
        if (std::unique_ptr<AddressFile> file = defineNewFile())
            showNewFile(std::move(file));
        return;
    }
    if (!CheckVeranderd())
        return;
    // Every other choice copies either the basic layout or the open file, with or without its
    // lists.
    std::unique_ptr<AddressFile> file =
        choice == TRovavNew::BasicLayout
            ? makeBasicAddressFile(&m_clock)
            : makeFileLike(*m_file, choice == TRovavNew::SameFieldsWithLists, &m_clock);
    showNewFile(std::move(file));
}

void TSDIAppForm::showNewFile(std::unique_ptr<AddressFile> file)
{
    // The grid moves to the new model before the old one is freed.
    editFileClosing();
    m_grid->setFile(file.get());
    m_file = std::move(file);
    m_file->holidays = &m_holidays;
    // A new file has no cipher, path, lock, read-only state or post-open action; nothing of the
    // old file carries over.
    m_cipher.reset();
    m_openPath.clear();
    m_lock.release();
    m_lockTimer->stop();
    m_readOnlyByLock = false;
    m_inProtectedFolder = false;
    m_paths.setFilePath(QString());
    m_changes.clearAll();
    m_layoutChangedOnLoad = false;
    m_postOpenAction = 0;
    m_searchField = 0;
    InfoLabel();
    editFileLoaded();
    searchFileLoaded();
    // A LastRow above 0 means the file has records, and the first of them becomes current.
    if (m_file->records.LastRow() > 0)
        m_grid->setCurrentRow(1);
    setStatus(SearchPanel, QStringLiteral("Zoek:"));
    showSelectionCount();
    // Nothing of it is on disk yet: closing asks, "Bewaren" asks for a name.
    markChanged(ChangeBits::kRecordData | ChangeBits::kLayout);
    UpdateCaptionAndCommands();
    m_postOpenTimer->start(kFirstPostOpenMs);
}

void TSDIAppForm::ShowNoFile()
{
    // Unlike a loaded or new file, having no file also clears the undo list and stops the
    // auto-save and post-open timers.
    editFileClosing();
    m_grid->setFile(nullptr);
    m_grid->hide();
    m_file.reset();
    m_cipher.reset();
    m_openPath.clear();
    m_lock.release();
    m_readOnlyByLock = false;
    m_inProtectedFolder = false;
    m_lockTimer->stop();
    m_autoSaveTimer->stop();
    m_postOpenTimer->stop();
    m_paths.setFilePath(QString());
    m_changes.clearAll();
    m_undo.clear();
    m_infoLabel->hide();
    setStatus(RecordPanel, QStringLiteral("RecNr"));
    setStatus(SearchPanel, QStringLiteral("Zoek:"));
    showSelectionCount();
    UpdateCaptionAndCommands();
}

bool TSDIAppForm::SaveFile()
{
    // With no file, or a read-only one, the save is refused without a message.
    if (!m_file || isReadOnly())
        return false;
    commitPendingEdits();
    // A file without a name goes to the save-as dialog instead.
    if (m_paths.NoFname())
        return saveAsWithDialog();
    CommandScope scope(*this, 0);
    // Only files loaded with versions 1 to 15 ask before being written in the current format, and
    // the don't-show-again box switches that question off for good.
    if (m_file->loadedVersion > 0 && m_file->loadedVersion <= 15 &&
        !(m_settings.options() & kNoVersionQuestion)) {
        const MessageRequest question = makeMessageRequest(
            QStringLiteral("Gegevens Bewaren"),
            QStringLiteral("Let op!\rGegevens bewaard met deze versie zijn niet te openen met "
                           "Lumidex versie 1.936-6 of ouder!\rBewaren onder dezelfde "
                           "bestandsnaam?"),
            messageoption::kYesNo | messageoption::kCancel | messageoption::kDontShowAgain |
                messageoption::kWarning,
            147);
        const MessageAnswer answer = m_asker->ask(question);
        if (setsDontShowAgainOption(question, answer))
            m_settings.setOptionBits(kNoVersionQuestion, true);
        // No means save under another name, Yes goes on, and any other answer cancels.
        if (answer.result == MessageResult::No)
            return saveAsWithDialog();
        if (answer.result != MessageResult::Yes)
            return false;
    }
    const QString path = m_openPath;
    // An ".LX4" file is saved as ".LX3" beside it, and goes on under that name.
    const QString target =
        fileExtension(path).compare(QLatin1String(".LX3"), Qt::CaseInsensitive) == 0
            ? path
            : withAddressExtension(path);
    if (!writeFile(target, false, false))
        return false;
    // Only when the name changed does the window move to the new name and take its lock.
    if (target != path)
        switchToSavedName(target);
    return true;
}

bool TSDIAppForm::SaveFileAs(const QString& name, bool resetRecordIds)
{
    if (!m_file)
        return false;
    commitPendingEdits();
    CommandScope scope(*this, 0);
    // Filter index 7 asks FileKind about the record-ID reset form and 1 about the plain address
    // file; kinds 2 to 6 are exports.
    switch (FileKind(name, resetRecordIds ? 7 : 1, false)) {
    case 1:
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return exportWithDialog(name);
    default:
        ShowMessageCode(*m_asker, int(MessageCode::NotSupported));
        return false;
    }
    // The target is made absolute so that sameFile can compare it with the open path.
    const QString target = QFileInfo(withAddressExtension(name)).absoluteFilePath();
    // The read-only check comes after the export branch, so a read-only file can still be
    // exported.
    if (isReadOnly()) {
        ShowMessageCode(*m_asker, int(MessageCode::FileNotSavedProtected));
        return false;
    }
    const bool same = sameFile(target, m_openPath);
    // A different name normally gets a new file identity; a record-ID reset also gives one under
    // the same name when its renew box is checked.
    bool newIdentity = !same;
    if (resetRecordIds) {
        const MessageRequest question = makeMessageRequest(
            QStringLiteral("Reset Record ID"), QStringLiteral("Reset Record ID ?"),
            messageoption::kYesNo | messageoption::kRenewFileNumber, 99998);
        const MessageAnswer answer = m_asker->ask(question);
        if (answer.result != MessageResult::Yes)
            return false;
        newIdentity = newIdentity || answer.checked;
    }
    // A file that has a name can go on under the new one as a copy (a new file ID) or be
    // moved there, keeping its file ID so that its side files still belong to it.
    bool move = false;
    // Only a named file saved under another name asks whether to copy or move; radio 1 moves and
    // keeps the identity, radio 0 copies, and a negative radio cancels.
    if (!same && !resetRecordIds && !m_openPath.isEmpty()) {
        const MessageAnswer answer = m_asker->ask(makeMessageRequest(
            QStringLiteral("Bewaren als…"),
            QStringLiteral("#;Kopie van bestand maken met de nieuwe naam\rHuidig bestand "
                           "bewaren met de nieuwe naam"),
            messageoption::kChoice | messageoption::kCancel, -1, 0, MessageResult::Yes));
        if (answer.result != MessageResult::Yes || answer.radio < 0)
            return false;
        move = answer.radio == 1;
        newIdentity = !move;
    }
    // The lock on the old name is given up before writing elsewhere, and it is taken again if the
    // write fails.
    if (!same)
        m_lock.release();
    // Moving renames the saved file first, so that its last saved state becomes the backup of
    // the new name; a name that exists already is written over as usual (with its backup)
    // and the old file stays where it is.
    const QString old = m_openPath;
    // The rename happens only for a move to a name that does not exist yet; if the rename fails,
    // the file is simply written fresh at the target.
    const bool renamed = move && !QFileInfo::exists(target) && QFile::rename(old, target);
    // On failure the rename is undone and the old lock is taken again, so the window goes on under
    // its old name.
    if (!writeFile(target, newIdentity, resetRecordIds)) {
        if (renamed)
            QFile::rename(target, old);
        if (!same)
            takeLock(m_openPath);
        return false;
    }
    if (!same)
        switchToSavedName(target);
    return true;
}

bool TSDIAppForm::saveAsWithDialog()
{
    if (!m_file)
        return false;
    CommandScope scope(*this, 0);
    QFileDialog dialog(this, QStringLiteral("Bewaren als"), m_paths.DefaultMap(m_openPath, 0));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("LX3"));
    // The position of a type is the filter index that decides what is written.
    const QStringList types = {
        QStringLiteral("Lumidex bestand (*.LX3)"),
        QStringLiteral("Tekstbestand (*.txt)"),
        QStringLiteral("CSV bestand (; of , = scheidingsteken) (*.csv)"),
        QStringLiteral("Opgemaakte tekst (uitlijnen met spaties) (*.prn)"),
        QStringLiteral("HTML bestand (*.htm *.html)"),
        QStringLiteral("XML bestand (*.xml)"),
        QStringLiteral("Reset Record ID LX3 bestand (*.LX3)"),
    };
    // The suffixes follow the order of types; an unknown filter gives -1, which qMax turns into
    // the first suffix.
    static const char* const suffixes[] = {"LX3", "txt", "csv", "prn", "html", "xml", "LX3"};
    dialog.setNameFilters(types);
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &types](const QString& f) {
        dialog.setDefaultSuffix(QString::fromLatin1(suffixes[qMax(0, types.indexOf(f))]));
    });
    // The suggested name is the open file's base name without its extension.
    dialog.selectFile(QFileInfo(m_openPath).completeBaseName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString name = dialog.selectedFiles().constFirst();
    const int index = int(types.indexOf(dialog.selectedNameFilter())) + 1;
    // Index 7 goes straight to a record-ID reset, and indexes 1 to 6 are sorted by FileKind.
    if (index == 7)
        return SaveFileAs(name, true);
    switch (FileKind(name, index, false)) {
    case 1:
        return SaveFileAs(name, false);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return exportWithDialog(name);
    default:
        ShowMessageCode(*m_asker, int(MessageCode::NotSupported));
        return false;
    }
}

bool TSDIAppForm::saveSelectionWithDialog()
{
    // Nothing is offered when no records are selected.
    if (!m_file || selectedCount() == 0)
        return false;
    CommandScope scope(*this, 0);
    QFileDialog dialog(this, QStringLiteral("Selectie bewaren"), m_paths.DefaultMap(m_openPath, 0));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("LX3"));
    dialog.setNameFilters({QStringLiteral("Lumidex bestand (*.LX3)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return SaveSelection(dialog.selectedFiles().constFirst());
}

bool TSDIAppForm::SaveSelection(const QString& name)
{
    if (!m_file)
        return false;
    commitPendingEdits();
    const QString target = QFileInfo(withAddressExtension(name)).absoluteFilePath();
    // Writing the selection over the open file would throw away every record that is not
    // selected while the window still shows them all; the selection goes to a file of its own.
    if (sameFile(target, m_openPath)) {
        m_asker->ask(makeMessageRequest(QStringLiteral("Selectie bewaren"),
                                        QStringLiteral("De selectie kan niet over het open "
                                                       "bestand worden bewaard.\rKies een "
                                                       "andere naam."),
                                        messageoption::kWarning, -1));
        return false;
    }
    SaveOptions options;
    // The selection file always gets a new identity and the open file's cipher; no lock is passed,
    // because the open file is not the one being written.
    options.selectionOnly = true;
    options.newIdentity = true;
    options.cipher = m_cipher.get();
    const SaveResult result = [&] {
        WaitCursor wait;
        return SaveAddressFile(*m_file, target, options);
    }();
    // A failed selection save leaves the open file's path, lock and change marks untouched.
    if (!result.ok) {
        showSaveFailure(*m_asker, result);
        return false;
    }
    setStatus(MessagePanel, QStringLiteral("Selectie bewaard: ") + QFileInfo(target).fileName());
    return true;
}

bool TSDIAppForm::writeFile(const QString& path, bool newIdentity, bool renumber)
{
    SaveOptions options;
    options.newIdentity = newIdentity;
    options.renumber = renumber;
    options.cipher = m_cipher.get();
    options.lock = &m_lock;
    // A new file ID, folder or record numbering renames the side files.
    const SideFileNames sideNames = SideFileNames::of(*m_file, m_openPath);
    const SaveResult result = [&] {
        WaitCursor wait;
        return SaveAddressFile(*m_file, path, options);
    }();
    if (!result.ok) {
        showSaveFailure(*m_asker, result);
        return false;
    }
    // Side files are carried along only after the save succeeded.
    carrySideFiles(sideNames, path);
    // The file now has the current version, so SaveFile no longer asks its old-version question.
    m_file->loadedVersion = AddressFileHeader::kCurrentVersion;
    showSaved(path);
    // Side files of deleted values belong to the file on disk only once it was replaced.
    if (path == m_openPath && !newIdentity)
        editFileSaved();
    // The change marks are cleared only after a successful write.
    m_changes.saved();
    armAutoSave();
    m_grid->reload();
    UpdateCaptionAndCommands();
    // The save stands whatever the automatic export does; a failed export is said, not hidden.
    const AutoExportResult exported = [&] {
        WaitCursor wait;
        return autoexport::run(*m_file, path);
    }();
    // A successful export can still carry a warning and a failed one carries its message;
    // whichever is present goes to the status bar and into a warning.
    const QString exportNote = exported.ok ? exported.warning : exported.message;
    if (!exportNote.isEmpty()) {
        setStatus(MessagePanel, exportNote);
        m_asker->ask(makeMessageRequest(QStringLiteral("Automatische export"), exportNote,
                                        messageoption::kWarning, -1));
    }
    return true;
}

void TSDIAppForm::showSaved(const QString& path)
{
    const QString text = QStringLiteral("Bewaard: ") + QFileInfo(path).fileName();
    setStatus(MessagePanel, text);
    // The message is cleared after kSavedMessageMs only if nothing else has replaced it in the
    // meantime.
    QTimer::singleShot(kSavedMessageMs, this, [this, text] {
        if (statusText(MessagePanel) == text)
            setStatus(MessagePanel, QString());
    });
}

void TSDIAppForm::switchToSavedName(const QString& path)
{
    m_openPath = path;
    m_paths.setFilePath(path);
    m_recent.add(path);
    // The editor is told the new folder of the file.
    if (m_editor)
        m_editor->setFileFolder(QFileInfo(path).absolutePath());
    const int lockMessage = takeLock(path);
    UpdateCaptionAndCommands();
    if (lockMessage)
        ShowMessageCode(*m_asker, lockMessage);
}

bool TSDIAppForm::CheckVeranderd()
{
    // A value still being typed counts as a change to ask about.
    commitPendingEdits();
    bool goOn = true;
    // Read-only files and files with no unsaved changes go on without asking.
    if (m_file && m_changes.hasUnsaved() && !isReadOnly()) {
        const MessageAnswer answer = ShowMessageCode(*m_asker, int(MessageCode::UnsavedChanges));
        // Yes goes on only if the save succeeded and left nothing unsaved, so a cancelled save-as
        // stops; No discards the changes, and any other answer stops.
        if (answer.result == MessageResult::Yes)
            goOn = SaveFile() && !m_changes.hasUnsaved();
        else
            goOn = answer.result == MessageResult::No;
    }
    m_changes.clearMarks();
    return goOn;
}

void TSDIAppForm::markChanged(quint8 bits)
{
    if (!m_file)
        return;
    // hasUnsaved is read before marking, so the first change can be recognised.
    const bool before = m_changes.hasUnsaved();
    m_changes.mark(bits, *m_file, m_clock);
    armAutoSave();
    // The caption shows the change mark from the first change on.
    if (!before && m_changes.hasUnsaved())
        UpdateCaptionAndCommands();
}

void TSDIAppForm::closeEvent(QCloseEvent* event)
{
    // Once a close has been accepted, any further close event goes straight through.
    if (m_closing) {
        event->accept();
        return;
    }
    // If the user cancels at the unsaved-changes question, the timers resume and the window stays
    // open.
    PrepareForCommand(commandmode::kClosing | commandmode::kCloseEditScreen);
    if (!CheckVeranderd()) {
        ResumeTimers();
        event->ignore();
        return;
    }
    // The command never ends: no timer or deferred command runs in a closing window.
    m_closing = true;
    m_lockTimer->stop();
    m_autoSaveTimer->stop();
    m_postOpenTimer->stop();
    m_flashTimer->stop();
    setAcceptDrops(false);
    // Placement, recent files and settings are stored before the lock is released.
    storePlacement();
    m_settings.setRecentFiles(m_recent.entries());
    m_settings.sync();
    m_lock.release();
    event->accept();
}

void TSDIAppForm::liftProtectionWithPassword()
{
    // Without protection there is nothing to lift, and a beep is the only answer.
    if (!m_file || m_file->header.protectionMode() == 0) {
        QApplication::beep();
        return;
    }
    CommandScope scope(*this, 0);
    const int mode = m_file->header.protectionMode();
    // The field password applies to mode 1, and to mode 3 when header flag 0x04000000 is set;
    // otherwise the prompt text depends on the mode.
    const bool fieldPassword = mode == 1 || (mode == 3 && (m_file->header.flags() & 0x04000000));
    const QString what = mode == 2       ? QStringLiteral("Volledige toegang")
                         : fieldPassword ? QStringLiteral("Toegang tot veldindeling")
                                         : protectedFileText(m_openPath);
    std::optional<QString> password = m_passwordPrompt(what);
    if (!password)
        return;
    const bool right = checkPassword(*m_file, *password, fieldPassword);
    // The entered password is overwritten in memory as soon as it has been checked.
    password->fill(u'\0');
    if (!right) {
        ShowMessageCode(*m_asker, int(MessageCode::WrongPassword));
        return;
    }
    liftProtection(*m_file);
    // A read-only file was opened without the lock, as it was never to be written: take it
    // now, or stay read-only when another program holds the file.
    const int lockMessage = mode == 2 && !m_openPath.isEmpty() ? takeLock(m_openPath) : 0;
    applyReadOnly();
    setStatus(MessagePanel,
              composeMessage(int(MessageCode::ProtectionRemoved), QString(), false).text);
    UpdateCaptionAndCommands();
    armAutoSave();
    if (lockMessage)
        ShowMessageCode(*m_asker, lockMessage);
}

bool TSDIAppForm::exportWithDialog(const QString& target)
{
    if (!m_file)
        return false;
    commitPendingEdits();
    CommandScope scope(*this, 0);
    const ExportFormat format = exportFormatOfName(target);
    ExportDialog dialog(format, target, selectedCount() > 0, this);
    // A hook replaces exec, and the dialog then counts as accepted.
    if (m_exportDialogHook)
        m_exportDialogHook(dialog);
    else if (dialog.exec() != QDialog::Accepted)
        return false;
    ExportSettings settings = dialog.settings();
    // The title is the open path, which is empty for an unnamed file; the style sheet name is the
    // target's base name plus .xsl, so list.xml gives list.xsl.
    settings.title = m_openPath;
    settings.styleSheetName = QFileInfo(target).completeBaseName() + QStringLiteral(".xsl");
    // Memos and pictures of an HTML export are copied next to it from the side files.
    SideFiles sides(*m_file, m_openPath);
    settings.htmlFileName = target;
    settings.sideFilePath = [&sides](int index, int field) { return sides.path(index, field); };
    // The progress window exists only for the export itself and is gone before any question is
    // asked.
    const ExportResult result = [&] {
        WorkProgress progress(this, QStringLiteral("Exporteren"),
                              QStringLiteral("Records exporteren..."));
        return exportRecords(*m_file, settings, progress.callback());
    }();
    if (result.cancelled)
        return false;
    if (!result.ok) {
        m_asker->ask(makeMessageRequest(QStringLiteral("Exporteren"), result.message,
                                        messageoption::kWarning, -1));
        return false;
    }
    // Characters the chosen encoding cannot hold are listed for the user to confirm, with No as
    // the default answer.
    if (!result.unencodable.isEmpty()) {
        const MessageRequest question = makeMessageRequest(
            QStringLiteral("Exporteren"),
            QStringLiteral("Deze tekens passen niet in de gekozen codering en worden als \"?\" "
                           "geschreven:\r%1\r\rToch exporteren?")
                .arg(result.unencodable),
            messageoption::kYesNo | messageoption::kWarning, -1, 0, MessageResult::No);
        if (m_asker->ask(question).result != MessageResult::Yes)
            return false;
    }
    QString message;
    // Nothing reaches the disk before these questions are answered; writeExport writes the result.
    if (!writeExport(result, target, &message)) {
        ShowMessageCode(*m_asker, int(MessageCode::FileNotSavedNoAccess), message);
        return false;
    }
    setStatus(MessagePanel, QStringLiteral("Geëxporteerd: %1 (%2 records)")
                                .arg(QFileInfo(target).fileName())
                                .arg(result.records));
    return true;
}

bool TSDIAppForm::importTextFile(const QString& path)
{
    QString text;
    QString error;
    // A failed read is shown with the reader's own error text.
    if (!textimport::readTextFile(path, std::nullopt, &text, &error)) {
        m_asker->ask(
            makeMessageRequest(QStringLiteral("Importeren"), error, messageoption::kWarning, -1));
        return false;
    }
    return importText(std::move(text), path);
}

bool TSDIAppForm::importText(QString text, const QString& path)
{
    // Appending is offered only when a writable file is open; otherwise the dialog gets no file.
    const bool canAppend = m_file && !isReadOnly();
    ImportDialog dialog(text, path, canAppend ? m_file.get() : nullptr, this);
    // With a hook the dialog is not run modally, and its choice is read from the dialog either
    // way.
    if (m_importDialogHook)
        m_importDialogHook(dialog);
    else
        dialog.exec();
    if (dialog.choice() == ImportDialog::Cancelled)
        return false;
    const ImportSettings settings = dialog.settings();
    WorkProgress progress(this, QStringLiteral("Importeren"),
                          QStringLiteral("Records importeren..."));
    const auto failed = [this](const QString& message) {
        m_asker->ask(
            makeMessageRequest(QStringLiteral("Importeren"), message, messageoption::kWarning, -1));
        return false;
    };
    if (dialog.choice() == ImportDialog::NewFile) {
        // The new file takes the place of the open one, which may still hold changes.
        if (!CheckVeranderd())
            return false;
        ImportResult result;
        std::unique_ptr<AddressFile> file =
            importtarget::makeFileFromText(text, settings, &result, progress.callback(), &m_clock);
        // A null file means either a cancel, which shows nothing, or a failure, which shows the
        // result's message.
        if (!file)
            return result.cancelled ? false : failed(result.message);
        showNewFile(std::move(file));
        setStatus(MessagePanel, QStringLiteral("Geïmporteerd: %1 records").arg(result.added));
        return true;
    }
    // Adding to the open file: everything is worked out first and applied at the end, so a
    // cancelled or failed import leaves the file as it was.
    const ImportRead read = textimport::read(text, settings, progress.callback());
    // The text is released once it has been read, since only the table is used from here on.
    text = QString();
    if (read.cancelled)
        return false;
    if (!read.ok)
        return failed(read.message);
    if (const QString limit = textimport::checkLimits(read.table, settings); !limit.isEmpty())
        return failed(limit);
    ImportedSideFiles sideFiles(*m_file, m_openPath,
                                path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
    // The mapping is told whether side files found beside the imported text can be brought along.
    ImportMapping mapping(*m_file, read.table, sideFiles.available());
    // The reading is done: its progress goes away while the user pairs fields.
    progress.dialog().reset();
    {
        ImportMappingDialog mappingDialog(mapping, selectedCount() > 0, this);
        // With a mapping hook the hook decides the outcome; with only an import hook, the mapping
        // dialog is skipped and its result is not checked.
        if (m_importMappingHook)
            m_importMappingHook(mappingDialog);
        else if (!m_importDialogHook)
            mappingDialog.exec();
        if (mappingDialog.result() != QDialog::Accepted &&
            (m_importMappingHook || !m_importDialogHook))
            return false;
    }
    AppendSettings append = mapping.settings();
    append.files = sideFiles.available() ? &sideFiles : nullptr;
    // The progress restarts at 0 for the append phase.
    progress.dialog().setValue(0);
    if (const QString wrong = importtarget::checkMapping(*m_file, read.table, append);
        !wrong.isEmpty())
        return failed(wrong);
    const ImportResult result =
        importtarget::append(*m_file, read.table, append, progress.callback(), &m_undo);
    if (result.cancelled)
        return false;
    if (!result.ok)
        return failed(result.message);
    // The grid is reloaded and record data marked changed only after a successful append.
    m_grid->reload();
    markChanged(ChangeBits::kRecordData);
    showSelectionCount();
    UpdateCaptionAndCommands();
    setStatus(MessagePanel, QStringLiteral("Geïmporteerd: %1 toegevoegd, %2 bijgewerkt")
                                .arg(result.added)
                                .arg(result.updated));
    return true;
}

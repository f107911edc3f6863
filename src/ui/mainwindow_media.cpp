// Memo and picture fields in the main window: their windows, the picture cache of the grid,
// the journal of side files, and copying the file to another folder.
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "copylx3.h"
#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "editmemo.h"
#include "lmdxgraph.h"
#include "media/filecopy.h"
#include "media/filejournal.h"
#include "media/sidefiles.h"
#include "newedit.h"
#include "picturefiles.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "storage/programsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

using namespace mainwindowdetail;

// The picture cache is owned here while the grid receives only a raw pointer, so m_pictures must
// stay alive as long as the grid may paint pictures. Double-click requests from the grid and every
// cell move are routed into openSideFile.
void TSDIAppForm::connectMedia()
{
    m_pictures = std::make_unique<GridPictures>();
    m_grid->setPictures(m_pictures.get());
    connect(m_grid, &RecordGrid::sideFileRequested, this,
            [this](int index, int field) { openSideFile(index, field); });
    // An open picture window follows the record; an open memo editor follows a memo cell and
    // closes on another field.
    connect(m_grid, &RecordGrid::currentCellChanged, this, [this] {
        // This runs on every cell move, including while no file is open or when the cursor is on a
        // row that is not a record; both cases end here without effect.
        if (!m_file)
            return;
        const int index = m_grid->currentIndex();
        const int field = m_grid->currentField();
        if (!m_file->records.isRecord(index))
            return;
        // The picture window keeps its own field and only follows the record, so it is reopened on
        // the new record with the field it already shows.
        if (m_graph && m_graph->isVisible() && m_graph->recordIndex() != index)
            openSideFile(index, m_graph->field());
        if (m_memo && m_memo->isVisible()) {
            // Type 10 is the memo type opened by openSideFile. Moving to a different memo cell
            // reopens the editor there. Moving to a field of another type hides the editor only
            // when CheckModified returns true. Field 0 leaves the editor as it is.
            if (field > 0 && m_file->fields.at(field).type() == 10) {
                if (m_memo->recordIndex() != index || m_memo->field() != field)
                    openSideFile(index, field);
            } else if (field > 0 && m_memo->CheckModified()) {
                m_memo->hide();
            }
        }
    });
}

// Invalid records or fields are ignored. Type 10 opens the memo editor and type 11 the picture
// window; other types do nothing. Each window is created once, parented to the main window, and
// then reused, so its signal connections are made only once.
void TSDIAppForm::openSideFile(int index, int field)
{
    if (!m_file || !m_file->records.isRecord(index) || !m_file->fields.isValid(field))
        return;
    const QString path = filePath();
    const int type = m_file->fields.at(field).type();
    // The window is read-only when the program is, when the file has no path yet, or when the edit
    // screen (if one exists) locks the field or the record.
    const bool readOnly = isReadOnly() || path.isEmpty() ||
                          (m_editor && (m_editor->isFieldReadOnly(index, field) ||
                                        m_editor->isRecordReadOnly(index)));
    if (type == 10) {
        if (!m_memo) {
            m_memo = new TEditMemo(this);
            connect(m_memo, &TEditMemo::memoSaved, this,
                    [this](int record, int f) { sideFileChanged(record, f); });
        }
        m_memo->openform(*m_file, path, *m_asker, index, field, readOnly);
    } else if (type == 11) {
        if (!m_graph) {
            m_graph = new TlmdxGraph(this);
            connect(m_graph, &TlmdxGraph::pictureSaved, this,
                    [this](int record, int f) { sideFileChanged(record, f); });
            // The picture window's options are stored with the file, so a change marks the
            // settings as changed and refreshes the caption and commands.
            connect(m_graph, &TlmdxGraph::optionsChanged, this, [this] {
                markChanged(ChangeBits::kSettings);
                UpdateCaptionAndCommands();
            });
        }
        m_graph->OpenForm(*m_file, path, *m_asker, index, field, readOnly);
    }
}

void TSDIAppForm::sideFileChanged(int index, int field)
{
    if (!m_file || !m_file->records.isRecord(index))
        return;
    // The cache entry is dropped by record ID and field, so the next paint loads the saved picture
    // again.
    m_pictures->reset(m_file->records.RecordAt(index).RecID(), field);
    markChanged(ChangeBits::kRecordData);
    // rowOfIndex gives -1 for a record the grid does not show, and then no row is refreshed.
    // Otherwise refreshRow receives that value plus one, so row 0 is refreshed as 1.
    const int row = m_grid->gridModel()->rowOfIndex(index);
    if (row >= 0)
        m_grid->refreshRow(row + 1);
    UpdateCaptionAndCommands();
}

void TSDIAppForm::mediaCommitPending()
{
    // Hidden windows hold no pending edits, so only visible ones are asked to commit them.
    if (m_memo && m_memo->isVisible())
        m_memo->CheckModified();
    if (m_graph && m_graph->isVisible())
        m_graph->CheckModified();
}

void TSDIAppForm::mediaFileClosing()
{
    // Both windows and the cache let go of the file before it disappears. The cache is left with
    // no file and an empty path.
    if (m_memo)
        m_memo->releaseFile();
    if (m_graph)
        m_graph->releaseFile();
    m_pictures->setFile(nullptr, QString());
}

void TSDIAppForm::mediaFileLoaded()
{
    // The cache is pointed at the new file even when it has no path. The journal replay below runs
    // only for a saved file that may be written and whose journal exists.
    m_pictures->setFile(m_file.get(), filePath());
    if (!m_file || filePath().isEmpty() || isReadOnly())
        return;
    const SideFiles side(*m_file, filePath());
    if (!side.journal().exists())
        return;
    // The question comes once the window shows the file.
    AddressFile* file = m_file.get();
    // The zero-delay timer runs after control returns to the event loop. The captured pointer
    // detects whether another file replaced m_file in the meantime, and in that case nothing is
    // replayed.
    QTimer::singleShot(0, this, [this, file] {
        if (m_file.get() != file)
            return;
        const SideFiles side(*m_file, filePath());
        const FileJournal::Replay r = side.journal().replay(*m_file, false, m_asker);
        // Only a replay that changed records flushes the cache, reloads the grid and saves, so the
        // replayed state is written to disk.
        if (r.changed) {
            m_pictures->flush();
            markChanged(ChangeBits::kRecordData);
            m_grid->reload();
            SaveFile();
        }
    });
}

void TSDIAppForm::mediaFileSaved()
{
    // The records on disk hold every state now.
    if (m_file && !filePath().isEmpty())
        SideFiles(*m_file, filePath()).journal().clear();
}

void TSDIAppForm::carrySideFiles(const SideFileNames& before, const QString& path)
{
    if (!m_file)
        return;
    // Saved over the open file, the old names belong to nobody any more; saved elsewhere, the
    // old file on disk still uses them.
    const bool inPlace =
        QFileInfo(path).absoluteFilePath() == QFileInfo(m_openPath).absoluteFilePath();
    QStringList errors;
    // Every failure is collected in errors, but the user sees a single CopyFailed message however
    // many names failed.
    before.carryTo(*m_file, path, inPlace, &errors);
    if (!errors.isEmpty())
        ShowMessageCode(*m_asker, int(MessageCode::CopyFailed));
}

void TSDIAppForm::copyFileWithDialog()
{
    if (!m_file || filePath().isEmpty())
        return;
    // Timers are paused until the scope ends at any return. A false answer from CheckVeranderd
    // stops the copy before any dialog appears.
    CommandScope scope(*this, 7);
    if (!CheckVeranderd())
        return;
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    // A file that is read-only because its folder may not be written is rescued by a copy
    // in a folder that may, and the program goes on with the copy.
    const bool systemCopy = m_inProtectedFolder;
    if (systemCopy) {
        const MessageAnswer answer = m_asker->ask(makeMessageRequest(
            QStringLiteral("Alleen lezen opheffen"),
            QStringLiteral("Dit bestand staat in een beveiligde map:\r\r") + folder +
                QStringLiteral("\r\r\"Alleen lezen\" mogelijk. Kopiëren naar andere map?"),
            messageoption::kYesNo | messageoption::kQuestion, 3610));
        if (answer.result != MessageResult::Yes)
            return;
    }
    QString proposed;
    if (systemCopy) {
        // Proposed folder for a rescue copy: the work folder if it is set and writable, otherwise
        // the Documents folder. Otherwise the remembered folder "KopieMap" is used; it is erased
        // when it is no longer a folder, and then the file's own folder is proposed.
        proposed = m_paths.Workmap();
        if (proposed.isEmpty() || !QFileInfo(proposed).isWritable())
            proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    } else {
        proposed = m_settings.LeesString(QStringLiteral("KopieMap"));
        if (!proposed.isEmpty() && !QFileInfo(proposed).isDir()) {
            m_settings.SchrijfString(QStringLiteral("KopieMap"), QString());
            proposed.clear();
        }
        if (proposed.isEmpty())
            proposed = folder;
    }
    const int lastMode = m_settings.LeesInteger(QStringLiteral("KS"));
    const bool fileFields = FileCopier::hasFileFields(*m_file);
    // Gathering is offered when the file has file fields or refers to external files.
    const bool gatherOffered = fileFields || !FileCopier::externalFiles(*m_file).isEmpty();
    TCopyLX3 dialog(QFileInfo(path).completeBaseName(), folder, proposed, lastMode, fileFields,
                    gatherOffered, isReadOnly(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto mode = FileCopier::Mode(dialog.mode());
    FileCopier copier(*m_file, path, *m_asker);
    // The wait cursor lives only inside this lambda, so it is restored before any of the messages
    // below appear.
    const FileCopier::Result r = [&] {
        WaitCursor wait;
        return copier.run(mode, dialog.targetFolder(), dialog.copyExternal());
    }();
    if (mode != FileCopier::Mode::Gather && !systemCopy) {
        m_settings.SchrijfString(QStringLiteral("KopieMap"), dialog.targetFolder());
        // The mode is stored with bit 0x80 when external files are copied; for example, mode 2
        // with external files stores 0x82. Gathering and rescue copies are not remembered.
        m_settings.SchrijfInteger(QStringLiteral("KS"),
                                  dialog.mode() | (dialog.copyExternal() ? 0x80 : 0));
    }
    // Cancelled, Refused and NothingChanged return before any save or reload. Failed shows its
    // message and still goes on to the steps below.
    switch (r.status) {
    case FileCopier::Status::Cancelled:
        return;
    case FileCopier::Status::Refused:
        m_asker->ask(makeMessageRequest(QStringLiteral("Kopieer huidig bestand"), r.message,
                                        messageoption::kWarning));
        return;
    case FileCopier::Status::NothingChanged:
        m_asker->ask(makeMessageRequest(QStringLiteral("Kopieer huidig bestand"),
                                        QStringLiteral("Geen wijzigingen aangebracht"), 0));
        return;
    case FileCopier::Status::Failed:
        ShowMessageCode(*m_asker, int(MessageCode::CopyFailed));
        break;
    case FileCopier::Status::Done:
        break;
    }
    if (r.fileChanged) {
        markChanged(ChangeBits::kRecordData);
        SaveFile();
        m_grid->reload();
    }
    if (systemCopy && r.status == FileCopier::Status::Done) {
        // After a successful rescue copy, the program opens the copy, which has the same file name
        // in the target folder, and continues with it.
        const QString copy = QDir(dialog.targetFolder()).filePath(QFileInfo(path).fileName());
        loadFile(copy, true);
        ShowMessageCode(*m_asker, int(MessageCode::Done));
        return;
    }
    if (r.reloadSource) {
        // The newer copy replaced the file on disk: read it again, on the same record.
        loadFile(path, true);
        return;
    }
    if (r.status == FileCopier::Status::Done)
        ShowMessageCode(*m_asker, int(MessageCode::Done));
}

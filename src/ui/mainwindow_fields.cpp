/*
 * Runs the field-related commands of the main window: defining fields, placing them on the edit
 * screen, choice lists, automatic filling and the extra settings. Field definition goes through a
 * dialog that yields new rows, and restructureFields then rewrites the open file under a
 * cancellable progress dialog. fieldsRestructured rebuilds the grid and the edit path afterwards
 * and returns to the same record by its ID. Most dialogs open only after pending edits are
 * committed, and the file is marked changed only when a checksum, a header value or a fill count
 * shows that something moved.
 */
#include "mainwindow.h"

#include "mainwindow_p.h"

#include "autoinvul.h"
#include "calc/restructure.h"
#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "extrainstellingen.h"
#include "kiesveld.h"
#include "newedit.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "storage/datafiles.h"
#include "storage/extrasettings.h"
#include "storage/newfile.h"
#include "veldindeel.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QTableView>

using namespace mainwindowdetail;

// Returns true for every field command it knows, even when that command is disabled or no file is
// open, so the caller stops looking; it returns false only for ids that belong to other handlers.
bool TSDIAppForm::runFieldCommand(CommandId id)
{
    switch (id) {
    case CommandId::FieldDefinitions:
        if (m_file && action(id)->isEnabled()) {
            CommandScope scope(*this, 0);
            defineFields();
        }
        return true;
    case CommandId::FieldPlacement:
        // The edit screen opens on the current record in placement mode.
        if (m_file && action(id)->isEnabled() && action(CommandId::Edit)->isEnabled()) {
            // Edit runs first because placement mode can only be set on an edit screen it opened;
            // if the screen did not become visible, nothing more happens.
            runEditCommand(CommandId::Edit);
            if (m_editScreen && m_editScreen->isVisible())
                m_editScreen->setPlacementMode(true);
        }
        return true;
    case CommandId::ExtraSettings: {
        CommandScope scope(*this, 0);
        editExtraSettings();
        return true;
    }
    case CommandId::AutoFill:
        if (m_file && m_editor && action(id)->isEnabled()) {
            CommandScope scope(*this, 0);
            commitPendingEdits();
            TAutoInvul dialog(*m_file, *m_editor, m_asker, this);
            if (dialog.Open()) {
                // A fill that wrote values marks the field definitions as changed and reloads the
                // grid; an accepted dialog that filled nothing still marks the layout as changed.
                markChanged(dialog.filled() > 0 ? ChangeBits::kFieldDefinitions
                                                : ChangeBits::kLayout);
                if (dialog.filled() > 0)
                    m_grid->reload();
            }
        }
        return true;
    case CommandId::ChoiceLists:
        if (m_file && action(id)->isEnabled()) {
            CommandScope scope(*this, 0);
            editChoiceLists();
        }
        return true;
    default:
        return false;
    }
}

void TSDIAppForm::editChoiceLists()
{
    commitPendingEdits();
    // The options checksum taken before the dialog is how a change is detected: an accepted dialog
    // that left the lists the same skips the whole rebuild.
    const quint32 before = m_file->options.ChkSum();
    const QModelIndex cell = m_grid->view()->currentIndex();
    // The dialog opens on the field shown in the grid's current column, or on field 0 when no cell
    // is current.
    const int field = cell.isValid() ? m_grid->gridModel()->columns().fieldOf(cell.column()) : 0;
    TKiesveld dialog(*m_file, m_asker, this);
    if (!dialog.Open(field) || m_file->options.ChkSum() == before)
        return;
    fieldsRestructured();
}

bool TSDIAppForm::defineFields()
{
    commitPendingEdits();
    TVeldIndeel dialog(*m_file, m_asker, this);
    if (!dialog.Open())
        return false;
    // losesValues, reported by the dialog, decides whether the irreversible warning below is
    // shown.
    return applyFieldDefinitions(dialog.rows(), dialog.losesValues());
}

bool TSDIAppForm::applyFieldDefinitions(const std::vector<NewFieldRow>& rows, bool losesValues)
{
    using namespace messageoption;
    // Values of removed or retyped fields are gone for good: the undo list cannot hold a
    // whole file, so ask before anything changes.
    if (losesValues &&
        m_asker
                ->ask(makeMessageRequest(
                    QStringLiteral("Velden definiëren"),
                    QStringLiteral("Verwijderde velden en velden met een ander type verliezen "
                                   "(een deel van) hun gegevens.\rDit kan niet ongedaan worden "
                                   "gemaakt.\r\rDatabase aanpassen?"),
                    kYesNo | kWarning | kSecondFocused))
                .result != MessageResult::Yes)
        return false;
    setStatus(MessagePanel, QStringLiteral("Database aanpassen"));
    const int records = m_file->records.recordCount();
    // The maximum is at least 1, so a file without records still gets a usable range; the callback
    // below resets it to the total that the restructure reports.
    QProgressDialog progress(QStringLiteral("Database aanpassen"), QStringLiteral("Annuleren"), 0,
                             qMax(1, records), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    RestructureOptions options;
    // The callback returns whether the work may go on, which is false once Annuleren has been
    // pressed.
    options.progress = [&progress](int done, int total) {
        progress.setMaximum(qMax(1, total));
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    // Side file names come from the editor; without an editor the name is empty.
    options.sideFileName = [this](int index, int field) {
        return m_editor ? m_editor->sideFileName(index, field) : QString();
    };
    const RestructureResult result = restructureFields(*m_file, rows, options);
    // The progress dialog is reset before any message, so it does not stay on screen behind the
    // warning.
    progress.reset();
    setStatus(MessagePanel, QString());
    if (!result.ok) {
        // A cancelled restructure ends without a message; only a real failure is shown, with the
        // restructure's own error text.
        if (!progress.wasCanceled())
            m_asker->ask(makeMessageRequest(QStringLiteral("Velden definiëren - Fout !"),
                                            QStringLiteral("Database aanpassen mislukt: ") +
                                                result.error +
                                                QStringLiteral("\rHet bestand is niet gewijzigd."),
                                            kWarning));
        return false;
    }
    fieldsRestructured();
    return true;
}

void TSDIAppForm::fieldsRestructured()
{
    // Controls, columns and the edit path were built for the old layout.
    const bool screenOpen = m_editScreen && m_editScreen->isVisible() && m_editScreen->isEditMode();
    const int current = m_grid->currentIndex();
    // The record is remembered by its ID, not by its row, because the rebuild can move rows; -1
    // means there was no current record.
    const qint32 currentId =
        m_file->records.isRecord(current) ? m_file->records.RecordAt(current).RecID() : -1;
    editFileClosing();
    m_grid->setFile(m_file.get());
    editFileLoaded();
    // Only a row above 0 is selected; when the record is not found, the grid stays where setFile
    // left it.
    if (currentId >= 0)
        if (const int row = m_file->records.RowOfRecordID(currentId, true); row > 0)
            m_grid->setCurrentRow(row);
    markChanged(ChangeBits::kFieldDefinitions);
    UpdateCaptionAndCommands();
    if (screenOpen) {
        m_editScreen->setContext(m_file.get(), m_editor.get(), m_asker, m_grid);
        m_editScreen->Open(true);
    }
}

std::unique_ptr<AddressFile> TSDIAppForm::defineNewFile()
{
    // A new file starts empty, so the field dialog opens without any fields; cancelling it or
    // defining no rows gives nullptr.
    std::unique_ptr<AddressFile> file = makeEmptyAddressFile(&m_clock);
    TVeldIndeel dialog(*file, m_asker, this);
    if (!dialog.Open() || dialog.rows().empty())
        return nullptr;
    const RestructureResult result = restructureFields(*file, dialog.rows());
    if (!result.ok) {
        m_asker->ask(makeMessageRequest(QStringLiteral("Velden definiëren - Fout !"), result.error,
                                        messageoption::kWarning));
        return nullptr;
    }
    // The first record is added only after a successful restructure, so that record already has
    // the defined fields.
    addFirstRecord(*file);
    return file;
}

void TSDIAppForm::editExtraSettings()
{
    // The settings are read from both the program settings and the open file; without a file, the
    // dialog is given protection mode -1.
    const ExtraSettings before = extrasettings::read(m_settings, m_file.get());
    // The holiday list is edited in the user's own data folder, so that an update of the
    // program does not overwrite it.
    const QString holidays = m_paths.dataFolder() + TFeestdagen::FeestdagFile();
    TExtraInstellingen dialog(before, m_file ? m_file->header.protectionMode() : -1, holidays,
                              this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ExtraSettings after = dialog.settings();
    // The header flags, the auto-save byte and the options checksum are captured before the write,
    // so the file is marked changed only when its own part changed; program-wide settings on their
    // own never mark the file.
    const quint32 fileFlags = m_file ? m_file->header.flags() : 0;
    const quint8 autoSave = m_file ? m_file->header.u8(AddressFileHeader::AutoSaveOff) : 0;
    const quint32 options = m_file ? m_file->options.ChkSum() : 0;
    // write returns the settings it refused, and they are shown one per line.
    const QStringList refused = extrasettings::write(
        after, m_settings, m_file.get(),
        filePath().isEmpty() ? QString() : QFileInfo(filePath()).absolutePath());
    if (!refused.isEmpty())
        m_asker->ask(makeMessageRequest(QStringLiteral("Extra instellingen"), refused.join(u'\r'),
                                        messageoption::kWarning));
    if (m_file && (m_file->header.flags() != fileFlags ||
                   m_file->header.u8(AddressFileHeader::AutoSaveOff) != autoSave ||
                   m_file->options.ChkSum() != options))
        markChanged(ChangeBits::kSettings);
    // A changed holiday file is reloaded at once; when the file cannot be read, an empty list is
    // loaded.
    if (dialog.holidaysChanged())
        m_holidays.LoadHoliday(datafiles::readLines(dialog.holidayFile()).value_or(QStringList()),
                               true);
    // Auto-save is armed after the write, so it sees the new settings.
    armAutoSave();
    UpdateCaptionAndCommands();
}

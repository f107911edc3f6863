// List and form printing: the print dialog, the preview, the printer and PDF output.
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "kixcode.h"
#include "print/paintercanvas.h"
#include "print/sidefilepictures.h"
#include "prtlijst.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "storage/programsettings.h"
#include "workprogress.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <functional>

using namespace mainwindowdetail;

namespace {

// Prints the open file's records as a list or as forms. A menu command opens the print dialog,
// whose choices lead to a preview or to a print run into a PDF file or onto a printer. Each run
// first gathers the record indexes to print. A list or form job then does a dry run to count
// pages, the user confirms, and the same job prints onto a painter canvas. One lazily created
// QPrinter is shared by printer setup, printing and preview, so the printer name and orientation
// set by one carry into the next. The barcode settings dialog and filling the barcode field for
// chosen records are also reached from here.
constexpr quint32 kLandscape = 0x1000;

// Only the kLandscape bit of a settings word counts: 0x1800 gives Landscape and 0x0800 gives
// Portrait.
QPageLayout::Orientation orientationOf(quint32 options)
{
    return (options & kLandscape) ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

// Returns true for each print command it owns, even when no file is open and nothing happens, so
// the caller stops looking; any other id returns false. Print and PrintList both print the list.
bool TSDIAppForm::runPrintCommand(CommandId id)
{
    switch (id) {
    case CommandId::Print:
    case CommandId::PrintList:
        if (m_file)
            printWithDialog(true);
        return true;
    case CommandId::PrintForm:
        if (m_file)
            printWithDialog(false);
        return true;
    case CommandId::PrinterSetup:
        setUpPrinter(this);
        return true;
    case CommandId::Barcode:
        if (m_file)
            editBarcodeSettings(0);
        return true;
    default:
        return false;
    }
}

// Created on first use in HighResolution mode and then kept, so setup choices persist across print
// runs and previews.
QPrinter& TSDIAppForm::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// Edits the shared printer in place; the return only tells whether the user accepted, and the
// callers in this file ignore it.
bool TSDIAppForm::setUpPrinter(QWidget* parent)
{
    CommandScope scope(*this, 0);
    QPrintDialog dialog(&printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Printer instellen"));
    return dialog.exec() == QDialog::Accepted;
}

// Returns record indexes in grid row order. Current scope gives at most the grid's current record,
// and nothing when that index is below 1. Otherwise each row from 1 to LastRow is mapped to its
// record index, keeping only selected records when selectedOnly holds. For example, with 3 of 10
// records selected and a scope other than Current or Selection, a form job gets those 3 and a list
// job gets all 10.
std::vector<int> TSDIAppForm::printRecords(int scope, bool listMode) const
{
    std::vector<int> records;
    if (!m_file)
        return records;
    if (scope == int(TPrtLijst::Scope::Current)) {
        if (const int index = m_grid->currentIndex(); index >= 1)
            records.push_back(index);
        return records;
    }
    // Forms print only the selected records whenever there are any.
    const bool selectedOnly =
        scope == int(TPrtLijst::Scope::Selection) || (!listMode && selectedCount() > 0);
    const int rows = m_file->records.LastRow();
    for (int row = 1; row <= rows; ++row) {
        const int index = m_file->records.RowToIndex(row);
        // Rows that map to an index below 1 are skipped.
        if (index >= 1 && (!selectedOnly || m_file->records.RecordAt(index).GetSelected()))
            records.push_back(index);
    }
    return records;
}

namespace {

// Runs one job on `canvas`: the dry run counts the pages, the user confirms, the real pass
// prints with a progress bar. Returns the pages printed, 0 when the user said no, -1 when
// cancelled or failed.
template <class Printer>
int runJob(Printer& job, PrintCanvas& canvas, QWidget* parent, MessageAsker& asker,
           const QString& title, bool listMode, const std::function<QString()>& remark = {})
{
    // Page count from the dry run; the first progress window lives in its own block, so it is
    // closed before the question is asked.
    int pages = 0;
    {
        WorkProgress progress(parent, title,
                              QStringLiteral("Font grootte en\rPagina's berekenen…"));
        const auto step = progress.callback();
        // The lambda holds step by reference, so it must not be called once this block ends; the
        // print pass installs a fresh one first.
        job.setProgress([&step](int done, int total) { return step(done, total); });
        pages = job.dryRun(canvas);
    }
    // A negative dry-run count means cancelled or failed, and no question is asked.
    if (pages < 0)
        return -1;
    const QString what =
        listMode ? QStringLiteral(" Lijst printen ?") : QStringLiteral(" Formulier printen ?");
    const QString count = pages == 1 ? QStringLiteral("Er is 1 pagina te printen.")
                                     : QStringLiteral("Er zijn %1 pagina's te printen.").arg(pages);
    // Lists always ask; a one-page form job prints without asking.
    if (listMode || pages > 1) {
        // A short form job goes ahead by itself unless the user says no in time.
        const int delay = listMode || pages >= 20 ? 0 : pages <= 4 ? 15000 : 60000;
        // The remark is built only now, after the dry run, so it can report what the dry run
        // measured.
        const MessageRequest question = makeMessageRequest(
            title, count + (remark ? remark() : QString()) + what,
            messageoption::kYesNo | messageoption::kQuestion, -1, delay, MessageResult::Yes);
        // Any answer but Yes returns 0, which printWithDialog reads as keeping the dialog open.
        if (asker.ask(question).result != MessageResult::Yes)
            return 0;
    }
    WorkProgress progress(parent, title, QStringLiteral("Afdrukken..."));
    const auto step = progress.callback();
    job.setProgress([&step](int done, int total) { return step(done, total); });
    return job.print(canvas);
}

} // namespace

// Loops so the dialog opens again when the user declines the page count. Settings are stored after
// each exec, whether accepted or not. When m_printDialogHook is set, it runs in place of exec and
// the loop ends after one pass.
void TSDIAppForm::printWithDialog(bool listMode)
{
    // Pending edits are committed first so the printed records include them.
    commitPendingEdits();
    CommandScope scope(*this, 0);
    TPrtLijst::Context context;
    context.listMode = listMode;
    context.selected = selectedCount();
    context.filterOn = m_file->filter.isOn();
    const GridColumns& columns = m_grid->gridModel()->columns();
    context.totalsRow = columns.hasTotals();
    // Grid column 0 is skipped; a column's field is kept when it is valid or equals 255.
    for (int c = 1; c < columns.count(); ++c)
        if (const int f = columns.fieldOf(c); m_file->fields.isValid(f) || f == 255)
            context.gridFields.push_back(f);
    const QFileInfo info(m_openPath);
    const QString caption =
        m_openPath.isEmpty() ? QStringLiteral("Lumidex") : info.completeBaseName();
    // Without an open path the PDF goes to the home folder. Otherwise it goes beside the file, so
    // /data/club.adr gives /data/club lijst.pdf in list mode.
    context.pdfPath = m_openPath.isEmpty() ? QDir::home().filePath(QStringLiteral("Lumidex.pdf"))
                                           : info.absolutePath() + u'/' + info.completeBaseName() +
                                                 (listMode ? QStringLiteral(" lijst.pdf")
                                                           : QStringLiteral(" formulieren.pdf"));
    TPrtLijst dialog(*m_file, context, this);
    // Both handlers capture the dialog by reference, which holds because the dialog outlives the
    // loop.
    dialog.setPrinterSetupHandler([this, &dialog] { setUpPrinter(&dialog); });
    dialog.setPreviewHandler([this, &dialog, caption] { previewPrint(dialog, caption); });
    for (;;) {
        if (m_printDialogHook)
            m_printDialogHook(dialog);
        else
            dialog.exec();
        // store is told whether the dialog was accepted; a true return marks the settings changed
        // even after a cancel.
        if (dialog.store(dialog.result() == QDialog::Accepted))
            markChanged(ChangeBits::kSettings);
        // Cancel, or an accepted dialog with no fields, ends without printing.
        if (dialog.result() != QDialog::Accepted || !dialog.hasFields())
            return;
        // The user said no to the page count: the dialog stays open.
        if (printFromDialog(dialog, caption) != 0 || m_printDialogHook)
            return;
    }
}

// Returns the pages printed, 0 when the user declined the page count, or -1 on failure or cancel.
// PDF output goes through QSaveFile, so a declined or failed job leaves any existing file as it
// was.
int TSDIAppForm::printFromDialog(const TPrtLijst& dialog, const QString& caption)
{
    const bool listMode = dialog.listMode();
    const std::vector<int> records = printRecords(int(dialog.scope()), listMode);
    const QString title = dialog.windowTitle();
    const quint32 options =
        listMode ? dialog.listSettings().options : dialog.formSettings().options;
    PrintSources sources(*m_file, m_openPath);
    // Builds a fresh list or form job on each call and runs it through runJob on the given canvas;
    // PDF and printer output both use it.
    const auto run = [&](PrintCanvas& canvas) {
        if (listMode) {
            ListPrintSettings settings = dialog.listSettings();
            // One record printed has nothing to add up.
            if (dialog.scope() == TPrtLijst::Scope::Current)
                settings.options &= ~quint32(0x40000);
            ListPrinter job(*m_file, settings, records);
            job.setFileName(caption);
            sources.attach(job);
            // The totals scope is 1 for a selection, 2 when the file's filter is on, and 0
            // otherwise.
            job.setTotalsScope(dialog.scope() == TPrtLijst::Scope::Selection ? 1
                               : m_file->filter.isOn()                       ? 2
                                                                             : 0);
            const bool autoSize = settings.options & 0x800;
            // The remark reports the dry run's findings. Too wide takes precedence, and the font
            // size is named only when bit 0x800 is set, with a stronger wording at 5 points or
            // less.
            const int pages = runJob(job, canvas, this, *m_asker, title, true, [&job, autoSize] {
                if (job.tooWide())
                    return QStringLiteral("\n\rLijst is te breed met gekozen Tekengrootte.");
                if (!autoSize)
                    return QString();
                return job.fontSize() > 5
                           ? QStringLiteral("\n\rTekengrootte is %1 punten.").arg(job.fontSize())
                           : QStringLiteral("\n\rTekengrootte is erg klein, %1 punten !")
                                 .arg(job.fontSize());
            });
            // Warnings are shown after the job, whether it printed, was declined or failed.
            for (const QString& w : job.warnings())
                m_asker->ask(makeMessageRequest(title, w, messageoption::kWarning, -1));
            return pages;
        }
        FormPrinter job(*m_file, dialog.formSettings(), records);
        job.setFileName(caption);
        sources.attach(job);
        const int pages = runJob(job, canvas, this, *m_asker, title, false);
        for (const QString& w : job.warnings())
            m_asker->ask(makeMessageRequest(title, w, messageoption::kWarning, -1));
        return pages;
    };

    if (dialog.output() == TPrtLijst::Output::Pdf) {
        const QString target = dialog.pdfPath();
        QSaveFile out(target);
        // An empty target or a file that cannot be opened reports NoPrinterAccess, with the error
        // text only when there was a path.
        if (target.isEmpty() || !out.open(QIODevice::WriteOnly)) {
            ShowMessageCode(*m_asker, int(MessageCode::NoPrinterAccess),
                            target.isEmpty() ? QString() : out.errorString());
            return -1;
        }
        int pages = 0;
        {
            // The canvas lives in this block, so it is destroyed before commit runs.
            const auto canvas = PainterCanvas::pdf(&out, caption, 300, options & kLandscape);
            if (!canvas->isActive()) {
                ShowMessageCode(*m_asker, int(MessageCode::NoPrinterAccess));
                return -1;
            }
            pages = run(*canvas);
        }
        // No pages, or a failed commit, discards the temporary file; the page count is returned as
        // it is.
        if (pages <= 0 || !out.commit()) {
            out.cancelWriting();
            return pages;
        }
        setStatus(MessagePanel, QStringLiteral("Afgedrukt naar %1 (%2 pagina's)")
                                    .arg(QFileInfo(target).fileName())
                                    .arg(pages));
        return pages;
    }
    QPrinter& device = printer();
    // The printer last used for lists or forms, while it is still installed.
    const QString key =
        QString::fromLatin1(listMode ? settingname::LijstPrt : settingname::FormPrt);
    // Unless remembering is switched off, the saved list or form printer name is read, falling
    // back to the list printer's name. It is used only while that printer is still installed.
    if (!(m_settings.options() & programoption::kNoRememberPrinter)) {
        QString name = m_settings.LeesString(key);
        if (name.isEmpty())
            name = m_settings.LeesString(QString::fromLatin1(settingname::LijstPrt));
        if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name))
            device.setPrinterName(name);
    }
    device.setPageOrientation(orientationOf(options));
    device.setDocName(caption);
    // The system print dialog appears only when the program option asks for it and no hook is set;
    // cancelling it returns -1 before anything prints.
    if ((m_settings.options() & programoption::kShowPrinterSettings) && !m_printDialogHook) {
        QPrintDialog choose(&device, this);
        if (choose.exec() != QDialog::Accepted)
            return -1;
    }
    PainterCanvas canvas(&device);
    if (!canvas.isActive()) {
        ShowMessageCode(*m_asker, int(MessageCode::NoPrinterAccess));
        return -1;
    }
    const int pages = run(canvas);
    // When nothing was printed or the user declined, abort discards the printer job.
    if (pages <= 0) {
        device.abort();
        return pages;
    }
    // Only a run that printed pages remembers the printer, under the list or form key.
    if (!device.printerName().isEmpty())
        m_settings.SchrijfString(key, device.printerName());
    setStatus(MessagePanel, QStringLiteral("Afgedrukt: %1 pagina's").arg(pages));
    return pages;
}

// Renders into the shared printer, using the orientation of the active settings. Each
// paintRequested call builds a new job, does a dry run and prints only when that run found pages.
// No page-count question is asked.
void TSDIAppForm::previewPrint(TPrtLijst& dialog, const QString& caption)
{
    const bool listMode = dialog.listMode();
    const std::vector<int> records = printRecords(int(dialog.scope()), listMode);
    QPrinter& device = printer();
    device.setPageOrientation(
        orientationOf(listMode ? dialog.listSettings().options : dialog.formSettings().options));
    QPrintPreviewDialog preview(&device, &dialog);
    preview.setWindowTitle(QStringLiteral("Afdrukvoorbeeld - ") + dialog.windowTitle());
    // The slot captures locals by reference; it runs only during exec or the hook, while they are
    // still alive.
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        PainterCanvas canvas(target);
        if (!canvas.isActive())
            return;
        WorkProgress progress(&preview, preview.windowTitle(),
                              QStringLiteral("Afdrukvoorbeeld maken..."));
        const auto step = progress.callback();
        PrintSources sources(*m_file, m_openPath);
        // A generic lambda, so list and form jobs share the same steps.
        const auto show = [&](auto& job) {
            job.setFileName(caption);
            sources.attach(job);
            job.setProgress([&step](int done, int total) { return step(done, total); });
            if (job.dryRun(canvas) > 0)
                job.print(canvas);
        };
        if (listMode) {
            ListPrinter job(*m_file, dialog.listSettings(), records);
            show(job);
        } else {
            FormPrinter job(*m_file, dialog.formSettings(), records);
            show(job);
        }
    });
    if (m_previewHook)
        m_previewHook(preview);
    else
        preview.exec();
}

// A field above 0 fixes the dialog on that field; 0 starts at the grid's current field. The update
// handler fills barcodes while the dialog is open. An accepted dialog with a field marks the
// layout changed and reloads the grid.
void TSDIAppForm::editBarcodeSettings(int field)
{
    commitPendingEdits();
    CommandScope scope(*this, 0);
    const int start = field > 0 ? field : m_grid->currentField();
    TKixcode dialog(*m_file, start, field > 0, this);
    dialog.setUpdateHandler([this, &dialog](int f) {
        markChanged(ChangeBits::kLayout);
        updateBarcodes(f, &dialog);
    });
    if (m_barcodeDialogHook)
        m_barcodeDialogHook(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted || dialog.field() == 0)
        return;
    markChanged(ChangeBits::kLayout);
    m_grid->reload();
}

// Returns false when there is no editor, the file is read-only or the answer is not Yes; otherwise
// true, even when no record changed.
bool TSDIAppForm::updateBarcodes(int field, QWidget* parent)
{
    if (!m_editor || isReadOnly())
        return false;
    const int selected = selectedCount();
    // The question names the field and says "geselecteerde" or "alle" depending on whether any
    // record is selected.
    const MessageRequest question = makeMessageRequest(
        QStringLiteral("Lumidex: Update Streepjescode veld"),
        QStringLiteral("Aangegeven velden kopiëren naar Streepjescode veld: \"%1\" ? \n\r"
                       "(Uitvoeren in %2 records)")
            .arg(m_file->plainFieldName(field),
                 selected > 0 ? QStringLiteral("geselecteerde") : QStringLiteral("alle")),
        messageoption::kYesNo | messageoption::kQuestion, 4000, 0, MessageResult::Yes);
    if (m_asker->ask(question).result != MessageResult::Yes)
        return false;
    std::vector<int> records;
    // Takes indexes 1 to count()-1: every record when none is selected, otherwise only the
    // selected ones.
    for (int i = 1; i < m_file->records.count(); ++i)
        if (selected == 0 || m_file->records.RecordAt(i).GetSelected())
            records.push_back(i);
    Q_UNUSED(parent);
    const int changed = composeBarcodes(*m_editor, field, records);
    // Data is marked changed only when composeBarcodes reports changes; the grid reloads and Done
    // is shown either way.
    if (changed > 0)
        markChanged(ChangeBits::kRecordData);
    m_grid->reload();
    UpdateCaptionAndCommands();
    ShowMessageCode(*m_asker, int(MessageCode::Done));
    return true;
}

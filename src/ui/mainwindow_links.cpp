// Opening the links and files that field values name, gathering the selection's e-mail
// addresses into one mail, and the mail dialog.
#include "mainwindow.h"

#include "keychainstore.h"
#include "maildialog.h"
#include "mainwindow_p.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "startfiledialog.h"

#include "calc/formulaengine.h"
#include "core/addressfile.h"
#include "core/linkkind.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "links/mailgather.h"
#include "links/openlink.h"
#include "storage/programsettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QTableView>

namespace {

// The list index of every record of a grid row, in grid order.
QList<int> gridRecords(const AddressFile& file)
{
    QList<int> out;
    // Grid rows count from 1 up to LastRow, and rows whose RowToIndex is not positive are left
    // out, so an empty grid gives an empty list.
    for (int row = 1; row <= file.records.LastRow(); ++row)
        if (const int index = file.records.RowToIndex(row); index > 0)
            out.append(index);
    return out;
}

} // namespace

bool TSDIAppForm::runLinkCommand(CommandId id)
{
    // Returns true for the two commands handled here even when nothing happens, and false for any
    // other id.
    switch (id) {
    case CommandId::Email:
        openMailDialog();
        return true;
    case CommandId::OpenLink: {
        if (!m_file || !m_grid->hasCurrentRecordCell())
            return true;
        // The view column is mapped to a field number, and columns with no field give 0 or less,
        // so nothing opens. kNoDialog means a file field that cannot be opened never falls back to
        // the start-file dialog.
        const int field =
            m_grid->gridModel()->columns().fieldOf(m_grid->view()->currentIndex().column());
        if (field > 0)
            OpenCellLink(m_grid->currentIndex(), field, openflags::kOpen | openflags::kNoDialog);
        return true;
    }
    default:
        return false;
    }
}

bool TSDIAppForm::OpenCellLink(int record, int field, int flags, const QString& given)
{
    // The return value is true only when the start-file dialog acted, or when something was opened
    // or mailed with kSilent set. It is false for bad input, for failures, and for non-silent
    // successes.
    if (!m_file || !m_file->records.isRecord(record) || !m_file->fields.isValid(field))
        return false;
    const QString text =
        given.isEmpty() ? m_file->records.RecordAt(record).VeldStr(field).toText() : given;
    const bool silent = flags & openflags::kSilent;
    const bool fileField = isFileField(*m_file, field);
    const LinkHit hit = LinkKind(text);
    // An e-mail value outside a file field can become one mail for many addresses. If this record
    // is selected and at least two records are selected, the selected records are gathered;
    // otherwise, if this cell is one of at least two selected cells, those cells are gathered.
    // Record index 0 is not counted.
    if (hit.kind == LinkHit::Email && !fileField) {
        int selected = 0;
        int cells = 0;
        for (int i = 1; i < m_file->records.count(); ++i) {
            const TGegevens& rec = m_file->records.RecordAt(i);
            selected += rec.GetSelected() ? 1 : 0;
            for (int f = 1; f <= m_file->fieldCount(); ++f)
                cells += rec.CelSelected(f) ? 1 : 0;
        }
        const TGegevens& own = m_file->records.RecordAt(record);
        if (own.GetSelected() && selected >= 2)
            return gatherMail(record, field, text, true, selected) && silent;
        if (cells >= 2 && own.CelSelected(field))
            return gatherMail(record, field, text, false, cells) && silent;
    }
    // Plain text in an ordinary field is ignored without any message.
    if (!fileField && !hit.isLink())
        return false;
    const OpenPlan plan = planOpen(*m_file, m_paths.FPonly(), field, text, flags);
    // For a file field, a plan other than Url or Mailto stays in this branch. With kOpen or
    // kFolder, the plan is opened directly, or its refusal reason is shown as a warning, and the
    // call returns false.
    if (fileField && (plan.kind == OpenPlan::File || plan.kind == OpenPlan::Folder ||
                      plan.kind == OpenPlan::Refused || plan.kind == OpenPlan::Nothing)) {
        bool handled = false;
        if ((flags & (openflags::kOpen | openflags::kFolder)) && plan.kind != OpenPlan::Nothing) {
            handled = true;
            if (plan.kind == OpenPlan::Refused) {
                if (!silent)
                    m_asker->ask(
                        makeMessageRequest(windowTitle(), plan.reason, messageoption::kWarning));
            } else if (!QDesktopServices::openUrl(plan.url) && !silent) {
                ShowMessageCode(*m_asker, int(MessageCode::InvalidReference));
            }
        }
        // The start-file dialog is offered only when nothing was opened directly, kNoDialog is not
        // set and an editor exists. A dialog that acted marks record data changed and refreshes
        // the whole grid.
        if (handled || (flags & openflags::kNoDialog) || !m_editor)
            return false;
        commitPendingEdits();
        TStartFile dialog(*m_file, *m_editor, *m_asker, m_paths.FPonly(), record, field, this);
        const bool acted = dialog.Open();
        if (acted) {
            markChanged(ChangeBits::kRecordData);
            m_grid->gridModel()->refreshAll();
        }
        return acted;
    }
    // Web links and mailto plans go straight to the desktop handler, and a failure shows the
    // invalid reference message unless silent.
    if (plan.kind == OpenPlan::Url || plan.kind == OpenPlan::Mailto) {
        if (!QDesktopServices::openUrl(plan.url)) {
            if (!silent)
                ShowMessageCode(*m_asker, int(MessageCode::InvalidReference));
            return false;
        }
        return silent;
    }
    if (!silent)
        ShowMessageCode(*m_asker, int(MessageCode::InvalidReference));
    return false;
}

bool TSDIAppForm::gatherMail(int record, int field, const QString& text, bool byRecords, int total)
{
    using namespace mailgather;
    // The addresses in this cell come first, both in the question's choices and in the gathered
    // list.
    const QStringList current = mailAddressesOf(text);
    MessageRequest question =
        makeMessageRequest(QStringLiteral("E-mail versturen"), QString(),
                           messageoption::kChoice | messageoption::kYesNo | messageoption::kCancel,
                           475, 0, MessageResult::Cancel);
    question.choiceCaption = QStringLiteral("Geselecteerde E-mailadressen");
    question.choices = choices(current);
    const MessageAnswer answer = m_asker->ask(question);
    if (answer.result == MessageResult::Cancel)
        return false;
    // No mails only this cell's addresses, and Cancel aborts.
    if (answer.result == MessageResult::No) {
        if (QDesktopServices::openUrl(mailtoUrl(current)))
            return true;
        ShowMessageCode(*m_asker, int(MessageCode::InvalidReference));
        return false;
    }
    // With no radio choice made the choice is 1, and any answer is clamped to 0..5.
    const auto choice = Choice(qBound(0, answer.radio < 0 ? 1 : answer.radio, 5));
    AddressList all;
    for (const QString& a : current)
        all.add(a);
    bool stoppedEarly = false;
    const QList<int> rows = gridRecords(*m_file);
    // Records are visited in grid order. Values are added only when LinkKind(v, true) sees an
    // e-mail address.
    for (int i = 0; i < rows.size(); ++i) {
        const TGegevens& rec = m_file->records.RecordAt(rows[i]);
        QStringList values;
        if (byRecords) {
            if (rec.GetSelected())
                values.append(rec.VeldStr(field).toText());
        } else {
            for (int f = 1; f <= m_file->fieldCount(); ++f)
                if (rec.CelSelected(f))
                    values.append(rec.VeldStr(f).toText());
        }
        for (const QString& v : values)
            if (LinkKind(v, true).kind == LinkHit::Email)
                all.add(v);
        if (all.full()) {
            // stoppedEarly is set only when grid rows remained after the list filled, so filling
            // on the last row gives no warning.
            stoppedEarly = i + 1 < rows.size();
            break;
        }
    }
    const int addresses = int(all.addresses().size());
    // The question for 50 or more addresses is skipped when bit 0 of formatWord is set or the
    // program option is on. Ticking its check box turns that option on.
    if (addresses >= 50 && !(m_file->formatWord & 0x01) &&
        !(m_settings.options() & programoption::kNoEmailCountQuestion)) {
        const MessageAnswer many = ShowMessageCode(*m_asker, int(MessageCode::ManyEmailAddresses),
                                                   QString::number(addresses));
        if (many.result != MessageResult::Yes)
            return false;
        if (many.checked)
            m_settings.setOptionBits(programoption::kNoEmailCountQuestion, true);
    }
    if (stoppedEarly) {
        const MessageAnswer limit = ShowMessageCode(
            *m_asker, int(MessageCode::Warning),
            QStringLiteral("Max 250 E-mailadressen bereikt !\rDoorgaan met 250 (van de %1) "
                           "adressen ?")
                .arg(total));
        if (limit.result == MessageResult::Cancel)
            return false;
    }
    QStringList rest = all.addresses();
    // rest holds the gathered addresses without the leading ones this cell supplied. qMin keeps
    // the erase within the list when it is shorter than current.
    rest.erase(rest.begin(), rest.begin() + qMin(rest.size(), current.size()));
    // The clipboard gets all addresses, this cell's included, and no mail is started.
    if (choice == Choice::Clipboard) {
        QApplication::clipboard()->setText(clipboardText(all.addresses()));
        ShowMessageCode(*m_asker, int(MessageCode::Done));
        return true;
    }
    if (QDesktopServices::openUrl(QUrl(mailtoText(choice, current, rest))))
        return true;
    ShowMessageCode(*m_asker, int(MessageCode::InvalidReference));
    return false;
}

void TSDIAppForm::openMailDialog()
{
    if (!m_file)
        return;
    commitPendingEdits();
    // The password store is local, so it exists only while the dialog is open.
    KeychainPasswordStore passwords;
    MailContext context;
    context.file = m_file.get();
    context.settings = &m_settings;
    context.passwords = &passwords;
    context.asker = m_asker;
    context.editor = m_editor.get();
    context.fileFolder = m_paths.FPonly();
    context.dataFolder = m_paths.dataFolder();
    context.rows = gridRecords(*m_file);
    for (int index : context.rows)
        if (m_file->records.RecordAt(index).GetSelected())
            context.selected.append(index);
    context.showRecord = [this](int record) {
        // Model rows count from 0, grid rows from 1.
        if (const int row = m_grid->gridModel()->rowOfIndex(record); row >= 0)
            m_grid->setCurrentRow(row + 1);
    };
    // With no current record the first grid record is used; on an empty grid value(0) gives 0.
    context.current = m_grid->currentIndex() > 0 ? m_grid->currentIndex() : context.rows.value(0);
    mainwindowdetail::CommandScope scope(*this, 0);
    TPost dialog(context, this);
    // Snapshots taken before the dialog let it report a settings change only when the e-mail block
    // or the option lines really differ.
    const FixedBlock<36> before = m_file->emailSettings;
    const QStringList optionsBefore = m_file->options.lines();
    dialog.Open();
    if (!(m_file->emailSettings == before) || m_file->options.lines() != optionsBefore)
        markChanged(ChangeBits::kSettings);
}

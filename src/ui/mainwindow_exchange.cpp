// The commands of the record clipboard, the field operations and linked records.
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "calc/formulaengine.h"
#include "calc/numberhistory.h"
#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "edit/recordedit.h"
#include "edit/selectioncommands.h"
#include "exchange/recordclipboard.h"
#include "exchangedialogs.h"
#include "linkdialog.h"
#include "links/linkedrecords.h"
#include "media/pastedsidefiles.h"
#include "newedit.h"
#include "recordgridmodel.h"
#include "search/filtercondition.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QTableView>

using namespace mainwindowdetail;

namespace {

constexpr quint32 kCopyAsText = 0x20;    // header flags: copy records as text
constexpr quint32 kSeparatorMask = 0x1C; // header flags bits 2..4: the text separator
constexpr quint32 kShown = TGegevens::kFilterPass | TGegevens::kFilterLinked;

// Collects the list indexes of selected records in list order, starting at index 1.
QList<int> selectedIndexes(const AddressFile& file)
{
    QList<int> out;
    for (int i = 1; i < file.records.count(); ++i)
        if (file.records.RecordAt(i).GetSelected())
            out.append(i);
    return out;
}

} // namespace

// The first switch only checks that the id is its own and returns false otherwise. Pending edits
// are committed before every command, so each one works on stored values.
bool TSDIAppForm::runExchangeCommand(CommandId id)
{
    switch (id) {
    case CommandId::CopyRecord:
    case CommandId::Paste:
    case CommandId::FieldOperations:
    case CommandId::SplitFields:
    case CommandId::LinkRecords:
    case CommandId::ShowLinked:
        break;
    default:
        return false;
    }
    // This is the same guard as in runEditCommand: nothing happens without a matching editor or
    // while the action is disabled.
    if (!m_file || !m_editor || &m_editor->file() != m_file.get() || !action(id)->isEnabled())
        return true;
    commitPendingEdits();
    switch (id) {
    case CommandId::CopyRecord:
        copyRecords();
        break;
    case CommandId::Paste:
        pasteRecords();
        break;
    case CommandId::FieldOperations:
        runFieldOperations();
        break;
    case CommandId::SplitFields:
        runSplitFields();
        break;
    case CommandId::LinkRecords:
        openLinkDialog();
        break;
    case CommandId::ShowLinked: {
        LinkedRecords links(*m_file);
        const int index = m_grid->currentIndex();
        // The master of the current record is used. If it has none but is a master itself, its own
        // ID is used, and with neither nothing happens.
        qint32 master = links.masterOf(index);
        if (master < 0 && m_file->records.isRecord(index) &&
            (m_file->records.RecordAt(index).attr & TGegevens::kIsMaster))
            master = m_file->records.RecordAt(index).RecID();
        if (master < 0)
            break;
        const QString hint = links.showLinked(master);
        m_grid->reload();
        QAction* button = action(CommandId::Filter);
        button->setChecked(m_file->filter.isOn());
        // showLinked returns the hint for the filter button, and an empty hint falls back to the
        // off hint.
        button->setToolTip(hint.isEmpty() ? filter::hintOff() : hint);
        showSelectionCount();
        UpdateCaptionAndCommands();
        break;
    }
    default:
        break;
    }
    return true;
}

void TSDIAppForm::copyRecords()
{
    CommandScope scope(*this, 0);
    AddressFile& file = *m_file;
    TCopyPastDialog::Choice start;
    // chosenCopy is length-prefixed: element 0 holds the count and the following elements hold
    // field numbers, bounded by the array size. For example, {3,2,5,9} starts with fields 2, 5 and
    // 9; with no stored choice, all fields are offered.
    for (int i = 1; i <= file.chosenCopy[0] && i < AddressFile::kChosenFieldsSize; ++i)
        start.fields.append(file.chosenCopy[size_t(i)]);
    if (start.fields.isEmpty())
        for (int f = 1; f <= file.fieldCount(); ++f)
            start.fields.append(f);
    start.asText = file.header.hasFlag(kCopyAsText);
    // Bits 2..4 are shifted down. For example, flags 0x0C give separator 3.
    start.separator = int((file.header.flags() & kSeparatorMask) >> 2);
    start.quotes = m_copyQuotes;
    start.removeLineBreaks = m_copyRemoveLineBreaks;
    const QList<int> selected = selectedIndexes(file);
    TCopyPastDialog dialog(file, int(selected.size()), file.filter.isOn(), start, m_asker, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TCopyPastDialog::Choice c = dialog.choice();
    if (c.fields.isEmpty())
        return;
    QList<int> indexes;
    // A selection copy takes every shown row in row order when nothing is selected, and only the
    // selected ones otherwise. Any other copy takes the current record.
    if (c.selection) {
        for (int row = 1; row <= file.records.LastRow(); ++row) {
            const int index = file.records.RowToIndex(row);
            if (index > 0 && (selected.isEmpty() || file.records.RecordAt(index).GetSelected()))
                indexes.append(index);
        }
    } else if (file.records.isRecord(m_grid->currentIndex())) {
        indexes.append(m_grid->currentIndex());
    }
    if (indexes.isEmpty())
        return;
    // Both the text flag and the separator are cleared, then set again only for a text copy, so a
    // plain copy leaves them 0.
    quint32 flags = file.header.flags() & ~(kCopyAsText | kSeparatorMask);
    QString text;
    if (c.asText) {
        flags |= kCopyAsText | (quint32(c.separator) << 2);
        text = recordclipboard::writeText(file, indexes, c.fields, c.separator, c.quotes,
                                          c.removeLineBreaks, c.selection);
        // Quotes are remembered only together with a separator.
        m_copyQuotes = c.separator != 0 && c.quotes;
        m_copyRemoveLineBreaks = c.removeLineBreaks;
    } else {
        const QString path = filePath();
        text = recordclipboard::write(
            file, path.isEmpty() ? QString() : QFileInfo(path).absolutePath(), indexes, c.fields);
        m_copyQuotes = false;
        m_copyRemoveLineBreaks = false;
    }
    file.header.setFlags(flags);
    // A text copy remembers all chosen fields; otherwise only the copyable ones are remembered.
    const QList<int> copied = c.asText ? c.fields : recordclipboard::copyableFields(file, c.fields);
    file.chosenCopy.fill(0);
    // The count is capped one below the array size because element 0 holds it, and each field
    // number is stored as a quint8.
    file.chosenCopy[0] = quint8(qMin(copied.size(), qsizetype(AddressFile::kChosenFieldsSize - 1)));
    for (int i = 0; i < file.chosenCopy[0]; ++i)
        file.chosenCopy[size_t(i + 1)] = quint8(copied[i]);
    QApplication::clipboard()->setText(text);
    setStatus(MessagePanel, QStringLiteral("%1 record(s) gekopieerd").arg(indexes.size()));
}

void TSDIAppForm::pasteRecords()
{
    const QString text = QApplication::clipboard()->text();
    // An empty clipboard or a read-only file stops the paste before anything is asked.
    if (text.isEmpty() || m_editor->isFileReadOnly())
        return;
    CommandScope scope(*this, 0);
    const int current = m_grid->currentIndex();
    // The record ID is kept, not the list index, so the same record can be found again by ID after
    // the reload.
    const qint32 currentId =
        m_file->records.isRecord(current) ? m_file->records.RecordAt(current).RecID() : -1;
    // Memo and picture files of the pasted records become side files of this file.
    std::optional<PastedSideFiles> sideFiles;
    SideFileCopier* copier = m_sideFileCopier;
    // Without a copier on the window, a PastedSideFiles for the open path is used; it lives until
    // this function returns. With neither, null is passed.
    if (!copier && !m_openPath.isEmpty())
        copier = &sideFiles.emplace(*m_file, m_openPath);
    const PasteResult r = recordclipboard::paste(*m_editor, text, current, m_asker, copier);
    switch (r.code) {
    case PasteResult::Pasted: {
        markChanged(ChangeBits::kRecordData);
        m_grid->reload();
        // Without a current record before the paste, row 1 becomes current.
        const int row = currentId >= 0 ? m_file->records.RowOfRecordID(currentId, true) : 1;
        if (row > 0 && row <= m_file->records.LastRow())
            m_grid->setCurrentRow(row);
        // An open edit screen shows what was pasted into its record.
        if (m_editScreen && m_editScreen->isVisible())
            m_editScreen->SetEditText(m_grid->currentIndex());
        if (m_formulas)
            m_formulas->totals().drop();
        setStatus(MessagePanel,
                  r.newIndexes.isEmpty()
                      ? QStringLiteral("Record geplakt")
                      : QStringLiteral("%1 record(s) geplakt").arg(r.newIndexes.size()));
        break;
    }
    case PasteResult::LayoutMismatch:
        ShowMessageCode(*m_asker, 300);
        break;
    case PasteResult::IntoCell:
        m_grid->StartGridEdit(true);
        break;
    case PasteResult::TextImport:
        // Text that looks like a table is imported, as a file of text would be.
        importText(text, QString());
        break;
    default:
        break;
    }
    showSelectionCount();
    UpdateCaptionAndCommands();
}

// Swaps the editor's change hook for the whole run and sets valueChanged back afterwards. All
// history entries of one run share the same timestamp.
FieldOpResult TSDIAppForm::runBulkEdit(const std::function<FieldOpResult(ConfirmAsker*)>& run)
{
    // The grid is not repainted per changed value: the run may cover a million records.
    // Values that keep a number history still get their entry; the grid follows once.
    int stampField = 0;
    // The first field whose type code is 36 dates the entries; 0 remains when there is none.
    for (int f = 1; f <= m_file->fieldCount() && stampField == 0; ++f)
        if (m_file->fields.at(f).type() == 36)
            stampField = f;
    const QDateTime now = QDateTime::currentDateTime();
    m_editor->setChangeHook([this, stampField, now](int index, int field) {
        numberhistory::addHistoryEntry(*m_file, field, index, stampField, now);
    });
    TBevestigDialog confirm(
        [this](int index, int field) {
            // When a confirmation is asked, the grid moves to that cell, or only to its row when
            // setCurrentField fails, and that row is repainted.
            const int row = m_grid->gridModel()->rowOfIndex(index);
            if (row >= 0 && !m_grid->setCurrentField(row + 1, field, true))
                m_grid->setCurrentRow(row + 1);
            m_grid->refreshRow(row + 1);
        },
        this);
    FieldOpResult r;
    {
        WaitCursor wait;
        r = run(&confirm);
    }
    m_editor->setChangeHook([this](int index, int field) { valueChanged(index, field); });
    return r;
}

void TSDIAppForm::runFieldOperations()
{
    CommandScope scope(*this, 0);
    AddressFile& file = *m_file;
    const QModelIndex cell = m_grid->view()->currentIndex();
    const int columnField =
        cell.isValid() ? m_grid->gridModel()->columns().fieldOf(cell.column()) : 0;
    const bool selected =
        selectioncommands::SelCount(file) > 0 || selectioncommands::CelCount(file) > 0;
    TspecialDialog dialog(file, columnField, selected,
                          m_fieldOpMemory.field > 0 ? &m_fieldOpMemory : nullptr, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FieldOpSettings s = dialog.settings();
    s.currentIndex = m_grid->currentIndex();
    if (s.operation == FieldOperation::Sentence) {
        MessageRequest q;
        q.title = QStringLiteral("Veld bewerkingen");
        q.text = fieldops::sentenceQuestion();
        q.options = messageoption::kYesNo | messageoption::kCancel | messageoption::kQuestion;
        q.defaultResult = MessageResult::No;
        const MessageAnswer a = m_asker->ask(q);
        if (a.result == MessageResult::Cancel)
            return;
        // Yes lowers the text before the sentence operation and No keeps it as is, while Cancel
        // above stops before anything runs.
        s.lowerBeforeSentence = a.result == MessageResult::Yes;
    }
    const FieldOpResult r = runBulkEdit(
        [&s, this](ConfirmAsker* confirm) { return fieldops::run(*m_editor, s, confirm); });
    // The settings are remembered even when the operation did not run.
    m_fieldOpMemory = s;
    if (!r.ran) {
        MessageRequest m;
        m.title = QStringLiteral("Veld bewerkingen");
        m.text = r.message;
        // A run that did not happen shows its message with a delay of 10000.
        m.delayMs = 10000;
        m_asker->ask(m);
        return;
    }
    if (r.changed > 0) {
        markChanged(ChangeBits::kRecordData);
        if (m_formulas)
            m_formulas->totals().drop();
    }
    m_grid->gridModel()->refreshAll();
    if (s.operation == FieldOperation::CountWords) {
        MessageRequest m;
        m.title = QStringLiteral("Woorden Tellen");
        m.text = fieldops::wordCountText(r.words, r.characters);
        m_asker->ask(m);
    }
    setStatus(MessagePanel, QStringLiteral("%1 waarde(n) gewijzigd").arg(r.changed));
    showSelectionCount();
    UpdateCaptionAndCommands();
}

void TSDIAppForm::runSplitFields()
{
    CommandScope scope(*this, 0);
    // When there are no target fields, a message is shown and no dialog opens.
    if (fieldsplit::targetFields(*m_editor).isEmpty()) {
        ShowMessageCode(*m_asker, 98);
        return;
    }
    const QModelIndex cell = m_grid->view()->currentIndex();
    const int columnField =
        cell.isValid() ? m_grid->gridModel()->columns().fieldOf(cell.column()) : 0;
    TVeldSplitDialog dialog(*m_editor, columnField, selectioncommands::SelCount(*m_file) > 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SplitSettings s = dialog.settings();
    s.currentIndex = m_grid->currentIndex();
    const FieldOpResult r = runBulkEdit(
        [&s, this](ConfirmAsker* confirm) { return fieldsplit::run(*m_editor, s, confirm); });
    if (r.changed > 0) {
        markChanged(ChangeBits::kRecordData);
        if (m_formulas)
            m_formulas->totals().drop();
    }
    m_grid->gridModel()->refreshAll();
    setStatus(MessagePanel, QStringLiteral("%1 waarde(n) gewijzigd").arg(r.changed));
    UpdateCaptionAndCommands();
}

void TSDIAppForm::openLinkDialog()
{
    CommandScope scope(*this, 0);
    AddressFile& file = *m_file;
    LinkedRecords links(file);
    // With linking switched off, the command does nothing.
    if (links.linkingOff())
        return;
    const int current = m_grid->currentIndex();
    if (!file.records.isRecord(current))
        return;
    QList<int> selected;
    // Candidates in row order are the selected records. When nothing is selected and a filter is
    // on, the records the filter passes or links are taken instead.
    for (int row = 1; row <= file.records.LastRow(); ++row) {
        const int index = file.records.RowToIndex(row);
        if (index > 0 && (file.records.RecordAt(index).GetSelected() ||
                          (file.filter.isOn() && (file.records.RecordAt(index).attr & kShown) &&
                           selectioncommands::SelCount(file) == 0)))
            selected.append(index);
    }
    TLinkRecs dialog(file, current, selected, m_asker, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Links are rebuilt only after the dialog is accepted, and the current record is found again
    // by its list index after the reload.
    links.rebuild();
    markChanged(ChangeBits::kRecordData | ChangeBits::kSettings);
    m_grid->reload();
    const int row = m_grid->gridModel()->rowOfIndex(current);
    if (row >= 0)
        m_grid->setCurrentRow(row + 1);
    UpdateCaptionAndCommands();
}

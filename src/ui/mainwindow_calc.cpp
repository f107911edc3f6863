// Formulas, statistics, equal fields and birthdays of the main window.
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "calc/formulaengine.h"
#include "calc/numberhistory.h"
#include "calcdialogs.h"
#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "edit/recordedit.h"
#include "links/linkedrecords.h"
#include "newedit.h"
#include "print/barcode.h"
#include "recordgridmodel.h"
#include "search/filtercondition.h"

#include <QDateTime>
#include <QTableView>

using namespace mainwindowdetail;

namespace {

/// The "Laatst bewerkt" field that dates the first history entry of a record, 0 for none.
int lastEditedField(const AddressFile& file)
{
    // Fields are numbered from 1 through fieldCount inclusive, and the first field of either
    // last-edited type wins. With such fields at 3 and 7, the result is 3.
    for (int f = 1; f <= file.fieldCount(); ++f) {
        const int type = file.fields.at(f).type();
        if (type == int(FieldType::LaatstBewerkt) || type == int(FieldType::LaatstBewerktDouble))
            return f;
    }
    return 0;
}

// Returns true as soon as one field of either formula type exists. valueChanged uses this to
// decide whether a single stored value calls for repainting every row.
bool hasFormulaField(const AddressFile& file)
{
    for (int f = 1; f <= file.fieldCount(); ++f) {
        const int type = file.fields.at(f).type();
        if (type == int(FieldType::FormuleAlgemeen) || type == int(FieldType::FormuleLokaal))
            return true;
    }
    return false;
}

} // namespace

void TSDIAppForm::formulasChanged()
{
    // The engine exists only between editFileLoaded and editFileClosing, so without it there is
    // nothing to recompute.
    if (!m_formulas)
        return;
    // Cached results are dropped first, so the model refresh and the edit screen below read
    // freshly computed values.
    m_formulas->reset();
    m_grid->gridModel()->refreshAll();
    // Only a visible edit screen is refilled with the current record.
    if (m_editScreen && m_editScreen->isVisible())
        m_editScreen->SetEditText(m_grid->currentIndex());
}

// Reached through the editor's change hook set in editFileLoaded, once for each stored value, with
// the record's list index and the field number.
void TSDIAppForm::valueChanged(int index, int field)
{
    if (!m_file)
        return;
    // Every change first gets its number-history entry, stamped with the current time and the
    // first last-edited field, or 0 when the file has none.
    numberhistory::addHistoryEntry(*m_file, field, index, lastEditedField(*m_file),
                                   QDateTime::currentDateTime());
    // A value of an automatic-link field may link or unlink the record.
    if (m_file->fields.isValid(field) && (m_file->fields.at(field).flags3() & 0x20)) {
        // autoLinkCheck fills this with a message, which reaches the status panel only when it is
        // non-empty.
        QString status;
        // The grid is repainted only when the check reports that links changed.
        if (LinkedRecords(*m_file).autoLinkCheck(index, field, &status)) {
            m_grid->gridModel()->refreshAll();
            if (!status.isEmpty())
                setStatus(MessagePanel, status);
        }
    }
    // Barcode fields composed of this field follow it.
    if (composeAfterEdit(*m_file, index, field) > 0)
        m_grid->gridModel()->refreshAll();
    // The link and barcode steps above run without a formula engine; the steps below need one.
    if (!m_formulas)
        return;
    // Cached column totals are dropped on every change, so the totals provider computes them again
    // the next time they are asked for.
    m_formulas->totals().drop();
    // A formula may read other records ({I}, {S}): every shown value may have changed.
    if (hasFormulaField(*m_file))
        m_grid->gridModel()->refreshAll();
}

// Returns false for commands that are not its own, so the caller can try another handler. It
// returns true for its own four, even when no file is open and nothing happens.
bool TSDIAppForm::runCalcCommand(CommandId id)
{
    if (id != CommandId::Statistics && id != CommandId::EqualFields && id != CommandId::Birthdays &&
        id != CommandId::Formula)
        return false;
    if (!m_file || !m_formulas)
        return true;
    const QModelIndex cell = m_grid->view()->currentIndex();
    // This is -1 when no cell is current.
    const int columnField =
        cell.isValid() ? m_grid->gridModel()->columns().fieldOf(cell.column()) : -1;
    // Both selection tools work on all records: they offer to switch the filter off.
    const auto offerFilterOff = [this](const QString& what) {
        // With no filter on, nothing is asked.
        if (!m_file->filter.isOn())
            return;
        MessageRequest question;
        question.title = filter::filterActiveTitle();
        question.text = filter::filterActiveQuestion(what);
        question.options = messageoption::kYesNo | messageoption::kQuestion;
        question.defaultResult = MessageResult::Yes;
        if (m_asker->ask(question).result == MessageResult::Yes)
            runSearchCommand(CommandId::Filter);
    };

    switch (id) {
    case CommandId::Statistics: {
        CommandScope scope(*this, 0);
        TBerekenStat dialog(*m_formulas, columnField, this);
        // Without a numeric field the dialog is never shown, and a message is given instead.
        if (!dialog.hasFields()) {
            ShowMessageCode(*m_asker, int(MessageCode::NoNumericFields));
            return true;
        }
        dialog.exec();
        return true;
    }
    case CommandId::EqualFields: {
        CommandScope scope(*this, commandmode::kCloseEditScreen);
        offerFilterOff(QStringLiteral("Gelijke velden selecteren"));
        TGelijkVeld dialog(*m_file, columnField, this);
        dialog.exec();
        // An empty result means nothing is to be selected, and the grid is left as it was.
        const std::optional<EqualFieldsOptions> options = dialog.choices();
        if (!options)
            return true;
        {
            WaitCursor wait;
            selectEqualFields(*m_file, *m_formulas, *options);
            // selectEqualFields changes selection marks, so the row cache is invalidated before
            // the reload below rebuilds the rows from them.
            m_file->records.invalidateRowCache();
        }
        m_grid->reload();
        // Row 1 becomes current only when at least one row is shown.
        if (m_file->records.LastRow() > 0)
            m_grid->setCurrentRow(1);
        showSelectionCount();
        UpdateCaptionAndCommands();
        return true;
    }
    case CommandId::Birthdays: {
        CommandScope scope(*this, 0);
        offerFilterOff(QStringLiteral("Verjaardagen"));
        // The dialog reaches the grid only through these callbacks. selectionChanged repeats the
        // refresh that follows EqualFields.
        TVerjaardag::Host host;
        host.currentRow = [this] { return m_grid->currentRow(); };
        host.setCurrentRow = [this](int row) { m_grid->setCurrentRow(row); };
        host.selectionChanged = [this] {
            m_file->records.invalidateRowCache();
            m_grid->reload();
            if (m_file->records.LastRow() > 0)
                m_grid->setCurrentRow(1);
            showSelectionCount();
            UpdateCaptionAndCommands();
        };
        TVerjaardag dialog(*m_file, *m_asker, std::move(host), this);
        dialog.exec();
        return true;
    }
    case CommandId::Formula: {
        CommandScope scope(*this, 0);
        // The field of the current column is tried first. If it is not a formula field, the
        // lowest-numbered formula field is taken, and 0 remains when the file has none.
        int field = columnField;
        const auto isFormula = [this](int f) {
            if (!m_file->fields.isValid(f))
                return false;
            const int type = m_file->fields.at(f).type();
            return type == int(FieldType::FormuleAlgemeen) || type == int(FieldType::FormuleLokaal);
        };
        if (!isFormula(field)) {
            field = 0;
            for (int f = 1; f <= m_file->fieldCount() && field == 0; ++f)
                if (isFormula(f))
                    field = f;
        }
        const int index = m_grid->currentIndex();
        Trekenen dialog(*m_formulas, field, index, *m_asker, this);
        dialog.exec();
        const std::optional<QString> text = dialog.chosenFormula();
        // In a read-only window the dialog can still be used, but its result is never stored.
        if (!text || isReadOnly())
            return true;
        // Without a current record the old text is empty, so any non-empty chosen text counts as a
        // change.
        const QString before = m_file->records.isRecord(index)
                                   ? m_formulas->formulaText(m_file->records.RecordAt(index), field)
                                   : QString();
        // Unchanged text stores nothing and skips recomputation.
        if (*text == before)
            return true;
        // A general formula is stored in the file options under "REK", keyed by the field's key,
        // and marks settings rather than record data as changed.
        if (m_file->fields.at(field).type() == int(FieldType::FormuleAlgemeen)) {
            // One formula for all records, kept with the file's settings.
            m_file->options.SetPart(QStringLiteral("REK"), m_file->fields.at(field).key(), *text,
                                    0);
            markChanged(ChangeBits::kSettings);
        } else if (m_editor && m_file->records.isRecord(index)) {
            // A local formula is the value of the current record.
            const EditOutcome out = m_editor->commitText(index, field, *text);
            // A commit the editor refused leaves the formulas and the grid as they were.
            if (!out.stored)
                return true;
            markChanged(ChangeBits::kRecordData);
        }
        // The engine cache is reset and all shown values are refreshed, so the new formula shows
        // at once.
        formulasChanged();
        return true;
    }
    default:
        return false;
    }
}

/*
 * Wires the list tool-bar drop-down, conditional cell formatting and logic rules on edits, and
 * opens the list settings, field format, date format and list profile dialogs. The grid's
 * formatter, the header panel and the dialogs all reach one RuleEvaluator through rules(), which
 * rebuilds it when the file or formula engine changes. rules() also keeps m_ruleColumns, one flag
 * per field saying whether that column has rules, refreshed whenever m_ruleCount no longer matches
 * the rule list size. Setting m_ruleCount to size_t(-1) forces that refresh on the next call. Each
 * dialog path commits pending edits first, then marks the change kind and refreshes the grid and
 * header after the dialog closes.
 */
#include "mainwindow.h"

#include "mainwindow_p.h"

#include "calc/formulaengine.h"
#include "calc/veldvoorwaarde.h"
#include "celopmaak.h"
#include "core/addressfile.h"
#include "core/dateformat.h"
#include "dateformatdialog.h"
#include "flijstset.h"
#include "headerpanel.h"
#include "print/listsettings.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "storage/documentstate.h"
#include "storage/profilepayload.h"
#include "tprofile.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace mainwindowdetail;

void TSDIAppForm::connectLists()
{
    // The "Lijst" drop-down of the tool bar: the column menu of the current column.
    QAction* list = action(CommandId::ListSettings);
    // The menu is cleared and refilled each time it opens, for the current column, or for column 0
    // when no cell is current.
    auto* dropDown = new QMenu(this);
    dropDown->setObjectName(QStringLiteral("listDropDown"));
    connect(dropDown, &QMenu::aboutToShow, this, [this, dropDown] {
        dropDown->clear();
        const QModelIndex cell = m_grid->view()->currentIndex();
        fillColumnMenu(dropDown, cell.isValid() ? cell.column() : 0);
    });
    // On the button only: the menu bar's item keeps opening the dialog.
    if (auto* tool = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(list))) {
        tool->setMenu(dropDown);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    }

    m_header->setRules([this] { return rules(); });
    // Conditional formatting of the grid's cells: only columns that have rules ask.
    m_grid->gridModel()->setCellFormatter(
        [this](int index, int field) -> std::optional<CellFormat> {
            // Fields outside m_ruleColumns or without rules return nullopt at once, so most cells
            // never reach the evaluator.
            RuleEvaluator* ev = rules();
            if (!ev || field <= 0 || size_t(field) >= m_ruleColumns.size() ||
                !m_ruleColumns[size_t(field)])
                return std::nullopt;
            CellLook look;
            ev->VoorwaardeOpmaak(index, field, RuleEvaluator::Grid, &look);
            if (!look.applied)
                return std::nullopt;
            CellFormat f;
            // Negative stored values mean that part of the look is unset. fontStyle stays -1 when
            // the rule gives no style.
            if (look.background >= 0)
                f.background = colourFromStored(look.background);
            if (look.textColour >= 0)
                f.foreground = colourFromStored(look.textColour);
            f.fontStyle = look.style >= 0 ? TVeldVoorwaarde::fontStyle(look.style) : -1;
            return f;
        });
    connect(m_grid, &RecordGrid::recordEdited, this, [this](int index, int field) {
        // The cache is cleared before the logic rules run, so they see the value just edited.
        if (m_rules)
            m_rules->clearCache();
        runLogicRules(index, field);
    });
}

RuleEvaluator* TSDIAppForm::rules()
{
    if (!m_file)
        return nullptr;
    // A new evaluator is needed whenever the file or formula engine object changes. Resetting
    // m_ruleCount forces the column flags below to be rebuilt for it.
    if (!m_rules || m_rulesFile != m_file.get() || m_rulesFormulas != m_formulas.get()) {
        m_rules = std::make_unique<RuleEvaluator>(*m_file, m_formulas.get());
        m_rulesFile = m_file.get();
        m_rulesFormulas = m_formulas.get();
        m_ruleCount = size_t(-1);
        // Column totals are not offered to rules here and are always reported as unknown.
        m_rules->columnTotal = [this](int field) -> std::optional<double> {
            Q_UNUSED(field);
            return std::nullopt;
        };
    }
    // The column marks follow the rule list.
    if (m_ruleCount != m_file->printItems.size() ||
        m_ruleColumns.size() != size_t(m_file->fieldCount() + 1)) {
        m_ruleCount = m_file->printItems.size();
        m_ruleColumns.assign(size_t(m_file->fieldCount() + 1), 0);
        for (int f = 1; f <= m_file->fieldCount(); ++f)
            m_ruleColumns[size_t(f)] = m_rules->columnHasRules(f);
    }
    return m_rules.get();
}

void TSDIAppForm::runLogicRules(int index, int field)
{
    // Logic rules run only for a field of kind 14 and only when the rule list is not empty.
    if (!m_file || !m_file->fields.IsFieldKind(14, field) || m_file->printItems.empty())
        return;
    RuleEvaluator* ev = rules();
    bool changed = false;
    // The store callback captures the local changed flag by reference, so it is cleared right
    // after evaluation. Writes are refused while read-only, and changed becomes true once any
    // write succeeds.
    ev->storeValue = [this, &changed](int record, int target, const QString& value) {
        if (isReadOnly())
            return false;
        const bool ok = m_file->records.RecordAt(record).SetVeldStr(target, value);
        changed = changed || ok;
        return ok;
    };
    ev->VoorwaardeOpmaak(index, field, RuleEvaluator::Logic);
    ev->storeValue = nullptr;
    if (changed) {
        markChanged(ChangeBits::kRecordData);
        m_grid->gridModel()->refreshAll();
    }
}

// Returns true for the three list commands even when a precondition stops them, and false for
// other ids.
bool TSDIAppForm::runListCommand(CommandId id)
{
    switch (id) {
    case CommandId::ListSettings:
        if (m_file)
            openListSettings(TFlijstSet::FirstPage);
        return true;
    case CommandId::FieldFormat:
        if (m_file && action(id)->isEnabled())
            openFieldFormat(0);
        return true;
    case CommandId::ListProfiles:
        // Profiles are kept beside the saved document, so an unsaved file cannot open them.
        if (m_file && !filePath().isEmpty())
            openListProfiles();
        return true;
    default:
        return false;
    }
}

void TSDIAppForm::openListSettings(int mode, int field)
{
    if (!m_file)
        return;
    CommandScope scope(*this, 0);
    commitPendingEdits();
    // A field of 0 or less means the grid's current field.
    if (field <= 0)
        field = m_grid->currentField();
    TFlijstSet dialog(*m_file, field, m_asker, this);
    dialog.openFieldFormat = [this](int f) { openFieldFormat(f); };
    const quint32 rebuild = dialog.Open(mode);
    // A rebuild mask of 0 means there is nothing to apply.
    if (rebuild == 0)
        return;
    if (dialog.changed())
        markChanged(ChangeBits::kLayout);
    applyListSettings(rebuild);
    UpdateCaptionAndCommands();
}

void TSDIAppForm::applyListSettings(quint32 rebuild)
{
    using namespace listsettings;
    m_grid->applySettings(rebuild);
    // The header panel is reloaded only when the mask asks for it.
    if (rebuild & kHeaderPanel) {
        m_header->setFile(m_file.get(), m_formulas.get());
        m_header->showRecord(m_grid->currentIndex());
    }
}

void TSDIAppForm::openFieldFormat(int field)
{
    if (!m_file)
        return;
    CommandScope scope(*this, 0);
    commitPendingEdits();
    if (field <= 0)
        field = m_grid->currentField();
    // The current cell is remembered so it can be put back after the grid is refreshed.
    const QModelIndex cell = m_grid->view()->currentIndex();
    TCelOpmaak dialog(*m_file, m_asker, this);
    dialog.setCurrent(m_grid->currentIndex(), field);
    const size_t before = m_file->printItems.size();
    // A copy of the rule list lets a change be detected after the dialog.
    const std::vector<PrintItem> old = m_file->printItems;
    dialog.open(field);
    RuleEvaluator* ev = rules();
    ev->clearCache();
    // Records to select by the rules with "Selecteer record".
    if (dialog.selectRecords()) {
        // Every selection is cleared first, then the Select rules run for each grid record. When
        // the dialog names no source field, the field being formatted is used.
        for (int i = 1; i < m_file->records.count(); ++i)
            m_file->records.RecordAt(i).SetSelected(false);
        for (int row = 1; row <= m_file->records.LastRow(); ++row) {
            const int index = m_file->records.RowToIndex(row);
            if (index > 0)
                ev->VoorwaardeOpmaak(index,
                                     dialog.sourceField() == 0 ? field : dialog.sourceField(),
                                     RuleEvaluator::Select);
        }
        Q_EMIT m_grid->recordSelectionChanged();
    }
    if (old != m_file->printItems || before != m_file->printItems.size())
        markChanged(ChangeBits::kLayout);
    // Rules may change without a change in their number, so the column flags are rebuilt by force.
    m_ruleCount = size_t(-1);
    rules();
    m_grid->gridModel()->refreshAll();
    m_header->setFile(m_file.get(), m_formulas.get());
    m_header->showRecord(m_grid->currentIndex());
    if (cell.isValid())
        m_grid->view()->setCurrentIndex(cell);
    UpdateCaptionAndCommands();
}

void TSDIAppForm::editDateFormat(int field)
{
    if (!m_file || isReadOnly() || !m_file->fields.isValid(field))
        return;
    CommandScope scope(*this, 0);
    FieldDef& d = m_file->fields.at(field);
    // A field's date pattern lives in the options under "DAT" and the field's key. A field with
    // key 0 has no stored pattern.
    const QString now =
        d.key() ? m_file->options.part(QStringLiteral("DAT"), d.key(), 0) : QString();
    DateFormatDialog dialog(m_file->numberFormat, now, this);
    dialog.setWindowTitle(QStringLiteral("Datumnotatie - ") + m_file->plainFieldName(field));
    // A cancelled dialog or an unchanged pattern changes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.pattern() == now)
        return;
    // A field without a key takes the next free key, which is then advanced. For example,
    // nextFieldKey 7 gives the field key 7 and leaves 8.
    if (d.key() == 0) {
        qint32 key = m_file->settings.nextFieldKey();
        d.setKey(key++);
        m_file->settings.setNextFieldKey(key);
    }
    m_file->options.SetData(QStringLiteral("DAT"), d.key(), dialog.pattern());
    markChanged(ChangeBits::kLayout);
    m_grid->reload();
    m_grid->recomputeLayout();
    UpdateCaptionAndCommands();
}

void TSDIAppForm::addListSettingsItems(QMenu* menu, int field)
{
    menu->addSeparator();
    const struct
    {
        const char* text;
        int mode;
    } items[] = {
        {"Veld instellingen...", TFlijstSet::FieldPage},
        {"Lettertype ...", TFlijstSet::FontPage},
        {"Snel zoeken ...", TFlijstSet::SearchPage},
    };
    for (const auto& item : items) {
        QAction* entry = menu->addAction(QString::fromUtf8(item.text));
        // All three entries are disabled while read-only.
        entry->setEnabled(!isReadOnly());
        const int mode = item.mode;
        // The queued connection runs the dialog from the event loop after the menu action has
        // returned. A field of 0 or less is passed as 0, so the current field is used.
        connect(
            entry, &QAction::triggered, this,
            [this, mode, field] { openListSettings(mode, field > 0 ? field : 0); },
            Qt::QueuedConnection);
    }
}

void TSDIAppForm::openListProfiles()
{
    CommandScope scope(*this, 0);
    commitPendingEdits();
    TProfile dialog(ProfileFile::pathFor(filePath()), m_file->header.fileId(), m_file->header,
                    m_asker, this);
    AddressFile& file = *m_file;
    // Profiles can be saved only when the file's protection mode is 0; applying them is always
    // offered.
    const bool canSave = file.header.protectionMode() == 0;
    dialog.Open(
        3, 0, canSave,
        [&file](ProfileItem& item, quint32 parts) {
            return profilepayload::saveListView(file, parts, item);
        },
        [&file](const ProfileItem& item, const QByteArray& data, QString* error) {
            return profilepayload::applyListView(file, item, data, error);
        });
    if (!dialog.changedFile())
        return;
    markChanged(ChangeBits::kLayout);
    // An applied profile may change the columns, index, header panel and quick search, so all four
    // are rebuilt and the rule flags are reset.
    applyListSettings(listsettings::kColumns | listsettings::kIndex | listsettings::kHeaderPanel |
                      listsettings::kQuickSearch);
    m_ruleCount = size_t(-1);
    UpdateCaptionAndCommands();
}

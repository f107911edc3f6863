/*
 * Builds the grid's context menus and the cell-related feedback of the main window.
 * connectGridMenus wires grid signals to copying, the record menu, the status panel and the
 * header's column menu. The record menu mirrors the window's command actions: their availability
 * and enabled state decide which items appear and which are enabled. The column menu flips bits in
 * the field definitions or the header, then marks the layout changed and reloads the grid. These
 * changes run queued, after the menu has closed, and check again that the file is still open and
 * writable.
 */
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "calc/formulaengine.h"
#include "calc/statistics.h"
#include "core/addressfile.h"
#include "core/fieldformat.h"
#include "core/messageasker.h"
#include "edit/selectioncommands.h"
#include "print/barcode.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "storage/documentstate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {

// One entry of the record menu: the command it runs and its Dutch text, in which & marks the
// accelerator key.
struct RecordMenuItem
{
    CommandId id;
    const char* text;
};

// The record context menu; items whose command does nothing yet are left out.
constexpr quint8 kRecordIdColumn = 0x40; // header display byte 0
constexpr quint8 kFixedWidth = 0x01;     // column flags
constexpr quint8 kWordWrap = 0x08;       // field flags 1, multi-line fields
constexpr quint8 kFileNameField = 0x20;  // field flags 1 of a text field holding file names
constexpr quint8 kDisplayToggle = 0x01;  // byte 18: total, swapped name or hidden path
constexpr quint8 kShowAge = 0x20;        // field flags 1 of a date: the age instead of the date
constexpr qint32 kAgeUnits = 0x3F;       // the age options' units (days .. week number)
constexpr qint32 kAgeInYears = 0x08;
constexpr qint32 kAgeShown = 0xF00; // set whenever the age is switched on

// Array order is menu order. Items whose command spec is not available are skipped when the menu
// is built, and the Filter text is replaced there according to the filter's state.
constexpr RecordMenuItem kRecordMenu[] = {
    {CommandId::Edit, "Be&werk..."},
    {CommandId::NewRecord, "&Nieuw record"},
    {CommandId::InsertRecord, "Record invoegen ..."},
    {CommandId::DeleteRecord, "&Verwijder record..."},
    {CommandId::LinkRecords, "Koppel Records ..."},
    {CommandId::CopyField, "K&opieer veld"},
    {CommandId::CopyRecord, "&Kopieer record ..."},
    {CommandId::Paste, "&Plakken record"},
    {CommandId::Filter, "Filter"},
    {CommandId::FieldDefinitions, "Veld Instellingen ..."},
    {CommandId::FieldFormat, "Voorwaardelijke veld opmaak ..."},
    {CommandId::OpenLink, "&Internet / Open bestand"},
};

} // namespace

void TSDIAppForm::connectGridMenus()
{
    connect(m_grid, &RecordGrid::commandRequested, this, [this](RecordGrid::Command command) {
        // Copying from the grid's own key command is honoured only while the CopyField action is
        // enabled. Pasting and showing linked records go through the same exchange commands as the
        // menus.
        if (command == RecordGrid::Command::CopyField && action(CommandId::CopyField)->isEnabled())
            copyCurrentField();
        else if (command == RecordGrid::Command::PasteRecords)
            runExchangeCommand(CommandId::Paste);
        else if (command == RecordGrid::Command::ShowLinked)
            runExchangeCommand(CommandId::ShowLinked);
    });
    // Only the copy command follows the cell: the full update counts the selection.
    connect(m_grid, &RecordGrid::currentCellChanged, this, [this] {
        action(CommandId::CopyField)->setEnabled(m_file && m_grid->hasCurrentRecordCell());
        showCellInformation();
    });
    connect(m_grid, &RecordGrid::contextMenuRequested, this, &TSDIAppForm::showRecordMenu);
    connect(m_grid, &RecordGrid::columnsMoved, this, [this] {
        markChanged(ChangeBits::kLayout);
        UpdateCaptionAndCommands();
    });
    QHeaderView* header = m_grid->view()->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // logicalIndexAt returns -1 to the right of the last column, and then no menu is shown.
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](QPoint pos) {
        const int column = header->logicalIndexAt(pos);
        if (column >= 0)
            showColumnMenu(column, header->mapToGlobal(pos));
    });
}

void TSDIAppForm::showCellInformation()
{
    using mainwindowdetail::MessagePanel;
    if (!m_file)
        return;
    const QModelIndex cell = m_grid->view()->currentIndex();
    if (!cell.isValid())
        return;
    const RecordGridModel* model = m_grid->gridModel();
    QString info;
    // The totals row describes the column's total, for the selected records or for all records
    // depending on the shown scope. A record row asks fieldformat for the information about its
    // field.
    if (model->isTotalsRow(cell.row())) {
        const bool selected = ColumnTotals::shownScope(*m_file) == TotalsScope::Selected;
        info = (selected ? QStringLiteral("Totaal van geselecteerde records in kolom: ")
                         : QStringLiteral("Totaal van kolom: ")) +
               model->columns().at(cell.column()).caption;
    } else if (const int index = model->indexOfRow(cell.row()); m_file->records.isRecord(index)) {
        info = fieldformat::cellInformation(m_file->records.RecordAt(index),
                                            model->columns().fieldOf(cell.column()));
    }
    // A cell with nothing to tell clears only what an earlier cell told, not other news
    // ("Bewaard: ...").
    if (!info.isEmpty() || statusText(MessagePanel) == m_cellInformation)
        setStatus(MessagePanel, info);
    m_cellInformation = info;
}

void TSDIAppForm::copyCurrentField()
{
    if (!m_file || !m_grid->hasCurrentRecordCell())
        return;
    // With selected cells present the user chooses. Yes copies all selected cells; No falls
    // through to copying only the current cell's text.
    if (selectioncommands::CelCount(*m_file) > 0) {
        MessageRequest q;
        q.title = QStringLiteral("Cel kopiëren");
        q.text = QStringLiteral("Geselecteerde Cellen kopiëren ?");
        q.options = messageoption::kYesNo | messageoption::kQuestion;
        q.defaultResult = MessageResult::Yes;
        if (m_asker->ask(q).result == MessageResult::Yes) {
            // Row by row in grid order; within a record in the order the cells were selected.
            QStringList lines;
            // Rows run from 1 to LastRow. A row whose RowToIndex is 0 or less is not a record and
            // is skipped, and so are selection keys that map to no field.
            for (int row = 1; row <= m_file->records.LastRow(); ++row) {
                const int index = m_file->records.RowToIndex(row);
                if (index <= 0)
                    continue;
                const TGegevens& rec = m_file->records.RecordAt(index);
                for (int i = 0; i < rec.NrCelsSelected(); ++i) {
                    const int field = m_file->fields.fieldOfKey(rec.GetSelectedCel(i));
                    if (field <= 0)
                        continue;
                    // The value is read from the record that CalcMRec returns for this record and
                    // field, which can differ from the row's own record. The formula engine's
                    // display text is used when one exists, otherwise PrintStr. Lines are joined
                    // with CR LF.
                    const TGegevens& holder = m_file->records.RecordAt(
                        m_file->recordNummer.CalcMRec(*m_file, index, field));
                    lines.append(m_formulas ? m_formulas->displayText(holder, field)
                                            : holder.PrintStr(field));
                }
            }
            QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
            return;
        }
    }
    QApplication::clipboard()->setText(m_grid->currentCellText());
}

void TSDIAppForm::showRecordMenu(const QPoint& globalPos)
{
    if (!m_file)
        return;
    // The commands are updated first so that the enabled states copied onto the menu items are
    // current.
    UpdateCaptionAndCommands();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recordMenu"));
    // The menu deletes itself when closed, so each request builds a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RecordMenuItem& item : kRecordMenu) {
        if (!commandSpec(item.id).available)
            continue;
        QString text = QString::fromUtf8(item.text);
        if (item.id == CommandId::Filter)
            text = m_file->filter.isOn() ? QStringLiteral("Filter opheffen")
                                         : QStringLiteral("Filter toepassen");
        QAction* entry = menu->addAction(text);
        entry->setEnabled(action(item.id)->isEnabled());
        const CommandId id = item.id;
        // Queued: the command runs after the menu has closed.
        connect(
            entry, &QAction::triggered, this, [this, id] { runCommand(id); }, Qt::QueuedConnection);
    }
    menu->popup(globalPos);
}

void TSDIAppForm::showColumnMenu(int column, const QPoint& globalPos)
{
    if (!m_file)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("columnMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillColumnMenu(menu, column);
    menu->popup(globalPos);
}

void TSDIAppForm::fillColumnMenu(QMenu* menu, int column)
{
    if (!m_file)
        return;
    const GridColumns& columns = m_grid->gridModel()->columns();
    const int field = columns.fieldOf(column);
    const bool writable = !isReadOnly();
    // Each change is stored in the layout and shown at once, after the menu has closed.
    const auto addToggle = [&](const QString& text, bool checked, auto change) {
        QAction* entry = menu->addAction(text);
        entry->setCheckable(true);
        entry->setChecked(checked);
        entry->setEnabled(writable);
        connect(
            entry, &QAction::triggered, this,
            [this, change] {
                if (!m_file || isReadOnly())
                    return;
                const bool full = change(*m_file);
                markChanged(ChangeBits::kLayout);
                m_grid->reload();
                if (full)
                    m_grid->recomputeLayout();
                UpdateCaptionAndCommands();
            },
            Qt::QueuedConnection);
        return entry;
    };

    // A column with no valid field, such as field 0, gets only the record-ID item and the list
    // settings.
    if (field > 0 && field <= m_file->fields.count()) {
        const FieldDef& def = m_file->fields.at(field);
        // The first item is the field's own display toggle: the age for dates, a column total
        // for numbers, pictures in the cells, the swapped name parts (or a file name without
        // its folder) for texts.
        const auto toggleDisplay = [field](AddressFile& file) {
            FieldDef& d = file.fields.at(field);
            d.setU8(FieldDef::Flags18Off, d.u8(FieldDef::Flags18Off) ^ kDisplayToggle);
            return true;
        };
        const bool displayOn = def.u8(FieldDef::Flags18Off) & kDisplayToggle;
        // Fields of kind 0 get the date format item and the age toggle; all other kinds get at
        // most one display item from the chain below.
        if (m_file->fields.IsFieldKind(0, field)) {
            QAction* dates = menu->addAction(QStringLiteral("Datumnotatie"));
            dates->setEnabled(writable);
            connect(
                dates, &QAction::triggered, this, [this, field] { editDateFormat(field); },
                Qt::QueuedConnection);
        }
        if (m_file->fields.IsFieldKind(0, field))
            addToggle(QStringLiteral("Toon leeftijd"), def.flags1() & kShowAge,
                      [field](AddressFile& file) {
                          FieldDef& d = file.fields.at(field);
                          d.setU8(FieldDef::Flags1Off, d.flags1() ^ kShowAge);
                          if (d.flags1() & kShowAge) {
                              // An age needs a unit: years unless one was chosen before.
                              qint32 options = d.value32() | kAgeShown;
                              if (!(options & kAgeUnits))
                                  options |= kAgeInYears;
                              d.setI32(FieldDef::Value32Off, options);
                          }
                          return true;
                      });
        else if (m_file->fields.IsFieldKind(5, field))
            addToggle(QStringLiteral("Bereken totaal"), displayOn, toggleDisplay);
        else if (def.type() == 11)
            addToggle(QStringLiteral("Toon afbeeldingen"), def.u8(FieldDef::Flags18Off) & 0x01,
                      [field](AddressFile& file) {
                          FieldDef& d = file.fields.at(field);
                          d.setU8(FieldDef::Flags18Off, d.u8(FieldDef::Flags18Off) ^ 0x01);
                          return false;
                      });
        else if (def.type() == 38)
            addToggle(isQrField(*m_file, field) ? QStringLiteral("Toon QR-code")
                                                : QStringLiteral("Toon Barcode"),
                      displayOn, toggleDisplay);
        else if (m_file->fields.IsFieldKind(2, field))
            addToggle((def.type() == 0 || def.type() == 7) && (def.flags1() & kFileNameField)
                          ? QStringLiteral("Verberg pad")
                          : QStringLiteral("Wissel naam"),
                      displayOn, toggleDisplay);
        if (m_file->fields.IsFieldKind(19, field))
            addToggle(QStringLiteral("Regelterugloop"), def.flags1() & kWordWrap,
                      [field](AddressFile& file) {
                          FieldDef& d = file.fields.at(field);
                          d.setU8(FieldDef::Flags1Off, d.flags1() ^ kWordWrap);
                          return true;
                      });
        addToggle(QStringLiteral("Kolombreedte Automatisch"),
                  !(def.u8(FieldDef::ColumnFlagsOff) & kFixedWidth), [field](AddressFile& file) {
                      FieldDef& d = file.fields.at(field);
                      d.setU8(FieldDef::ColumnFlagsOff,
                              d.u8(FieldDef::ColumnFlagsOff) ^ kFixedWidth);
                      return true;
                  });
        menu->addSeparator();
        // The group belongs to the menu and makes the three items exclusive. Only the low two bits
        // of AlignOff change; for example, old 0x06 with code 0 becomes 0x04.
        auto* alignments = new QActionGroup(menu);
        const int current = def.u8(FieldDef::AlignOff) & 0x03;
        const char* const names[] = {"Links uitlijnen", "Centreren", "Rechts uitlijnen"};
        for (int code = 0; code < 3; ++code)
            alignments->addAction(addToggle(
                QString::fromUtf8(names[code]), current == code, [field, code](AddressFile& file) {
                    FieldDef& d = file.fields.at(field);
                    const quint8 old = d.u8(FieldDef::AlignOff);
                    d.setU8(FieldDef::AlignOff, quint8((old & ~0x03) | code));
                    return false;
                }));
        menu->addSeparator();
    }
    // The text depends on whether the grid shows row numbers, but both flip the same header
    // display bit 0x40.
    addToggle(columns.rowNumbers() ? QStringLiteral("Regelnummers")
                                   : QStringLiteral("Toon record ID"),
              columns.hasRecordId(), [](AddressFile& file) {
                  const int off = AddressFileHeader::DisplayOff;
                  file.header.setU8(off, file.header.u8(off) ^ kRecordIdColumn);
                  return false;
              });
    // The list settings are added for every column, including one without a field.
    addListSettingsItems(menu, field);
}

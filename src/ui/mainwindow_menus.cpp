#include "mainwindow.h"

#include "core/addressfile.h"
#include "recordgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace {

struct RecordMenuItem
{
    CommandId id;
    const char* text;
};

// The record context menu; items whose command does nothing yet are left out.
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
        // Ctrl+V (pasting records) waits for the record clipboard and does nothing yet.
        if (command == RecordGrid::Command::CopyField && action(CommandId::CopyField)->isEnabled())
            copyCurrentField();
    });
    connect(m_grid, &RecordGrid::currentCellChanged, this, [this] { UpdateCaptionAndCommands(); });
    connect(m_grid, &RecordGrid::contextMenuRequested, this, &TSDIAppForm::showRecordMenu);
}

void TSDIAppForm::copyCurrentField()
{
    if (!m_file || !m_grid->hasCurrentRecordCell())
        return;
    QApplication::clipboard()->setText(m_grid->currentCellText());
}

void TSDIAppForm::showRecordMenu(const QPoint& globalPos)
{
    if (!m_file)
        return;
    UpdateCaptionAndCommands();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recordMenu"));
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

// The commands of the "Bewerken" and "Selecteren/Zoeken" menus that edit records and the
// selection, and the edit screen.
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "addressfile.h"
#include "recordedit.h"
#include "newedit.h"

void TSDIAppForm::connectEdit() {}

bool TSDIAppForm::runEditCommand(CommandId)
{
    return false;
}

void TSDIAppForm::editFileLoaded()
{
    m_undo.clear();
    m_editor = m_file ? std::make_unique<RecordEditor>(*m_file, m_undo, m_asker) : nullptr;
}

void TSDIAppForm::editFileSaved()
{
    if (m_editor)
        m_editor->removePendingSideFiles();
}

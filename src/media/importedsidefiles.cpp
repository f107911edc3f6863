/*
 * Resolves an imported file name against the text folder and hands it to SideFiles for import.
 */
#include "importedsidefiles.h"

#include <QDir>
#include <QFileInfo>

bool ImportedSideFiles::takeFile(int recordIndex, int field, const QString& source)
{
    if (source.isEmpty() || !m_sides.isSideFileField(field))
        return false;
    // Relative names are joined to the text folder unless none was given.
    const QString path = QFileInfo(source).isAbsolute() || m_textFolder.isEmpty()
                             ? source
                             : QDir(m_textFolder).filePath(source);
    if (!QFileInfo(path).isFile())
        return false;
    return m_sides.importFile(recordIndex, field, path) == SideFiles::ImportResult::Taken;
}

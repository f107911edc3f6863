#include "pastedsidefiles.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Larger than any memo or picture a record keeps; a bigger "side file" is no side file.
constexpr qint64 kMaxSideFileSize = qint64(512) << 20;

} // namespace

bool PastedSideFiles::copySideFile(const QString& sourceBase, int state, int targetIndex, int field)
{
    if (!m_sides.isSideFileField(field) || m_sides.folder().isEmpty())
        return false;
    // The state decides the extension, the same for the source as for the target.
    const QString target = m_sides.nameFor(targetIndex, field, state);
    if (target.isEmpty())
        return false;
    const QString source = sourceBase + u'.' + QFileInfo(target).suffix();
    if (!recordclipboard::isRegularSideFile(source))
        return false;
    QFile in(source);
    if (in.size() > kMaxSideFileSize || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    return m_sides.store(targetIndex, field, state, bytes);
}

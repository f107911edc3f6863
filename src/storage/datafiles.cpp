/*
 * Locates and reads the program's text data files. find walks the user's own data folder, then the
 * default folders, and returns the first path where the name exists. readLines decodes the bytes
 * as ANSI text and splits them into lines. readShipped chains the two, so an empty path from find
 * ends as nullopt.
 */
#include "datafiles.h"

#include "programsettings.h"

#include "core/ansi.h"

#include <QFile>
#include <QFileInfo>

namespace datafiles {

QString find(const QString& name)
{
    QStringList folders;
    // The user's own data folder comes first, so that an edited copy wins over the shipped one.
    TMyReg settings;
    const QString own = settings.LeesString(QString::fromLatin1(settingname::LumidexMap));
    // An own folder that starts with "?:" is skipped, as is an empty one.
    if (!own.isEmpty() && !own.startsWith(QLatin1String("?:")))
        folders << own;
    folders << TMyReg::defaultDataFolders();
    for (QString folder : folders) {
        if (!folder.endsWith(u'/'))
            folder += u'/';
        if (QFileInfo::exists(folder + name))
            return folder + name;
    }
    return {};
}

std::optional<QStringList> readLines(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4 << 20 = 4194304 bytes are read; the rest of a longer file is ignored.
    const QByteArray bytes = f.read(4 << 20);
    // Splitting on \n and then chopping a trailing \r handles both CRLF and LF files. With the
    // trailing empty lines removed, "a\r\nb\r\n" gives ["a", "b"].
    QStringList lines = ansi::decode(bytes).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QStringList> readShipped(const QString& name)
{
    return readLines(find(name));
}

} // namespace datafiles

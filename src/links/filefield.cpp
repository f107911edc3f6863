/*
 * Edits a file field's value, which is a list of file names with one name per line, and picks an
 * unused name for a copy in a folder. The list functions split on CRLF, CR or LF, and they compare
 * names after trimming blanks. The functions that rebuild a value join its lines with CRLF.
 */
#include "filefield.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace filefield {

namespace {
QStringList lines(const QString& value)
{
    // CRLF is tried before a lone CR or LF, so a Windows line end gives one break and not an empty
    // line between two names.
    return value.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}
} // namespace

QStringList names(const QString& value)
{
    QStringList out;
    for (const QString& l : lines(value))
        if (!l.trimmed().isEmpty())
            out.append(l.trimmed());
    return out;
}

QString removeName(const QString& value, const QString& name)
{
    QStringList kept;
    for (const QString& l : lines(value))
        if (l.trimmed() != name.trimmed())
            kept.append(l);
    // Blank lines left at the end after a removal are dropped, so removing the last name leaves no
    // dangling line break.
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
        kept.removeLast();
    return kept.join(QStringLiteral("\r\n"));
}

QString addName(const QString& value, const QString& name)
{
    if (value.isEmpty())
        return name;
    // A value that already ends in a line break takes the name directly, which avoids an empty
    // line.
    if (value.endsWith(u'\n') || value.endsWith(u'\r'))
        return value + name;
    return value + QStringLiteral("\r\n") + name;
}

QString replaceName(const QString& value, const QString& oldName, const QString& newName)
{
    QStringList all = lines(value);
    for (QString& l : all)
        if (!oldName.isEmpty() && l.trimmed() == oldName.trimmed()) {
            l = newName;
            return all.join(QStringLiteral("\r\n"));
        }
    return newName;
}

QString freeName(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    QString base = info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // A trailing counter is stripped from the base, so a copy of "Report(2).pdf" is numbered from
    // "Report" and does not grow into "Report(2)(1).pdf".
    static const QRegularExpression counted(QStringLiteral("\\(\\d+\\)$"));
    base.remove(counted);
    const QDir dir(folder);
    int highest = 0;
    // Matches whole entry names of the form base(digits)extension. The escaping keeps dots and
    // brackets in the name literal.
    const QString pattern = QRegularExpression::escape(base) + QStringLiteral("\\((\\d+)\\)") +
                            QRegularExpression::escape(extension);
    const QRegularExpression existing(QRegularExpression::anchoredPattern(pattern));
    for (const QString& entry : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = existing.match(entry);
        if (m.hasMatch())
            highest = qMax(highest, m.captured(1).toInt());
    }
    // A very high counter restarts the search at 1, so that highest + 999 cannot overflow.
    if (highest > 999999)
        highest = 0;
    // At most 999 candidates are tried, and an empty name is returned when all of them exist.
    // Example: with "a(3).txt" present, "a.txt" first tries "a(4).txt".
    for (int k = highest + 1; k <= highest + 999; ++k) {
        const QString candidate = QStringLiteral("%1(%2)%3").arg(base).arg(k).arg(extension);
        if (!dir.exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace filefield

/*
 * Keeps the sent-mail history as a UTF-8 text file of four-line entries. append writes recipients,
 * subject, when and result in that order, each passed through headerSafe so it stays one line.
 * read splits the file back into rows four lines at a time. stamp formats the time column, and
 * sort orders rows by a chosen column.
 */
#include "mailhistory.h"

#include "mailaddress.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <algorithm>

namespace mailhistory {

namespace {
// Two blanks separate date and time; sort parses stamps with this same format, so a change here
// affects both writing and sorting.
const QString kFormat = QStringLiteral("dd/MM/yyyy  hh:mm");
} // namespace

QString fileName(const QString& dataFolder)
{
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("LXRMAIlHST.TXT");
}

QString stamp(const QDateTime& when)
{
    return when.toString(kFormat);
}

bool append(const QString& path, const MailHistoryRow& row)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    QByteArray bytes;
    for (const QString& s : {row.recipients, row.subject, row.when, row.result})
        bytes += headerSafe(s).toUtf8() + '\n';
    // A short write or a failed flush gives false.
    return f.write(bytes) == bytes.size() && f.flush();
}

std::optional<QList<MailHistoryRow>> read(const QString& path)
{
    QList<MailHistoryRow> rows;
    QFile f(path);
    if (!f.exists())
        return rows;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // The newline after the last entry leaves an empty last piece, removed before counting.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A count not divisible by four means a damaged file: 7 lines give nothing rather than one
    // row.
    if (lines.size() % 4 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < lines.size(); i += 4)
        rows.append({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
    return rows;
}

void sort(QList<MailHistoryRow>& rows, int column, bool descending)
{
    auto text = [column](const MailHistoryRow& r) -> const QString& {
        switch (column) {
        case 0:
            return r.recipients;
        case 1:
            return r.subject;
        case 2:
            return r.when;
        default:
            return r.result;
        }
    };
    auto key = [](const QString& when) {
        const QDateTime d = QDateTime::fromString(when, kFormat);
        // Stamps turned into "yyyyMMdd hhmm" sort as dates when compared as text; an unreadable
        // stamp gets an empty key and comes before every valid one in ascending order.
        return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd hhmm")) : QString();
    };
    // A stable sort keeps equal rows in file order in both directions.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const MailHistoryRow& a, const MailHistoryRow& b) {
                         const int c = column == 2 ? key(a.when).compare(key(b.when))
                                                   : text(a).compare(text(b), Qt::CaseInsensitive);
                         return descending ? c > 0 : c < 0;
                     });
}

} // namespace mailhistory

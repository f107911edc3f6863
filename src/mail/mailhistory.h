#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

/// One row of the mail history: "Naar", "Onderwerp", "Datum / Tijd", "Restultaat".
struct MailHistoryRow
{
    QString recipients;
    QString subject;
    QString when; // "dd/MM/yyyy  hh:mm"
    QString result;
};

namespace mailhistory {
/// The history file's name in the program's data folder.
QString fileName(const QString& dataFolder);
/// Appends one entry of four lines (each cleared of line breaks, so an entry is always four
/// lines); false when the file cannot be written.
bool append(const QString& path, const MailHistoryRow& row);
/// Reads the entries; nothing when the file cannot be read or ends inside an entry ("Fouten in
/// mail geschiedenis bestand!"). A missing file gives an empty list.
std::optional<QList<MailHistoryRow>> read(const QString& path);
/// Sorts by column 0..3; the date column compares the stamps as dates, the others as text
/// without regard to case.
void sort(QList<MailHistoryRow>& rows, int column, bool descending);
/// The stamp of a row as written.
QString stamp(const QDateTime& when);
} // namespace mailhistory

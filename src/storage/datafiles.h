#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/// Shipped text files of the data folder (holiday list, input-mask examples, IBAN table).
namespace datafiles {

/// The first of the program's data folders (the user's own data folder first) that holds
/// `name`; empty when none does.
QString find(const QString& name);
/// The lines of a Windows-1252 text file; nothing when it cannot be read.
std::optional<QStringList> readLines(const QString& path);
/// find + readLines.
std::optional<QStringList> readShipped(const QString& name);

} // namespace datafiles

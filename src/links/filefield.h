#pragma once

#include <QString>
#include <QStringList>

/// The file names of a file field's value: one per line.
namespace filefield {

/// The names, one per non-empty line.
QStringList names(const QString& value);
/// `value` without every line that is exactly `name` (a name that only contains it, or a
/// longer name that starts with it, stays).
QString removeName(const QString& value, const QString& name);
/// `value` with `name` added on a line of its own.
QString addName(const QString& value, const QString& name);
/// `value` with the line `oldName` replaced by `newName`; `newName` alone when there is no
/// such line.
QString replaceName(const QString& value, const QString& oldName, const QString& newName);
/// A name in `folder` for a copy of `fileName` that no file has yet: a trailing "(n)" is
/// dropped, and the first "(k)" above the highest existing one is taken.
QString freeName(const QString& folder, const QString& fileName);

} // namespace filefield

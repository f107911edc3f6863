#pragma once

#include <QString>

namespace safecopy {

/// Copies `from` to `to` through a temporary file in the target folder that is flushed and
/// then renamed over `to`, so that a failure leaves the old target whole. With a `backupName`
/// an existing target is first kept under that name (replacing an older backup). The copy
/// takes the source's modification time. On failure `error` holds a Dutch reason.
bool copyFile(const QString& from, const QString& to, const QString& backupName = QString(),
              QString* error = nullptr);

/// The name a file overwritten by a copy is kept under: the name + ".bak"; an address file
/// (".LX3"/".LX4") gets ".BAK" in place of its extension, as a save makes it.
QString backupNameFor(const QString& name);

} // namespace safecopy

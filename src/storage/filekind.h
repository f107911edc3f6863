#pragma once

#include <QString>

/// What a chosen file name is to open or save as: 1 address file, 3 text import/export,
/// 5 HTML, 6 XML, or else `filterIndex`, the type chosen in the file dialog (with `strict`,
/// an index above 3 becomes 3).
///
/// The extension decides first: ".LX3"/".LX4" 1, ".TXT"/".CSV"/".PRN" 3, ".HTM"/".HTML" 5,
/// ".XML" 6 (in any case). A name with another extension, except ".BAK", that names an
/// existing file whose first 124 bytes are a plausible address file header (version at most
/// 16, 1..100 fields, records) is an address file whatever it is called.
int FileKind(const QString& name, int filterIndex, bool strict);

/// The name an address file is saved under: ".LX3" in place of any other extension (also
/// ".LX4"), or added when there is none. ".LX3" in another case is kept as written, since
/// that is the name of the file on a case-sensitive file system.
QString withAddressExtension(const QString& name);

/// The extension of the file name in `name` from its last dot, as written; empty for none.
QString fileExtension(const QString& name);

/// `name` with its extension (from the last dot of the file name) replaced by `extension`,
/// which includes the dot; added when the file name has no dot.
QString withExtension(const QString& name, const QString& extension);

#pragma once

#include "textexport.h"

/// An HTML table of the exported records (UTF-8 with byte order mark).
ExportResult exportHtml(const AddressFile& file, const ExportSettings& settings,
                        const ExchangeProgress& progress = {});
/// An XML data file and its XSL style sheet (both UTF-8 with byte order mark).
ExportResult exportXml(const AddressFile& file, const ExportSettings& settings,
                       const ExchangeProgress& progress = {});

namespace exchange {

/// Text with & < > " escaped; characters XML 1.0 cannot hold become blanks.
QString escapeMarkup(QStringView text);
/// XML element names for the fields: valid names (a letter or "_" first), unique.
QStringList xmlElementNames(const AddressFile& file, const std::vector<int>& fields);

} // namespace exchange

#pragma once

#include "textexport.h"

#include <QByteArray>
#include <optional>

namespace exportprofile {

/// The size of a stored text export profile.
inline constexpr int kSize = 204;

/// The settings stored in a text export profile (output fields, separators, options, encoding).
/// Bytes of the wrong size or with more than 100 fields give nothing.
std::optional<ExportSettings> decode(const QByteArray& bytes);
/// The profile bytes of `settings` (at most 100 fields are kept).
QByteArray encode(const ExportSettings& settings);

} // namespace exportprofile

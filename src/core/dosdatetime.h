#pragma once

#include <QDateTime>

// DOS date-times as stored in headers and in creation/last-edit fields:
// bits 25..31 year - 1980, 21..24 month, 16..20 day, 11..15 hour, 5..10 minute, 0..4 seconds / 2.
namespace dosdatetime {

qint32 fromDateTime(const QDateTime& dt);
/// An invalid QDateTime for 0 or a value whose parts do not form a date.
QDateTime toDateTime(qint32 value);
/// The same stored wall-clock value without a time zone (UTC spec, never converted): for
/// display, where looking up the local zone for every value would cost more than the rest.
QDateTime toWallClock(qint32 value);

} // namespace dosdatetime

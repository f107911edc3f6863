/*
 * Packs a QDateTime into the 32-bit DOS date-time layout and unpacks it again, with 0 meaning no
 * value in both directions. toDateTime and toWallClock share the unpacking in parts. They differ
 * only in the time spec of the result.
 */
#include "dosdatetime.h"

namespace dosdatetime {

qint32 fromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Years are clamped to the range 1980..2107 of the 7-bit field. Seconds lose their lowest bit.
    const int year = qBound(1980, d.year(), 2107);
    const quint32 v = (quint32(year - 1980) << 25) | (quint32(d.month()) << 21) |
                      (quint32(d.day()) << 16) | (quint32(t.hour()) << 11) |
                      (quint32(t.minute()) << 5) | quint32(t.second() / 2);
    return qint32(v);
}

namespace {

bool parts(qint32 value, QDate* date, QTime* time)
{
    if (value == 0)
        return false;
    const quint32 v = quint32(value);
    *date = QDate(int(v >> 25) + 1980, int((v >> 21) & 0x0F), int((v >> 16) & 0x1F));
    *time = QTime(int((v >> 11) & 0x1F), int((v >> 5) & 0x3F), int(v & 0x1F) * 2);
    // A field out of range, such as month 13, makes the date invalid, and both callers then return
    // an invalid QDateTime.
    return date->isValid() && time->isValid();
}

} // namespace

QDateTime toWallClock(qint32 value)
{
    QDate d;
    QTime t;
    return parts(value, &d, &t) ? QDateTime(d, t, Qt::UTC) : QDateTime();
}

QDateTime toDateTime(qint32 value)
{
    QDate d;
    QTime t;
    return parts(value, &d, &t) ? QDateTime(d, t) : QDateTime();
}

} // namespace dosdatetime

/*
 * Builds an empty address file at the current version with 4-byte records, and maps field numbers
 * to names kept in the option store under "KOL" by each field's key.
 */
#include "addressfile.h"

#include "clock.h"

namespace {
const SystemClock kSystemClock;
}

AddressFile::AddressFile(const Clock* clock) : records(this), globals(this), m_clock(clock)
{
    header.setVersion(AddressFileHeader::kCurrentVersion);
    header.setRecordSize(4);
    records.reset(4);
}

const Clock& AddressFile::clock() const
{
    // Without a clock of its own the file uses one shared system clock.
    return m_clock ? *m_clock : kSystemClock;
}

QString AddressFile::fieldName(int field) const
{
    if (!fields.isValid(field))
        return {};
    return options.part(QStringLiteral("KOL"), fields.at(field).key(), 0);
}

QString AddressFile::plainFieldName(int field) const
{
    return withoutAccelerators(fieldName(field));
}

QString AddressFile::withoutAccelerators(QString text)
{
    // A double "&&" is parked as \x01 so that removing single marks spares it: "&&&x" becomes
    // "\x01&x", then "\x01x", then "&x".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

void AddressFile::setFieldName(int field, const QString& name)
{
    if (!fields.isValid(field))
        return;
    FieldDef& d = fields.at(field);
    // A key of 0 means the field has none yet, so one is taken from the settings counter, which
    // then moves on.
    if (d.key() == 0) {
        d.setKey(settings.nextFieldKey());
        settings.setNextFieldKey(settings.nextFieldKey() + 1);
    }
    options.SetPart(QStringLiteral("KOL"), d.key(), name, 0);
}

std::bitset<256> AddressFile::fieldTextLines() const
{
    std::bitset<256> used;
    for (int f = 1; f <= fields.count(); ++f)
        if (const int line = fields.at(f).textLine(); line > 0)
            used.set(size_t(line));
    return used;
}

void AddressFile::applyLayout()
{
    const int size = fields.computeLayout();
    for (int f = 1; f <= fields.count(); ++f)
        fields.at(f).setStoredOffset(quint16(fields.at(f).memOffset()));
    header.setRecordSize(size);
    header.setFieldCount(fields.count());
}

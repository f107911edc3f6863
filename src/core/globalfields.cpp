/*
 * Holds the values of global fields in one hidden record that is created on first use, filled with
 * zeros, and marked kGlobalHolder; its size is the owner's record size, or 4 bytes without an
 * owner.
 */
#include "globalfields.h"

#include "addressfile.h"

TGegevens& TGlobalFields::Data()
{
    if (!m_data) {
        m_data = std::make_unique<TGegevens>(m_owner);
        m_data->Nieuw(m_owner ? m_owner->recordSize() : 4, true);
        m_data->attr = TGegevens::kGlobalHolder;
    }
    return *m_data;
}

bool TGlobalFields::GetGlobal(int field) const
{
    return m_owner && m_owner->fields.isValid(field) && m_owner->fields.at(field).isGlobal();
}

void TGlobalFields::SetGlobal(int field, bool on)
{
    if (!m_owner || !m_owner->fields.isValid(field))
        return;
    FieldDef& d = m_owner->fields.at(field);
    const bool was = d.isGlobal();
    quint8 f3 = d.flags3();
    f3 = on ? (f3 | FieldDef::kGlobalBit) : (f3 & ~FieldDef::kGlobalBit);
    d.setU8(FieldDef::Flags3Off, f3);
    if (on) {
        d.setU8(FieldDef::Flags1Off, d.flags1() & ~0x02); // global values cannot be unique
        // An empty value is stored only when the field first becomes global.
        if (!was)
            Data().SetVeldStr(field, QString());
    }
}

FieldValue TGlobalFields::Veldstr(int field) const
{
    // This does not create the holder; before it exists, the result is an empty value.
    return m_data ? m_data->VeldStr(field) : FieldValue();
}

QString TGlobalFields::StrDirectEX(int field) const
{
    return m_data ? m_data->StrDirect(field) : QString();
}

void TGlobalFields::Nieuw()
{
    if (m_data) {
        m_data->Nieuw(m_owner ? m_owner->recordSize() : 4, true);
        m_data->attr = TGegevens::kGlobalHolder;
    } else {
        Data();
    }
}

void TGlobalFields::UpdateVeldSize(int newSize)
{
    // Any stored global values are discarded, and a new holder is created at the new size.
    m_data = std::make_unique<TGegevens>(m_owner);
    m_data->Nieuw(newSize, true);
    m_data->attr = TGegevens::kGlobalHolder;
}

#pragma once

#include "gegevens.h"

#include <memory>

/// The holder of the global values: one record shared by all records for global fields.
class TGlobalFields final
{
public:
    explicit TGlobalFields(AddressFile* owner) : m_owner(owner) {}

    void Clear() { m_data.reset(); }
    bool exists() const { return m_data != nullptr; }
    /// The holder, created with the file's record size and cleared fields on first use.
    TGegevens& Data();
    const TGegevens* dataIfAny() const { return m_data.get(); }

    bool GetGlobal(int field) const;
    /// Switching on clears the field's unique bit and, when it was off before, empties the
    /// global value.
    void SetGlobal(int field, bool on);
    FieldValue Veldstr(int field) const;
    bool SetVeldStr(int field, const QString& value) { return Data().SetVeldStr(field, value); }
    QString StrDirectEX(int field) const;
    void SetStrDirectEX(int field, const QString& text) { Data().SetStrDirectEX(field, text); }
    void Nieuw();
    /// Re-creates the holder with the new record size, cleared.
    void UpdateVeldSize(int newSize);

private:
    AddressFile* m_owner;
    std::unique_ptr<TGegevens> m_data;
};

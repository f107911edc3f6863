/*
 * Carries one field value as a kind tag plus a text, an integer and a real member, of which only
 * the member matching the kind is set by the factories. Money reuses the integer member for its
 * raw amount. The accessors return their member whatever the kind is, so a caller must check
 * kind() first. Unset members keep their defaults, which is what lets the defaulted equality
 * compare two values of the same kind correctly.
 */
#pragma once

#include <QString>

/// A stored value as VeldStr returns it: text, integer, real number or money (amount x 10000).
class FieldValue final
{
public:
    enum class Kind { Empty, Text, Integer, Real, Money };

    FieldValue() = default;
    static FieldValue text(QString s)
    {
        FieldValue v;
        v.m_kind = Kind::Text;
        v.m_text = std::move(s);
        return v;
    }
    static FieldValue integer(qint64 i)
    {
        FieldValue v;
        v.m_kind = Kind::Integer;
        v.m_int = i;
        return v;
    }
    static FieldValue real(double d)
    {
        FieldValue v;
        v.m_kind = Kind::Real;
        v.m_real = d;
        return v;
    }
    static FieldValue money(qint64 raw)
    {
        FieldValue v;
        v.m_kind = Kind::Money;
        v.m_int = raw;
        return v;
    }

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    const QString& toText() const { return m_text; }
    qint64 toInteger() const { return m_int; }
    double toReal() const { return m_real; }
    qint64 moneyRaw() const { return m_int; }

    bool operator==(const FieldValue&) const = default;

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
    qint64 m_int = 0;
    double m_real = 0;
};

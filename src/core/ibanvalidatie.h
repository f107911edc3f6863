#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

/// The IBAN check: characters, country, length and the ISO 7064 MOD 97-10 check digits.
class TIBANValidatie final
{
public:
    enum Error : int
    {
        IllegalCharacters = 0x01,
        UnknownCountry = 0x02,
        WrongLength = 0x04,
        WrongCheckDigits = 0x08,
        TableMissing = 0x10, // not an error: country and length were not checked
    };
    /// The name of the country table in the data folder.
    static QString tableName() { return QStringLiteral("IBANchkData.csv"); }

    /// `table` holds the lines of the country table; without one only characters and check
    /// digits are checked.
    explicit TIBANValidatie(const std::optional<QStringList>& table);

    /// The error bits of `iban` (0 when valid; TableMissing alone still accepts it).
    int ValidateIBAN(const QString& iban) const;
    /// The messages of the error bits joined by "\r"; `shortMode` gives only "IBAN incorrect!".
    /// For a valid IBAN: country code + " = " + country name + "\r".
    QString StrValidateIBAN(const QString& iban, int& error, bool shortMode = false) const;
    /// Upper case without the spaces, "-" and "_" that may separate groups.
    static QString normalised(const QString& iban);
    static bool accepted(int error) { return (error & ~TableMissing) == 0; }
    bool hasTable() const { return m_hasTable; }

private:
    struct Country
    {
        int length;
        QString name;
    };
    QHash<QString, Country> m_countries;
    bool m_hasTable;
};

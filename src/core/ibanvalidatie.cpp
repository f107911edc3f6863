/*
 * Checks IBANs, optionally against a country table that the constructor parses into a map from
 * code to length and name. ValidateIBAN normalises the text and collects error bits for
 * characters, country, length and check digits. StrValidateIBAN turns those bits into Dutch
 * messages, or gives the country line for an accepted IBAN. Without a table every result carries
 * TableMissing, which accepted() ignores.
 */
#include "ibanvalidatie.h"

TIBANValidatie::TIBANValidatie(const std::optional<QStringList>& table)
    : m_hasTable(table.has_value())
{
    if (!table)
        return;
    // "NL 18 Nederland": the code in characters 1-2, the length in 4-5, the name from 7.
    for (const QString& line : *table) {
        if (line.size() < 5)
            continue;
        bool ok = false;
        // A line is skipped when its length field is not a number or is 4 or less, since four
        // characters are only the code and check digits; a repeated country code keeps its last
        // line because insert replaces.
        const int length = line.mid(3, 2).trimmed().toInt(&ok);
        if (!ok || length <= 4)
            continue;
        m_countries.insert(line.left(2).toUpper(), {length, line.mid(6).trimmed()});
    }
}

QString TIBANValidatie::normalised(const QString& iban)
{
    QString out;
    out.reserve(iban.size());
    for (QChar c : iban)
        if (c != u' ' && c != u'-' && c != u'_')
            out += c.toUpper();
    return out;
}

int TIBANValidatie::ValidateIBAN(const QString& iban) const
{
    int error = m_hasTable ? 0 : TableMissing;
    const QString text = normalised(iban);
    // Illegal characters end the check at once, so such input never gets the country, length or
    // check digit bits.
    for (QChar c : text)
        if (!(c >= u'0' && c <= u'9') && !(c >= u'A' && c <= u'Z'))
            return error | IllegalCharacters;
    if (m_hasTable) {
        const auto it = m_countries.constFind(text.left(2));
        if (it == m_countries.constEnd())
            error |= UnknownCountry;
        else if (it->length != text.size())
            error |= WrongLength;
    }
    if (text.size() < 5)
        return error | WrongCheckDigits;
    // The country code and check digits go to the end; the remainder is taken chunk by chunk.
    const QString moved = text.mid(4) + text.left(4);
    // Digits shift the remainder by one place and letters (10..35) by two, e.g. remainder 5 then
    // "B" (11) gives (500 + 11) % 97 = 26; the remainder stays below 97, so the int never
    // overflows.
    int remainder = 0;
    for (QChar c : moved) {
        const int v = c.isDigit() ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
        remainder = (remainder * (v >= 10 ? 100 : 10) + v) % 97;
    }
    if (remainder != 1)
        error |= WrongCheckDigits;
    return error;
}

QString TIBANValidatie::StrValidateIBAN(const QString& iban, int& error, bool shortMode) const
{
    error = ValidateIBAN(iban);
    QStringList parts;
    if (error & IllegalCharacters)
        parts << QStringLiteral("Illegale karakters in IBAN\r");
    if (error & UnknownCountry)
        parts << QStringLiteral("Landcode onbekend");
    if (error & WrongLength)
        parts << QStringLiteral("IBAN lengte incorrect");
    if (error & WrongCheckDigits)
        parts << QStringLiteral("IBAN controlegetal of Reknr. incorrect!");
    // Short mode leaves out the missing-table message and answers only for rejected IBANs.
    if (!accepted(error) && shortMode)
        return QStringLiteral("IBAN incorrect!");
    if (error & TableMissing)
        parts << QStringLiteral("Bestand \"%1\" ontbreekt!").arg(tableName());
    // With a table an accepted IBAN has no error bits, so the message list is empty and the
    // country line replaces it.
    if (accepted(error) && m_hasTable) {
        const QString code = normalised(iban).left(2);
        return code + QStringLiteral(" = ") + m_countries.value(code).name + u'\r';
    }
    return parts.join(u'\r');
}

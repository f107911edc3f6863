/*
 * Splits and checks mail address texts. splitNameAddress separates "Naam <adres>", and
 * isValidMailText and addressesIn build on it with isEmailAddress to check one address or to
 * collect all addresses of a field. headerSafe flattens line breaks for header and history lines.
 */
#include "mailaddress.h"

#include "core/linkkind.h"

MailAddress splitNameAddress(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype open = t.indexOf(u'<');
    const qsizetype close = open >= 0 ? t.indexOf(u'>', open + 1) : -1;
    if (open < 0 || close < 0)
        return {QString(), t};
    QString name = t.left(open) + t.mid(close + 1);
    for (QChar c : QStringLiteral(",;@<>"))
        name.remove(c);
    return {name.trimmed(), t.mid(open + 1, close - open - 1).trimmed()};
}

bool isValidMailText(const QString& text)
{
    const QString t = text.trimmed();
    // A text without blanks must be a bare address; one with blanks may pass whole or by its
    // bracketed address.
    return !t.isEmpty() && !t.contains(u' ')
               ? isEmailAddress(t)
               : isEmailAddress(t) || isEmailAddress(splitNameAddress(t).address);
}

QStringList addressesIn(const QString& text)
{
    QStringList out;
    QString normal = text;
    for (QChar c : {QChar(u','), QChar(u':'), QChar(u'\r'), QChar(u'\n')})
        normal.replace(c, u';');
    for (const QString& part : normal.split(u';', Qt::SkipEmptyParts)) {
        const QString address = splitNameAddress(part).address;
        if (isEmailAddress(address) && !containsAddress(out, address))
            out.append(address);
    }
    return out;
}

QString headerSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool lastBreak = false;
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            // A run of breaks gives one blank: "a\r\nb" becomes "a b".
            if (!lastBreak)
                out += u' ';
            lastBreak = true;
            continue;
        }
        lastBreak = false;
        if (c != QChar(0))
            out += c;
    }
    return out;
}

bool containsAddress(const QStringList& list, const QString& address)
{
    return list.contains(address, Qt::CaseInsensitive);
}

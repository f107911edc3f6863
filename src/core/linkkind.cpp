/*
 * Classifies a field value as a link and builds the target to open. LinkKind trims the text,
 * checks whether it is a list of e-mail addresses, and rejects texts of three characters or fewer,
 * multi-line texts that are not mail, and texts where a "/" follows the last space. It then tests
 * fixed prefixes in a set order, where the first hit wins. linkTarget uses the kind and position
 * of that hit.
 */
#include "linkkind.h"

#include <QRegularExpression>

namespace {

// An address with an optional display name in front ("Naam <adres>"), a dot-atom or quoted
// local part, and a domain name or an address literal in brackets.
const QRegularExpression& emailExpression()
{
    // The expression is compiled once, on first use.
    static const QRegularExpression re(QStringLiteral(
        R"RX(^((?>[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+\x20*|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*"\x20*)*(?<angle><))?((?!\.)(?>\.?[\w!#$%&'*+\-/=?^_`{|}~]+)+|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*")@(((?!-)[a-zA-Z\d\-]+(?<!-)\.)+[a-zA-Z]{2,}|\[(((?(?<!\[)\.)(25[0-5]|2[0-4]\d|[01]?\d?\d)){4}|[a-zA-Z\d\-]*[a-zA-Z\d]:((?=[\x01-\x7f])[^\\\[\]]|\\[\x01-\x7f])+)\])(?(angle)>)$)RX"));
    return re;
}

QString lineBreaksToSemicolons(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    s.replace(u'\r', u';').replace(u'\n', u';');
    return s;
}

bool isEmailText(const QString& text)
{
    // Empty parts are skipped, but at least one address must remain, so ";" alone is not an e-mail
    // text.
    int addresses = 0;
    for (const QString& part : lineBreaksToSemicolons(text).split(u';')) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue; // "a@b.nl;" and line ends between addresses
        if (!isEmailAddress(p))
            return false;
        ++addresses;
    }
    return addresses > 0;
}

bool isIPv4(const QString& text)
{
    const QString host = text.section(u'/', 0, 0);
    if (host.count(u'.') != 3 || host.size() >= 16 || host.startsWith(u'.'))
        return false;
    for (QChar c : host)
        if (!c.isDigit() && c != u'.')
            return false;
    return true;
}

// "ftp://" that is not the tail of "sftp://" (which has its own kind).
int plainFtp(const QString& text)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype i = text.indexOf(QStringLiteral("ftp://"), from, Qt::CaseInsensitive);
        if (i < 0)
            return -1;
        if (i == 0 || text[i - 1].toLower() != u's')
            return int(i);
        from = i + 1;
    }
}

} // namespace

bool isEmailAddress(const QString& address)
{
    // These cheap checks run before the expression.
    return address.size() > 3 && address.count(u'@') == 1 && !address.startsWith(u'.') &&
           !address.endsWith(u'.') && emailExpression().match(address).hasMatch();
}

LinkHit LinkKind(const QString& raw, bool mailOnly)
{
    const QString text = raw.trimmed();
    const bool email = isEmailText(text);
    if (text.size() <= 3 || (text.contains(u'\r') && !email))
        return {};
    if (mailOnly)
        return email ? LinkHit{LinkHit::Email, 0} : LinkHit{};
    if (text.contains(u' ') && text.lastIndexOf(u'/') >= text.lastIndexOf(u' '))
        return {};
    auto find = [&](const char* prefix) {
        return int(text.indexOf(QLatin1String(prefix), 0, Qt::CaseInsensitive));
    };
    if (const int i = find("http://"); i >= 0)
        return {LinkHit::Http, i};
    if (const int i = find("https://"); i >= 0)
        return {LinkHit::Https, i};
    if (const int i = find("www."); i >= 0)
        return {LinkHit::Www, i};
    if (email)
        return {LinkHit::Email, 0};
    if (const int i = find("home."); i >= 0)
        return {LinkHit::Home, i};
    if (const int i = plainFtp(text); i >= 0)
        return {LinkHit::Ftp, i};
    if (isIPv4(text))
        return {LinkHit::IPv4, 0};
    if (const int i = find("ftps://"); i >= 0)
        return {LinkHit::Ftps, i};
    if (const int i = find("sftp://"); i >= 0)
        return {LinkHit::Sftp, i};
    return {};
}

QString linkTarget(const QString& raw)
{
    const QString text = raw.trimmed();
    const LinkHit hit = LinkKind(text);
    switch (hit.kind) {
    case LinkHit::None:
        return {};
    case LinkHit::Email: {
        QStringList parts;
        // Addresses are trimmed and empty parts dropped, so line breaks become single ";"
        // separators.
        for (const QString& p : lineBreaksToSemicolons(text).split(u';'))
            if (!p.trimmed().isEmpty())
                parts.append(p.trimmed());
        return QStringLiteral("mailto:") + parts.join(u';');
    }
    case LinkHit::IPv4:
        return QStringLiteral("https://") + text;
    case LinkHit::Www:
    case LinkHit::Home:
        // Without a scheme the desktop would take the text for a file name.
        return QStringLiteral("http://") + text.mid(hit.position);
    default:
        // Other kinds are cut from the hit on, dropping any text before the scheme.
        return text.mid(hit.position);
    }
}

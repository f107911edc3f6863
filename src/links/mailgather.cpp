/*
 * Builds the recipients of one mail gathered from several records. AddressList collects addresses,
 * skipping repeats without regard to case, up to kMaxAddresses. choices gives the question's texts
 * in the order of Choice, so a choice's index is its Choice value. mailtoText turns a choice plus
 * the current and other records' addresses into mailto text, and clipboardText joins the addresses
 * for the clipboard.
 */
#include "mailgather.h"

#include "openlink.h"

namespace mailgather {

bool AddressList::add(const QString& value)
{
    // The limit is checked before each address, so a value with more addresses than remain adds
    // only up to the limit and then returns false.
    for (const QString& a : mailAddressesOf(value)) {
        if (full())
            return false;
        if (!m_addresses.contains(a, Qt::CaseInsensitive))
            m_addresses.append(a);
    }
    return !full();
}

QString currentPrefix(const QStringList& current)
{
    QString list = current.join(u'\t');
    // Example: a 45-character list becomes its first 39 characters plus "⋯", 40 in all; a list of
    // exactly 40 stays whole.
    if (list.size() > 40)
        list = list.left(39) + QChar(0x22EF);
    return QStringLiteral("Aan: ") + list + QStringLiteral(" | Rest ");
}

QStringList choices(const QStringList& current)
{
    const QString a = currentPrefix(current);
    return {QStringLiteral("In Aan"),   QStringLiteral("In BCC"),
            a + QStringLiteral("BCC "), QStringLiteral("In CC"),
            a + QStringLiteral("CC "),  QStringLiteral("Kopieer naar klembord")};
}

namespace {
QString encodedList(const QStringList& addresses)
{
    QStringList parts;
    for (const QString& a : addresses)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(a, "@!$'()*+-._~")));
    return parts.join(u',');
}
} // namespace

QString mailtoText(Choice choice, const QStringList& current, const QStringList& rest)
{
    // `all` holds the current addresses first, then each address of `rest` not yet in it; `others`
    // leaves out the current record's addresses so they are not repeated in bcc or cc.
    QStringList all = current;
    for (const QString& a : rest)
        if (!all.contains(a, Qt::CaseInsensitive))
            all.append(a);
    QStringList others;
    for (const QString& a : rest)
        if (!current.contains(a, Qt::CaseInsensitive))
            others.append(a);
    switch (choice) {
    case Choice::Bcc:
        return QStringLiteral("mailto:?bcc=") + encodedList(all);
    case Choice::Cc:
        return QStringLiteral("mailto:?cc=") + encodedList(all);
    case Choice::CurrentToRestBcc:
        return QStringLiteral("mailto:") + encodedList(current) + QStringLiteral("?bcc=") +
               encodedList(others);
    case Choice::CurrentToRestCc:
        return QStringLiteral("mailto:") + encodedList(current) + QStringLiteral("?cc=") +
               encodedList(others);
    case Choice::To:
    case Choice::Clipboard:
        break;
    }
    // To and Clipboard both end here, with every address in the path.
    return QStringLiteral("mailto:") + encodedList(all);
}

QString clipboardText(const QStringList& all)
{
    return all.join(u';');
}

} // namespace mailgather

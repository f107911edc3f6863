/*
 * Implements the message command. It checks a code, given in decimal or 0x hexadecimal, against
 * the message catalogue and composes that message with an optional extra text. It then prints the
 * title, followed by either the choice caption and each choice or the body text, with every line
 * break turned into a newline.
 */
#include "clicommon.h"
#include "core/messagecatalogue.h"

#include <QRegularExpression>

namespace {

/// A code as typed: decimal or "0x" hexadecimal; -1 when it is not a code.
int parseCode(const QString& arg)
{
    bool ok = false;
    const bool hex = arg.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // For "0x1A" the hex branch parses "1A" as 26. "0x" alone leaves an empty string, which fails
    // to parse and gives -1.
    const qint64 value = hex ? arg.mid(2).toLongLong(&ok, 16) : arg.toLongLong(&ok, 10);
    // Negative values and values above 0xFFFFFF are refused, so the returned value always fits an
    // int.
    if (!ok || value < 0 || value > 0xFFFFFF)
        return -1;
    return int(value);
}

QString withNewlines(QString text)
{
    // The pairs are tried before a lone \r, so "\r\n" becomes one newline and not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n\r|\r"));
    return text.replace(lineBreak, QStringLiteral("\n"));
}

} // namespace

int runMessage(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2)
        return reportError(QStringLiteral("Gebruik: lumidex-cli message CODE [EXTRA]"));
    const int code = parseCode(args[0]);
    if (code < 0)
        return reportError(QStringLiteral("Ongeldige berichtcode: %1").arg(args[0]));
    if (!isCatalogueCode(code))
        return reportError(QStringLiteral("Onbekende berichtcode: %1").arg(args[0]));

    const MessageRequest m = composeMessage(code, args.value(1), false);
    QString out = m.title + u'\n';
    if (m.options & messageoption::kChoice) {
        out += withNewlines(m.choiceCaption) + u'\n';
        for (const QString& choice : m.choices)
            out += withNewlines(choice) + u'\n';
    } else {
        out += withNewlines(m.text) + u'\n';
    }
    printOut(out);
    return 0;
}

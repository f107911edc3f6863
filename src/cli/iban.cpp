/*
 * Checks one IBAN text against the shipped table. On success it prints "ok: " and the normalised
 * form and returns 0; otherwise it prints the error code and message and returns 1.
 */
#include "clicommon.h"

#include "core/ibanvalidatie.h"
#include "storage/datafiles.h"

int runIban(const QStringList& args)
{
    if (args.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli iban TEKST"));
    const TIBANValidatie check(datafiles::readShipped(TIBANValidatie::tableName()));
    int error = 0;
    QString message = check.StrValidateIBAN(args[0], error);
    // The message uses \r between its parts. Doubled separators are collapsed, a trailing one is
    // dropped and the rest become "; ", so "a\r\rb\r" prints as "a; b" on one line.
    message.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
    if (message.endsWith(u'\r'))
        message.chop(1);
    message.replace(u'\r', QStringLiteral("; "));
    if (TIBANValidatie::accepted(error)) {
        // Without the table the value is accepted on its check digits; say what was not checked.
        if (error & TIBANValidatie::TableMissing)
            std::fprintf(stderr, "%s\n", qPrintable(message));
        printOut(QStringLiteral("ok: ") + TIBANValidatie::normalised(args[0]) + u'\n');
        return 0;
    }
    printOut(QStringLiteral("error %1: ").arg(error) + message + u'\n');
    return 1;
}

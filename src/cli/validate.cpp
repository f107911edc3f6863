#include "clicommon.h"
#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "core/validation.h"

int runValidate(const QStringList& args)
{
    if (args.size() != 3)
        return reportError(QStringLiteral("Gebruik: lumidex-cli validate BESTAND VELD TEKST"));
    const auto file = openOrReport(args[0]);
    if (!file)
        return 1;
    bool ok = false;
    const int field = args[1].toInt(&ok);
    if (!ok)
        return reportError(QStringLiteral("Ongeldig veldnummer: %1").arg(args[1]));
    const InputCheck check = checkInput(*file, field, args[2]);
    if (!check.ok()) {
        QString text = check.message.text;
        text.replace(QStringLiteral("\n\r"), QStringLiteral(" "))
            .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .replace(u'\r', u' ')
            .replace(u'\n', u' ');
        // The code printed is one the message command knows (the date messages); other
        // checks have no message of their own in the catalogue.
        const int code = int(check.error);
        printOut(isCatalogueCode(code) ? QStringLiteral("error %1: %2\n").arg(code).arg(text)
                                       : QStringLiteral("error: %1\n").arg(text));
        return 1;
    }
    // Stored in the scratch record, then read back as the file would hold it.
    TGegevens& scratch = file->records.RecordAt(0);
    if (!scratch.SetVeldStr(field, check.text)) {
        printOut(QStringLiteral("error: Waarde kan niet worden opgeslagen.\n"));
        return 1;
    }
    printOut(QStringLiteral("ok: ") + QString::fromUtf8(jsonValue(scratch.VeldStr(field))) + u'\n');
    return 0;
}

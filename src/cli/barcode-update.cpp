/*
 * Recomposes the barcode of every record in one field from the field's stored settings and saves
 * the file. It refuses when the field has no settings yet, and it prints a done message only after
 * a successful save.
 */
#include "printargs.h"

#include "print/barcode.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

int runBarcodeUpdate(const QStringList& args)
{
    const QString usage = QStringLiteral("Gebruik: lumidex-cli barcode-update BESTAND --field N");
    const CalcArgs a(args, {QStringLiteral("--field")}, {});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--field")))
        return reportError(usage);
    const QString path = a.positional[0];
    LockFile lock;
    OpenedFile opened;
    const int field = openBarcodeField(path, a.value(QStringLiteral("--field")), lock, opened);
    if (field == 0)
        return 1;
    AddressFile& file = *opened.file;
    if (!barcodeSettings(file, field))
        return reportError(
            QStringLiteral("Geen instellingen gemaakt voor Veldtype \"Streepjescode\" !"));
    // Record indices start at 1 here, so the bound is inclusive.
    for (int i = 1; i <= file.records.recordCount(); ++i)
        ComposeBarcode(file, field, i);
    SaveOptions options;
    options.cipher = opened.cipher.get();
    options.lock = &lock;
    const SaveResult r = SaveAddressFile(file, path, options);
    // On a failed save the writer's message is reported and the done message is not printed.
    if (!r.ok)
        return reportError(r.message);
    printOut(QStringLiteral("Opdracht uitgevoerd\n"));
    return 0;
}

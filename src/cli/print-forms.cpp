#include "printargs.h"

#include "print/formprint.h"

#include <QFileInfo>

int runPrintForms(const QStringList& args)
{
    const QString usage =
        QStringLiteral("Gebruik: lumidex-cli print-forms BESTAND UIT.pdf [--ids ID,ID,...]");
    const CalcArgs a(args, {QStringLiteral("--ids")}, {});
    if (!a.ok || a.positional.size() != 2)
        return reportError(usage);
    const auto file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    const auto records = printRecords(*file, a);
    if (!records)
        return 1;
    FormPrinter printer(*file, FormPrintSettings::fromFile(*file), *records);
    return printToPdf(printer, a.positional[1], QFileInfo(a.positional[0]).completeBaseName(),
                      false);
}

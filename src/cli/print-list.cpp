/*
 * Prints the file's records as a list to a PDF, using the list settings stored in the file. The
 * records are all records in grid order, or only those given by --ids.
 */
#include "printargs.h"

#include "print/listprint.h"
#include "print/sidefilepictures.h"

#include <QFileInfo>

int runPrintList(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "Gebruik: lumidex-cli print-list BESTAND UIT.pdf [--ids ID,ID,...] [--profile NAAM]");
    const CalcArgs a(args, {QStringLiteral("--ids"), QStringLiteral("--profile")}, {});
    if (!a.ok || a.positional.size() != 2)
        return reportError(usage);
    const auto file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    if (a.has(QStringLiteral("--profile")))
        return reportError(
            QStringLiteral("Profiel niet gevonden: %1").arg(a.value(QStringLiteral("--profile"))));
    const auto records = printRecords(*file, a);
    if (!records)
        return 1;
    const ListPrintSettings settings = ListPrintSettings::fromFile(*file);
    ListPrinter printer(*file, settings, *records);
    PrintSources sources(*file, QFileInfo(a.positional[0]).absoluteFilePath());
    // The sources are attached before printToPdf is called, so both the dry run and the real pass
    // use them.
    sources.attach(printer);
    // Bit 0x1000 of the stored list options selects landscape. The caption is the file name
    // without its last extension.
    return printToPdf(printer, a.positional[1], QFileInfo(a.positional[0]).completeBaseName(),
                      settings.options & 0x1000);
}

/*
 * Prints form pages to a PDF using the form settings stored in the file. The records are all
 * records in grid order, or only those named by --ids. Pictures from side files are supplied by
 * PrintSources, which is attached to the printer before printing starts.
 */
#include "printargs.h"

#include "print/formprint.h"
#include "print/sidefilepictures.h"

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
    const FormPrintSettings settings = FormPrintSettings::fromFile(*file);
    FormPrinter printer(*file, settings, *records);
    PrintSources sources(*file, QFileInfo(a.positional[0]).absoluteFilePath());
    sources.attach(printer);
    // Landscape comes from bit 0x1000 of the stored options. The caption is the file name without
    // its last extension.
    return printToPdf(printer, a.positional[1], QFileInfo(a.positional[0]).completeBaseName(),
                      settings.options & 0x1000);
}

#include "printargs.h"

#include "print/formprint.h"
#include "print/paintercanvas.h"

#include <QFileInfo>
#include <QSaveFile>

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
    const QString caption = QFileInfo(a.positional[0]).completeBaseName();
    QSaveFile out(a.positional[1]);
    if (!out.open(QIODevice::WriteOnly))
        return reportError(
            QStringLiteral("Kan %1 niet schrijven: %2").arg(a.positional[1], out.errorString()));
    const auto canvas = PainterCanvas::pdf(&out, caption);
    if (!canvas->isActive())
        return reportError(QStringLiteral("Geen toegang tot Printer!"));
    FormPrinter printer(*file, FormPrintSettings::fromFile(*file), *records);
    printer.setFileName(caption);
    const int pages = printer.dryRun(*canvas);
    const int printed = printer.print(*canvas);
    for (const QString& w : printer.warnings())
        reportError(w);
    if (printed != pages || !out.commit())
        return reportError(
            QStringLiteral("Kan %1 niet schrijven: %2").arg(a.positional[1], out.errorString()));
    printOut(QStringLiteral("pages: %1\n").arg(pages));
    return 0;
}

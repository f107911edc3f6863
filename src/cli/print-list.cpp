#include "printargs.h"

#include "print/listprint.h"
#include "print/paintercanvas.h"

#include <QFileInfo>
#include <QSaveFile>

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
    const QString caption = QFileInfo(a.positional[0]).completeBaseName();
    QSaveFile out(a.positional[1]);
    if (!out.open(QIODevice::WriteOnly))
        return reportError(
            QStringLiteral("Kan %1 niet schrijven: %2").arg(a.positional[1], out.errorString()));
    const ListPrintSettings settings = ListPrintSettings::fromFile(*file);
    const auto canvas = PainterCanvas::pdf(&out, caption, 300, settings.options & 0x1000);
    if (!canvas->isActive())
        return reportError(QStringLiteral("Geen toegang tot Printer!"));
    ListPrinter printer(*file, settings, *records);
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

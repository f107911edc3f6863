/*
 * Prints labels to a PDF on a sheet chosen by ID from a sheet file, after checking the copies, the
 * start position and an optional field list. The layout stored in the file is used unless --fields
 * builds a quick layout from the given fields, keeping the stored font. Records come from the same
 * selection as the other print commands, and the label printer is also given the folder of the
 * address file.
 */
#include "printargs.h"
#include "sheets.h"

#include "print/labelprint.h"

#include <QFileInfo>
#include <algorithm>

int runPrintLabels(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "Gebruik: lumidex-cli print-labels BESTAND UIT.pdf --sheet ID [--ids ID,ID,...] "
        "[--fields N,M,...] [--copies N] [--collate] [--start RIJ,KOLOM] [--outlines] "
        "[--sheets BESTAND]");
    const CalcArgs a(args,
                     {QStringLiteral("--sheet"), QStringLiteral("--ids"),
                      QStringLiteral("--fields"), QStringLiteral("--copies"),
                      QStringLiteral("--start"), QStringLiteral("--sheets")},
                     {QStringLiteral("--collate"), QStringLiteral("--outlines")});
    if (!a.ok || a.positional.size() != 2 || !a.has(QStringLiteral("--sheet")))
        return reportError(usage);

    LabelRunOptions run;
    run.collate = a.has(QStringLiteral("--collate"));
    run.outlines = a.has(QStringLiteral("--outlines"));
    if (a.has(QStringLiteral("--copies"))) {
        bool ok = false;
        run.copies = a.value(QStringLiteral("--copies")).toInt(&ok);
        // Copies must lie between 1 and 99 inclusive.
        if (!ok || run.copies < 1 || run.copies > 99)
            return reportError(QStringLiteral("Ongeldig aantal bij --copies (1-99): %1")
                                   .arg(a.value(QStringLiteral("--copies"))));
    }
    if (a.has(QStringLiteral("--start"))) {
        const QStringList parts = a.value(QStringLiteral("--start")).split(u',');
        bool okRow = false, okCol = false;
        // Anything other than exactly two comma-separated parts leaves both flags false and is
        // refused. For example, "2,3" starts at row 2, column 3.
        if (parts.size() == 2) {
            run.startRow = parts[0].trimmed().toInt(&okRow);
            run.startColumn = parts[1].trimmed().toInt(&okCol);
        }
        if (!okRow || !okCol)
            return reportError(QStringLiteral("Ongeldige positie bij --start (RIJ,KOLOM): %1")
                                   .arg(a.value(QStringLiteral("--start"))));
        // A position before the first counts as the first.
        run.startRow = std::max(run.startRow, 1);
        run.startColumn = std::max(run.startColumn, 1);
    }

    const auto sheets = openSheetFile(a);
    if (!sheets)
        return 1;
    bool okId = false;
    const qint32 id = a.value(QStringLiteral("--sheet")).toInt(&okId);
    // A non-numeric --sheet skips the lookup and gets the same not-found message as an unknown ID.
    const std::optional<LabelSheet> sheet = okId ? sheets->find(id) : std::nullopt;
    if (!sheet)
        return reportError(QStringLiteral("Gekozen etiket niet gevonden!\n\rKies opnieuw een "
                                          "etiket. (%1)")
                               .arg(a.value(QStringLiteral("--sheet"))));

    const auto file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    LabelLayout layout = LabelLayout::fromFile(*file);
    if (a.has(QStringLiteral("--fields"))) {
        std::vector<int> fields;
        for (const QString& f : a.value(QStringLiteral("--fields")).split(u',')) {
            // The value 255 is taken as it stands without going through fieldNumber. Any other
            // entry must name a field, and a result of 0 ends the command.
            const int n = f.trimmed() == u"255" ? 255 : fieldNumber(f.trimmed(), *file);
            if (n == 0)
                return 1;
            fields.push_back(n);
        }
        layout = LabelLayout::quick(fields, layout.font);
    }
    // A stored layout without lines, or an empty quick layout, leaves nothing to print.
    if (layout.lines.empty())
        return reportError(QStringLiteral("Er is niets om af te drukken!"));
    const auto records = printRecords(*file, a);
    if (!records)
        return 1;
    // An empty file, or --ids with no IDs such as ",", leaves no records.
    if (records->empty())
        return reportError(QStringLiteral("Er is niets om af te drukken!"));
    LabelPrinter printer(*file, *sheet, layout, *records, run);
    printer.setFolder(QFileInfo(a.positional[0]).absolutePath());
    // Here the orientation comes from the label printer, not from a bit in the stored options.
    return printToPdf(printer, a.positional[1], QFileInfo(a.positional[0]).completeBaseName(),
                      printer.landscape());
}

/*
 * Two commands on the label sheet file: one lists each stored sheet with an ID above 0 as ID, name
 * and rows x columns, the other builds a new sheet from command-line measurements and saves it.
 * The add command checks every option before the sheet file is opened, so bad input is reported
 * without reading that file.
 */
#include "sheets.h"

#include <algorithm>
#include <cmath>

int runSheets(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--sheets")}, {});
    if (!a.ok || !a.positional.isEmpty())
        return reportError(QStringLiteral("Gebruik: lumidex-cli sheets [--sheets BESTAND]"));
    const auto file = openSheetFile(a);
    if (!file)
        return 1;
    QString out;
    for (const LabelSheet& s : file->sheets())
        if (s.id > 0)
            out +=
                QStringLiteral("%1\t%2\t%3 x %4\n").arg(s.id).arg(s.name).arg(s.down).arg(s.across);
    printOut(out);
    return 0;
}

int runSheetAdd(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "Gebruik: lumidex-cli sheet-add --name NAAM --top MM --side MM --vpitch MM --hpitch MM "
        "--height MM --width MM --rows R --cols C [--sheets BESTAND]");
    // A size's position in this list is also its index in s.sizes, so the order decides which
    // measurement each option fills.
    const QStringList sizes = {QStringLiteral("--top"),    QStringLiteral("--side"),
                               QStringLiteral("--vpitch"), QStringLiteral("--hpitch"),
                               QStringLiteral("--height"), QStringLiteral("--width")};
    QStringList valued = sizes;
    valued << QStringLiteral("--name") << QStringLiteral("--rows") << QStringLiteral("--cols")
           << QStringLiteral("--sheets");
    const CalcArgs a(args, valued, {});
    if (!a.ok || !a.positional.isEmpty())
        return reportError(usage);
    // Every valued option except "--sheets" is required.
    for (const QString& o : valued)
        if (o != u"--sheets" && !a.has(o))
            return reportError(usage);
    LabelSheet s;
    s.name = a.value(QStringLiteral("--name")).trimmed().left(LabelSheet::kMaxName);
    if (s.name.isEmpty())
        return reportError(usage);
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const double mm = a.value(sizes[i]).toDouble(&ok);
        if (!ok || mm < 0 || mm > 10000)
            return reportError(
                QStringLiteral("Ongeldig getal! (%1 %2)").arg(sizes[i], a.value(sizes[i])));
        // Rounds to one decimal place: 12.34 becomes 123.4, rounds to 123 and ends as 12.3.
        s.sizes[size_t(i)] = std::round(mm * 10) / 10;
    }
    // Zero passes the range check above but is refused for the label itself.
    if (s.sizes[LabelSheet::Height] <= 0 || s.sizes[LabelSheet::Width] <= 0)
        return reportError(QStringLiteral("Ongeldig getal! (--height/--width)"));
    for (const auto& [option, target] : {std::pair{QStringLiteral("--rows"), &s.down},
                                         std::pair{QStringLiteral("--cols"), &s.across}}) {
        bool ok = false;
        const int n = a.value(option).toInt(&ok);
        // 0 is accepted here and then raised to 1.
        if (!ok || n < 0 || n > 999)
            return reportError(
                QStringLiteral("Ongeldig getal! (%1 %2)").arg(option, a.value(option)));
        *target = std::max(n, 1);
    }
    // A label larger than its pitch would overlap the next one.
    s.sizes[LabelSheet::VerticalPitch] =
        std::max(s.sizes[LabelSheet::VerticalPitch], s.sizes[LabelSheet::Height]);
    s.sizes[LabelSheet::HorizontalPitch] =
        std::max(s.sizes[LabelSheet::HorizontalPitch], s.sizes[LabelSheet::Width]);
    auto file = openSheetFile(a);
    if (!file)
        return 1;
    // Only a warning: the result of reportError is ignored and the sheet is still saved. Ten rows
    // at a 30 mm pitch with a 10 mm top margin give 310, which triggers it.
    if (s.down * s.sizes[LabelSheet::VerticalPitch] + s.sizes[LabelSheet::TopMargin] > 297)
        reportError(QStringLiteral("Totale hoogte etiket formulier > A4"));
    QString error;
    const qint32 id = file->save(s, &error);
    // save signals failure with ID 0 and fills error.
    if (id == 0)
        return reportError(error);
    printOut(QStringLiteral("%1\n").arg(id));
    return 0;
}

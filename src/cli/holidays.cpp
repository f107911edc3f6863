/*
 * Prints the holidays of one year as "date name" lines, sorted by date, with the date in ISO form.
 * The rules come from the file given with --rules or, without it, from the shipped holiday table.
 * Days that cannot be resolved are written to standard error and make the exit code 1, but the
 * valid days are still printed.
 */
#include "calcargs.h"

#include "core/feestdagen.h"
#include "storage/datafiles.h"

#include <algorithm>

int runHolidays(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--rules")}, {});
    if (!a.ok || a.positional.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli holidays JAAR [--rules BESTAND]"));
    bool ok = false;
    const int year = a.positional[0].toInt(&ok);
    // The year must be a whole number from 1601 to 9999; anything else, such as "2024a" or 1600,
    // is refused before any rules are read.
    if (!ok || year < 1601 || year > 9999)
        return reportError(QStringLiteral("Jaartal buiten bereik kalender (1601-9999)"));
    TFeestdagen holidays;
    if (a.has(QStringLiteral("--rules"))) {
        const std::optional<QStringList> lines =
            datafiles::readLines(a.value(QStringLiteral("--rules")));
        if (!lines)
            return reportError(QStringLiteral("Kan bestand niet lezen: %1")
                                   .arg(a.value(QStringLiteral("--rules"))));
        holidays.LoadHoliday(*lines, true);
    } else {
        // A missing shipped table gives an empty rule list, so no days are printed and the exit
        // code is 0.
        holidays.LoadHoliday(
            datafiles::readShipped(TFeestdagen::FeestdagFile()).value_or(QStringList()), true);
    }
    std::vector<TFeestdagen::Day> days = holidays.resolve(year);
    // The sort is stable, so days with the same date keep the order that resolve gave them.
    std::stable_sort(days.begin(), days.end(), [](const auto& x, const auto& y) {
        return x.date.isValid() && y.date.isValid() && x.date < y.date;
    });
    int bad = 0;
    QString out;
    for (const TFeestdagen::Day& d : days) {
        if (!d.error.isEmpty()) {
            ++bad;
            std::fprintf(stderr, "%s (%s)\n", qPrintable(d.error), qPrintable(d.name));
            continue;
        }
        out += d.date.toString(Qt::ISODate) + u' ' + d.name + u'\n';
    }
    printOut(out);
    return bad ? 1 : 0;
}

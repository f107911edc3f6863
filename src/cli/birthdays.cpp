/*
 * Prints the record IDs whose date in one field falls in a window, either a number of days or a
 * calendar month. Exactly one of --days and --month must be given. When --today is given, the
 * file's clock is pinned before the query runs.
 */
#include "calcargs.h"

#include "calc/birthdays.h"

int runBirthdays(const QStringList& args)
{
    const CalcArgs a(args,
                     {QStringLiteral("--field"), QStringLiteral("--days"),
                      QStringLiteral("--month"), QStringLiteral("--today")},
                     {});
    const bool days = a.has(QStringLiteral("--days"));
    const bool month = a.has(QStringLiteral("--month"));
    // days == month holds when both or neither option is given, and either case is a usage error.
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--field")) || days == month)
        return reportError(QStringLiteral("Gebruik: lumidex-cli birthdays BESTAND --field N "
                                          "(--days D | --month M) [--today JJJJ-MM-DD]"));
    const CalcFile opened = openForCalc(a);
    if (!opened)
        return 1;
    AddressFile* file = opened.file.get();
    BirthdayQuery query;
    query.field = fieldNumber(a.value(QStringLiteral("--field")), *file);
    // fieldNumber has already reported the unknown field, so only the exit code is left to give.
    if (query.field == 0)
        return 1;
    bool ok = false;
    if (days) {
        query.days = a.value(QStringLiteral("--days")).toInt(&ok);
        // Negative counts are accepted; the range allows up to 366 days either way.
        if (!ok || query.days < -366 || query.days > 366)
            return reportError(QStringLiteral("Aantal dagen moet tussen -366 en 366 liggen"));
    } else {
        query.byMonth = true;
        query.month = a.value(QStringLiteral("--month")).toInt(&ok);
        if (!ok || query.month < 1 || query.month > 12)
            return reportError(QStringLiteral("Maand moet tussen 1 en 12 liggen"));
    }
    // birthdayMatches gives list indices; the RecID of each record is what is printed, one per
    // line.
    StdoutBuffer out;
    for (int i : birthdayMatches(*file, query))
        out.append(QByteArray::number(file->records.RecordAt(i).RecID()) + '\n');
    return 0;
}

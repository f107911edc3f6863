/*
 * Prints the age text for one date given on the command line, shaped by an option byte. It builds
 * a scratch address file whose only contents are the shipped holiday list and a clock. All
 * arguments are checked before the file is built, the clock is pinned by --today after the
 * holidays are attached, and nothing is written to disk.
 */
#include "calcargs.h"

#include "calc/birthdays.h"
#include "core/feestdagen.h"
#include "core/fieldformat.h"
#include "storage/datafiles.h"

int runAge(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--options"), QStringLiteral("--today")}, {});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--options")))
        return reportError(QStringLiteral(
            "Gebruik: lumidex-cli age --options 0xNN [--today JJJJ-MM-DD] DATUM (DD-MM-JJJJ)"));
    bool ok = false;
    // Base 0 lets the options be typed in decimal or with a 0x prefix, e.g. "0x1A" reads as 26;
    // anything above 0xFF is refused because the options fill one byte.
    const int options = a.value(QStringLiteral("--options")).toInt(&ok, 0);
    if (!ok || options < 0 || options > 0xFF)
        return reportError(
            QStringLiteral("Ongeldige opties: %1").arg(a.value(QStringLiteral("--options"))));
    const QDate date = QDate::fromString(a.positional[0], QStringLiteral("dd-MM-yyyy"));
    if (!date.isValid())
        return reportError(QStringLiteral("Ongeldige datum (DD-MM-JJJJ): %1").arg(a.positional[0]));
    SystemClock system;
    AddressFile file(&system);
    TFeestdagen holidays;
    // A missing shipped holiday file gives an empty list rather than an error.
    holidays.LoadHoliday(
        datafiles::readShipped(TFeestdagen::FeestdagFile()).value_or(QStringList()), true);
    file.holidays = &holidays;
    // The pinned clock must outlive the file's use of it, so it is held here until the function
    // returns.
    std::unique_ptr<FixedClock> clock;
    if (!applyToday(a, file, clock))
        return 1;
    printOut(fieldformat::ageTextWithOptions(file, options, date) + u'\n');
    return 0;
}

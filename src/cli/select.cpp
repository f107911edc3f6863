/*
 * Runs one selection from the command line and prints the IDs of the matching records. Arguments
 * are parsed first, then the file is opened, the shipped holiday list is attached to it, and the
 * field number is checked against that file's field table. QueryOptions start from the file's own
 * settings and are then forced to a fresh selection over all records with no filter, using the
 * chosen method and wildcard setting, before Selection::run is called in Select mode.
 */
#include "clicommon.h"
#include "core/addressfile.h"
#include "core/feestdagen.h"
#include "core/messagecatalogue.h"
#include "idoutput.h"
#include "search/selection.h"
#include "storage/datafiles.h"

namespace {

const char* const kUsage = "Gebruik: lumidex-cli select BESTAND --field N --crit TEKST "
                           "[--method begins|equal|contains|ends] [--no-wildcards]";

// Looks the name up in the fixed table by exact, case-sensitive comparison; when nothing matches
// it returns false and leaves *out as it was.
bool methodByName(const QString& name, SearchMethod* out)
{
    static const struct
    {
        const char16_t* name;
        SearchMethod method;
    } methods[] = {{u"begins", SearchMethod::BeginsWith},
                   {u"equal", SearchMethod::Equal},
                   {u"contains", SearchMethod::Contains},
                   {u"ends", SearchMethod::EndsWith}};
    for (const auto& m : methods)
        if (name == QStringView(m.name)) {
            *out = m.method;
            return true;
        }
    return false;
}

} // namespace

// Selects with one criterion as the query form would and prints the record IDs that match,
// in grid order. The method defaults to "begins"; case sensitivity follows the file.
int runSelect(const QStringList& args)
{
    QString path;
    QString fieldText;
    QString criterion;
    // Kept apart from the text so that "--crit" with an empty value gets its own message below,
    // while a missing "--crit" gets the usage text.
    bool haveCriterion = false;
    SearchMethod method = SearchMethod::BeginsWith;
    bool wildcards = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value but stands last has none, so it falls through to the final
        // else and is reported as invalid.
        const bool hasValue = i + 1 < args.size();
        if (a == u"--field" && hasValue) {
            fieldText = args[++i];
        } else if (a == u"--crit" && hasValue) {
            criterion = args[++i];
            haveCriterion = true;
        } else if (a == u"--method" && hasValue) {
            if (!methodByName(args[++i], &method))
                return reportError(QStringLiteral("Onbekende zoekmethode: %1").arg(args[i]));
        } else if (a == u"--no-wildcards") {
            wildcards = false;
        } else if (!a.startsWith(u"--") && path.isEmpty()) {
            path = a;
        } else {
            return reportError(QStringLiteral("Ongeldig argument: %1").arg(a));
        }
    }
    if (path.isEmpty() || fieldText.isEmpty() || !haveCriterion)
        return reportError(QString::fromLatin1(kUsage));
    if (criterion.isEmpty())
        return reportError(QStringLiteral("Geen zoekcriterium opgegeven"));
    const auto file = openOrReport(path);
    if (!file)
        return 1;
    // Date criteria that ask for holidays use the list of the data folder, as the program does.
    TFeestdagen holidays;
    // A missing shipped list becomes an empty list instead of an error.
    holidays.LoadHoliday(
        datafiles::readShipped(TFeestdagen::FeestdagFile()).value_or(QStringList()), true);
    // The pointer refers to a local, so it stays valid only until runSelect returns.
    file->holidays = &holidays;
    bool ok = false;
    const int field = fieldText.toInt(&ok);
    if (!ok || !file->fields.isValid(field))
        return reportError(QStringLiteral("Ongeldig veldnummer: %1").arg(fieldText));

    QueryOptions options = QueryOptions::fromFile(*file);
    options.setNewSelection(true);
    options.setOnlySelected(false);
    options.setActivateFilter(false);
    options.setWildcards(wildcards);
    options.setMethod(method);
    QueryCriteria criteria;
    criteria.setText(field, criterion);
    Selection selection;
    const SelectionResult r = selection.run(*file, criteria, options, SelectionMode::Select);
    // A nonzero refusal code is turned into its catalogue text and reported instead of printing
    // IDs.
    if (r.refusedCode)
        return reportError(composeMessage(r.refusedCode, QString(), false).text);
    IdOutput output;
    for (int index : r.matches)
        output.add(file->records.RecordAt(index).RecID());
    return 0;
}

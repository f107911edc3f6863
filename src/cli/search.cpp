/*
 * Implements the search command. Options may appear anywhere among the two positional arguments,
 * file and text. The text is checked for being empty and for its length before the file is opened,
 * and --fields limits the search to valid field numbers. The matches are turned from list indexes
 * into record IDs and added to IdOutput.
 */
#include "clicommon.h"
#include "core/addressfile.h"
#include "idoutput.h"
#include "search/simplesearch.h"

namespace {

const char* const kUsage =
    "Gebruik: lumidex-cli search BESTAND TEKST [--fields N,M] [--whole-words] [--wildcards]";

} // namespace

// Searches one text as the simple search window does and prints the record IDs that match,
// in grid order. Case sensitivity is off.
int runSearch(const QStringList& args)
{
    QStringList positional;
    QString fieldList;
    bool haveFields = false;
    bool wholeWords = false;
    bool wildcards = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--fields" && i + 1 < args.size()) {
            fieldList = args[++i];
            haveFields = true;
        } else if (a == u"--whole-words") {
            wholeWords = true;
        } else if (a == u"--wildcards") {
            wildcards = true;
        } else if (!a.startsWith(u"--") && positional.size() < 2) {
            positional.append(a);
        } else {
            return reportError(QStringLiteral("Ongeldig argument: %1").arg(a));
        }
    }
    if (positional.size() != 2)
        return reportError(QString::fromLatin1(kUsage));
    // This combination is refused before the file is opened.
    if (wholeWords && wildcards)
        return reportError(
            QStringLiteral("Hele woorden en jokers kunnen niet samen worden gebruikt"));
    const QString& text = positional[1];
    if (text.isEmpty())
        return reportError(QStringLiteral("Geen zoektekst opgegeven"));
    if (text.size() > SimpleSearch::kMaxTextLength)
        return reportError(QStringLiteral("Zoektekst is te lang (max. %1 tekens)")
                               .arg(SimpleSearch::kMaxTextLength));
    const auto file = openOrReport(positional[0]);
    if (!file)
        return 1;

    SimpleSearch search;
    search.text = text;
    if (haveFields) {
        search.allFields = false;
        // Every entry must be a number naming a valid field, so "2,x" fails on "x". split keeps
        // empty entries, so "2,,3" also fails.
        for (const QString& part : fieldList.split(u',')) {
            bool ok = false;
            const int field = part.trimmed().toInt(&ok);
            if (!ok || !file->fields.isValid(field))
                return reportError(QStringLiteral("Ongeldig veldnummer: %1").arg(part));
            search.fields.push_back(field);
        }
    }
    search.options.setNewSelection(true);
    search.options.setWholeWords(wholeWords);
    search.options.setWildcards(wildcards);
    // Select mode returns list indexes in r.matches. Each one is mapped to its record's ID because
    // the output is given by ID.
    const SimpleSearchResult r = search.run(*file, SimpleSearchMode::Select);
    IdOutput output;
    for (int index : r.matches)
        output.add(file->records.RecordAt(index).RecID());
    return 0;
}

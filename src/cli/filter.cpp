/*
 * Prints the IDs of the records that pass a filter condition. The condition is parsed first, so a
 * bad one is reported before any record is tested. With --field, the condition is applied as an
 * index tab on that field and the records flagged as passing are printed; without it, each record
 * is tested directly against the parsed condition.
 */
#include "clicommon.h"
#include "core/addressfile.h"
#include "idoutput.h"
#include "search/filtercondition.h"

int runFilter(const QStringList& args)
{
    QString path;
    QString condition;
    bool haveCondition = false;
    int field = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == u"--cond" && i + 1 < args.size()) {
            condition = args[++i];
            haveCondition = true;
        } else if (a == u"--field" && i + 1 < args.size()) {
            field = args[++i].toInt(&ok);
            // Field numbers start at 1, so 0, a negative number or a non-number is an invalid
            // argument.
            ok = ok && field >= 1;
        } else if (!a.startsWith(u"--") && path.isEmpty()) {
            path = a;
        } else {
            ok = false;
        }
        if (!ok)
            return reportError(QStringLiteral("Ongeldig argument: %1").arg(a));
    }
    if (path.isEmpty() || !haveCondition)
        return reportError(
            QStringLiteral("Gebruik: lumidex-cli filter BESTAND --cond TEKST [--field N]"));
    const auto file = openOrReport(path);
    if (!file)
        return 1;
    // The field range depends on the opened file, so it can only be checked after opening.
    if (field != 0 && !file->fields.isValid(field))
        return reportError(QStringLiteral("Veld %1 bestaat niet").arg(field));

    const filter::ConditionParse parse = filter::ConditionParse::read(*file, condition, field);
    if (!parse.ok())
        return reportError(parse.message);
    IdOutput output;
    const auto print = [&](int i) { output.add(file->records.RecordAt(i).RecID()); };
    if (field > 0) {
        // What an index tab with this condition keeps.
        filter::applyIndexTab(*file, field, condition);
        for (int i = 1; i < file->records.count(); ++i)
            if (file->records.RecordAt(i).attr & TGegevens::kFilterPass)
                print(i);
    } else {
        // One default context serves every test.
        const filter::ConditionContext context;
        for (int i = 1; i < file->records.count(); ++i)
            if (parse.condition.test(*file, i, context))
                print(i);
    }
    return 0;
}

/*
 * Prints a summary of one address file as "key: value" lines. The values come from its header
 * (identity, record size, next ID, encryption and protection), from the loaded version and from
 * the counts of fields, records and option entries. It returns 1 only when the file cannot be
 * opened.
 */
#include "clicommon.h"
#include "core/addressfile.h"

int runInfo(const QStringList& args)
{
    if (args.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli info BESTAND"));
    const auto file = openOrReport(args[0]);
    if (!file)
        return 1;
    const AddressFileHeader& h = file->header;
    QString out;
    // Each line is gathered into one string and printed in a single call at the end.
    auto line = [&out](const char* key, const QString& value) {
        out += QLatin1String(key) + QStringLiteral(": ") + value + u'\n';
    };
    line("version", QString::number(file->loadedVersion));
    line("fileId", QString::number(h.fileId()));
    line("fields", QString::number(file->fieldCount()));
    line("records", QString::number(file->records.recordCount()));
    line("recordSize", QString::number(h.recordSize()));
    line("nextId", QString::number(h.nextId()));
    line("encrypted", h.isEncrypted() ? QStringLiteral("yes") : QStringLiteral("no"));
    line("protection", QString::number(h.protectionMode()));
    line("globalFields", file->fields.anyGlobal() ? QStringLiteral("yes") : QStringLiteral("no"));
    line("optionEntries", QString::number(file->options.count()));
    printOut(out);
    return 0;
}

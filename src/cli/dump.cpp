/*
 * Writes the whole address file as one JSON object on stdout: header numbers, field definitions,
 * and every record with its values keyed by field number. Each value is taken from the record that
 * CalcMRec names for that field, which for a linked record may be another record. Values are raw
 * JSON values or, with --display, the display text from FormulaEngine. Output goes through
 * StdoutBuffer one record at a time, so the full text is never held in memory at once.
 */
#include "calc/formulaengine.h"
#include "clicommon.h"
#include "core/addressfile.h"
#include "core/fieldtypes.h"

int runDump(const QStringList& args)
{
    // With --display every value is its display text, as the grid shows it.
    QStringList rest = args;
    // --display may appear anywhere and any number of times; what is left must be exactly the
    // path.
    const bool display = rest.removeAll(QStringLiteral("--display")) > 0;
    if (rest.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli dump BESTAND [--display]"));
    const auto file = openOrReport(rest[0]);
    if (!file)
        return 1;
    const AddressFile& f = *file;
    const FormulaEngine formulas(f);
    StdoutBuffer out;
    QByteArray b;
    b += "{\"fileId\": " + QByteArray::number(f.header.fileId());
    b += ", \"version\": " + QByteArray::number(f.loadedVersion);
    b += ", \"nextId\": " + QByteArray::number(f.header.nextId());
    b += ", \"recordSize\": " + QByteArray::number(f.header.recordSize());
    b += ", \"fields\": [";
    for (int i = 1; i <= f.fieldCount(); ++i) {
        const FieldDef& d = f.fields.at(i);
        if (i > 1)
            b += ", ";
        b += "{\"number\": " + QByteArray::number(i) + ", \"key\": " + QByteArray::number(d.key()) +
             ", \"name\": ";
        b += jsonString(f.fieldName(i));
        b += ", \"type\": " + QByteArray::number(d.type()) +
             ", \"width\": " + QByteArray::number(d.width()) + '}';
    }
    b += "], \"records\": [";
    out.append(b);
    // Records are read from index 1 to count()-1, so index 0 is never dumped, and the comma test r
    // > 1 matches that starting point.
    for (int r = 1; r < f.records.count(); ++r) {
        const TGegevens& rec = f.records.RecordAt(r);
        b.clear();
        if (r > 1)
            b += ", ";
        b += "{\"id\": " + QByteArray::number(rec.RecID());
        // A linked record shows its link fields through its master.
        if ((rec.attr & TGegevens::kHasMasterLink) && rec.StrMaster > 0)
            b += ", \"master\": " +
                 QByteArray::number(rec.GetStrNummer().mid(1, 8).toUInt(nullptr, 16));
        b += ", \"values\": {";
        for (int i = 1; i <= f.fieldCount(); ++i) {
            if (i > 1)
                b += ", ";
            b += '"' + QByteArray::number(i) + "\": ";
            const TGegevens& holder = f.records.RecordAt(f.recordNummer.CalcMRec(f, r, i));
            if (display)
                b += jsonString(formulas.displayText(holder, i));
            else
                b += jsonValue(holder.VeldStr(i));
        }
        b += "}}";
        out.append(b);
    }
    out.append("]}\n");
    return 0;
}

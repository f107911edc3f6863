/*
 * Exports the records of an address file to a text, CSV, PRN, HTML or XML file. Options are parsed
 * by hand and then checked against the allowed formats, encodings and preset range. The output may
 * not be the address file itself or carry the address file extension. ExportSettings is filled
 * from a preset chosen by the format unless --preset is given; the file is opened, optional IDs
 * are checked against its records, and exportRecords builds the result that writeExport then
 * writes.
 */
#include "clicommon.h"

#include "core/addressfile.h"
#include "exchange/textexport.h"
#include "media/sidefiles.h"

#include <QFileInfo>
#include <unordered_set>

int runExport(const QStringList& args)
{
    const QString usage =
        QStringLiteral("Gebruik: lumidex-cli export BESTAND UIT [--format txt|csv|prn|html|xml] "
                       "[--preset 1..7] [--encoding ansi|utf8|unicode] [--ids ID,ID,...]");
    QStringList positional;
    QString format, encoding, ids;
    int preset = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option at the end with no value after it falls through to the unknown-option branch
        // and gives the usage.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == u"--format" && hasValue)
            format = args[++i];
        else if (a == u"--preset" && hasValue)
            preset = args[++i].toInt(&ok);
        else if (a == u"--encoding" && hasValue)
            encoding = args[++i];
        else if (a == u"--ids" && hasValue)
            ids = args[++i];
        else if (!a.startsWith(u"--"))
            positional << a;
        else
            ok = false;
        // A preset that is not a number sets ok to false here; its range 1..7 is checked after the
        // loop.
        if (!ok)
            return reportError(usage);
    }
    static const QStringList formats = {"txt", "csv", "prn", "html", "xml"};
    static const QStringList encodings = {"ansi", "utf8", "unicode"};
    // Exactly an input and an output are required; an empty format or encoding means the option
    // was not given.
    if (positional.size() != 2 || (!format.isEmpty() && !formats.contains(format)) ||
        (!encoding.isEmpty() && !encodings.contains(encoding)) ||
        (preset != -1 && (preset < 1 || preset > 7)))
        return reportError(usage);
    const QString& in = positional[0];
    const QString& out = positional[1];
    const QFileInfo outInfo(out);
    // Canonical paths catch another spelling of, or a link to, the same file; exists() is tested
    // first because canonicalFilePath is empty for a missing file.
    if (outInfo.exists() && outInfo.canonicalFilePath() == QFileInfo(in).canonicalFilePath())
        return reportError(QStringLiteral("Niet geschreven: de export kan niet het "
                                          "adresbestand zelf vervangen (%1).")
                               .arg(out));
    if (outInfo.suffix().compare(u"lx3", Qt::CaseInsensitive) == 0)
        return reportError(QStringLiteral("Niet geschreven: een export krijgt geen naam van een "
                                          "adresbestand (%1).")
                               .arg(out));

    ExportSettings s;
    // Without --format, the format follows from the output name.
    s.format = format.isEmpty()    ? exportFormatOfName(out)
               : format == u"csv"  ? ExportFormat::Csv
               : format == u"prn"  ? ExportFormat::Prn
               : format == u"html" ? ExportFormat::Html
               : format == u"xml"  ? ExportFormat::Xml
                                   : ExportFormat::Txt;
    // CSV takes the comma with text indicator: the form every CSV reader expects.
    const int formatPreset = s.format == ExportFormat::Csv   ? 6
                             : s.format == ExportFormat::Prn ? 7
                                                             : 4;
    // An explicit --preset wins over the format's preset; without one, csv uses 6, prn 7 and every
    // other format 4.
    applyExportPreset(s, preset > 0 ? preset : formatPreset);
    // HTML and XML are always written as UTF-8 and ignore --encoding; for the other formats an
    // explicit encoding overrides the preset's, with "unicode" meaning UTF-16.
    if (s.format == ExportFormat::Html || s.format == ExportFormat::Xml)
        s.encoding = TextEncoding::Utf8;
    else if (!encoding.isEmpty())
        s.encoding = encoding == u"ansi"   ? TextEncoding::Ansi
                     : encoding == u"utf8" ? TextEncoding::Utf8
                                           : TextEncoding::Utf16;

    const OpenedFile opened = openDocument(in);
    if (!opened)
        return 1;
    AddressFile& file = *opened.file;
    if (!ids.isEmpty()) {
        // A set of every record's ID makes each lookup constant-time; --ids 5,x stops at x, and
        // --ids 5,999 stops when 999 is absent, in both cases before anything is written.
        std::unordered_set<qint32> present;
        for (int i = 1; i < file.records.count(); ++i)
            present.insert(file.records.RecordAt(i).RecID());
        for (const QString& t : ids.split(u',')) {
            bool ok = false;
            const qint32 id = t.trimmed().toInt(&ok);
            if (!ok)
                return reportError(QStringLiteral("Ongeldig record ID: %1").arg(t));
            if (!present.count(id))
                return reportError(
                    QStringLiteral("Record ID %1 bestaat niet in %2.").arg(id).arg(in));
            // IDs keep the given order, and a repeated ID is added again.
            s.recordIds.push_back(id);
        }
    }
    s.title = QFileInfo(in).absoluteFilePath();
    // The stylesheet name is the output's base name plus .xsl, so out.xml gives out.xsl.
    s.styleSheetName = outInfo.completeBaseName() + QStringLiteral(".xsl");
    SideFiles sides(file, in);
    s.htmlFileName = out;
    // The lambda holds sides by reference, so it is valid only while this function runs, which
    // covers the exportRecords call.
    s.sideFilePath = [&sides](int index, int field) { return sides.path(index, field); };
    const ExportResult result = exportRecords(file, s);
    if (!result.ok)
        return reportError(result.message);
    // Unencodable characters only give a warning; the export goes on and the exit code is
    // unaffected.
    if (!result.unencodable.isEmpty())
        reportError(QStringLiteral("Waarschuwing: deze tekens passen niet in de ANSI-codering en "
                                   "worden als \"?\" geschreven: %1")
                        .arg(result.unencodable));
    QString message;
    if (!writeExport(result, out, &message))
        return reportError(message);
    return 0;
}

/*
 * Exports the records of an address file as text, or hands HTML and XML exports to their own
 * writers, and writes the result to disk. exportText gathers the field list, the exported record
 * indexes and optional column totals from the exchange helpers, then drives a TextWriter that
 * formats each line by the settings' field and record separators. The text is encoded in pieces of
 * about a million characters into the result's bytes. writeExport then writes the side-file
 * copies, an optional style sheet and the main file, stopping at the first failure.
 */
#include "textexport.h"

#include "htmlexport.h"

#include "calc/formulaengine.h"
#include "calc/statistics.h"
#include "core/addressfile.h"
#include "core/fieldformat.h"
#include "core/fieldtypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <unordered_set>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Other uses at most the first five characters of the custom separator; EachOnNewLine and Aligned
// have none, and the empty text then turns off separator stripping in writeValues.
QString separatorText(const ExportSettings& s)
{
    switch (s.fieldSeparator) {
    case ExportSettings::FieldSeparator::Semicolon:
        return QStringLiteral(";");
    case ExportSettings::FieldSeparator::Comma:
        return QStringLiteral(",");
    case ExportSettings::FieldSeparator::Tab:
        return QStringLiteral("\t");
    case ExportSettings::FieldSeparator::Other:
        return s.otherSeparator.left(5);
    case ExportSettings::FieldSeparator::EachOnNewLine:
    case ExportSettings::FieldSeparator::Aligned:
        break;
    }
    return {};
}

// Formats value lines and record ends for exportText; m_widths must be filled before any aligned
// line is written.
class TextWriter
{
public:
    TextWriter(const AddressFile& file, const ExportSettings& s)
        : m_file(file), m_s(s), m_sep(separatorText(s)),
          m_aligned(s.fieldSeparator == ExportSettings::FieldSeparator::Aligned),
          m_eachLine(s.fieldSeparator == ExportSettings::FieldSeparator::EachOnNewLine)
    {}

    // One line of values (the header, a record); `numeric` marks values written as numbers.
    void writeValues(QString& out, const QStringList& values, const std::vector<bool>& numeric)
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const bool last = i + 1 == values.size();
            QString v = values[i];
            if (m_s.removeLineBreaks || m_aligned) {
                // Aligned columns cannot hold a line break: it would shift every column.
                v.replace(kCrLf, QStringLiteral(" "));
                v.replace(u'\n', u' ').replace(u'\r', u' ');
            } else if (v.endsWith(kCrLf)) {
                v.chop(2);
            } else if (v.endsWith(u'\n') || v.endsWith(u'\r')) {
                v.chop(1);
            }
            // Aligned values are padded to the column width plus two blanks: width 5 and "abc"
            // give four blanks. The last column gets no padding, and nothing is quoted or
            // stripped.
            if (m_aligned) {
                out += v;
                if (!last)
                    out += QString(m_widths[size_t(i)] + 2 - v.size(), u' ');
                continue;
            }
            const bool hasBreak = v.contains(u'\n') || v.contains(u'\r');
            if (m_s.quote || hasBreak) {
                // Numeric values are never quoted; only their first comma becomes a dot.
                if (numeric[size_t(i)]) {
                    const qsizetype comma = v.indexOf(u',');
                    if (comma >= 0)
                        v[comma] = u'.';
                } else if (!v.isEmpty()) {
                    // A quote inside the value is doubled, so that it reads back as one.
                    if (v.contains(u'"'))
                        v.replace(u'"', QStringLiteral("\"\""));
                    out += u'"';
                    out += v;
                    out += u'"';
                    v.clear();
                }
            } else {
                // Unquoted values lose every occurrence of the field separator (unless it is one
                // blank) and of a custom record text, so the line still splits correctly.
                if (!m_sep.isEmpty() && m_sep != u" " && v.contains(m_sep))
                    v.remove(m_sep);
                if (m_s.recordSeparator == ExportSettings::RecordSeparator::Text &&
                    !m_s.recordText.isEmpty())
                    v.remove(m_s.recordText);
            }
            out += v;
            // In EachOnNewLine mode every value, the last too, ends with CRLF; otherwise the
            // separator goes only between values.
            if (m_eachLine)
                out += kCrLf;
            else if (!last)
                out += m_sep;
        }
    }

    // Called between records, not after the last. NewLine adds nothing in EachOnNewLine mode, as
    // each value already ended its line; EmptyLine then needs one CRLF for a blank line, otherwise
    // two. None writes the field separator, so records run on in one line.
    void writeRecordEnd(QString& out)
    {
        switch (m_s.recordSeparator) {
        case ExportSettings::RecordSeparator::NewLine:
            if (!m_eachLine)
                out += kCrLf;
            break;
        case ExportSettings::RecordSeparator::EmptyLine:
            out += m_eachLine ? kCrLf : kCrLf + kCrLf;
            break;
        case ExportSettings::RecordSeparator::Text:
            out += m_s.recordText;
            break;
        case ExportSettings::RecordSeparator::None:
            out += m_sep;
            break;
        }
    }

    // Column widths for the aligned form, indexed like the fields; exportText fills them before
    // writing.
    std::vector<qsizetype> m_widths;

private:
    const AddressFile& m_file;
    const ExportSettings& m_s;
    QString m_sep;
    bool m_aligned;
    bool m_eachLine;
};

ExportResult exportText(const AddressFile& file, const ExportSettings& s,
                        const ExchangeProgress& progress)
{
    ExportResult r;
    // No chosen fields means the grid's columns in grid order.
    const std::vector<int> fields = s.fields.empty() ? exchange::gridFields(file) : s.fields;
    const std::vector<int> indexes = exchange::exportedIndexes(file, s);
    // notNumeric serves the header, so field names are handled as text.
    std::vector<bool> numeric, notNumeric(fields.size(), false);
    QStringList names;
    for (int f : fields) {
        numeric.push_back(f == 255 || (file.fields.isValid(f) &&
                                       exchange::isNumericType(file.fields.at(f).type())));
        names << exchange::fieldCaption(file, f, s.plainNames);
    }
    TextWriter w(file, s);
    exchange::ExportValues cells(file, s.logicAsText);
    QStringList row;
    // valuesOf fills and returns one shared row, so its result holds only until the next call.
    const auto valuesOf = [&](int index) -> const QStringList& {
        row.resize(qsizetype(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i)
            row[qsizetype(i)] = cells.value(index, fields[i]);
        return row;
    };
    // A numeric field closes the file with a totals line, below the header's names.
    const QStringList totals =
        s.header ? exchange::columnTotals(file, fields, indexes) : QStringList();
    // A first pass over all records finds each column's width: the longest of header name, total
    // and value, with CRLF counted as one blank.
    if (s.fieldSeparator == ExportSettings::FieldSeparator::Aligned) {
        w.m_widths.assign(fields.size(), 0);
        if (s.header)
            for (size_t i = 0; i < fields.size(); ++i)
                w.m_widths[i] = names[qsizetype(i)].size();
        for (qsizetype i = 0; i < totals.size(); ++i)
            w.m_widths[size_t(i)] = std::max(w.m_widths[size_t(i)], totals[i].size());
        for (int index : indexes) {
            const QStringList& values = valuesOf(index);
            for (size_t i = 0; i < fields.size(); ++i) {
                QString v = values[qsizetype(i)];
                v.replace(kCrLf, QStringLiteral(" "));
                w.m_widths[i] = std::max(w.m_widths[i], v.size());
            }
        }
    }
    // The text is encoded in pieces, so that the whole export is held once, as bytes.
    QString out;
    // kChunk is 1,048,576 characters; a quarter more is reserved because the size check runs after
    // whole records, so out can pass kChunk by one record before a flush.
    constexpr qsizetype kChunk = 1 << 20;
    out.reserve(kChunk + (kChunk >> 2));
    // For Windows-1252 each piece adds its unencodable characters once each. encode puts a byte
    // order mark before every UTF-8 or UTF-16 piece, so pieces after the first lose their 3 or 2
    // leading bytes and the file holds one mark.
    const auto flush = [&]() {
        if (s.encoding == TextEncoding::Ansi)
            for (QChar c : textcodec::unencodableInAnsi(out))
                if (!r.unencodable.contains(c))
                    r.unencodable += c;
        QByteArray piece = textcodec::encode(out, s.encoding);
        if (!r.bytes.isEmpty() && s.encoding != TextEncoding::Ansi)
            piece.remove(0, s.encoding == TextEncoding::Utf8 ? 3 : 2); // one byte order mark
        r.bytes += piece;
        out.resize(0); // keeps the buffer for the next piece
    };
    if (s.header) {
        w.writeValues(out, names, notNumeric);
        w.writeRecordEnd(out);
    }
    const qint64 total = qint64(indexes.size());
    for (qint64 n = 0; n < total; ++n) {
        // Progress is reported at records 0, 1024, 2048 and so on; a false answer stops with ok
        // left false and only the pieces flushed so far in bytes.
        if (progress && (n & 0x3FF) == 0 && !progress(n, total)) {
            r.cancelled = true;
            r.message = QStringLiteral("Export afgebroken.");
            return r;
        }
        w.writeValues(out, valuesOf(indexes[size_t(n)]), numeric);
        if (n + 1 < total)
            w.writeRecordEnd(out);
        if (out.size() >= kChunk)
            flush();
    }
    // The totals line follows the records with a record end in front and is formatted like a
    // numeric record.
    if (!totals.isEmpty()) {
        if (total > 0)
            w.writeRecordEnd(out);
        w.writeValues(out, totals, numeric);
    }
    // One closing CRLF when anything was written, except with None, where records run on, and
    // EachOnNewLine, where the last value already ended its line.
    if ((total > 0 || !totals.isEmpty()) &&
        s.recordSeparator != ExportSettings::RecordSeparator::None &&
        s.fieldSeparator != ExportSettings::FieldSeparator::EachOnNewLine)
        out += kCrLf;
    flush();
    r.records = total;
    r.ok = true;
    return r;
}

} // namespace

// Preset 0 keeps the settings and succeeds; numbers outside 0 to 7 change nothing and fail.
// Presets 1 to 7 first reset header, names, logic text, line breaks, encoding and quoting, then
// set separators; 1 and 4 are alike, and 7 keeps the record separator.
bool applyExportPreset(ExportSettings& s, int preset)
{
    using FS = ExportSettings::FieldSeparator;
    using RS = ExportSettings::RecordSeparator;
    if (preset == 0)
        return true;
    if (preset < 1 || preset > 7)
        return false;
    s.header = s.logicAsText = s.plainNames = true;
    s.removeLineBreaks = false;
    s.encoding = TextEncoding::Ansi;
    s.quote = false;
    switch (preset) {
    case 1:
    case 4:
        s.fieldSeparator = FS::Tab, s.recordSeparator = RS::NewLine;
        break;
    case 2:
        s.fieldSeparator = FS::EachOnNewLine, s.recordSeparator = RS::None;
        break;
    case 3:
        s.fieldSeparator = FS::Semicolon, s.recordSeparator = RS::NewLine, s.quote = true;
        break;
    case 5:
        s.fieldSeparator = FS::Semicolon, s.recordSeparator = RS::NewLine;
        break;
    case 6:
        s.fieldSeparator = FS::Comma, s.recordSeparator = RS::NewLine, s.quote = true;
        break;
    case 7:
        s.fieldSeparator = FS::Aligned;
        break;
    }
    return true;
}

// Decided by the lower-cased last suffix: "list.CSV" gives Csv, and any other or missing suffix
// gives Txt.
ExportFormat exportFormatOfName(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"csv")
        return ExportFormat::Csv;
    if (ext == u"prn")
        return ExportFormat::Prn;
    if (ext == u"html" || ext == u"htm")
        return ExportFormat::Html;
    if (ext == u"xml")
        return ExportFormat::Xml;
    return ExportFormat::Txt;
}

// Csv, Prn and Txt all go through exportText, shaped only by the separators in the settings.
ExportResult exportRecords(const AddressFile& file, const ExportSettings& settings,
                           const ExchangeProgress& progress)
{
    if (settings.format == ExportFormat::Html)
        return exportHtml(file, settings, progress);
    if (settings.format == ExportFormat::Xml)
        return exportXml(file, settings, progress);
    return exportText(file, settings, progress);
}

// Writes the copies, then the style sheet, then the export, each through QSaveFile so a failed
// write leaves the earlier target in place; the first failure sets message and stops, so the main
// file is written only when the rest succeeded.
bool writeExport(const ExportResult& result, const QString& path, QString* message)
{
    const auto write = [&](const QString& p, const QByteArray& bytes) {
        QSaveFile out(p);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            *message = QStringLiteral("Fout bij schrijven naar %1: %2").arg(p, out.errorString());
            return false;
        }
        return true;
    };
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const auto& [source, name] : result.copies) {
        // The names were made from field captions without separators; check once more.
        if (name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")) ||
            name.isEmpty()) {
            *message = QStringLiteral("Ongeldige naam voor een kopie: %1").arg(name);
            return false;
        }
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            *message = QStringLiteral("Kan %1 niet lezen: %2").arg(source, in.errorString());
            return false;
        }
        if (!write(folder.filePath(name), in.readAll()))
            return false;
    }
    if (!result.styleSheet.isEmpty()) {
        const QFileInfo info(path);
        // The style sheet takes the export's complete base name: "list.v2.xml" gives "list.v2.xsl"
        // beside it.
        if (!write(info.dir().filePath(info.completeBaseName() + QStringLiteral(".xsl")),
                   result.styleSheet))
            return false;
    }
    return write(path, result.bytes);
}

namespace exchange {

// Fields whose grid column byte is above 0, by ascending column and then field number; when none
// has one, every field from 1 to count.
std::vector<int> gridFields(const AddressFile& file)
{
    std::vector<std::pair<int, int>> order;
    for (int f = 1; f <= file.fields.count(); ++f) {
        const int c = file.fields.at(f).u8(FieldDef::GridColumnOff);
        if (c > 0)
            order.emplace_back(c, f);
    }
    std::stable_sort(order.begin(), order.end());
    std::vector<int> fields;
    for (const auto& [c, f] : order)
        fields.push_back(f);
    if (fields.empty())
        for (int f = 1; f <= file.fields.count(); ++f)
            fields.push_back(f);
    return fields;
}

// Walks rows 1 to LastRow in row order, skipping rows without an index, unselected records when
// selectionOnly is set, and records whose ID is missing from a non-empty recordIds.
std::vector<int> exportedIndexes(const AddressFile& file, const ExportSettings& s)
{
    std::unordered_set<qint32> ids(s.recordIds.begin(), s.recordIds.end());
    std::vector<int> out;
    const int last = file.records.LastRow();
    out.reserve(size_t(std::max(0, last)));
    for (int row = 1; row <= last; ++row) {
        const int index = file.records.RowToIndex(row);
        if (index < 1)
            continue;
        const TGegevens& rec = file.records.RecordAt(index);
        if (s.selectionOnly && !rec.GetSelected())
            continue;
        if (!ids.empty() && !ids.count(rec.RecID()))
            continue;
        out.push_back(index);
    }
    return out;
}

// Field 255 is named "Record ID". Plain names drop punctuation and symbols except underscores and
// then collapse white space: "Tel. (work)" gives "Tel work".
QString fieldCaption(const AddressFile& file, int field, bool plain)
{
    if (field == 255)
        return QStringLiteral("Record ID");
    QString name = file.plainFieldName(field);
    if (plain) {
        QString kept;
        for (QChar c : name)
            if (c == u'_' || (!c.isPunct() && !c.isSymbol()))
                kept += c;
        name = kept.simplified();
    }
    return name.trimmed();
}

// Logic types 3 to 6 give "1" or "0" unless logicAsText; numeric types other than 40 and 41 are
// formatted without grouping padding; the rest are PrintStr.
QString exportValue(const AddressFile& file, int index, int field, bool logicAsText)
{
    const TGegevens& rec = file.records.RecordAt(index);
    if (field == 255)
        return QString::number(rec.RecID());
    if (!file.fields.isValid(field))
        return {};
    const int type = file.fields.at(field).type();
    if (type >= 3 && type <= 6 && !logicAsText)
        return rec.LogicValue(field) == 1 ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumericType(type) && type != 40 && type != 41) {
        const FieldValue v = rec.VeldStr(field);
        return fieldformat::FormatNumber(file, v, field,
                                         fieldformat::DisplayMode | fieldformat::NoGroupingPadding);
    }
    return rec.PrintStr(field);
}

ExportValues::ExportValues(const AddressFile& file, bool logicAsText)
    : m_file(file), m_logicAsText(logicAsText)
{}

// Only type 33 values stored as non-empty text are cached, keyed by field and stored text; others
// are formatted on every call.
QString ExportValues::value(int index, int field)
{
    if (field == 255 || !m_file.fields.isValid(field))
        return exportValue(m_file, index, field, m_logicAsText);
    if (m_file.fields.at(field).type() != 33)
        return exportValue(m_file, index, field, m_logicAsText);
    // A date's text depends only on its stored value (and on settings and today, which stay
    // the same during one export): each distinct date is formatted once. Dates repeat (a
    // century has 36,525 days); date-times with their minutes mostly do not, so they are
    // not kept.
    const FieldValue v = m_file.records.RecordAt(index).VeldStr(field);
    if (v.isEmpty() || v.kind() != FieldValue::Kind::Text)
        return exportValue(m_file, index, field, m_logicAsText);
    const Key key{field, v.toText()};
    const auto it = m_dates.constFind(key);
    if (it != m_dates.cend())
        return *it;
    // A full cache is emptied at once rather than trimmed, bounding its memory.
    if (m_dates.size() >= kMaxCached)
        m_dates.clear();
    const QString text = exportValue(m_file, index, field, m_logicAsText);
    m_dates.insert(key, text);
    return text;
}

bool isNumericType(int type)
{
    return (type >= 26 && type <= 31) || type == 40 || type == 41 || type == 50;
}

QStringList columnTotals(const AddressFile& file, const std::vector<int>& fields,
                         const std::vector<int>& indexes)
{
    // A column is totalled when its field is valid, numeric and a statistics field; field 255
    // never is.
    const auto totalled = [&](int f) {
        return f != 255 && file.fields.isValid(f) && isNumericType(file.fields.at(f).type()) &&
               isStatisticsField(file, f);
    };
    // No totalled column gives an empty list, and exportText then writes no totals line.
    if (std::none_of(fields.begin(), fields.end(), totalled))
        return {};
    const FormulaEngine engine(file);
    QStringList totals;
    for (int f : fields) {
        if (!totalled(f)) {
            totals << QString();
            continue;
        }
        // The exported indexes are passed to fieldFigures, and each total is formatted like an
        // exported number; other columns get an empty entry so the list lines up with fields.
        const StatisticFigures figures = fieldFigures(engine, f, false, &indexes);
        totals << fieldformat::FormatNumber(file, FieldValue::real(figures.total), f,
                                            fieldformat::DisplayMode |
                                                fieldformat::NoGroupingPadding);
    }
    return totals;
}

} // namespace exchange

#pragma once

#include "textcodec.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class AddressFile;

/// Reports progress (done of total); returning false cancels the work.
using ExchangeProgress = std::function<bool(qint64 done, qint64 total)>;

enum class ExportFormat
{
    Txt,
    Csv,
    Prn,
    Html,
    Xml
};

/// The settings of a text, HTML or XML export.
struct ExportSettings
{
    enum class FieldSeparator
    {
        Semicolon,
        Comma,
        Tab,
        EachOnNewLine,
        Other,
        Aligned
    };
    enum class RecordSeparator
    {
        NewLine,
        EmptyLine,
        None,
        Text
    };

    ExportFormat format = ExportFormat::Txt;
    FieldSeparator fieldSeparator = FieldSeparator::Tab;
    RecordSeparator recordSeparator = RecordSeparator::NewLine;
    QString otherSeparator;  // "Ander karakter", at most 5 characters are used
    QString recordText;      // "Met karakter:"
    bool header = true;      // "Eerste record zijn veldnamen"
    bool logicAsText = true; // "Logische velden als tekst"
    bool plainNames = true;  // "Verw. veldnaam leestekens"
    bool quote = false;      // "Tekstindicator"
    bool removeLineBreaks = false;
    TextEncoding encoding = TextEncoding::Ansi;
    /// Output fields in order; empty = the grid's columns. 255 is the record ID.
    std::vector<int> fields;
    /// Only records with the selection mark ("Selectie van records").
    bool selectionOnly = false;
    /// When not empty: only the records with these IDs (still in grid order).
    std::vector<qint32> recordIds;
    /// HTML and XML: the file's name shown in the title.
    QString title;
    /// XML: the style sheet's file name written into the data file.
    QString styleSheetName;
    /// HTML: the file a memo or picture value lives in (list index, field), empty for none.
    /// Without it memo and picture fields export as their stored state.
    std::function<QString(int index, int field)> sideFilePath;
    /// HTML: the export's file name; copies of memos and pictures are named after it.
    QString htmlFileName;
    /// HTML: the height of pictures in pixels (12..9999) and their width (0: automatic).
    int pictureHeight = 24;
    int pictureWidth = 0;
};

/// The presets 1..7 of "Gebruik instelling" (0 changes nothing); false for another number.
bool applyExportPreset(ExportSettings& settings, int preset);
/// The format of a file name's extension (".csv", ".prn", ".html"/".htm", ".xml"; else text).
ExportFormat exportFormatOfName(const QString& fileName);

struct ExportResult
{
    bool ok = false;
    bool cancelled = false;
    QString message;       // Dutch, when not ok
    QByteArray bytes;      // the encoded file
    QByteArray styleSheet; // XML only
    qint64 records = 0;
    /// Characters the chosen encoding cannot hold (written as "?"); warn before writing.
    QString unencodable;
    /// HTML: files copied next to the export: the source path and the copy's file name.
    std::vector<std::pair<QString, QString>> copies;
};

/// Builds the export of `file` (records in grid order) without writing anything.
ExportResult exportRecords(const AddressFile& file, const ExportSettings& settings,
                           const ExchangeProgress& progress = {});
/// Writes an export result (and the style sheet next to an XML file, the memo and picture
/// copies next to an HTML file) through temporary files that replace the targets; on failure
/// the old file stays.
bool writeExport(const ExportResult& result, const QString& path, QString* message);

namespace exchange {

/// The fields of the grid in column order (the default output fields).
std::vector<int> gridFields(const AddressFile& file);
/// Grid rows of the exported records as list indexes, in grid order.
std::vector<int> exportedIndexes(const AddressFile& file, const ExportSettings& settings);
/// The caption of a field for headers: accelerators removed, and with `plain` punctuation too.
QString fieldCaption(const AddressFile& file, int field, bool plain);
/// A field's value as export text (display text; logic values as text or 1/0).
QString exportValue(const AddressFile& file, int index, int field, bool logicAsText);
/// `exportValue` for many records of one file: dates, which are slow to format and repeat a
/// lot, are formatted once per distinct value.
class ExportValues final
{
public:
    ExportValues(const AddressFile& file, bool logicAsText);
    QString value(int index, int field);

private:
    struct Key
    {
        int field;
        QString text; // the stored date
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.field, k.text); }
    static constexpr qsizetype kMaxCached = 200000;
    const AddressFile& m_file;
    bool m_logicAsText;
    QHash<Key, QString> m_dates;
};

/// Numeric types, written unquoted with "." as decimal point.
bool isNumericType(int type);
/// The totals line: per field the total over the records at `indexes` as the field shows
/// numbers (without grouping), empty for other fields; empty when no numeric field is among
/// `fields` (then no totals line is written).
QStringList columnTotals(const AddressFile& file, const std::vector<int>& fields,
                         const std::vector<int>& indexes);

} // namespace exchange

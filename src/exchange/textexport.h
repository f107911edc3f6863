#pragma once

#include "textcodec.h"

#include <QByteArray>
#include <QString>
#include <functional>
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
};

/// Builds the export of `file` (records in grid order) without writing anything.
ExportResult exportRecords(const AddressFile& file, const ExportSettings& settings,
                           const ExchangeProgress& progress = {});
/// Writes an export result (and the style sheet next to an XML file) through a temporary
/// file that replaces the target; on failure the old file stays.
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
/// Numeric types, written unquoted with "." as decimal point.
bool isNumericType(int type);

} // namespace exchange

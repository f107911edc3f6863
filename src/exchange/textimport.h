#pragma once

#include "textexport.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct NumberFormat;

/// The settings of reading a text for import.
struct ImportSettings
{
    enum class Separator
    {
        Semicolon,
        Comma,
        Tab,
        Other,
        EachOnNewLine,
        Aligned
    };
    enum class RecordSeparator
    {
        NewLine,
        None,
        Text
    };

    Separator separator = Separator::Semicolon;
    QString otherSeparator; // "Ander karakter", up to 10 characters
    RecordSeparator recordSeparator = RecordSeparator::NewLine;
    QString recordText; // "Met karakter:"
    /// Fields per record for "Geen scheiding" and for one field per line (1..100).
    int fieldsPerRecord = 1;
    bool header = true; // "Eerste record zijn veldnamen"
    bool recogniseNumbers = true;
    bool useQuote = true; // "Tekstindicator ="
    QChar quote = u'"';
    int skipLines = 0; // "Negeer eerste n regels" (0..99)
    /// Aligned columns: the 0-based start of each column (the first is 0).
    std::vector<int> columnStarts;
};

/// The rows of an import text, split into values.
struct ImportTable
{
    QStringList names;            // from the header line; may be shorter than the columns
    int columns = 0;              // the widest row
    std::vector<bool> quoted;     // per column: some value was quoted
    std::vector<int> longest;     // per column: the longest value in characters
    std::vector<bool> lineBreaks; // per column: some value holds a line break
    /// Per column: what its values read as so far (NoValue until a value is seen).
    enum Kind
    {
        NoValue = -1,
        Integer = 0,
        Money = 1,
        Real = 2,
        Text = 3
    };
    std::vector<int> kinds;
    /// A column's name: the header's text, or "Veld" + number (1-based column).
    QString columnName(int column) const;

    qsizetype rowCount() const { return qsizetype(m_rowStart.size()); }
    int rowSize(qsizetype row) const;
    /// The value in a row's column (0-based); empty past the row's end.
    QString value(qsizetype row, int column) const;
    QStringList row(qsizetype row) const;
    std::vector<QStringList> allRows() const;
    void appendRow(const QStringList& values);
    /// Room for the values of a text of `chars` characters (they never take more).
    void reserveText(qsizetype chars) { m_text.reserve(chars); }

private:
    // All values of all rows back to back: a million rows cost no million lists.
    QString m_text;
    std::vector<qsizetype> m_rowStart; // first cell of each row in m_cellEnd
    std::vector<qsizetype> m_cellEnd;  // end of each value in m_text
};

struct ImportRead
{
    bool ok = false;
    bool cancelled = false;
    QString message;
    ImportTable table;
};

namespace textimport {

constexpr int kMaxFields = 100;
constexpr int kMaxQuotedValue = 8192;
constexpr int kPreviewLines = 250;

/// Dutch messages of the import.
QString tooManyFieldsMessage();
QString tooLargeValueMessage();
QString accessDeniedMessage();
QString notFoundMessage();

/// The limits a read table must keep before it goes into a file: at most 100 columns and,
/// with a text indicator, no value above 8192 characters (a sign of wrong quotes). The
/// message when one is broken, else empty.
QString checkLimits(const ImportTable& table, const ImportSettings& settings);

/// Reads a text file for import, decoded by `decode` (the guess) or as `encoding` when one is
/// given. False with the Dutch message when the file is missing, cannot be read or is too
/// large to hold in memory (more than 1 GB).
bool readTextFile(const QString& path, std::optional<TextEncoding> encoding, QString* text,
                  QString* error);

/// The first lines of a text (line breaks of every kind), at most `max`.
QStringList previewLines(const QString& text, int max = kPreviewLines);
/// Guesses separator, quote, header and aligned column starts from the preview.
ImportSettings guessSettings(const QString& text);
/// Aligned column starts found in `lines` (with `header` the first line is the names' line).
std::vector<int> alignedColumnStarts(const QStringList& lines, bool header);

/// "sp#n" or "rv#n" as the other separator (records on lines): each line is split at blanks
/// into at most n values, the last taking the rest of the line; "rv#" reads the line from its
/// end, so that its last word is the first value ("Jan van Dam" with rv#2: "Dam", "Jan van").
struct BlankSplit
{
    int fields = 1;
    bool reversed = false;
};
std::optional<BlankSplit> blankSplit(const ImportSettings& settings);

/// Receives each data row of a read that does not keep its rows; false stops the read.
using RowSink = std::function<bool(const QStringList& row)>;

/// Reads the whole text into rows. Fails with the Dutch message when a record has more than
/// 100 fields; `progress` is asked now and then and may cancel. With `sink` the rows go there
/// instead of into the table (which then holds the columns' facts only).
ImportRead read(const QString& text, const ImportSettings& settings,
                const ExchangeProgress& progress = {}, const RowSink& sink = {});

/// A number text of an import in the form TextToFieldValue reads: a lone "." or "," is the
/// decimal point (a file's "3.125" is three and a bit, not 3125).
QString numberText(const QString& value, QChar decimalSeparator);

/// The field type each column gets in a new file: 26 integer, 28 money, 27 real, 0 text,
/// 7 large text (long values or line breaks).
std::vector<int> columnTypes(const ImportTable& table, bool recogniseNumbers,
                             const NumberFormat& nf);

} // namespace textimport

#pragma once

#include "printcanvas.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class AddressFile;
enum class TotalsScope : int;
class FontRecord;
class FormulaEngine;
class MemoStore;
class PrintImageProvider;
class TPrintObject;
struct PrintColumn;

/// A stored font as the print jobs use it; an unnamed or implausibly sized one takes the
/// family or size of `fallback`.
PrintFont printFont(const FontRecord& f, const PrintFont& fallback);

/// The list print settings of a file, read from its 168-byte block and print field list.
struct ListPrintSettings
{
    quint32 options = 0;
    int shadingPercent = 5;
    int lineWidth = 2;
    QString ownText;
    int topMm = 15, bottomMm = 15, leftMm = 15, rightMm = 15;
    int lineSpace = 2;
    PrintFont font{QStringLiteral("DejaVu Sans"), 10, 0};
    QColor fontColour = Qt::black;
    int theme = 0;
    int columnSpace = 10;
    /// Field numbers in print order (255 = the record ID).
    std::vector<int> fields;

    /// The file's settings; a file that never stored any gets the defaults and all fields.
    static ListPrintSettings fromFile(const AddressFile& file);
    /// Writes the settings back into the file's block, its print field list and, for an own
    /// text past 40 characters, the "LPE" option; bytes the settings do not name are kept.
    /// True when anything changed.
    bool store(AddressFile& file) const;
};

/// Prints records as the rows of a table. The dry run that counts pages and the real pass
/// run the same code; rows are drawn as they come, so no page is kept in memory.
class ListPrinter final
{
public:
    ListPrinter(const AddressFile& file, ListPrintSettings settings, std::vector<int> records);
    ~ListPrinter();

    /// Pictures of picture fields; without it they print their file names.
    void setImageProvider(PrintImageProvider* images) { m_images = images; }
    /// Texts of memo fields; without it they print as the grid shows them.
    void setMemos(const MemoStore* memos) { m_memos = memos; }
    /// The records the totals line adds up (with "Print totaal onder kolom"): 0 all, 1 the
    /// selected ones, 2 those passing the filter.
    void setTotalsScope(int scope) { m_totalsScope = scope; }
    /// The moment the header shows (the file's clock by default).
    void setNow(const QDateTime& now) { m_now = now; }
    /// The caption name the header shows with "file name" on.
    void setFileName(const QString& name) { m_fileName = name; }
    /// Called once per row; false cancels the job.
    void setProgress(std::function<bool(int row, int rows)> progress)
    {
        m_progress = std::move(progress);
    }

    /// Counts the pages on `canvas` without drawing.
    int dryRun(PrintCanvas& canvas);
    /// Prints for real (after a dry run, so that the header knows the page count); returns
    /// the number of pages printed, -1 when cancelled.
    int print(PrintCanvas& canvas);
    /// After a dry run: the columns are wider than the printable width (those past the right
    /// margin are left out).
    bool tooWide() const { return m_tooWide; }
    /// After a dry run: the list font's size, as automatic sizing found it.
    int fontSize() const { return m_settings.font.pointSize; }
    /// Problems the user must hear of (a QR code that could not be made, ...), each once.
    const QStringList& warnings() const { return m_warnings; }

private:
    int run(PrintCanvas& canvas, bool dry);
    void layoutColumns(TPrintObject& po);
    /// Sizes the list font so that the columns fill the printable width.
    void autoFit(TPrintObject& po);
    void startPage(TPrintObject& po, bool first);
    /// Prints one record's row; with `mustFit` (column groups) a row that does not fit on a
    /// page that has rows already is not printed and false returned.
    bool printRow(TPrintObject& po, int recordIndex, int printed, bool mustFit = false);
    /// The columns split into groups that each fit the printable width: first and last
    /// column of each.
    std::vector<std::pair<int, int>> columnGroups(const TPrintObject& po) const;
    /// Prints the groups side by side: each page of rows once per group, the same rows on
    /// each; returns the pages printed.
    int runGroups(TPrintObject& po, PrintCanvas& canvas, bool dry,
                  const std::vector<std::pair<int, int>>& groups);
    /// The line of column totals under the list.
    void printTotals(TPrintObject& po);
    bool isPictureColumn(int field) const;
    TotalsScope totalsScope() const;
    QString cellText(int recordIndex, int field) const;
    void warn(const QString& text);

    const AddressFile& m_file;
    ListPrintSettings m_settings;
    std::vector<int> m_records;
    std::unique_ptr<FormulaEngine> m_engine;
    PrintImageProvider* m_images = nullptr;
    const MemoStore* m_memos = nullptr;
    int m_totalsScope = 0;
    std::function<bool(int, int)> m_progress;
    QDateTime m_now;
    QStringList m_warnings;
    int m_countedPages = 0;
    bool m_fitted = false;
    bool m_tooWide = false;
    // While printing column groups: all columns (rows measure over all of them, so that
    // each group's page holds the same rows) and the first column of the group shown.
    bool m_grouped = false;
    std::vector<PrintColumn> m_allColumns;
    int m_groupFirst = 1;
    int m_rowsOnPage = 0;
    QString m_date;
    QString m_fileName;
};

#pragma once

#include <QString>
#include <functional>

class AddressFile;

/// Texts and fixed values of the grid's quick search.
namespace quicksearch {

/// After a hit (or a miss) the typed text is cleared after this time, unless the file keeps it.
inline constexpr int kClearTimeoutMs = 10000;
/// A text of this length is complete: the next typed character starts a new text.
inline constexpr int kMaxTextLength = 15;
/// Rows searched between two reports to the progress callback.
inline constexpr int kProgressRows = 1024;

/// "Zoek: " + text + "_", the status text while a text is being typed.
QString statusText(const QString& text);
/// The status text when no quick-search text is being typed.
QString idleStatusText();
QString notFoundText();
/// The status text while a long search runs.
QString busyText();
/// Title and question of the offer to switch the filter off when nothing was found (lines
/// broken by "\r", as in the message catalogue).
QString filterOffTitle();
QString filterOffQuestion(const QString& text);

/// Replaces the accented Latin-1 letters by their base letter (the folding of the sort keys,
/// without its order markers). Other characters stay.
QString foldAccents(QString text);

} // namespace quicksearch

/// Where the quick search looks (settings byte 0, bits 0..2).
enum class QuickSearchMode : quint8
{
    StoredColumn = 0, // the column in the header flags (also any value but 1 and 2)
    AllColumns = 1,
    CurrentColumn = 2,
};

/// The quick-search choices of a file.
struct QuickSearchOptions
{
    QuickSearchMode mode = QuickSearchMode::StoredColumn;
    bool keepText = false;      // no clear timer after a search
    bool noFilterOffer = false; // a miss with the filter on does not offer to switch it off
    bool ignoreCase = false;
    bool contains = false; // match anywhere in the text instead of at its start
    bool foldAccents = true;
    /// The 1-based grid column of the header flags; 0 = none.
    int storedColumn = 0;

    static QuickSearchOptions fromFile(const AddressFile& file);
};

/// A range of grid columns (column 0 is the selection column).
struct QuickSearchColumns
{
    int first = 1;
    int last = 1;
};

/// The columns one search looks at. `firstDataColumn` is 1, or 2 when column 1 shows row
/// numbers; `columnCount` includes the selection column.
QuickSearchColumns quickSearchColumns(const QuickSearchOptions& options, int columnCount,
                                      int firstDataColumn, int currentColumn);

/// The text typed into the grid and the matching of cell texts against it.
class QuickSearch final
{
public:
    enum class Typed
    {
        Appended,  // search on from the current row
        Restarted, // a new text: search from the top
        Cleared,   // a control character ended the text
    };

    struct Hit
    {
        int row = -1;
        int column = -1;
        bool cancelled = false;
        bool found() const { return row >= 0; }
    };
    using CellText = std::function<QString(int row, int column)>;
    /// Told now and then how many rows were searched; returning false cancels.
    using Progress = std::function<bool(int done, int total)>;

    explicit QuickSearch(const QuickSearchOptions& options = {});

    void setOptions(const QuickSearchOptions& options);
    const QuickSearchOptions& options() const { return m_options; }

    /// Adds one typed character (upper-cased when the search ignores case).
    Typed type(QChar c);
    void setText(const QString& text);
    void clear() { setText(QString()); }
    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    /// Whether a cell's display text matches the typed text. An empty text matches nothing.
    bool matches(const QString& cellText) const;
    /// The first cell of rows `fromRow`..`lastRow` (in order, each row's columns from left to
    /// right) whose text matches.
    Hit find(int fromRow, int lastRow, const QuickSearchColumns& columns, const CellText& cellText,
             const Progress& progress = {}) const;

private:
    QString comparable(QString text) const;

    QuickSearchOptions m_options;
    QString m_text;
    QString m_needle;
};

/*
 * Tests QuickSearch, the type-to-find search over grid cells. The tests cover building the search
 * text key by key, matching one cell, choosing which columns to search, scanning rows for the
 * first hit with progress reports and cancelling, and reading the options from a record file. The
 * helpers options() and typed() build a search the way a user would, passing each character
 * through type() so that the case handling and the length limit apply. Cell text comes from a
 * CellText callback taking row and column, so tests can feed plain lists and count how far a
 * search has read.
 */
#include "core/quicksearch.h"

#include "recordtestfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QuickSearchOptions options(bool ignoreCase, bool contains, bool fold)
{
    QuickSearchOptions o;
    o.ignoreCase = ignoreCase;
    o.contains = contains;
    o.foldAccents = fold;
    return o;
}

// Feeding the text through type() stores it exactly as typed keys would, for example upper-cased
// when case is ignored.
QuickSearch typed(const QuickSearchOptions& o, const QString& text)
{
    QuickSearch s(o);
    for (QChar c : text)
        s.type(c);
    return s;
}

TEST(QuickSearch, TypingBuildsTheTextUntilItIsFull)
{
    QuickSearch s(options(true, false, true));
    EXPECT_EQ(s.type(u'j'), QuickSearch::Typed::Appended);
    EXPECT_EQ(s.type(u'a'), QuickSearch::Typed::Appended);
    EXPECT_EQ(s.text(), QStringLiteral("JA")) << "ignoring case stores upper case";
    EXPECT_EQ(quicksearch::statusText(s.text()), QStringLiteral("Zoek: JA_"));

    s.setText(QStringLiteral("ABCDEFGHIJKLMN")); // 14 characters: one more still fits
    EXPECT_EQ(s.type(u'O'), QuickSearch::Typed::Appended);
    EXPECT_EQ(s.text().size(), 15);
    // A 16th character does not extend the text; it starts a new text holding only that character.
    EXPECT_EQ(s.type(u'P'), QuickSearch::Typed::Restarted);
    EXPECT_EQ(s.text(), QStringLiteral("P"));

    // Escape (0x1B) empties the text.
    EXPECT_EQ(s.type(QChar(0x1B)), QuickSearch::Typed::Cleared);
    EXPECT_TRUE(s.isEmpty());
}

TEST(QuickSearch, MatchesByCaseAccentsAndPlace)
{
    struct Case
    {
        const char* name;
        QuickSearchOptions options;
        QString typed;
        QString cell;
        bool match;
    };
    // The options arguments are ignoreCase, contains and foldAccents, in that order. Folding works
    // on both the typed text and the cell: "Zoë" finds "Zoe" and "ZOE" finds "Zoë". With folding
    // off and case ignored, "ZOE" misses "Zoë". An empty text matches nothing, even when searching
    // anywhere in the cell.
    const std::vector<Case> cases = {
        {"start_matches", options(false, false, true), "Jan", "Jansen", true},
        {"start_only_at_start", options(false, false, true), "sen", "Jansen", false},
        {"contains_anywhere", options(false, true, true), "sen", "Jansen", true},
        {"case_sensitive", options(false, false, true), "jan", "Jansen", false},
        {"case_ignored", options(true, false, true), "jan", "Jansen", true},
        {"accent_folded_in_cell", options(true, false, true), "ZOE", "Zoë van de Sluis", true},
        {"accent_typed_finds_plain", options(true, false, true), "Zoë", "Zoe", true},
        {"accents_as_typed", options(true, false, false), "ZOE", "Zoë", false},
        {"accents_as_typed_exact", options(false, false, false), "Zoë", "Zoë", true},
        {"empty_text_matches_nothing", options(false, true, true), "", "Jansen", false},
    };
    for (const Case& c : cases) {
        const QuickSearch s = typed(c.options, c.typed);
        EXPECT_EQ(s.matches(c.cell), c.match) << c.name;
    }
}

TEST(QuickSearch, FoldsTheAccentedLatinLetters)
{
    // Each accented letter folds to its plain base letter, and Æ and æ become a single A and a, so
    // the input and output lengths stay equal. ª folds to a. Lower-case ì, í, î, ï and ý fold,
    // while their upper-case forms and õ are left alone.
    EXPECT_EQ(quicksearch::foldAccents(QStringLiteral("ÀÁÂÃÄÅÆÇÈÉÊËÑÒÓÔÕÖØÙÚÛÜ")),
              QStringLiteral("AAAAAAACEEEENOOOOOOUUUU"));
    EXPECT_EQ(quicksearch::foldAccents(QStringLiteral("ªàáâãäåæçèéêëìíîïñòóôöøùúûüýÿ")),
              QStringLiteral("aaaaaaaaceeeeiiiinooooouuuuyy"));
    // Letters outside the table stay as they are.
    EXPECT_EQ(quicksearch::foldAccents(QStringLiteral("ÌÍÎÏÝõßð€")), QStringLiteral("ÌÍÎÏÝõßð€"));
}

TEST(QuickSearch, ChoosesTheColumnsBySetting)
{
    // first and last are the inclusive column range expected back, firstData is the first column
    // holding data, and current is the grid's current column.
    struct Case
    {
        const char* name;
        QuickSearchMode mode;
        int stored;
        int firstData;
        int current;
        int first;
        int last;
    };
    // Six columns: the selection column and five more.
    const std::vector<Case> cases = {
        {"all_columns", QuickSearchMode::AllColumns, 0, 1, 3, 1, 5},
        {"all_columns_after_row_numbers", QuickSearchMode::AllColumns, 0, 2, 3, 2, 5},
        {"current_column", QuickSearchMode::CurrentColumn, 0, 1, 3, 3, 3},
        {"current_is_selection_column", QuickSearchMode::CurrentColumn, 0, 1, 0, 1, 1},
        {"stored_column", QuickSearchMode::StoredColumn, 4, 1, 2, 4, 4},
        {"stored_none", QuickSearchMode::StoredColumn, 0, 1, 2, 1, 1},
        {"stored_out_of_range", QuickSearchMode::StoredColumn, 9, 2, 2, 2, 2},
        {"stored_row_number_column", QuickSearchMode::StoredColumn, 1, 2, 3, 2, 2},
    };
    for (const Case& c : cases) {
        QuickSearchOptions o;
        o.mode = c.mode;
        o.storedColumn = c.stored;
        // Whenever the chosen column is unusable, the range falls back to firstData alone. This
        // covers the current column being the selection column 0, a stored column of 0, a stored
        // column of 9 (past the six columns), and a stored column of 1 that lies before firstData
        // 2.
        const QuickSearchColumns cols = quickSearchColumns(o, 6, c.firstData, c.current);
        EXPECT_EQ(cols.first, c.first) << c.name;
        EXPECT_EQ(cols.last, c.last) << c.name;
    }
}

TEST(QuickSearch, FindsTheFirstCellFromTheStartRow)
{
    // Rows 0..3, columns 1..2.
    const QStringList cells = {"Bos",  "Amsterdam", "Kok",  "Breda",
                               "Berg", "Almere",    "Dijk", "Baarn"};
    // Two columns per row: row 1, column 2 is cells[1 * 2 + 2 - 1], "Breda".
    const QuickSearch::CellText text = [&](int row, int col) { return cells[row * 2 + col - 1]; };
    const QuickSearch s = typed(options(true, false, true), QStringLiteral("b"));

    // The arguments are start row, last row (inclusive), column range and cell text. Row 0, column
    // 1 is "Bos", which starts with "B".
    QuickSearch::Hit hit = s.find(0, 3, {1, 2}, text);
    EXPECT_EQ(hit.row, 0);
    EXPECT_EQ(hit.column, 1);
    // From row 1, "Kok" in column 1 fails, but "Breda" in column 2 of the same row matches.
    hit = s.find(1, 3, {1, 2}, text);
    EXPECT_EQ(hit.row, 1) << "a later column of the same row comes before the next row";
    EXPECT_EQ(hit.column, 2);
    // Only column 1 is searched: "Kok" fails and "Berg" on row 2 matches.
    hit = s.find(1, 3, {1, 1}, text);
    EXPECT_EQ(hit.row, 2);
    EXPECT_FALSE(s.find(3, 3, {1, 1}, text).found()) << "no wrap past the last row";
    EXPECT_FALSE(s.find(4, 3, {1, 2}, text).found());
}

TEST(QuickSearch, LongSearchReportsProgressAndCanBeCancelled)
{
    const QuickSearch s = typed(options(false, false, true), QStringLiteral("X"));
    int rowsRead = 0;
    // Records how many rows have been read so far: the highest row seen plus 1.
    const QuickSearch::CellText text = [&](int row, int) {
        rowsRead = std::max(rowsRead, row + 1);
        return row == 4000 ? QStringLiteral("X") : QStringLiteral("-");
    };
    std::vector<int> done;
    // Progress is reported every 1024 rows, with total = 4999 - 0 + 1. The hit on row 4000 comes
    // before row 4096, so there are three reports.
    const QuickSearch::Hit found = s.find(0, 4999, {1, 1}, text, [&](int n, int total) {
        EXPECT_EQ(total, 5000);
        done.push_back(n);
        return true;
    });
    EXPECT_EQ(found.row, 4000);
    EXPECT_EQ(done, (std::vector<int>{1024, 2048, 3072}));

    rowsRead = 0;
    // Returning false at the first report stops the scan right there, so the result is cancelled
    // with no hit.
    const QuickSearch::Hit stopped = s.find(0, 4999, {1, 1}, text, [](int, int) { return false; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.found());
    EXPECT_EQ(rowsRead, 1024) << "no row is read after the cancel";
}

TEST(QuickSearch, ReadsItsOptionsFromTheFile)
{
    // With the file's default settings, the mode is StoredColumn and accent folding is on.
    auto file = makeTestFile({0}, 1);
    EXPECT_EQ(QuickSearchOptions::fromFile(*file).mode, QuickSearchMode::StoredColumn);
    EXPECT_TRUE(QuickSearchOptions::fromFile(*file).foldAccents);

    // These bytes, together with the three header flag bits at shift 6, switch on each option
    // checked below, select AllColumns, turn accent folding off and give stored column 7.
    file->settings.setU8(0, 0x01 | 0x10 | 0x40);
    file->settings.setU8(1, 0x01);
    file->settings.setU8(3, 1);
    file->settings.setU8(6, 0x80);
    file->header.setFlags(file->header.flags() | (7u << 6));
    const QuickSearchOptions o = QuickSearchOptions::fromFile(*file);
    EXPECT_EQ(o.mode, QuickSearchMode::AllColumns);
    EXPECT_TRUE(o.keepText);
    EXPECT_TRUE(o.noFilterOffer);
    EXPECT_TRUE(o.ignoreCase);
    EXPECT_TRUE(o.contains);
    EXPECT_FALSE(o.foldAccents);
    EXPECT_EQ(o.storedColumn, 7);

    file->settings.setU8(0, 0x05); // modes other than 1 and 2 use the stored column
    EXPECT_EQ(QuickSearchOptions::fromFile(*file).mode, QuickSearchMode::StoredColumn);
}

TEST(QuickSearch, AsksToSwitchTheFilterOffWithTheText)
{
    // The typed text is quoted, and lines are split with "\r".
    EXPECT_EQ(quicksearch::filterOffQuestion(QStringLiteral("JAN")),
              QStringLiteral("\"JAN\" niet gevonden!\rVerder zoeken en\rFilter uitschakelen ?"));
    EXPECT_EQ(quicksearch::notFoundText(), QStringLiteral("*** NIET GEVONDEN ***"));
}

} // namespace

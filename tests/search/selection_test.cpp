/*
 * Tests two record searches and the command-line front end that runs them. Selection takes
 * per-field QueryCriteria and QueryOptions, then either marks records, searches row by row or
 * turns its matches into the grid filter, reporting through an optional asker. SimpleSearch looks
 * for one text across chosen fields and memos, and returns a status text, a hit position and
 * progress with a chance to cancel. Most cases share one file between runs, and selected marks and
 * the filter stay from one run to the next, so the order of the checks inside a test matters. A
 * Selection object also keeps which search mode F3 uses next.
 */
#include "clirun.h"
#include "core/addressfile.h"
#include "core/holidays.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "recordtestfile.h"
#include "search/selection.h"
#include "search/simplesearch.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Records by their list index: record n holds the n-th row of values given to makeFile.
using Ids = std::vector<int>;

// A file of the given field types with one record per row of values.
std::unique_ptr<AddressFile> makeFile(std::initializer_list<int> types,
                                      std::initializer_list<QStringList> rows)
{
    auto f = makeTestFile(types, int(rows.size()));
    // Filling starts at index 1 because index 0 holds the query form's own record (see
    // CriteriaFromTheQueryRecord).
    int index = 1;
    for (const QStringList& row : rows) {
        TGegevens& rec = f->records.RecordAt(index++);
        // Field numbers are 1-based. An empty string is skipped, so that field keeps whatever
        // makeTestFile gave it; this is how a row models an empty value.
        for (int field = 1; field <= row.size(); ++field)
            if (!row[field - 1].isEmpty()) {
                // SetVeldStr reports whether the text could be stored; the joined row names the
                // failing row in the message.
                EXPECT_TRUE(rec.SetVeldStr(field, row[field - 1])) << row.join(u'|').toStdString();
            }
    }
    return f;
}

// Returns the indices unchanged, so every expectation below is written as record list indices.
Ids idsOf(const AddressFile&, const std::vector<int>& indices)
{
    return indices;
}

Ids selectedIds(const AddressFile& f)
{
    Ids out;
    // Index 0, the query record, is left out; only records whose selected mark is set are
    // collected.
    for (int i = 1; i < f.records.count(); ++i)
        if (f.records.RecordAt(i).GetSelected())
            out.push_back(i);
    return out;
}

// A new selection by default, so a run replaces the marks earlier runs on the same file left,
// rather than adding to them.
QueryOptions optionsWith(SearchMethod method, bool wildcards = true)
{
    QueryOptions o;
    o.setNewSelection(true);
    o.setMethod(method);
    o.setWildcards(wildcards);
    return o;
}

// A fresh Selection each time, so no search-mode state from an earlier run leaks in. Checking ran
// makes a refused criterion fail the test instead of passing as an empty list.
Ids selectIds(AddressFile& f, const QueryCriteria& criteria, const QueryOptions& options)
{
    Selection selection;
    const SelectionResult r = selection.run(f, criteria, options, SelectionMode::Select);
    EXPECT_TRUE(r.ran);
    return idsOf(f, r.matches);
}

QueryCriteria oneCriterion(int field, const QString& text)
{
    QueryCriteria c;
    c.setText(field, text);
    return c;
}

// Names one day of the year in every year and one single date; every other date gets a null
// string. This feeds the "88" and "\f" date cases.
class FixedHolidays final : public HolidayCalendar
{
public:
    QString holidayName(const QDate& date) const override
    {
        if (date.month() == 12 && date.day() == 25)
            return QStringLiteral("Eerste Kerstdag");
        return date == QDate(2024, 4, 27) ? QStringLiteral("Koningsdag") : QString();
    }
};

// ---- the query form

TEST(Selection, MethodsAndWildcards)
{
    // Row 6 has no value, and row 7 holds a literal star, for the cases where wildcards are off.
    auto f =
        makeFile({0}, {{"Anna"}, {"Johan"}, {"Alfred"}, {"aardvark"}, {"Hannah"}, {""}, {"x*y"}});
    struct Case
    {
        const char* name;
        SearchMethod method;
        const char* criterion;
        bool wildcards;
        Ids expected;
    };
    // Matching ignores case here. "a*d" with Equal must start with a and end with d, so only
    // Alfred (3) holds; with Contains the a and d need only appear in order, so aardvark (4) holds
    // too. "*" means filled (all but 6), and "**" means empty (only 6).
    const Case cases[] = {
        {"begins", SearchMethod::BeginsWith, "an", true, {1}},
        {"ends", SearchMethod::EndsWith, "an", true, {2}},
        {"equal", SearchMethod::Equal, "anna", true, {1}},
        {"contains", SearchMethod::Contains, "han", true, {2, 5}},
        {"equal_pattern_both_ends", SearchMethod::Equal, "a*d", true, {3}},
        {"contains_pattern_in_order", SearchMethod::Contains, "a*d", true, {3, 4}},
        {"equal_leading_star_ends", SearchMethod::Equal, "*an", true, {2}},
        {"equal_trailing_star_begins", SearchMethod::Equal, "jo*", true, {2}},
        {"begins_leading_star_anywhere", SearchMethod::BeginsWith, "*nn", true, {1, 5}},
        {"begins_question_mark", SearchMethod::BeginsWith, "j?h", true, {2}},
        {"begins_is_not_contains", SearchMethod::BeginsWith, "nna", true, {}},
        {"filled", SearchMethod::BeginsWith, "*", true, {1, 2, 3, 4, 5, 7}},
        {"empty", SearchMethod::BeginsWith, "**", true, {6}},
        {"no_wildcards_star_is_a_character", SearchMethod::Contains, "*", false, {7}},
        {"no_wildcards_no_pattern", SearchMethod::Equal, "a*d", false, {}},
    };
    // The case name goes into the failure message, so one failing row in the table can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(selectIds(*f, oneCriterion(1, QString::fromUtf8(c.criterion)),
                            optionsWith(c.method, c.wildcards)),
                  c.expected)
            << c.name;
}

TEST(Selection, AccentsAndCase)
{
    auto f = makeFile({0}, {{"Café"}, {"Cafe"}, {"CAFÉ"}});
    const QueryOptions contains = optionsWith(SearchMethod::Contains);
    // A criterion without accents folds the values; one with accents compares exactly.
    EXPECT_EQ(selectIds(*f, oneCriterion(1, "cafe"), contains), (Ids{1, 2, 3}));
    // An accented criterion keeps accents but still folds case: CAFÉ (3) holds, while Cafe (2)
    // does not.
    EXPECT_EQ(selectIds(*f, oneCriterion(1, "Café"), contains), (Ids{1, 3}));

    QueryOptions caseSensitive = contains;
    caseSensitive.setCaseSensitive(true);
    // Case sensitivity drops CAFÉ. An unaccented "Cafe" still folds the values' accents, so Café
    // and Cafe both hold.
    EXPECT_EQ(selectIds(*f, oneCriterion(1, "Caf"), caseSensitive), (Ids{1, 2}));
    EXPECT_EQ(selectIds(*f, oneCriterion(1, "Cafe"), caseSensitive), (Ids{1, 2}));

    f->settings.setU8(6, 0x80); // compare accents as typed
    // With values no longer folded, "cafe" is only in record 2, even though case is still ignored.
    EXPECT_EQ(selectIds(*f, oneCriterion(1, "cafe"), contains), (Ids{2}));

    // Plain ASCII values and values with accents or line breaks give the same verdicts and
    // positions ("jan*" must find "jan" at the start).
    auto g = makeFile({0}, {{"Jansen"}, {"de Jan"}, {"Ålle Jan"}, {"jàn"}, {"x\r\nJan"}});
    const QueryOptions equal = optionsWith(SearchMethod::Equal);
    // Equal with a trailing star acts as begins-with: Jansen, and jàn once folded. "de Jan" does
    // not start with jan.
    EXPECT_EQ(selectIds(*g, oneCriterion(1, "jan*"), equal), (Ids{1, 4}));
    EXPECT_EQ(selectIds(*g, oneCriterion(1, "*jan*"), equal), (Ids{1, 2, 3, 4, 5}));
    // A leading star acts as ends-with. The stored line break in record 5 does not stop "Jan" from
    // being found at its end.
    EXPECT_EQ(selectIds(*g, oneCriterion(1, "*an"), equal), (Ids{2, 3, 4, 5}));
}

TEST(Selection, NumbersLogicAndPostcodes)
{
    // 1 integer, 2 real, 3 money, 4 yes/no, 5 postcode
    auto f = makeFile({26, 27, 28, 3, 37}, {{"5", "2,5", "12,50", "J", "1234 AB"},
                                            {"50", "25", "12,5", "N", "5678 CD"},
                                            {"-5", "0,25", "7", "", ""}});
    struct Case
    {
        const char* name;
        int field;
        SearchMethod method;
        const char* criterion;
        Ids expected;
    };
    // Integer Equal compares by value ("5,0" is 5), while begins and ends compare the text: "5"
    // begins 5 and 50, and ends 5 and -5. Money 12,50 equals 12,5. An empty yes/no value counts as
    // N. The postcode criterion is trimmed and case is folded.
    const Case cases[] = {
        {"integer_equal_by_value", 1, SearchMethod::Equal, "5,0", {1}},
        {"integer_begins_as_text", 1, SearchMethod::BeginsWith, "5", {1, 2}},
        {"integer_ends", 1, SearchMethod::EndsWith, "5", {1, 3}},
        {"real_equal", 2, SearchMethod::Equal, "2.5", {1}},
        {"money_equal", 3, SearchMethod::Equal, "12,5", {1, 2}},
        {"logic_yes", 4, SearchMethod::BeginsWith, "j", {1}},
        {"logic_no", 4, SearchMethod::Equal, "N", {2, 3}},
        {"postcode_trimmed", 5, SearchMethod::Equal, " 5678 cd ", {2}},
    };
    // Each case runs on the same file; the name tags failures.
    for (const Case& c : cases)
        EXPECT_EQ(selectIds(*f, oneCriterion(c.field, QString::fromUtf8(c.criterion)),
                            optionsWith(c.method)),
                  c.expected)
            << c.name;
}

TEST(Selection, AllOrAnyField)
{
    // Records 1 and 3 share Leiden, and records 1 and 2 share Jan, so all-fields and any-field
    // give different sets.
    auto f = makeFile({0, 0}, {{"Jan", "Leiden"}, {"Jan", "Delft"}, {"Piet", "Leiden"}});
    QueryCriteria c;
    c.setText(2, "leiden");
    c.setText(1, "jan");
    QueryOptions o = optionsWith(SearchMethod::Equal);
    // Without any-field, every criterion must hold, so only record 1 holds.
    EXPECT_EQ(selectIds(*f, c, o), (Ids{1}));
    o.setAnyField(true);
    EXPECT_EQ(selectIds(*f, c, o), (Ids{1, 2, 3}));

    // The first field whose criterion held becomes the current column.
    Selection selection;
    // Criteria are kept in field order whatever order setText used, so in row 1 field 1 is
    // reported even though both fields hold.
    const SelectionResult r = selection.run(*f, c, o, SelectionMode::SearchFromStart, 0);
    EXPECT_EQ(r.foundRow, 1);
    EXPECT_EQ(r.foundField, 1);
    // SearchOn starts after row 2. In row 3 only the Leiden criterion holds, so field 2 is
    // reported.
    const SelectionResult next = selection.run(*f, c, o, SelectionMode::SearchOn, 2);
    EXPECT_EQ(next.foundRow, 3);
    EXPECT_EQ(next.foundField, 2);
}

TEST(Selection, SelectionMarksAndMessages)
{
    auto f = makeFile({0}, {{"Anna"}, {"Johan"}, {"Annet"}, {"Piet"}});
    const QueryCriteria an = oneCriterion(1, "an");
    Selection selection;

    // An additional selection keeps what was selected.
    f->records.RecordAt(4).SetSelected(true);
    // Adding to the selection (new selection off) keeps record 4 and marks Anna (1) and Annet (3).
    QueryOptions add = optionsWith(SearchMethod::BeginsWith);
    add.setNewSelection(false);
    ScriptedAsker asker;
    SelectionResult r = selection.run(*f, an, add, SelectionMode::Select, 0, &asker);
    EXPECT_EQ(selectedIds(*f), (Ids{1, 3, 4}));
    // selectedBefore and selectedAfter count marks before and after the run: 1, then 3.
    EXPECT_EQ(r.selectedBefore, 1);
    EXPECT_EQ(r.selectedAfter, 3);
    EXPECT_TRUE(r.refreshSelection);
    // Exactly one message, of the records-selected kind, giving the new total.
    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_EQ(asker.asked()[0].code, int(MessageCode::RecordsSelected));
    EXPECT_TRUE(asker.asked()[0].text.contains(u"3 record(s) geselecteerd"));

    // Nothing new: message 11.
    r = selection.run(*f, an, add, SelectionMode::Select, 0, &asker);
    // The second identical run finds nothing that was not already marked.
    ASSERT_EQ(asker.asked().size(), 2);
    EXPECT_EQ(asker.asked()[1].code, int(MessageCode::NoNewRecordSelected));

    // A new selection drops every examined record that does not match.
    const QueryOptions fresh = optionsWith(SearchMethod::EndsWith);
    // Ends with "t": Annet (3) and Piet (4) hold, so Anna (1) loses its mark.
    selection.run(*f, oneCriterion(1, "t"), fresh, SelectionMode::Select);
    EXPECT_EQ(selectedIds(*f), (Ids{3, 4}));

    // Searching the selection with a new selection narrows it.
    QueryOptions narrow = optionsWith(SearchMethod::BeginsWith);
    // Turning on only-selected also turns on new selection, so the run narrows {3, 4} to those
    // beginning "an", which is {3}.
    narrow.setOnlySelected(true);
    EXPECT_TRUE(narrow.newSelection());
    selection.run(*f, an, narrow, SelectionMode::Select);
    EXPECT_EQ(selectedIds(*f), (Ids{3}));

    // "Activeer filter": the grown selection becomes the filter, no message.
    ScriptedAsker quiet;
    // New selection again, so the marks become Johan (2) alone, and that set becomes the one-row
    // filter.
    QueryOptions activate = optionsWith(SearchMethod::BeginsWith);
    activate.setActivateFilter(true);
    r = selection.run(*f, oneCriterion(1, "j"), activate, SelectionMode::Select, 0, &quiet);
    EXPECT_TRUE(r.filterActivated);
    // Activating the filter replaces the selection refresh and the message; the grid's single row
    // maps to record 2.
    EXPECT_FALSE(r.refreshSelection);
    EXPECT_TRUE(quiet.asked().isEmpty());
    EXPECT_TRUE(f->filter.isOn());
    EXPECT_EQ(f->records.LastRow(), 1);
    EXPECT_EQ(f->records.RowToIndex(1), 2);
}

TEST(Selection, SearchFromStartSearchOnAndWrap)
{
    auto f = makeFile({0}, {{"Jan"}, {"Piet"}, {"Janneke"}, {"Kees"}});
    const QueryCriteria c = oneCriterion(1, "jan");
    const QueryOptions o = optionsWith(SearchMethod::BeginsWith);
    Selection selection;
    // A fresh Selection starts searching from the top.
    EXPECT_EQ(selection.nextSearchMode(), SelectionMode::SearchFromStart);

    SelectionResult r = selection.run(*f, c, o, SelectionMode::SearchFromStart);
    EXPECT_EQ(r.foundRow, 1);
    // After a hit, the next mode becomes SearchOn, which starts after the row given.
    EXPECT_EQ(selection.nextSearchMode(), SelectionMode::SearchOn);
    r = selection.run(*f, c, o, selection.nextSearchMode(), r.foundRow);
    EXPECT_EQ(r.foundRow, 3);
    EXPECT_EQ(r.foundIndex, 3);

    ScriptedAsker asker;
    // From row 3 no later record holds, so foundRow is 0, reachedEnd is set and one not-found
    // message is shown.
    r = selection.run(*f, c, o, selection.nextSearchMode(), r.foundRow, &asker);
    EXPECT_EQ(r.foundRow, 0);
    EXPECT_TRUE(r.reachedEnd);
    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_EQ(asker.asked()[0].code, int(MessageCode::NotFound));

    // After reaching the end F3 starts at the top again.
    EXPECT_EQ(selection.nextSearchMode(), SelectionMode::SearchFromStart);
    // Row 4 is ignored here: SearchFromStart always begins at the top.
    EXPECT_EQ(selection.run(*f, c, o, selection.nextSearchMode(), 4).foundRow, 1);
    // Searching on from the last row starts at the top as well.
    EXPECT_EQ(selection.run(*f, c, o, SelectionMode::SearchOn, 4).foundRow, 1);
}

TEST(Selection, FilterMode)
{
    auto f = makeFile({0}, {{"Jan"}, {"Piet"}, {"Janneke"}, {"Kees"}});
    Selection selection;
    const QueryOptions o = optionsWith(SearchMethod::BeginsWith);
    // Filter mode makes the matches the filter; grid row 2 is record 3.
    SelectionResult r = selection.run(*f, oneCriterion(1, "jan"), o, SelectionMode::Filter);
    EXPECT_TRUE(r.filterActivated);
    EXPECT_EQ(idsOf(*f, r.matches), (Ids{1, 3}));
    EXPECT_TRUE(f->filter.isOn());
    EXPECT_EQ(f->records.LastRow(), 2);
    EXPECT_EQ(f->records.RowToIndex(2), 3);

    // Searching a filtered grid walks its rows only; an empty filter result keeps the filter.
    ScriptedAsker asker;
    // Piet (2) is outside the filter, so it is not examined. With no match the old filter stays
    // and the message mentions that a filter is active.
    r = selection.run(*f, oneCriterion(1, "piet"), o, SelectionMode::Filter, 0, &asker);
    EXPECT_FALSE(r.filterActivated);
    EXPECT_TRUE(r.matches.empty());
    EXPECT_EQ(f->records.LastRow(), 2);
    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_TRUE(asker.asked()[0].text.contains(u"Filter actief"));

    // A hit inside the filter narrows it further, to record 3 alone.
    r = selection.run(*f, oneCriterion(1, "janneke"), o, SelectionMode::Filter);
    EXPECT_EQ(f->records.LastRow(), 1);
    EXPECT_EQ(f->records.RowToIndex(1), 3);
}

TEST(Selection, DateCriteria)
{
    auto f = makeFile({33},
                      {{"19500301"}, {"19611225"}, {"20240427"}, {"20230231"}, {""}, {"20240315"}});
    FixedHolidays holidays;
    struct Case
    {
        const char* name;
        const char* criterion;
        Ids expected;
    };
    // Unreadable date parts mean "any", and a missing part matches every value. "99" picks stored
    // dates that are not valid, such as record 4's day 31 in a short month. "88" and "\f" pick
    // dates the calendar names, optionally limited to a year. "*" and "**" mean filled and empty,
    // as for text.
    const Case cases[] = {
        {"whole_date", "1-3-1950", {1}},
        {"month_only", "-3-", {1, 6}},
        {"year_only", "--2024", {3, 6}},
        {"day_and_month", "25-12", {2}},
        {"two_digit_year", "010350", {1}},
        {"unreadable_parts_are_any", "x-3-y", {1, 6}},
        {"invalid_dates", "99", {4}},
        {"holidays", "88", {2, 3}},
        {"holidays_in_a_year", "88--2024", {3}},
        {"holiday_code", "\\f", {2, 3}},
        {"empty", "**", {5}},
        {"filled", "*", {1, 2, 3, 4, 6}},
    };
    // Each case uses a fresh Selection; the holiday calendar is passed in as the last argument.
    for (const Case& c : cases) {
        Selection selection;
        const SelectionResult r = selection.run(*f, oneCriterion(1, QString::fromUtf8(c.criterion)),
                                                optionsWith(SearchMethod::BeginsWith),
                                                SelectionMode::Select, 0, nullptr, &holidays);
        EXPECT_EQ(idsOf(*f, r.matches), c.expected) << c.name;
    }

    // A criterion without one readable date part is refused with the date message instead
    // of selecting every record.
    for (const char* text : {"abc", "x", "--"}) {
        // Text with no readable date part is refused: ran is false, no records are marked, and one
        // invalid-date message is shown.
        ScriptedAsker refusedAsker;
        Selection selection;
        const SelectionResult r = selection.run(*f, oneCriterion(1, QString::fromUtf8(text)),
                                                optionsWith(SearchMethod::BeginsWith),
                                                SelectionMode::Select, 0, &refusedAsker, &holidays);
        EXPECT_FALSE(r.ran) << text;
        EXPECT_TRUE(r.matches.empty()) << text;
        EXPECT_EQ(r.refusedCode, 50) << text;
        ASSERT_EQ(refusedAsker.asked().size(), 1) << text;
        EXPECT_TRUE(refusedAsker.asked()[0].text.startsWith(QStringLiteral("Ongeldige datum!")));
    }

    // A search for invalid dates that finds none says so.
    auto clean = makeFile({33}, {{"19500301"}});
    ScriptedAsker asker;
    Selection selection;
    // Here no date is invalid, so the "99" search shows a message that none was found. No calendar
    // is given.
    selection.run(*clean, oneCriterion(1, "99"), optionsWith(SearchMethod::BeginsWith),
                  SelectionMode::SearchFromStart, 0, &asker);
    ASSERT_EQ(asker.asked().size(), 1);
    EXPECT_TRUE(asker.asked()[0].text.startsWith(u"Ongeldige Datum"));
}

TEST(Selection, DateCriterionReader)
{
    struct Case
    {
        const char* text;
        int order;
        dateformat::DateParts expected; // year, month, day
    };
    // The cases show order 0 reading day-month-year, order 1 month/day/year and order 2
    // year.month.day. Eight digits without separators are split in the same order, and a two-digit
    // year is widened ("50" becomes 1950). Parts that are missing or unreadable stay 0, and a lone
    // number is read as the day.
    const Case cases[] = {
        {"1-3-1950", 0, {1950, 3, 1}}, {"3/1/1950", 1, {1950, 3, 1}},
        {"1950.3.1", 2, {1950, 3, 1}}, {"01031950", 0, {1950, 3, 1}},
        {"19500301", 2, {1950, 3, 1}}, {"  -03-    ", 0, {0, 3, 0}},
        {"1 3 50", 0, {1950, 3, 1}},   {"7", 0, {0, 0, 7}},
        {"ab-3-+4", 0, {0, 3, 0}},     {"", 0, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDateCriterion(QString::fromUtf8(c.text), c.order), c.expected) << c.text;
}

TEST(Selection, ChoiceMasks)
{
    // The values 5, 1, 4 and 0 are bit sets 101, 001, 100 and 000.
    auto f = makeFile({24}, {{"5"}, {"1"}, {"4"}, {"0"}});
    // The first mask gives each bit's wanted state, and the second mask picks which bits take
    // part.
    const auto ids = [&](quint64 q, quint64 h, SearchMethod m) {
        QueryCriteria c;
        c.set(FieldCriterion{1, {}, q, h, std::nullopt});
        return selectIds(*f, c, optionsWith(m));
    };
    // Choice 1 set and choice 2 clear: exactly, or at least one of them as asked.
    EXPECT_EQ(ids(0b001, 0b011, SearchMethod::Equal), (Ids{1, 2}));
    EXPECT_EQ(ids(0b001, 0b011, SearchMethod::Contains), (Ids{1, 2, 3, 4}));
    // Bits 0 and 2 both set: only 5 holds. Either one set: 5, 1 and 4 hold.
    EXPECT_EQ(ids(0b101, 0b101, SearchMethod::Equal), (Ids{1}));
    EXPECT_EQ(ids(0b101, 0b101, SearchMethod::Contains), (Ids{1, 2, 3}));
}

TEST(Selection, CriteriaData)
{
    QueryCriteria c;
    EXPECT_TRUE(c.isEmpty());
    // An empty text adds no criterion, and items stay sorted by field, so field 1 comes first even
    // though it was set second.
    c.setText(3, "b");
    c.setText(1, "a");
    c.setText(2, "");
    ASSERT_EQ(c.items().size(), 2u);
    EXPECT_EQ(c.items()[0].field, 1);
    // Setting an empty text removes the existing criterion for that field.
    c.setText(1, "");
    EXPECT_EQ(c.find(1), nullptr);
    EXPECT_EQ(c.find(3)->text, QStringLiteral("b"));

    // No criterion: nothing runs and nothing changes.
    auto f = makeFile({0}, {{"x"}});
    f->records.RecordAt(1).SetSelected(true);
    Selection selection;
    ScriptedAsker asker;
    QueryOptions o = optionsWith(SearchMethod::BeginsWith);
    // Empty criteria, or a criterion on field 7 of a one-field file, make run return without
    // running, without a message and without touching the marks.
    EXPECT_FALSE(selection.run(*f, QueryCriteria{}, o, SelectionMode::Select, 0, &asker).ran);
    EXPECT_FALSE(selection.run(*f, oneCriterion(7, "x"), o, SelectionMode::Select, 0, &asker).ran);
    EXPECT_TRUE(f->records.RecordAt(1).GetSelected());
    EXPECT_TRUE(asker.asked().isEmpty());

    // The dialog's couplings, and the byte in the settings block.
    o.bits = 0;
    // Only-selected forces new selection on, and clearing new selection clears only-selected.
    o.setOnlySelected(true);
    EXPECT_TRUE(o.newSelection());
    o.setNewSelection(false);
    EXPECT_FALSE(o.onlySelected());
    o.setMethod(SearchMethod::EndsWith);
    o.setWildcards(false);
    // store writes the options byte into the settings block at kSettingsOffset, and fromFile reads
    // the method back from it.
    o.store(*f);
    EXPECT_EQ(f->settings.u8(QueryOptions::kSettingsOffset), 0x70);
    EXPECT_EQ(QueryOptions::fromFile(*f).method(), SearchMethod::EndsWith);
}

TEST(Selection, CriteriaFromTheQueryRecord)
{
    // 1 stamp, 2 postcode, 3 date, 4 yes/no, 5 text
    auto f = makeFile({36, 37, 33, 3, 0}, {});
    // The file has no data records; every criterion is read from record 0, the query record.
    f->fields.at(1).setKey(11);
    TGegevens& query = f->records.RecordAt(0);
    // For the stamp field, the criterion text comes from the options entry "SRC" under the field's
    // key (11), not from the record itself.
    f->options.SetData(QStringLiteral("SRC"), 11, QStringLiteral("*2024*"));
    ASSERT_TRUE(query.SetVeldStr(2, "12 AB "));
    ASSERT_TRUE(query.SetVeldStr(3, "00000300"));
    ASSERT_TRUE(query.SetVeldStr(4, "J"));
    ASSERT_TRUE(query.SetVeldStr(5, "Jan"));

    EXPECT_EQ(criterionFromQueryRecord(*f, 1).text, QStringLiteral("*2024*"));
    // The postcode's trailing blank is trimmed.
    EXPECT_EQ(criterionFromQueryRecord(*f, 2).text, QStringLiteral("12 AB"));
    // A stored date with only the month filled gives date parts with year and day 0, the same as
    // "-3-".
    const FieldCriterion date = criterionFromQueryRecord(*f, 3);
    ASSERT_TRUE(date.date.has_value());
    EXPECT_EQ(*date.date, (dateformat::DateParts{0, 3, 0}));
    EXPECT_EQ(criterionFromQueryRecord(*f, 4).text, QStringLiteral("J"));
    EXPECT_EQ(criterionFromQueryRecord(*f, 5).text, QStringLiteral("Jan"));
}

TEST(Selection, LinkCriterion)
{
    // With "\@" on the text field, only record 2 holds. On the integer field the same text is read
    // as an ordinary criterion and matches nothing.
    auto f = makeFile({0, 26}, {{"https://example.nl", "1"}, {"gewoon", "2"}, {"a@b.nl", "3"}});
    EXPECT_EQ(selectIds(*f, oneCriterion(1, "\\@"), optionsWith(SearchMethod::BeginsWith)),
              (Ids{2}));
    // Not a text field: the code is an ordinary criterion.
    EXPECT_EQ(selectIds(*f, oneCriterion(2, "\\@"), optionsWith(SearchMethod::BeginsWith)),
              (Ids{}));
}

// ---- the simple search

class MemoTexts final : public MemoStore
{
public:
    // Gives memo text only for field 2 of the record whose field 1 prints "Piet"; every other pair
    // gets a null string.
    QString memoText(const TGegevens& record, int field) const override
    {
        return record.PrintStr(1) == u"Piet" && field == 2 ? QStringLiteral("Bel over de taart")
                                                           : QString();
    }
};

TEST(SimpleSearch, FindText)
{
    struct Case
    {
        const char* name;
        const char* needle;
        const char* text;
        bool wholeWords;
        bool wildcards;
        qsizetype start; // -1: not found
        qsizetype length;
    };
    // The needle and text are passed in upper case. Whole words need a non-letter or an end on
    // both sides, so "AN" inside JOHAN fails while "PIET" after a comma holds. A pattern with
    // wildcards must cover the whole value, so J*N holds for JOHAN but not for JOHANNA. Without
    // wildcards the star is a literal.
    const Case cases[] = {
        {"contained", "OHA", "JOHAN", false, false, 1, 3},
        {"whole_word_not_inside", "AN", "JOHAN", true, false, -1, 0},
        {"whole_word_between_blanks", "AN", "JAN AN PIET", true, false, 4, 2},
        {"whole_word_after_punctuation", "PIET", "JAN,PIET.", true, false, 4, 4},
        {"whole_word_later_hit", "AN", "ANNA AN", true, false, 5, 2},
        {"pattern_covers_value", "J*N", "JOHAN", false, true, 0, 5},
        {"pattern_must_cover_all", "J*N", "JOHANNA", false, true, -1, 0},
        {"plain_text_with_wildcards_contained", "OHA", "JOHAN", false, true, 1, 3},
        {"empty_value_code", "***", "", false, true, 0, 0},
        {"pattern_without_wildcards_literal", "J*N", "JOHAN", false, false, -1, 0},
    };
    for (const Case& c : cases) {
        const TextHit hit = findSearchText(QString::fromUtf8(c.needle), QString::fromUtf8(c.text),
                                           c.wholeWords, c.wildcards);
        EXPECT_EQ(hit.start, c.start) << c.name;
        // Length is only compared for hits; for a miss only start = -1 is checked.
        if (c.start >= 0) {
            EXPECT_EQ(hit.length, c.length) << c.name;
        }
    }
}

TEST(SimpleSearch, StepsThroughHitsAndReports)
{
    // Hits are stepped row by row, and within a row field by field.
    auto f = makeFile(
        {0, 0, 0}, {{"Jan", "Leiden", "Jansen"}, {"Piet", "Delft", ""}, {"Zoë", "Janskerk", "x"}});
    SimpleSearch s;
    s.text = QStringLiteral("jan");
    // Search reports the first hit: row 1, field 1. The status gives the row, the record's RecID,
    // the field and its text.
    SimpleSearchResult r = s.run(*f, SimpleSearchMode::Search);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.field, 1);
    EXPECT_EQ(r.status, QStringLiteral("Gevonden in regel: 1\nRec ID: %1\nVeld: F1\nJan")
                            .arg(f->records.RecordAt(1).RecID()));
    // SearchNext goes on from the last hit, to Jansen in field 3, then to Janskerk in row 3.
    r = s.run(*f, SimpleSearchMode::SearchNext);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.field, 3);
    r = s.run(*f, SimpleSearchMode::SearchNext);
    EXPECT_EQ(r.row, 3);
    EXPECT_EQ(r.field, 2);
    // Past the last hit the status differs from the text shown when nothing is found at all.
    r = s.run(*f, SimpleSearchMode::SearchNext);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.status, QStringLiteral("Niet (meer) gevonden!"));

    s.text = QStringLiteral("kees");
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Search).status, QStringLiteral("Niet gevonden!"));

    // Both sides are folded: the accent typed or not finds the same record.
    s.text = QStringLiteral("ZOE");
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Search).row, 3);
    s.text = QStringLiteral("zoë");
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Search).row, 3);

    // Chosen fields only; "**" with wildcards finds an empty value.
    s.allFields = false;
    // Only field 3 is searched, and "**" with wildcards finds its empty value in record 2.
    s.fields = {3};
    s.text = QStringLiteral("**");
    s.options.setWildcards(true);
    EXPECT_EQ(idsOf(*f, s.run(*f, SimpleSearchMode::Select).matches), (Ids{2}));
    // No chosen fields, or an empty text, means the run does not happen.
    s.fields = {};
    EXPECT_FALSE(s.run(*f, SimpleSearchMode::Select).ran);
    s.allFields = true;
    s.text.clear();
    EXPECT_FALSE(s.run(*f, SimpleSearchMode::Select).ran);
}

TEST(SimpleSearch, SelectAndFilterTexts)
{
    auto f = makeFile({0}, {{"Jan"}, {"Piet"}, {"Janneke"}, {"Kees"}});
    SimpleSearch s;
    // Whole words on: Janneke does not hold, so only Jan is selected and the status counts 1.
    s.text = QStringLiteral("jan");
    s.options.setWholeWords(true);
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Select).status,
              QStringLiteral("1 record(s) geselecteerd."));
    EXPECT_EQ(selectedIds(*f), (Ids{1}));

    s.options.setWholeWords(false);
    // Adding without whole words picks up Janneke; a second run finds nothing new, and "klaas"
    // finds nothing.
    s.options.setNewSelection(false);
    SimpleSearchResult r = s.run(*f, SimpleSearchMode::Select);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.status, QStringLiteral("1 toegevoegd."));
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Select).status,
              QStringLiteral("Geen nieuwe toegevoegd."));
    s.text = QStringLiteral("klaas");
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Select).status, QStringLiteral("Geen toegevoegd."));
    // A new selection with no hits clears every mark.
    s.options.setNewSelection(true);
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Select).status,
              QStringLiteral("Geen record(s) geselecteerd."));
    EXPECT_TRUE(selectedIds(*f).empty());

    s.text = QStringLiteral("e");
    // Piet, Janneke and Kees contain "e", so the grid filter shows those 3 rows.
    r = s.run(*f, SimpleSearchMode::Filter);
    EXPECT_EQ(r.status, QStringLiteral("Gevonden in 3 record(s)."));
    EXPECT_TRUE(r.filterActivated);
    EXPECT_FALSE(r.searchedFilteredOnly);
    EXPECT_EQ(f->records.LastRow(), 3);
    // With the filter on only its rows are searched, and the result says so.
    s.text = QStringLiteral("jan");
    // With the filter on, Jan (1) is not searched, so only Janneke holds and searchedFilteredOnly
    // is set.
    r = s.run(*f, SimpleSearchMode::Select);
    EXPECT_TRUE(r.searchedFilteredOnly);
    EXPECT_EQ(idsOf(*f, r.matches), (Ids{3}));
}

TEST(SimpleSearch, MemoTexts)
{
    auto f = makeFile({0, 10}, {{"Jan"}, {"Piet"}});
    MemoTexts memos;
    SimpleSearch s;
    s.text = QStringLiteral("taart");
    s.memoStore = &memos;
    // With memos off, memo fields are not searched even though a store is set.
    EXPECT_TRUE(s.run(*f, SimpleSearchMode::Select).matches.empty());
    s.memos = true;
    // The hit is in record 2's memo field; "taart" starts at offset 12 of "Bel over de taart".
    const SimpleSearchResult r = s.run(*f, SimpleSearchMode::Search);
    EXPECT_EQ(r.row, 2);
    EXPECT_EQ(r.field, 2);
    EXPECT_EQ(r.hit.start, 12);
    // Without a memo store memo fields hold no text.
    s.memoStore = nullptr;
    // With no store, the memo field has no text to search.
    EXPECT_EQ(s.run(*f, SimpleSearchMode::Search).row, 0);
}

// The search decides plain texts on their stored bytes and formats a value kept in the
// record's fixed part once per distinct value; the answers must be those of the full test
// on the display text: accents folded, stored line breaks, whole words, case.
TEST(SimpleSearch, ShortcutsGiveTheFullAnswers)
{
    // The types follow the comment above: plain texts with accents and stored line breaks, a date
    // held in the record's fixed part and shared by records 1, 2 and 5, an integer and a postcode.
    auto f =
        makeFile({0, 7, 33, 26, 37}, {{"Jansen", "Lijn 1\r\nJan", "19740115", "1234", "1234 AB"},
                                      {"jàn de Vries", "", "19740115", "-5", "2511 CD"},
                                      {"JAN-PIET", "x", "19800101"},
                                      {"Piet", "Janneke", ""},
                                      {"Café Jan", "", "19740115"}});
    // This checks that the date displays with its year, so the "1974" cases match on the display
    // text.
    ASSERT_TRUE(f->records.RecordAt(1).PrintStr(3).contains(u"1974"));
    struct Case
    {
        const char* text;
        bool wholeWords;
        bool caseSensitive;
        Ids expected;
    };
    // "jan" holds in all five records, with Janneke in record 4; whole words drop record 4.
    // Case-sensitive "Jan" holds in 1 (Jansen), 4 and 5, but not in jàn or JAN-PIET. "1234" holds
    // in record 1 by both the integer and the postcode, and the postcode also answers "ab" and, as
    // a whole word, "cd".
    const Case cases[] = {
        {"jan", false, false, {1, 2, 3, 4, 5}},
        {"jan", true, false, {1, 2, 3, 5}},
        {"1 jan", false, false, {}}, // never across a line break
        {"Jan", false, true, {1, 4, 5}},
        {"cafe", false, false, {5}},
        {"1974", false, false, {1, 2, 5}},
        {"1974", true, false, {1, 2, 5}},
        {"xyzzy", false, false, {}},
        {"1234", false, false, {1}},
        {"-5", false, false, {2}},
        {"x5", false, false, {}},
        {"ab", false, false, {1}},
        {"cd", true, false, {2}},
    };
    // Each case uses a fresh SimpleSearch, so no step state carries over.
    for (const Case& c : cases) {
        SimpleSearch s;
        s.text = QString::fromUtf8(c.text);
        s.options.setWholeWords(c.wholeWords);
        s.options.setCaseSensitive(c.caseSensitive);
        EXPECT_EQ(idsOf(*f, s.run(*f, SimpleSearchMode::Select).matches), c.expected) << c.text;
    }
    // A hit found by the shortcut still reports where it is in the field's text.
    SimpleSearch s;
    s.text = QStringLiteral("jan");
    s.options.setWholeWords(true);
    // Jansen is not a whole word for "jan", so the first hit is field 2. In "Lijn 1\r\nJan" it
    // starts at 8, with the stored \r\n counted as two characters.
    const SimpleSearchResult r = s.run(*f, SimpleSearchMode::Search);
    EXPECT_EQ(r.field, 2);
    EXPECT_EQ(r.hit.start, 8);
}

TEST(SimpleSearch, CancelLeavesEverythingAsItWas)
{
    constexpr int kRecords = 40000;
    // Every third record (i % 3 == 0) is Jan, which gives 40000 / 3 = 13333 matches. Record 1 is
    // Piet.
    auto f = makeTestFile({0}, kRecords);
    for (int i = 1; i <= kRecords; ++i)
        f->records.RecordAt(i).SetVeldStr(1,
                                          i % 3 ? QStringLiteral("Piet") : QStringLiteral("Jan"));
    f->records.RecordAt(1).SetSelected(true);
    SimpleSearch s;
    s.text = QStringLiteral("jan");
    std::vector<std::pair<qint64, qint64>> calls;
    const SimpleSearchResult r =
        s.run(*f, SimpleSearchMode::Select, [&calls](qint64 done, qint64 total) {
            calls.emplace_back(done, total);
            return calls.size() < 2;
        });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.status, SimpleSearch::cancelledText());
    EXPECT_TRUE(r.matches.empty());
    // Record 1 does not match, so a finished new selection would clear it. It is still marked, so
    // the cancelled run changed nothing.
    EXPECT_EQ(selectedIds(*f), (Ids{1}));
    ASSERT_EQ(calls.size(), 2u);
    // Progress grows between reports, and total is the record count.
    EXPECT_LT(calls[0].first, calls[1].first);
    EXPECT_EQ(calls[1].second, kRecords);
    // Filtering or searching, cancelled, changes neither the rows nor where "Volgende" goes on.
    EXPECT_TRUE(
        s.run(*f, SimpleSearchMode::Filter, [](qint64, qint64) { return false; }).cancelled);
    EXPECT_FALSE(f->filter.isOn());

    // Run to its end, the last report is the whole.
    calls.clear();
    const SimpleSearchResult all =
        s.run(*f, SimpleSearchMode::Select, [&calls](qint64 done, qint64 total) {
            calls.emplace_back(done, total);
            return true;
        });
    EXPECT_FALSE(all.cancelled);
    EXPECT_EQ(all.matches.size(), size_t(kRecords / 3));
    // A full run drops record 1's mark as well, leaving exactly the Jan records selected.
    EXPECT_EQ(selectedIds(*f).size(), size_t(kRecords / 3));
    ASSERT_FALSE(calls.empty());
    // The final report is done equal to total.
    EXPECT_EQ(calls.back(), std::make_pair(qint64(kRecords), qint64(kRecords)));
}

TEST(SimpleSearch, Excerpt)
{
    const QString text = QString(100, u'a') + QStringLiteral("HIT") + QString(100, u'b');
    // With a width of 30, the hit is centered in a cut text. Both ends get an ellipsis, so the
    // size is 32: 30 characters and two U+2026 marks.
    const QString e = SimpleSearch::excerpt(text, TextHit{100, 3}, 30);
    EXPECT_TRUE(e.startsWith(u"…"));
    EXPECT_TRUE(e.endsWith(u"…"));
    EXPECT_TRUE(e.contains(u"HIT"));
    EXPECT_EQ(e.size(), 32);
    // Text that fits is not cut, and each character of a stored \r\n becomes a space.
    EXPECT_EQ(SimpleSearch::excerpt(QStringLiteral("kort\r\ntekst"), TextHit{0, 4}),
              QStringLiteral("kort  tekst"));
}

// ---- the command-line tool on the sample file

const QString kSample = QStringLiteral(LUMIDEX_SOURCE_DIR "/data/Voorbeeld.LX3");

// Builds the expected standard output: one id per line, each ending in '\n'.
QByteArray lines(std::initializer_list<int> ids)
{
    QByteArray out;
    for (int id : ids)
        out += QByteArray::number(id) + '\n';
    return out;
}

TEST(SelectionCli, SelectAndSearchPrintIdsInGridOrder)
{
    struct Case
    {
        const char* name;
        QStringList args;
        QByteArray out;
    };
    // Ids are printed in grid order, one per line. select takes one field, a criterion and an
    // optional method. search takes a text and an optional field list. An empty expected output
    // means no record matched.
    const Case cases[] = {
        {"select_begins",
         {"select", kSample, "--field", "2", "--crit", "pet"},
         lines({8, 22, 23, 28, 30, 33, 38})},
        {"select_equal_pattern",
         {"select", kSample, "--field", "2", "--crit", "p*m", "--method", "equal"},
         lines({8})},
        {"select_contains_folds_accents",
         {"select", kSample, "--field", "2", "--crit", "zoe", "--method", "contains"},
         lines({48})},
        {"select_ends",
         {"select", kSample, "--field", "6", "--crit", "haag", "--method", "ends"},
         lines({1, 7, 39, 44})},
        {"select_date_month",
         {"select", kSample, "--field", "3", "--crit", "-12-"},
         lines({2, 13, 23, 36, 47})},
        {"select_no_wildcards_star_literal",
         {"select", kSample, "--field", "2", "--crit", "*", "--method", "contains",
          "--no-wildcards"},
         {}},
        {"search_all_fields", {"search", kSample, "deventer"}, lines({35, 36})},
        {"search_whole_words_in_field",
         {"search", kSample, "den", "--fields", "2", "--whole-words"},
         lines({6, 9, 10, 12, 17, 47, 49})},
        {"search_wildcards",
         {"search", kSample, "p*m", "--wildcards", "--fields", "2,6"},
         lines({8})},
    };
    for (const Case& c : cases) {
        // runCli returns the exit code and the captured standard output and error; the error text
        // is shown on failure.
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err.constData();
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST(SelectionCli, ErrorsAreOneDutchLine)
{
    const QString missing = QStringLiteral(LUMIDEX_SOURCE_DIR "/data/bestaat-niet.LX3");
    // Each case is refused: an unknown field, an unknown method, a missing criterion, a missing
    // file, whole words combined with wildcards, an unreadable field list, an empty search text,
    // and no text at all.
    const QList<QStringList> cases = {
        {"select", kSample, "--field", "99", "--crit", "x"},
        {"select", kSample, "--field", "2", "--crit", "x", "--method", "soms"},
        {"select", kSample, "--field", "2"},
        {"select", missing, "--field", "2", "--crit", "x"},
        {"search", kSample, "x", "--whole-words", "--wildcards"},
        {"search", kSample, "x", "--fields", "2,abc"},
        {"search", kSample, ""},
        {"search", kSample},
    };
    for (const QStringList& args : cases) {
        const CliRun r = runCli(args);
        // A refusal exits with 1, prints nothing on standard output, and writes exactly one line
        // to standard error.
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << args.join(u' ').toStdString() << r.err.constData();
    }
}

} // namespace

/*
 * Tests the record sort end to end: textFile builds a file from rows of texts, sortIds runs
 * sortRecords and reads the record IDs back in list order, and on() builds the SortRequest for one
 * field. Because each call sorts the list left by the previous one, several tests depend on that
 * order. The tests cover numeric and text keys, date orders, follow-up fields, extra options,
 * selection grouping, filter marks, cancellation, the stored setting bytes, automatic sorting,
 * header clicks and the dialog state helpers. The last tests run the command-line tool through
 * runCli against the sample file and check its printed IDs, its saved file and its errors.
 */
#include "clirun.h"
#include "core/addressfile.h"
#include "recordtestfile.h"
#include "search/filtercondition.h"
#include "search/sortkey.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace sortkey;
using Ids = std::vector<qint32>;

// Option word that asks for numeric comparison; passing 0 instead gives the text order, as
// NumbersWithoutNumericKeysSortAsText shows.
constexpr quint16 kNumeric = NumericKeys;

// A file with fields of the given types and one record per row; record IDs are 0, 1, 2, ... in
// the order of the rows. Empty texts stay unset.
std::unique_ptr<AddressFile> textFile(std::initializer_list<int> types,
                                      const std::vector<QStringList>& rows)
{
    // Record slots are addressed from 1, so row r goes to RecordAt(r + 1) and gets record ID r.
    auto f = makeTestFile(types, int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int field = 1; field <= int(rows[r].size()); ++field)
            if (!rows[r][field - 1].isEmpty()) {
                EXPECT_TRUE(f->records.RecordAt(int(r) + 1).SetVeldStr(field, rows[r][field - 1]));
            }
    return f;
}

Ids idsInOrder(const AddressFile& f)
{
    Ids ids;
    // Starts at slot 1, matching textFile, and reads IDs in the list's current order, which is
    // what sortRecords rearranges.
    for (int i = 1; i < f.records.count(); ++i)
        ids.push_back(f.records.RecordAt(i).RecID());
    return ids;
}

Ids sortIds(AddressFile& f, SortRequest request)
{
    // EXPECT rather than ASSERT: a failed sort still returns the unchanged order, so the caller's
    // comparison shows which IDs are out of place.
    EXPECT_TRUE(sortRecords(f, request));
    return idsInOrder(f);
}

// The option word carries flags such as EmptyLast and CaseSensitive, and for dates the order
// number in bits 12 and up; ascending defaults to true.
SortRequest on(int field, quint16 options, bool ascending = true)
{
    SortRequest r;
    r.field = field;
    r.optionWord = options;
    r.ascending = ascending;
    return r;
}

// ---- numbers

struct NumberCase
{
    const char* name;
    int type;
    // Listed in strictly rising order; the test uses the position in this list as the expected
    // rank.
    std::vector<FieldValue> ascending; // every value different
};

// The values are stored in a scrambled order; sorting must give them back in value order,
// and the exact reverse descending.
TEST(SortKey, NumericKeysOrderEveryValueAsItsNumber)
{
    constexpr qint32 i32min = std::numeric_limits<qint32>::min();
    constexpr qint32 i32max = std::numeric_limits<qint32>::max();
    constexpr qint64 i64min = std::numeric_limits<qint64>::min();
    constexpr qint64 i64max = std::numeric_limits<qint64>::max();
    const auto ints = [](std::initializer_list<qint64> l) {
        std::vector<FieldValue> v;
        for (qint64 x : l)
            v.push_back(FieldValue::integer(x));
        return v;
    };
    const auto reals = [](std::initializer_list<double> l) {
        std::vector<FieldValue> v;
        for (double x : l)
            v.push_back(FieldValue::real(x));
        return v;
    };
    const auto amounts = [](std::initializer_list<qint64> l) {
        std::vector<FieldValue> v;
        for (qint64 x : l)
            v.push_back(FieldValue::money(x));
        return v;
    };
    // money_16th_digit holds neighbours that would tie if rounded to 15 significant digits, and
    // real_neighbours_in_the_last_bit holds doubles one step apart, so only exact comparison
    // passes.
    const NumberCase cases[] = {
        {"int32_lowest_before_its_neighbour", 26,
         ints({i32min, i32min + 1, -10, -9, -1, 0, 1, 9, 10, i32max - 1, i32max})},
        {"counter_field", 30, ints({-5, 0, 3, 12})},
        // 16 and more significant digits: a 15-digit rounding ties these.
        {"money_16th_digit", 28,
         amounts({i64min, i64min + 1, -12345678901234567, -12345678901234566, -10000, -1, 0, 1,
                  12345678901234566, 12345678901234567, i64max - 1, i64max})},
        {"real_fraction_of_negatives", 50,
         reals({-1e300, -12.4, -12.0, -11.99, -0.5, -1e-300, 0.0, 1e-300, 0.1, 12.0, 12.4, 1e15,
                1e15 + 2, 1e300})},
        {"real_neighbours_in_the_last_bit", 50,
         reals({1.0, std::nextafter(1.0, 2.0), std::nextafter(std::nextafter(1.0, 2.0), 2.0)})},
        {"extended_real", 27, reals({-12.4, -12.0, -0.001, 0.0, 12.0, 12.4})},
    };
    for (const NumberCase& c : cases) {
        const int n = int(c.ascending.size());
        auto f = makeTestFile({c.type}, n);
        // Insertion order: odd positions from the back, then even ones from the front.
        std::vector<int> stored;
        // Both loops together visit each index once. For n = 4 stored is {3, 1, 0, 2}; for n = 5
        // it is {4, 2, 0, 1, 3}.
        for (int i = n - 1; i >= 0; i -= 2)
            stored.push_back(i);
        for (int i = (n % 2 == 0) ? 0 : 1; i < n; i += 2)
            stored.push_back(i);
        // idOfValue[k] becomes the record ID holding the k-th smallest value, so it is exactly the
        // expected ascending result.
        Ids idOfValue(size_t(n), -1);
        for (int r = 0; r < n; ++r) {
            ASSERT_TRUE(f->records.RecordAt(r + 1).SetVeldValue(1, c.ascending[size_t(stored[r])]))
                << c.name;
            // For n = 4, stored = {3, 1, 0, 2} gives idOfValue = {2, 1, 3, 0}.
            idOfValue[size_t(stored[r])] = r;
        }
        EXPECT_EQ(sortIds(*f, on(1, kNumeric)), idOfValue) << c.name;
        // All values differ, so there are no ties and descending must be the exact reverse.
        Ids reversed(idOfValue.rbegin(), idOfValue.rend());
        EXPECT_EQ(sortIds(*f, on(1, kNumeric, false)), reversed) << c.name;
    }
}

TEST(SortKey, NumbersWithoutNumericKeysSortAsText)
{
    auto f = textFile({26}, {{"9"}, {"10"}, {"-5"}});
    // As text, "-5" < "10" < "9" by character; as numbers the order is -5, 9, 10, giving IDs 2, 0,
    // 1.
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{2, 1, 0})); // "-5" "10" "9"
    EXPECT_EQ(sortIds(*f, on(1, kNumeric)), (Ids{2, 0, 1}));
}

// Integers wider than 32 bits through the numeric part of a text: exact as well.
TEST(SortKey, WideIntegersFromTextsAreExact)
{
    auto f = textFile({0}, {{"ID 9000000000000000001"},
                            {"ID 9000000000000000000"},
                            {"ID -9000000000000000000"},
                            {"ID 2147483648"}});
    // Slot 0 holds the option for the sorted field itself; later slots line up with the settings
    // rows, as the settings dialog test reads slot 1.
    ExtraOptions extra;
    // Numeric from character 4 to the end takes the number after "ID ". 9000000000000000000 and
    // its successor differ by 1, below double precision at that size, so only an integer key
    // separates them.
    extra[0] = {ExtraOption::Numeric, 4, 1};
    setExtraOptions(*f, 1, extra);
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{2, 3, 1, 0}));
}

// ---- texts

struct TextCase
{
    const char* name;
    quint16 options;
    bool ascending;
    QStringList expected; // the values in the expected order; stored in reverse
};

TEST(SortKey, TextRules)
{
    const QString empty;
    // A character outside the Basic Multilingual Plane, held in UTF-16 as a surrogate pair.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const TextCase cases[] = {
        // Text starting above U+00FF still comes before an empty value sorted last.
        {"empty_last_after_every_text",
         EmptyLast,
         true,
         {"Zeta", "\u00FEorn", "\u03A9mega", "\u4E2D", emoji, "\uFFFD", empty}},
        {"empty_last_descending",
         EmptyLast,
         false,
         {"\uFFFD", emoji, "\u4E2D", "\u03A9mega", "\u00FEorn", "Zeta", empty}},
        {"empty_first_without_option", 0, true, {empty, "Zeta", "\u4E2D"}},
        {"empty_last_in_descending_without_option", 0, false, {"\u4E2D", "Zeta", empty}},
        // Characters that an 8-bit code page cannot hold still order descending.
        {"descending_above_latin1",
         0,
         false,
         {"A\u0111a", "A\u010Fa", "A\u0107", "A\u0106", "A\u0100", "AZ"}},
        {"case_insensitive", 0, true, {"apple", "Banana", "cherry"}},
        {"case_sensitive", CaseSensitive, true, {"Banana", "apple", "cherry"}},
        // A folded letter is followed by a marker that sorts it after the plain letters.
        {"folded_with_marker", 0, true, {"Ezel", "\u00C9lan", "Fons"}},
        {"folded_without_marker", NoAccentMarkers, true, {"\u00C9lan", "Ezel", "Fons"}},
        {"accents_kept", KeepAccents, true, {"Ezel", "Fons", "\u00C9lan"}},
        // Upper-cased alike, a folded "é" and "É" still differ in their markers.
        {"accent_markers_tell_case", 0, true, {"e", "\u00E9", "\u00C9"}},
        {"umlaut_upper_cased_when_kept", KeepAccents, true, {"\u00E4rger", "\u00C4rmel"}},
        {"ignored_characters", IgnoreCharacters, true, {"Aap", "(Bakker)", "Bakkum", "C.D."}},
        {"ignored_characters_off", 0, true, {"(Bakker)", "Aap", "Bakkum", "C.D."}},
        {"control_characters", CaseSensitive, true, {"a", "a\u0001", "a\u0001b", "ab"}},
    };
    for (const TextCase& c : cases) {
        std::vector<QStringList> rows;
        // Storing the rows in reverse makes an unsorted list fail every case that has more than
        // one value.
        for (qsizetype i = c.expected.size() - 1; i >= 0; --i)
            rows.push_back({c.expected[i]});
        auto f = textFile({0}, rows);
        // Sets the ignored-characters list stored under "NGR"; the ignored_characters case expects
        // "(" and "." to be skipped with this list.
        f->options.SetData(QStringLiteral("NGR"), 999,
                           QString::fromUtf16(kDefaultIgnoredCharacters));
        Ids expected;
        // The i-th expected value was stored at row m - 1 - i. For m = 3 the expected IDs are {2,
        // 1, 0}.
        for (qsizetype i = 0; i < c.expected.size(); ++i)
            expected.push_back(qint32(c.expected.size() - 1 - i));
        EXPECT_EQ(sortIds(*f, on(1, c.options, c.ascending)), expected) << c.name;
    }
}

TEST(SortKey, EqualKeysKeepTheirListOrder)
{
    // Enough records for the sort to partition; case-insensitive, so "b" and "B" are one key.
    const QStringList keys{"b", "a", "B", "c", "A", "C"};
    std::vector<QStringList> rows;
    for (int i = 0; i < 600; ++i)
        rows.push_back({keys[(i * 7 + i / 5) % keys.size()]});
    auto f = textFile({0}, rows);
    // Upper-casing merges "b" and "B" into one group, matching the case-insensitive key.
    const auto groupOf = [&](qint32 id) { return rows[size_t(id)][0].toUpper(); };
    // Each pass sorts the list left by the previous pass, so a descending pass that reversed ties
    // would break the rising IDs checked in the next pass.
    for (const bool ascending : {true, false, true}) {
        const Ids ids = sortIds(*f, on(1, 0, ascending));
        for (size_t i = 1; i < ids.size(); ++i) {
            const QString a = groupOf(ids[i - 1]), b = groupOf(ids[i]);
            if (a == b) {
                // Within a group the IDs must rise. This holds only if every pass, including the
                // descending one, keeps ties in their list order.
                EXPECT_LT(ids[i - 1], ids[i]) << "equal keys swapped at " << i;
            } else {
                // Between groups the upper-cased keys must rise when ascending and fall when
                // descending.
                EXPECT_EQ(a < b, ascending) << i;
            }
        }
    }
}

TEST(SortKey, DatesByTheChosenOrder)
{
    auto f = textFile({33}, {{"19900503"}, {"19850612"}, {"20010503"}, {"19850101"}, {}});
    // Puts the date order number into bits 12 and up of the option word; order(2) is 0x2000.
    const auto order = [](int o) { return quint16(o << 12); };
    // Month-day-year: every 3 May together, whatever the year.
    EXPECT_EQ(sortIds(*f, on(1, order(1))), (Ids{4, 3, 0, 2, 1}));
    // Order 2 compares year first: 1985 (3, then 1), 1990 (0), 2001 (2), after the empty value.
    EXPECT_EQ(sortIds(*f, on(1, order(2))), (Ids{4, 3, 1, 0, 2}));
    // Order 0 compares day first: day 01 (3), day 03 (0, then 2), day 12 (1). EmptyLast moves the
    // unset ID 4 to the end.
    EXPECT_EQ(sortIds(*f, on(1, order(0) | EmptyLast)), (Ids{3, 0, 2, 1, 4}));
}

TEST(SortKey, DigitsFieldsArePaddedWithNumericKeys)
{
    auto f = textFile({32}, {{"020 123"}, {"9"}, {"0201"}});
    // Numerically 9 < 201 (ID 2) < "020 123" (ID 0); as text the space sorts before '1', so "020
    // 123" comes first.
    EXPECT_EQ(sortIds(*f, on(1, kNumeric)), (Ids{1, 2, 0}));
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{0, 2, 1}));
}

// ---- composition: follow-up fields, swap, reverse, extra options, grouping

TEST(SortKey, FollowUpFieldsBreakTies)
{
    auto f = textFile({0, 0, 26}, {{"Jansen", "Piet", "2"},
                                   {"Bakker", "Anna", "1"},
                                   {"Jansen", "Anna", "3"},
                                   {"Bakker", "Anna", "0"}});
    Composition c;
    // The third member is the reverse flag, as followUps[1].reverse and the reversed record-ID
    // follow-up below show.
    c.followUps = {{2, false, false}, {3, false, false}};
    setComposition(f->fields.at(1), c);
    // Bakker Anna 0 (3), Bakker Anna 1 (1), Jansen Anna 3 (2), Jansen Piet 2 (0).
    EXPECT_EQ(sortIds(*f, on(1, kNumeric)), (Ids{3, 1, 2, 0}));

    // The second follow-up the other way round, and descending overall.
    c.followUps[1].reverse = true;
    setComposition(f->fields.at(1), c);
    // With the number reversed, Bakker Anna 1 (1) now precedes Bakker Anna 0 (3). Descending
    // overall reverses the whole result, the reversed follow-up included.
    EXPECT_EQ(sortIds(*f, on(1, kNumeric)), (Ids{1, 3, 2, 0}));
    EXPECT_EQ(sortIds(*f, on(1, kNumeric, false)), (Ids{0, 2, 3, 1}));

    // «Record ID» as a follow-up (stored as 127), reversed.
    c.followUps = {{0, false, true}};
    setComposition(f->fields.at(1), c);
    EXPECT_EQ(f->fields.at(1).u8(kFollowUpOff) & 0x7F, kFollowUpRecordId);
    // The Bakker tie (1, 3) and the Jansen tie (0, 2) are each broken by the ID reversed: 3 before
    // 1, 2 before 0.
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{3, 1, 2, 0}));
}

TEST(SortKey, RecordIdFollowUpOrdersEqualKeysByIdInAnyListOrder)
{
    auto f = textFile({0}, {{"b"}, {"a"}, {"b"}, {"a"}});
    SortRequest byName = on(1, 0);
    // The follow-up is given on the request itself rather than through setComposition on the
    // field.
    byName.followUps = std::vector<FollowUp>{{0, false, false}};
    EXPECT_EQ(sortIds(*f, byName), (Ids{1, 3, 0, 2}));
    // The list against the order of the IDs: equal names still go by ID.
    EXPECT_EQ(sortIds(*f, on(kRecordId, 0, false)), (Ids{3, 2, 1, 0}));
    EXPECT_EQ(sortIds(*f, byName), (Ids{1, 3, 0, 2}));
    byName.ascending = false;
    // Descending reverses the ID follow-up too: the b's come first as 2, 0, then the a's as 3, 1.
    EXPECT_EQ(sortIds(*f, byName), (Ids{2, 0, 3, 1}));
}

TEST(SortKey, EqualNumbersKeepTheirListOrderBothWays)
{
    auto f = textFile({26}, {{"5"}, {"-2"}, {"5"}, {"10"}, {"-2"}, {}});
    // The unset value (ID 5) lands between -2 and 5, where zero would be. Equal numbers keep list
    // order: 1 before 4, 0 before 2.
    EXPECT_EQ(sortIds(*f, on(1, kNumeric)), (Ids{1, 4, 5, 0, 2, 3}));
    // Descending reverses the groups but not the ties inside them: 0 still precedes 2 and 1
    // precedes 4.
    EXPECT_EQ(sortIds(*f, on(1, kNumeric, false)), (Ids{3, 0, 2, 5, 1, 4}));
}

TEST(SortKey, ReversedFollowUpKeepsCharactersAboveLatin1)
{
    auto f = textFile({0, 0}, {{"X", "A\u0100"}, {"X", "A\u0111"}, {"X", "A\u010F"}});
    Composition c;
    c.followUps = {{2, false, true}};
    setComposition(f->fields.at(1), c);
    // By code point U+0111 > U+010F > U+0100, so the reversed follow-up gives 1, 2, 0. Characters
    // above Latin-1 must survive reversal without being merged.
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{1, 2, 0}));
}

TEST(SortKey, EmptyFollowUpStaysLastWhenReversed)
{
    auto f = textFile({0, 0}, {{"X", ""}, {"X", "B"}, {"X", "A"}});
    Composition c;
    c.followUps = {{2, false, true}};
    setComposition(f->fields.at(1), c);
    // The reversed follow-up puts B (1) before A (2), while the empty value (0) stays last under
    // EmptyLast instead of being flipped to the front.
    EXPECT_EQ(sortIds(*f, on(1, EmptyLast)), (Ids{1, 2, 0}));
    // Without EmptyLast the empty follow-up sorts first, still ahead of the reversed B and A.
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{0, 1, 2}));
}

TEST(SortKey, SwapFlagSortsNamesByTheirSwappedForm)
{
    auto f = textFile({0}, {{"Jansen, Anna"}, {"Bakker, Piet"}, {"Visser, Bram"}});
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{1, 0, 2}));
    Composition c;
    c.swap = true;
    setComposition(f->fields.at(1), c);
    // Swapped, "Jansen, Anna" becomes "Anna Jansen", as componentText shows, so the order becomes
    // Anna (0), Bram (2), Piet (1).
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{0, 2, 1}));
    // The display option is untouched afterwards.
    EXPECT_EQ(f->fields.at(1).u8(FieldDef::Flags18Off) & 0x01, 0);
}

TEST(SortKey, ColumnsBesideTheFieldFollowWithoutAComposition)
{
    auto f =
        textFile({0, 0, 0}, {{"B", "x", "2"}, {"A", "y", "1"}, {"B", "x", "1"}, {"A", "x", "1"}});
    for (int field = 1; field <= 3; ++field)
        f->fields.at(field).setU8(FieldDef::GridColumnOff, quint8(field));
    // Rows A x 1 (3), A y 1 (1), B x 1 (2), B x 2 (0): field 1 first, then fields 2 and 3.
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{3, 1, 2, 0}));
    // The last column walks to the left: field 3, then 2, then 1.
    EXPECT_EQ(sortIds(*f, on(3, 0)), (Ids{3, 2, 1, 0}));
    // With "Lijst instelling = Sorteer instelling" off nothing is borrowed: ties keep order.
    f->settings.setU8(4, 0x10);
    // The list is 3, 2, 1, 0 from the previous sort, so the x ties keep that order (3, 2, 0) and y
    // (1) follows.
    EXPECT_EQ(sortIds(*f, on(2, 0)), (Ids{3, 2, 0, 1}));
}

TEST(SortKey, ExtraOptionsTakePartOfTheValue)
{
    auto f = textFile({37, 0}, {{"1234 XB", "Nr 10"}, {"9999 AA", "Nr 9"}, {"1000 ZZ", "Nr 100"}});
    ExtraOptions postcode;
    // Flags 0, start 6, length 1. Without UseLength the length is not applied, so the letters XB,
    // AA and ZZ decide: 1, 0, 2.
    postcode[0] = {0, 6, 1}; // from the sixth character to the end: the letters
    setExtraOptions(*f, 1, postcode);
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{1, 0, 2}));
    // withFromEnd gives flags of just FromEnd, as the extra options dialog test checks, so this
    // takes the last two characters and yields the same order.
    postcode[0] = withFromEnd({ExtraOption::UseLength, 2, 1}, true); // the last two characters
    setExtraOptions(*f, 1, postcode);
    EXPECT_EQ(sortIds(*f, on(1, 0)), (Ids{1, 0, 2}));
    ExtraOptions number;
    // The numeric part of "Nr 10", "Nr 9" and "Nr 100" sorts 9, 10, 100, that is IDs 1, 0, 2.
    number[0] = {ExtraOption::Numeric, 1, 1};
    setExtraOptions(*f, 2, number);
    EXPECT_EQ(sortIds(*f, on(2, 0)), (Ids{1, 0, 2}));
    // Nothing set: the option is removed.
    setExtraOptions(*f, 2, ExtraOptions{});
    EXPECT_TRUE(f->options.value(QStringLiteral("KSS"), 2).isEmpty());
    EXPECT_EQ(sortIds(*f, on(2, 0)), (Ids{0, 2, 1}));
}

TEST(SortKey, ExtraOptionPieces)
{
    struct Case
    {
        const char* name;
        ExtraOption option;
        const char16_t* in;
        const char16_t* out;
    };
    // Members are flags, a 1-based start and a length. Numeric output is zero-padded to 15 digits
    // with the minus sign in front, and the digits that remain after the non-digits are dropped
    // are joined, so "x1x2" gives 12.
    const Case cases[] = {
        {"from_start_to_end", {0, 3, 1}, u"ABCDEF", u"CDEF"},
        {"with_length", {ExtraOption::UseLength, 2, 3}, u"ABCDEF", u"BCD"},
        {"length_cut_at_end", {ExtraOption::UseLength, 5, 9}, u"ABCDEF", u"EF"},
        {"from_end", {ExtraOption::FromEnd, 2, 1}, u"ABCDEF", u"EF"},
        {"from_end_beyond_start", {ExtraOption::FromEnd, 9, 1}, u"ABC", u"ABC"},
        {"start_beyond_end", {0, 9, 1}, u"ABC", u""},
        {"numeric", {ExtraOption::Numeric, 1, 1}, u"Nr. 42b", u"000000000000042"},
        {"numeric_drops_x", {ExtraOption::Numeric, 1, 1}, u"x1x2", u"000000000000012"},
        {"numeric_negative", {ExtraOption::Numeric, 1, 1}, u"-7", u"-000000000000007"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyExtraSort(c.in, c.option), QString::fromUtf16(c.out)) << c.name;

    struct Value
    {
        const char16_t* text;
        qint64 value;
    };
    // integerValue stops at the first break in the digits, so "1 2" gives 1. A 20-digit run yields
    // eighteen nines, and text without digits gives 0.
    const Value values[] = {
        {u"", 0},     {u"12", 12},  {u"AB12CD", 12},
        {u"-5x", -5}, {u"x-5", -5}, {u"--5", -5},
        {u"1 2", 1},  {u"abc", 0},  {u"99999999999999999999", 999999999999999999LL}};
    for (const Value& v : values)
        EXPECT_EQ(integerValue(v.text), v.value) << QString::fromUtf16(v.text).toStdString();

    // Text form is flags;start;length, read and written in that order.
    EXPECT_EQ(ExtraOption::fromText(u"3;5;2"), (ExtraOption{3, 5, 2}));
    EXPECT_EQ((ExtraOption{6, 2, 4}).toText(), QStringLiteral("6;2;4"));
    // With flags 0 and start 1 the option counts as unset and writes no text, whatever its length.
    EXPECT_TRUE((ExtraOption{0, 1, 7}).toText().isEmpty());
    EXPECT_EQ(extraOptionSummary({ExtraOption::UseLength, 2, 3}),
              QStringLiteral("Gebruik karakter: 2 t/m 4. "));
    EXPECT_EQ(extraOptionSummary({0, 4, 1}), QStringLiteral("Gebruik vanaf karakter: 4. "));
    EXPECT_EQ(extraOptionSummary({ExtraOption::FromEnd, 3, 1}),
              QStringLiteral("Gebruik laatste 3 karakters. "));
    // With all three flags set, the summary names the start from the end, the length and the
    // numeric setting together.
    EXPECT_EQ(extraOptionSummary(
                  {ExtraOption::FromEnd | ExtraOption::UseLength | ExtraOption::Numeric, 3, 2}),
              QStringLiteral("Neem kar. 3 van achter, lengte 2. Numeriek = Ja"));
}

TEST(SortKey, SelectedRecordsFirstInBothDirections)
{
    auto f = textFile({0}, {{"D"}, {"A"}, {"C"}, {"B"}});
    f->records.RecordAt(1).SetSelected(true); // D
    f->records.RecordAt(4).SetSelected(true); // B
    SortRequest r = on(1, 0);
    r.groupSelected = true;
    // Selected B (3) and D (0) come first in ascending order, then the unselected A (1) and C (2).
    EXPECT_EQ(sortIds(*f, r), (Ids{3, 0, 1, 2}));
    r.ascending = false;
    // Descending reverses each group but the selected records still come first: D, B, then C, A.
    EXPECT_EQ(sortIds(*f, r), (Ids{0, 3, 2, 1}));
}

TEST(SortKey, RecordIdSortsByNumberAndIgnoresTheOptions)
{
    auto f = textFile({0}, {{"a"}, {"b"}, {"c"}, {"d"}});
    // IDs need not follow the slots; the sort compares the numbers themselves, so -3 goes first.
    f->records.RecordAt(2).setRecID(-3);
    f->records.RecordAt(3).setRecID(10);
    EXPECT_EQ(sortIds(*f, on(kRecordId, 0)), (Ids{-3, 0, 3, 10}));
    // Field 0 sorts by record ID as kRecordId does.
    EXPECT_EQ(sortIds(*f, on(0, 0, false)), (Ids{10, 3, 0, -3}));
}

TEST(SortKey, FilterMarksTravelWithTheirRecords)
{
    auto f = textFile({0}, {{"D"}, {"A"}, {"C"}, {"B"}});
    // Marks the records in slots 1 and 3, IDs 0 and 2; the filter then shows only those two.
    for (int i : {1, 3})
        filter::SetFTRAttr(*f, i); // D and C
    ASSERT_TRUE(filter::SetFilter(*f, true));
    ASSERT_EQ(f->records.RowToIndex(1), 1);
    ASSERT_TRUE(sortRecords(*f, on(1, 0)));
    // After sorting the marks stay on their records: the filtered view still has two rows, C (2)
    // then D (0).
    EXPECT_EQ(f->records.LastRow(), 2);
    EXPECT_EQ(f->records.RecordAt(f->records.RowToIndex(1)).RecID(), 2);
    EXPECT_EQ(f->records.RecordAt(f->records.RowToIndex(2)).RecID(), 0);
}

TEST(SortKey, CancelledSortMovesNothingAndUnknownFieldFails)
{
    auto f = makeTestFile({0}, 70000);
    for (int i = 1; i < f->records.count(); ++i)
        f->records.RecordAt(i).SetVeldStr(1, QString::number(70000 - i));
    int calls = 0;
    // The callback's result decides whether to go on: ++calls < 1 is false on the first call, so
    // the sort stops at once, returns false and leaves the list as it was.
    EXPECT_FALSE(sortRecords(*f, on(1, 0), [&](qint64, qint64) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f->records.RecordAt(1).RecID(), 0);
    // Field 2 does not exist in this one-field file, so the request fails.
    EXPECT_FALSE(sortRecords(*f, on(2, 0)));
    EXPECT_TRUE(sortRecords(*f, on(1, kNumeric)));
    // Slot i holds 70000 - i and ID i - 1, so the smallest value 0 belongs to ID 69999.
    EXPECT_EQ(f->records.RecordAt(1).RecID(), 69999);
}

// ---- stored settings

TEST(SortKey, CompositionRoundTripKeepsForeignBits)
{
    FieldDef d;
    // The top bits 0xA0 of the reverse byte belong to something else and must survive both writing
    // and clearing.
    d.setU8(kReverseOff, 0xA0);
    const Composition c{true, {{3, true, false}, {0, false, true}, {100, false, true}}};
    setComposition(d, c);
    // The count byte is 3 with the top bit set while swap is true. The first follow-up byte is
    // field 3 with its top bit set for the true second member.
    EXPECT_EQ(d.u8(kCountOff), 0x83);
    EXPECT_EQ(d.u8(kFollowUpOff), 0x83);
    // The record-ID follow-up (field 0) is stored as 127.
    EXPECT_EQ(d.u8(kFollowUpOff + 1), 127);
    // Bit i of the low bits marks follow-up i as reversed: the second and third give 0x06, added
    // to the kept 0xA0.
    EXPECT_EQ(d.u8(kReverseOff), 0xA6);
    EXPECT_EQ(composition(d), c);
    setComposition(d, {});
    EXPECT_EQ(d.u8(kCountOff), 0);
    EXPECT_EQ(d.u8(kReverseOff), 0xA0);
}

TEST(SortKey, AutomaticSort)
{
    auto f = textFile({0, 0}, {{"B"}, {"A"}});
    // The automatic sort field is 2, and the word asks for sorting after open, descending.
    setAutoSortField(*f, 2);
    setOptionWord(*f, SortAfterOpen | AutoSortDescending);
    const auto open = autoSortRequest(*f, AutoSortMoment::AfterOpen);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->field, 2);
    EXPECT_FALSE(open->ascending);
    // SortAfterEdit is not set, so an edit asks for no sort even in the sort field.
    EXPECT_FALSE(autoSortRequest(*f, AutoSortMoment::AfterEdit, 2));

    setOptionWord(*f, SortAfterEdit);
    EXPECT_FALSE(autoSortRequest(*f, AutoSortMoment::AfterOpen));
    // After an edit, only a change in the sort field itself triggers the sort.
    EXPECT_FALSE(autoSortRequest(*f, AutoSortMoment::AfterEdit, 1));
    EXPECT_TRUE(autoSortRequest(*f, AutoSortMoment::AfterEdit, 2));
    f->filter.FilterAttr = TFilterAttr::kOn;
    // While the filter is on, no automatic sort is requested.
    EXPECT_FALSE(autoSortRequest(*f, AutoSortMoment::AfterEdit, 2));

    f->filter.FilterAttr = 0;
    setOptionWord(*f, SortAfterOpen);
    setAutoSortField(*f, 7); // no such field
    // An automatic sort field that does not exist gives no request.
    EXPECT_FALSE(autoSortRequest(*f, AutoSortMoment::AfterOpen));
    setAutoSortField(*f, kAutoSortRecordId);
    ASSERT_TRUE(autoSortRequest(*f, AutoSortMoment::AfterOpen));
    // kAutoSortRecordId stored as the field maps to the kRecordId request field.
    EXPECT_EQ(autoSortRequest(*f, AutoSortMoment::AfterOpen)->field, kRecordId);
}

// ---- the column title click and the sort run's marker

TEST(SortKey, TitleClicksToggleTheDirection)
{
    auto f = textFile({0, 0}, {{"B"}, {"A"}});
    f->fields.at(1).setU8(FieldDef::GridColumnOff, 2);
    f->fields.at(2).setU8(FieldDef::GridColumnOff, 1);
    f->header.setU8(AddressFileHeader::DisplayOff, 0x40); // «Record ID» column first
    const std::vector<int> columns = gridColumnFields(*f);
    // Index 0 holds -1, index 1 the record ID column as 0 (shown first by the 0x40 display bit),
    // then fields by grid column: field 2 in 1, field 1 in 2.
    ASSERT_EQ(columns, (std::vector<int>{-1, 0, 2, 1}));

    SortMarker marker;
    HeaderClick click{3, false, false, 2, false};
    std::vector<bool> directions;
    // Each pass records the sort in the marker, so the next click on the same column flips the
    // direction: true, false, true.
    for (int i = 0; i < 3; ++i) {
        const auto r = headerClickRequest(columns, click, marker, false);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->field, 1);
        directions.push_back(r->ascending);
        marker = markerAfterSort(columns, r->field, r->ascending);
        EXPECT_EQ(marker.sortedCol, 3);
    }
    EXPECT_EQ(directions, (std::vector<bool>{true, false, true}));

    // Another column after an ascending sort starts ascending.
    marker = markerAfterSort(columns, 1, true);
    EXPECT_EQ(marker.colSorted, 2);
    // A click on a different column after an ascending sort starts ascending.
    EXPECT_TRUE(headerClickRequest(columns, {2, false, false, 2, false}, marker, false)->ascending);
    // «Record ID» column: sorts by ID, not while it shows row numbers.
    EXPECT_EQ(headerClickRequest(columns, {1, false, false, 2, false}, marker, true)->field,
              kRecordId);
    EXPECT_TRUE(
        headerClickRequest(columns, {1, false, false, 2, false}, marker, true)->groupSelected);
    // Changing any one of the other click members from the first click's values gives no request,
    // and so does column 9, beyond the columns list.
    EXPECT_FALSE(headerClickRequest(columns, {1, false, false, 2, true}, marker, false));
    EXPECT_FALSE(headerClickRequest(columns, {3, false, false, 1, false}, marker, false));
    EXPECT_FALSE(headerClickRequest(columns, {3, true, false, 2, false}, marker, false));
    EXPECT_FALSE(headerClickRequest(columns, {3, false, true, 2, false}, marker, false));
    EXPECT_FALSE(headerClickRequest(columns, {9, false, false, 2, false}, marker, false));

    // Message code 6 asks for selected records first, 13 for a descending sort, and 7 gives no
    // request.
    EXPECT_EQ(requestFromMessage(6, 2, false)->groupSelected, true);
    EXPECT_FALSE(requestFromMessage(13, 2, false)->ascending);
    EXPECT_FALSE(requestFromMessage(7, 2, false));
}

// ---- dialogs

TEST(SortKey, QuickSortDialog)
{
    auto f = textFile({0, 26}, {{"a"}});
    f->setFieldName(1, QStringLiteral("&Naam :"));
    const SortFormState s = openSortForm(*f, 2 | 0x1000, false);
    // The accelerator '&' and the trailing " :" are removed from the name, and an unnamed field
    // shows as F plus its number.
    EXPECT_EQ(s.entries, (QStringList{QStringLiteral("«Record ID»"), QStringLiteral("Naam"),
                                      QStringLiteral("F2")}));
    EXPECT_EQ(s.current, 2);
    EXPECT_TRUE(s.selectionChecked);
    EXPECT_FALSE(s.selectionEnabled);
    EXPECT_EQ(openSortForm(*f, 255, true).current, 0);

    EXPECT_EQ(sortFormField(*f, 0), kRecordId);
    // Entry 0 and entry 3, one beyond the last field, both map to the record ID.
    EXPECT_EQ(sortFormField(*f, 3), kRecordId);
    EXPECT_EQ(sortFormSettingsField(*f, 0), 1);
    EXPECT_EQ(sortFormResult(true, true, true), 255);
    // A result of 255, which is sortFormResult with all three flags true, yields no request.
    EXPECT_FALSE(requestFromSortForm(*f, 1, 255));
    const auto r = requestFromSortForm(*f, 2, sortFormResult(false, true, true));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->field, 2);
    EXPECT_FALSE(r->ascending);
    EXPECT_TRUE(r->groupSelected);
}

TEST(SortKey, SettingsDialogStoresOnlyOnOk)
{
    auto f = textFile({0, 0, 26, 0}, {{"a"}});
    // Marks field 4 as a file-name field, which changes its swap caption below.
    f->fields.at(4).setU8(FieldDef::Flags1Off, 0x20); // a file-name field
    setOptionWord(*f, kDefaultOptionWord);
    setIgnoredCharacters(*f, QStringLiteral("()"));
    // A snapshot of the stored options, used to prove that nothing is written before store.
    const QByteArray untouched = f->options.SaveData();

    SortSettings s;
    s.load(*f, 1);
    EXPECT_TRUE(s.ignoreEnabled);
    EXPECT_EQ(s.rows[0].field, 1);
    // A row shows only once the row above it has a field; row 3 becomes visible after rows 1 and 2
    // are chosen.
    EXPECT_FALSE(s.rowVisible(2));
    EXPECT_EQ(SortSettings::fieldEntries(*f).first(), QStringLiteral("<Geen>"));
    EXPECT_EQ(SortSettings::fieldEntries(*f).last(), QStringLiteral("«Record ID»"));
    EXPECT_EQ(SortSettings::swapCaption(*f, 1), QStringLiteral("Wissel naam"));
    EXPECT_EQ(SortSettings::swapCaption(*f, 4), QStringLiteral("Geen pad"));
    EXPECT_TRUE(SortSettings::swapCaption(*f, 3).isEmpty());

    s.chooseField(*f, 1, 2);
    s.chooseField(*f, 2, 3);
    s.chooseField(*f, 3, 0);
    s.rows[2].reverse = true;
    s.rows[1].extra = {ExtraOption::UseLength, 1, 2};
    EXPECT_TRUE(s.rowVisible(3));
    // "<Geen>" in the middle: the rows below move up.
    s.chooseField(*f, 1, -1);
    EXPECT_EQ(s.rows[1].field, 3);
    EXPECT_TRUE(s.rows[1].reverse);
    EXPECT_EQ(s.rows[2].field, 0);
    EXPECT_EQ(s.rows[3].field, -1);
    s.chooseField(*f, 2, -1);
    s.chooseField(*f, 1, -1);
    s.chooseField(*f, 1, 2);
    s.rows[1].extra = {ExtraOption::UseLength, 1, 2};
    // Another main field: the first one's rows are kept for Ok.
    s.chooseField(*f, 0, 3);
    EXPECT_EQ(s.rows[0].field, 3);
    EXPECT_EQ(s.rows[1].field, -1);
    s.chooseField(*f, 1, 1);
    s.ignored.clear();
    s.autoField = 2;
    s.word = quint16(s.word | AutoSortDescending); // no "sort after" box: not stored
    EXPECT_EQ(f->options.SaveData(), untouched);   // nothing before Ok

    // The automatic field stays 0 because no sort-after bit is set, and clearing the ignored list
    // also clears IgnoreCharacters from the stored word.
    EXPECT_TRUE(s.store(*f));
    EXPECT_EQ(composition(f->fields.at(1)), (Composition{false, {{2, false, false}}}));
    EXPECT_EQ(composition(f->fields.at(3)), (Composition{false, {{1, false, false}}}));
    EXPECT_EQ(extraOptions(*f, 1)[1], (ExtraOption{ExtraOption::UseLength, 1, 2}));
    EXPECT_EQ(autoSortField(*f), 0);
    EXPECT_EQ(optionWord(*f), kDefaultOptionWord & ~IgnoreCharacters);
    EXPECT_TRUE(ignoredCharacters(*f).isEmpty());
    SortSettings again;
    again.load(*f, 1);
    // store returns false when the loaded settings are written back unchanged.
    EXPECT_FALSE(again.store(*f)); // nothing changed

    again.autoField = 2;
    again.word = quint16(again.word | SortAfterOpen);
    // With SortAfterOpen set, the automatic sort field is now stored.
    EXPECT_TRUE(again.store(*f));
    EXPECT_EQ(autoSortField(*f), 2);
}

TEST(SortKey, ExtraOptionsDialog)
{
    auto f = textFile({0}, {{"Jansen, Piet"}});
    EXPECT_EQ(componentText(*f, 1, 1, false), QStringLiteral("Jansen, Piet"));
    EXPECT_EQ(componentText(*f, 1, 1, true), QStringLiteral("Piet Jansen"));
    const ExtraOptionPreview p = previewExtraOption(
        QStringLiteral("Nr 1234 B"), {ExtraOption::UseLength | ExtraOption::Numeric, 4, 4});
    // The 1-based start 4 becomes the 0-based selection start 3 in "Nr 1234 B", covering "1234".
    EXPECT_EQ(p.selectionStart, 3);
    EXPECT_EQ(p.selectionLength, 4);
    EXPECT_EQ(p.part, QStringLiteral("1234"));
    EXPECT_EQ(p.numericText, QStringLiteral("Numeriek = 1234"));
    const ExtraOption fromEnd = withFromEnd({ExtraOption::UseLength, 3, 2}, true);
    // Turning FromEnd on replaces UseLength rather than adding to it.
    EXPECT_EQ(fromEnd.flags, ExtraOption::FromEnd);
    EXPECT_FALSE(resetExtraOption().isSet());
    EXPECT_EQ(extraOptionsCaption(QStringLiteral("Naam")), QStringLiteral("Opties voor: Naam"));
}

// ---- command-line tool

const QString kSample = QStringLiteral(LUMIDEX_SOURCE_DIR "/data/Voorbeeld.LX3");

QStringList idLines(const QByteArray& out)
{
    // Drops the empty piece left by the trailing newline, so the list holds exactly one ID per
    // line.
    QStringList ids = QString::fromUtf8(out).split(u'\n');
    if (!ids.isEmpty() && ids.last().isEmpty())
        ids.removeLast();
    return ids;
}

// The display values of one field of the sample, by record ID.
QMap<QString, QString> sampleValues(int field)
{
    // Runs dump with --display and maps each record ID, as text, to the display value of the given
    // field.
    const CliRun r = runCli({QStringLiteral("dump"), kSample, QStringLiteral("--display")});
    QMap<QString, QString> values;
    const QJsonArray records =
        QJsonDocument::fromJson(r.out).object().value(QStringLiteral("records")).toArray();
    for (const QJsonValue& rec : records)
        values.insert(QString::number(rec.toObject().value(QStringLiteral("id")).toInt()),
                      rec.toObject()
                          .value(QStringLiteral("values"))
                          .toObject()
                          .value(QString::number(field))
                          .toString());
    return values;
}

TEST(SortKey, CliSortsThePrintedIdsAndSaves)
{
    const CliRun byName =
        runCli({QStringLiteral("sort"), kSample, QStringLiteral("--field"), QStringLiteral("2")});
    ASSERT_EQ(byName.exitCode, 0) << byName.err.constData();
    const QStringList ids = idLines(byName.out);
    // Sort prints one ID per line, one for each of the 50 records in the sample.
    ASSERT_EQ(ids.size(), 50);
    const QMap<QString, QString> names = sampleValues(2);
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LE(names[ids[i - 1]].toUpper(), names[ids[i]].toUpper()) << i;

    // Descending on the date with the year first, then by name.
    const CliRun byDate =
        runCli({QStringLiteral("sort"), kSample, QStringLiteral("--field"), QStringLiteral("3"),
                QStringLiteral("--field"), QStringLiteral("2"), QStringLiteral("--desc"),
                QStringLiteral("--options"), QStringLiteral("0x2000")});
    ASSERT_EQ(byDate.exitCode, 0) << byDate.err.constData();
    const QMap<QString, QString> dates = sampleValues(3);
    const QStringList dateIds = idLines(byDate.out);
    const auto ymd = [&](const QString& id) {
        const QString d = dates[id]; // dd-mm-yyyy
        // Rebuilds dd-mm-yyyy as yyyymmdd so that string comparison follows date order.
        return d.mid(6) + d.mid(3, 2) + d.left(2);
    };
    for (int i = 1; i < dateIds.size(); ++i)
        EXPECT_GE(ymd(dateIds[i - 1]), ymd(dateIds[i])) << i;

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("sorted.LX3"));
    const CliRun saved =
        runCli({QStringLiteral("sort"), kSample, QStringLiteral("--field"), QStringLiteral("0"),
                QStringLiteral("--desc"), QStringLiteral("--out"), out});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
    // Descending by record ID puts 49, the highest, first both in the printed list and in the
    // saved file's record order.
    EXPECT_EQ(idLines(saved.out).first(), QStringLiteral("49"));
    const CliRun dump = runCli({QStringLiteral("dump"), out});
    const QJsonArray records =
        QJsonDocument::fromJson(dump.out).object().value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 50);
    EXPECT_EQ(records.first().toObject().value(QStringLiteral("id")).toInt(), 49);
}

TEST(SortKey, CliRefusesBadArguments)
{
    struct Case
    {
        const char* name;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {"no_field", {QStringLiteral("sort"), kSample}, "Gebruik"},
        {"unknown_field",
         {QStringLiteral("sort"), kSample, QStringLiteral("--field"), QStringLiteral("12")},
         "Veld 12 bestaat niet"},
        {"bad_options",
         {QStringLiteral("sort"), kSample, QStringLiteral("--field"), QStringLiteral("2"),
          QStringLiteral("--options"), QStringLiteral("0x1FFFF")},
         "Ongeldig argument"},
        {"missing_file",
         {QStringLiteral("sort"), QStringLiteral("/nonexistent/x.LX3"), QStringLiteral("--field"),
          QStringLiteral("2")},
         ""},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // On every failure nothing is printed to standard output; the message goes to standard
        // error.
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.constData();
    }
}

} // namespace

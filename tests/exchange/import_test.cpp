/*
 * Tests the text import path from raw bytes to file records. It covers decoding bytes to text,
 * guessing separator and quote settings, and reading text into a table of header names and rows.
 * It then checks deriving column types and either building a new file from that table or appending
 * and merging the table into an existing one. Reading always comes first: the table inside
 * ImportRead feeds importtarget::makeFile, append, defaultMapping and checkMapping. Tests that
 * change a file start from makeTextFile, check records through 1-based indexes, and many are
 * table-driven with SCOPED_TRACE naming the case that failed.
 */
#include "core/messageasker.h"
#include "core/texttofieldvalue.h"
#include "edit/undolist.h"
#include "exchange/choiceitems.h"
#include "exchange/importtarget.h"
#include "exchangetestfile.h"

#include <gtest/gtest.h>

namespace {

// Takes the settings by value, so a test can pass a temporary such as semicolons() and change
// nothing shared.
ImportRead readWith(const QString& text, ImportSettings s)
{
    return textimport::read(text, s);
}

// Only the separator and header flag are set; every other import setting keeps its default, which
// the quoted-value tests rely on.
ImportSettings semicolons(bool header = true)
{
    ImportSettings s;
    s.separator = ImportSettings::Separator::Semicolon;
    s.header = header;
    return s;
}

// Record index and field number are both 1-based: after makeFile, record 1 field 1 is the first
// data row's first value.
QString value(const AddressFile& f, int index, int field)
{
    return f.records.RecordAt(index).PrintStr(field);
}

} // namespace

TEST(Import, decoding_by_byte_order_mark_and_guess)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text;
        TextEncoding encoding;
    };
    // Each case pairs raw bytes with the text and the encoding decode must report; the mark-less
    // cases leave the choice to decode's guess.
    const Case cases[] = {
        {"utf8_bom", QByteArray("\xEF\xBB\xBFG\xC3\xA9\xC3\x9F"), QStringLiteral("Géß"),
         TextEncoding::Utf8},
        {"utf16le_bom", QByteArray("\xFF\xFE\xE9\x00\xAC\x20", 6), QStringLiteral("é€"),
         TextEncoding::Utf16},
        {"utf16be_bom", QByteArray("\xFE\xFF\x00\xE9\x20\xAC", 6), QStringLiteral("é€"),
         TextEncoding::Utf16},
        {"windows_1252",
         QByteArray("Caf\xE9 \x80 stra\xDF"
                    "e"),
         QStringLiteral("Café € straße"), TextEncoding::Ansi},
        {"utf8_without_bom", QByteArray("Caf\xC3\xA9 \xE2\x82\xAC"), QStringLiteral("Café €"),
         TextEncoding::Utf8},
        // Looks like UTF-8 at first ("é" then "€" in Windows-1252) but is not valid UTF-8.
        {"utf8_guess_that_fails_stays_1252", QByteArray("\xE9\x80\xE9 abcdefgh"),
         QStringLiteral("é€é abcdefgh"), TextEncoding::Ansi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const textcodec::Decoded d = textcodec::decode(c.bytes);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.encoding, c.encoding);
        // Besides matching text, no byte may have turned into the replacement character.
        EXPECT_FALSE(d.text.contains(QChar(0xFFFD)));
    }
}

TEST(Import, separator_and_quote_guesses)
{
    using S = ImportSettings::Separator;
    struct Case
    {
        const char* name;
        const char* text;
        S separator;
        bool quote;
    };
    // In the tab case the first line holds two tabs and one semicolon and the second line only
    // tabs, so tab wins; the quote case has commas inside quoted values that must not count as
    // separators.
    const Case cases[] = {
        {"semicolon", "a;b;c\n1;2;3\n", S::Semicolon, false},
        {"tab_beats_fewer_semicolons", "a\tb\tc;d\n1\t2\t3\n", S::Tab, false},
        {"comma_with_quotes", "\"Naam\",\"Plaats\"\n\"Jansen, J.\",\"Delft\"\n", S::Comma, true},
        {"aligned", "Naam      Plaats    Telefoon\nJansen    Delft     0151234\n", S::Aligned,
         false},
        {"one_field_per_line", "Jansen\nPietersen\n", S::EachOnNewLine, false},
        {"blanks_inside_semicolon_values", "Naam en adres;Woonplaats\nde Vries;Den Haag\n",
         S::Semicolon, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportSettings s = textimport::guessSettings(QString::fromUtf8(c.text));
        EXPECT_EQ(s.separator, c.separator);
        EXPECT_EQ(s.useQuote, c.quote);
        // Every case, even one value per line, is guessed to have a header row.
        EXPECT_TRUE(s.header);
    }
}

TEST(Import, quoted_values_across_lines_and_doubled_quotes)
{
    // Trace: the quoted "Jansen; J." keeps its semicolon, the second value runs over a CRLF and
    // its doubled quotes collapse to single ones, the blanks around "gewoon" are trimmed and the
    // quoted empty value stays empty.
    const ImportRead r = readWith(QStringLiteral("Naam;Opmerking\n"
                                                 "\"Jansen; J.\";\"regel 1\r\nregel \"\"2\"\"\"\n"
                                                 "  gewoon  ;\"\"\n"),
                                  semicolons());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.table.names, QStringList({"Naam", "Opmerking"}));
    ASSERT_EQ(r.table.rowCount(), 2);
    EXPECT_EQ(r.table.row(0), QStringList({"Jansen; J.", "regel 1\r\nregel \"2\""}));
    EXPECT_EQ(r.table.row(1), QStringList({"gewoon", ""}));
    EXPECT_TRUE(r.table.lineBreaks[1]);
}

// Two lines are joined only when neither is complete alone and together they are.
TEST(Import, short_lines_join_only_when_neither_is_complete)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<QStringList> rows;
    };
    // With a three-name header, "1;twee" and "regels;3" have two values each; joined, the boundary
    // values merge, so 2 + 2 - 1 = 3 values, with the break kept as CRLF. In the second case 2 + 3
    // - 1 = 4 exceeds 3, so nothing joins.
    const Case cases[] = {
        {"broken_value_is_joined", "a;b;c\n1;twee\nregels;3\n", {{"1", "twee\r\nregels", "3"}}},
        {"short_row_then_complete_row_stay_apart",
         "a;b;c\n1;2\n4;5;6\n",
         {{"1", "2"}, {"4", "5", "6"}}},
        {"complete_row_then_short_row_stay_apart", "a;b;c\n1;2;3\n4\n", {{"1", "2", "3"}, {"4"}}},
        {"short_rows_that_do_not_add_up_stay_apart", "a;b;c\n1\n2\n", {{"1"}, {"2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // semicolons() gives a header, so the first line only sets the expected count of three
        // values.
        const ImportRead r = readWith(QString::fromUtf8(c.text), semicolons());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.table.allRows(), c.rows);
    }
}

TEST(Import, aligned_columns_and_one_field_per_line)
{
    ImportSettings s;
    s.separator = ImportSettings::Separator::Aligned;
    // Single blanks inside values such as "Den Haag" and the comma in "Jansen, J." do not split
    // them; only the wider gaps between the header's columns do.
    const QString text = QStringLiteral("Naam        Plaats     Nr\n"
                                        "Jansen, J.  Den Haag   12\n"
                                        "Vos         Delft      3\n");
    const ImportRead r = readWith(text, s);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.table.names, QStringList({"Naam", "Plaats", "Nr"}));
    EXPECT_EQ(r.table.allRows(),
              (std::vector<QStringList>{{"Jansen, J.", "Den Haag", "12"}, {"Vos", "Delft", "3"}}));

    ImportSettings lines;
    lines.separator = ImportSettings::Separator::EachOnNewLine;
    lines.header = false;
    // With no header and two fields per record, four lines give two records: a, b and then c, d.
    lines.fieldsPerRecord = 2;
    const ImportRead l = readWith(QStringLiteral("a\nb\nc\nd\n"), lines);
    EXPECT_EQ(l.table.allRows(), (std::vector<QStringList>{{"a", "b"}, {"c", "d"}}));
}

// "sp#n" splits a line at blanks into n values, the last taking the rest; "rv#n" does so
// from the line's end.
TEST(Import, blank_split_separators)
{
    const struct
    {
        const char* other;
        QStringList first;
    } cases[] = {
        {"sp#2", {"Jan", "van der Berg 12"}},          {"sp#3", {"Jan", "van", "der Berg 12"}},
        {"rv#2", {"12", "Jan van der Berg"}},          {"RV#03", {"12", "Berg", "Jan van der"}},
        {"sp#9", {"Jan", "van", "der", "Berg", "12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        ImportSettings s;
        s.separator = ImportSettings::Separator::Other;
        s.otherSeparator = QString::fromLatin1(c.other);
        s.header = false;
        // The input has blanks around the first line and an empty second line; two rows come back,
        // so the empty line is dropped, and every expected first row shows the outer blanks
        // trimmed.
        const ImportRead r = readWith(QStringLiteral(" Jan van der Berg 12 \n\nPiet Vos\n"), s);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.table.rowCount(), 2);
        EXPECT_EQ(r.table.row(0), c.first);
    }
    ImportSettings plain;
    plain.separator = ImportSettings::Separator::Other;
    // A missing count, a zero count, an unknown prefix and trailing non-digits all make blankSplit
    // refuse the separator.
    for (const char* notBlank : {"sp#", "sp#0", "xx#2", "sp#2a"}) {
        plain.otherSeparator = QString::fromLatin1(notBlank);
        EXPECT_FALSE(textimport::blankSplit(plain)) << notBlank;
    }
}

TEST(Import, more_than_100_fields_is_refused)
{
    // 100 semicolons make 101 values and are refused with the fixed message; 99 make 100 and are
    // accepted, so 100 values per row is the limit.
    const ImportRead r = readWith(QString(100, u';') + u'\n', semicolons(false));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, textimport::tooManyFieldsMessage());
    EXPECT_TRUE(readWith(QString(99, u';') + u'\n', semicolons(false)).ok);
}

TEST(Import, column_types_from_values)
{
    struct Case
    {
        const char* name;
        const char* column; // values below the header, one per line
        int type;
    };
    // Leading zeros, as in 0012 or telephone numbers, keep a column as text though every value is
    // digits; so do a single non-number and a quoted number. The last case's value is 41
    // characters long.
    const Case cases[] = {
        {"plain_integers", "12\n-7\n", 26},
        {"leading_zero_keeps_the_column_text", "0012\n7\n", 0},
        {"telephone_numbers_stay_text", "0205605724\n0703531583\n", 0},
        {"zero_and_decimal_zero_are_numbers", "0\n0.5\n", 28},
        {"two_decimals_make_money", "1\n2.50\n", 28},
        {"three_decimals_make_real", "1\n2.50\n3.125\n", 27},
        {"one_text_makes_text", "1\nx\n", 0},
        {"quoted_number_makes_text", "1\n\"2\"\n", 0},
        {"empty_column_is_text", "\n\n", 0},
        {"long_value_makes_large_text", "0123456789012345678901234567890123456789x\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings s = semicolons();
        // Each column line becomes "value;z", so column K holds the case's values and column Z a
        // constant; the empty case yields two empty K values.
        const ImportRead r =
            readWith(QStringLiteral("K;Z\n") + QString::fromUtf8(c.column).replace(
                                                   QStringLiteral("\n"), QStringLiteral(";z\n")),
                     s);
        ASSERT_TRUE(r.ok);
        // Index 0 is column K, the one under test.
        EXPECT_EQ(textimport::columnTypes(r.table, true, NumberFormat())[0], c.type);
    }
}

TEST(Import, new_file_with_fields_named_from_the_header)
{
    const ImportRead r = readWith(QStringLiteral("Naam & co;Bedrag;Opmerking\n"
                                                 "\"Jansen\";12,50;\"a\r\nb\"\n"
                                                 "\"Vos\";3;\n"),
                                  semicolons());
    ASSERT_TRUE(r.ok);
    ImportResult result;
    const auto file = importtarget::makeFile(r.table, semicolons(), &result);
    ASSERT_TRUE(file) << result.message.toStdString();
    ASSERT_EQ(file->fields.count(), 3);
    // The field name is the header text with " :" added; the "&" is kept as it stands.
    EXPECT_EQ(file->plainFieldName(1), "Naam & co :");
    // The Bedrag column, holding 12,50 and 3, gets the code the two-decimal case expects in
    // column_types_from_values; the next line's Opmerking column, whose value holds a line break,
    // gets the code expected there for a long value.
    EXPECT_EQ(file->fields.at(2).type(), 28);
    EXPECT_EQ(file->fields.at(3).type(), 7);
    ASSERT_EQ(file->records.recordCount(), 2);
    EXPECT_EQ(value(*file, 1, 1), "Jansen");
    // 12,50 is stored as money(125000) and 3 as money(30000), so money counts in ten-thousandths.
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(2), FieldValue::money(125000));
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(3).toText(), "a\r\nb");
    EXPECT_EQ(file->records.RecordAt(2).VeldStr(2), FieldValue::money(30000));
}

TEST(Import, quoted_value_above_8192_characters_is_refused_for_a_new_file)
{
    // The value is 8193 characters, one above the limit in the test's name.
    const ImportRead r = readWith(
        QStringLiteral("A\n\"") + QString(8193, u'x') + QStringLiteral("\"\n"), semicolons());
    // Reading still succeeds; the size limit is only applied when the file is built from the
    // table.
    ASSERT_TRUE(r.ok);
    ImportResult result;
    EXPECT_FALSE(importtarget::makeFile(r.table, semicolons(), &result));
    EXPECT_EQ(result.message, textimport::tooLargeValueMessage());
}

TEST(Import, append_with_mapping_and_by_names)
{
    auto file = makeTextFile({"&Naam :", "&Plaats :"}, {{"Oud", "Ergens"}});
    const ImportRead r =
        readWith(QStringLiteral("Plaats;Naam\nDelft;Jansen\nGouda;Vos\n"), semicolons());
    AppendSettings s;
    // Each pair is (table column, file field), both 1-based: Plaats in column 1 goes to field 2,
    // matched by name though the file names carry "&" and " :".
    s.map = importtarget::defaultMapping(*file, r.table);
    EXPECT_EQ(s.map, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}}));
    const ImportResult res = importtarget::append(*file, r.table, s);
    ASSERT_TRUE(res.ok);
    EXPECT_EQ(res.added, 2);
    // The existing record stays at index 1, so the two appended rows become records 2 and 3.
    EXPECT_EQ(value(*file, 2, 1), "Jansen");
    EXPECT_EQ(value(*file, 3, 2), "Gouda");

    // Field 7 does not exist in this two-field file.
    s.map = {{1, 7}};
    const ImportResult bad = importtarget::append(*file, r.table, s);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message, "Doel veld 7 bestaat niet (het bestand heeft 2 velden).");
    // The refused append added nothing: the count is still the three records from before.
    EXPECT_EQ(file->records.recordCount(), 3);
}

TEST(Import, merge_by_key_field)
{
    struct Case
    {
        const char* name;
        AppendSettings::Found found;
        const char* expectedFirst;
    };
    const Case cases[] = {
        {"overwrite", AppendSettings::Found::Overwrite, "nieuw"},
        {"fill_only_empty", AppendSettings::Found::FillEmpty, "oud"},
        {"append_text", AppendSettings::Found::Append, "oudnieuw"},
        {"ignore", AppendSettings::Found::Ignore, "oud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Key 7 twice: the first record wins. "007" matches 7 as a number.
        auto file = makeTextFile({"Nr", "Tekst", "Leeg"}, {{"7", "oud", ""}, {"7", "tweede", ""}},
                                 {26, 0, 0});
        const ImportRead r =
            readWith(QStringLiteral("Nr;Tekst;Leeg\n007;nieuw;gevuld\n8;ander;\n"), semicolons());
        AppendSettings s;
        // Column n maps to field n, and keyField 1 matches rows to records on field 1.
        s.map = {{1, 1}, {2, 2}, {3, 3}};
        s.keyField = 1;
        s.found = c.found;
        const ImportResult res = importtarget::append(*file, r.table, s);
        ASSERT_TRUE(res.ok);
        // Only the row with key 8 is new, so it is the one record added, at index 3.
        EXPECT_EQ(res.added, 1);
        EXPECT_EQ(value(*file, 1, 2), c.expectedFirst);
        EXPECT_EQ(value(*file, 2, 2), "tweede");
        // The empty Leeg field receives "gevuld" in every mode but Ignore; for FillEmpty it counts
        // as empty, for Append it is empty text plus the new value.
        EXPECT_EQ(value(*file, 1, 3), c.found == AppendSettings::Found::Ignore ? "" : "gevuld");
        EXPECT_EQ(value(*file, 3, 2), "ander");
    }
}

// Key 0 is the record ID: the column mapped to 255 or named "Record ID" holds it; it is
// compared, never written, and a row whose ID is not there gets a new record with a new ID.
TEST(Import, merge_on_the_record_id)
{
    auto file = makeTextFile({"Naam", "Plaats"}, {{"Ada", "Delft"}, {"Bob", "Gouda"}});
    const qint32 second = file->records.RecordAt(2).RecID();
    const ImportRead r = readWith(
        QStringLiteral("Record ID;Naam;Plaats\n%1;Bob;Leiden\n999999;Cor;Ede\n").arg(second),
        semicolons());
    AppendSettings s;
    // defaultMapping also pairs the "Record ID" column, which a keyField of 0 needs to find
    // records.
    s.map = importtarget::defaultMapping(*file, r.table);
    s.keyField = 0;
    const ImportResult res = importtarget::append(*file, r.table, s);
    ASSERT_TRUE(res.ok) << res.message.toStdString();
    // Bob's row matches the second record's ID and updates its Plaats; Cor's row with an unknown
    // ID is added.
    EXPECT_EQ(res.updated, 1);
    EXPECT_EQ(res.added, 1);
    EXPECT_EQ(value(*file, 2, 2), "Leiden");
    EXPECT_EQ(value(*file, 1, 2), "Delft");
    EXPECT_EQ(value(*file, 3, 1), "Cor");
    // The added record gets a new ID rather than the 999999 from the text.
    EXPECT_NE(file->records.RecordAt(3).RecID(), 999999);

    // Without a column that holds the record ID there is nothing to merge on.
    const ImportRead noId = readWith(QStringLiteral("Naam;Plaats\nBob;Ede\n"), semicolons());
    s.map = importtarget::defaultMapping(*file, noId.table);
    // checkMapping reports the problem as a message naming the record ID instead of failing later
    // in append.
    EXPECT_TRUE(importtarget::checkMapping(*file, noId.table, s).contains(u"record ID"));
}

// A merge import is one undo step: its overwritten values come back and its new records go.
TEST(Import, merge_is_undone_as_one_step)
{
    auto file = makeTextFile({"Nr", "Tekst"}, {{"1", "een"}, {"2", "twee"}}, {26, 0});
    const ImportRead r =
        readWith(QStringLiteral("Nr;Tekst\n1;EEN\n2;TWEE\n3;drie\n4;vier\n"), semicolons());
    AppendSettings s;
    s.map = {{1, 1}, {2, 2}};
    s.keyField = 1;
    UndoList undo;
    // The empty progress callback never cancels; passing the undo list makes append record its
    // changes there.
    ASSERT_TRUE(importtarget::append(*file, r.table, s, {}, &undo).ok);
    ASSERT_EQ(file->records.recordCount(), 4);
    // Two overwritten records and two added ones are recorded as one step.
    EXPECT_EQ(undo.steps(), 1);

    // The scripted asker answers Undo's questions in order, first Yes, then Cancel.
    ScriptedAsker yes({{MessageResult::Yes, false, -1}, {MessageResult::Cancel, false, -1}});
    undo.Undo(*file, yes);
    EXPECT_EQ(file->records.recordCount(), 2);
    EXPECT_EQ(value(*file, 1, 2), "een");
    EXPECT_EQ(value(*file, 2, 2), "twee");
    EXPECT_TRUE(undo.isEmpty());
}

// Choice and selection list values arrive as item texts: known ones find their item, new
// ones become items, an item number still counts; a cancelled import adds no items.
TEST(Import, choice_list_values_by_their_texts)
{
    // Fields 2 and 3 are the choice and selection list fields; "Rood" and "Blauw" become items 1
    // and 2 of each before the import.
    auto file = makeTextFile({"Naam", "Kleur", "Smaak"}, {{"x", "", ""}}, {0, 25, 24});
    for (int f : {2, 3}) {
        choiceitems::addItem(*file, f, QStringLiteral("Rood"));
        choiceitems::addItem(*file, f, QStringLiteral("Blauw"));
    }
    const ImportRead r = readWith(QStringLiteral("Naam;Kleur;Smaak\nA;Groen;Blauw, Rood\n"
                                                 "B; Rood ;Zoet\nC;2;\n"),
                                  semicolons());
    AppendSettings s;
    s.map = {{1, 1}, {2, 2}, {3, 3}};
    const ImportResult res = importtarget::append(*file, r.table, s);
    ASSERT_TRUE(res.ok) << res.message.toStdString();
    // "Groen" is unknown, so it becomes a new item, number 3 as checked below.
    EXPECT_EQ(value(*file, 2, 2), "Groen");
    // " Rood " is trimmed and then found among the items.
    EXPECT_EQ(value(*file, 3, 2), "Rood");
    // The value "2" is read as the item number, giving "Blauw".
    EXPECT_EQ(value(*file, 4, 2), "Blauw");
    EXPECT_EQ(choiceitems::itemsOf(*file, 2).value(QStringLiteral("Groen")), 3);
    EXPECT_EQ(file->records.RecordAt(2).VeldStr(3).toInteger(), 3); // Rood and Blauw
    // The unknown "Zoet" is added to field 3 as an item.
    EXPECT_EQ(value(*file, 3, 3), "Zoet");

    QString many = QStringLiteral("Naam;Kleur\nD;Paars\n");
    for (int i = 0; i < 1100; ++i)
        many += QStringLiteral("E;Rood\n");
    const ImportRead big = readWith(many, semicolons());
    s.map = {{1, 1}, {2, 2}};
    const ImportResult cancelled =
        importtarget::append(*file, big.table, s, [](qint64 done, qint64) { return done < 1000; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(choiceitems::itemsOf(*file, 2).contains(QStringLiteral("Paars")));
}

// Memo and picture values name files; the side-file layer takes them once the record exists.
TEST(Import, memo_and_picture_values_go_to_the_file_taker)
{
    // Records every call as index/field/source and reports failure only for "kapot.jpg".
    struct Taker final : ImportFileTaker
    {
        bool takeFile(int index, int field, const QString& source) override
        {
            taken << QStringLiteral("%1/%2/%3").arg(index).arg(field).arg(source);
            return source != u"kapot.jpg";
        }
        QStringList taken;
    } taker;
    auto file = makeTextFile({"Naam", "Memo", "Foto"}, {{"x"}}, {0, 10, 11});
    const ImportRead r = readWith(
        QStringLiteral("Naam;Memo;Foto\nA;notitie.txt;foto.jpg\nB;;kapot.jpg\n"), semicolons());
    AppendSettings s;
    s.map = {{1, 1}, {2, 2}, {3, 3}};
    // Without a taker the mapping of memo and picture fields is rejected with a message.
    EXPECT_FALSE(importtarget::checkMapping(*file, r.table, s).isEmpty());
    s.files = &taker;
    // With files allowed, all three columns are mapped by name.
    EXPECT_EQ(importtarget::defaultMapping(*file, r.table, true).size(), 3u);
    const ImportResult res = importtarget::append(*file, r.table, s);
    ASSERT_TRUE(res.ok) << res.message.toStdString();
    // Files are handed over with the new record index, memo before picture; B's empty memo value
    // is not passed.
    EXPECT_EQ(taker.taken, QStringList({"2/2/notitie.txt", "2/3/foto.jpg", "3/3/kapot.jpg"}));
    // The one refused file, "kapot.jpg", is counted as not taken.
    EXPECT_EQ(res.notTaken, 1);
}

TEST(Import, cancelled_append_leaves_the_file_unchanged)
{
    auto file = makeTextFile({"Nr", "Tekst"}, {{"1", "oud"}}, {26, 0});
    QString text = QStringLiteral("Nr;Tekst\n");
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%1;nieuw\n").arg(i % 3);
    const ImportRead r = readWith(text, semicolons());
    AppendSettings s;
    s.map = {{1, 1}, {2, 2}};
    s.keyField = 1;
    const ImportResult res =
        importtarget::append(*file, r.table, s, [](qint64 done, qint64) { return done < 2000; });
    EXPECT_TRUE(res.cancelled);
    EXPECT_EQ(file->records.recordCount(), 1);
    EXPECT_EQ(value(*file, 1, 2), "oud");
}

TEST(Import, text_to_field_value_by_type)
{
    struct Case
    {
        const char* name;
        const char* text;
        int type;
        int field;
        const char* expected;
    };
    // Integers read a point as thousands and drop the decimals; money keeps four decimals with a
    // decimal comma. A date order bit plus 1 or 2 selects month-day-year or year-month-day, plain
    // 1 gives day-month-year, and "99" becomes 1999. "3725" seconds is 3600 + 120 + 5, so
    // 01:02:05.
    const Case cases[] = {
        {"logic_yes", "j", 4, 1, "129"},
        {"logic_no", "0", 3, 1, "128"},
        {"logic_other", "misschien", 5, 1, "0"},
        {"integer_truncates_with_thousands", "1.234,9", 26, 1, "1234"},
        {"integer_out_of_range_is_empty", "3000000000", 26, 1, ""},
        {"integer_unreadable_is_empty", "abc", 26, 1, ""},
        {"real_with_point_decimal", "2.5", 27, 1, "2,5"},
        {"money_with_thousands_point", "1.234,50", 28, 1, "1234,5000"},
        {"money_with_thousands_commas", "1,234,567.5", 28, 1, "1234567,5000"},
        {"date_day_month_year", "3-2-1999", 33, 1, "19990203"},
        {"date_month_day_year", "2/3/99", 33, kDateOrderBit | 1, "19990203"},
        {"date_year_month_day", "1999.02.03", 33, kDateOrderBit | 2, "19990203"},
        {"time_digits_unit", "%093015", 34, 1, "09:30:15"},
        {"time_seconds", "3725", 34, 1, "01:02:05"},
        {"postcode_gets_blank", "1234AB", 37, 1, "1234 AB"},
        {"lowercase_type", "ABC é", 15, 1, "abc é"},
        {"uppercase_type", "abc", 64, 1, "ABC"},
        {"stored_break_in_text", "a\u00FF\u00FEb", 0, 1, "a\r\nb"},
        {"formula_gets_nothing", "12", 40, 1, ""},
    };
    const NumberFormat nf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two-character marker in the stored-break case becomes CRLF; the formula type yields
        // an empty value whatever the text.
        EXPECT_EQ(TextToFieldValue(QString::fromUtf8(c.text), c.type, c.field, false, nullptr, nf),
                  QString::fromUtf8(c.expected));
    }
}

TEST(Import, apostrophes_in_values_are_no_text_indicator)
{
    const QString text = QStringLiteral("Plaats\tNaam\tOpmerking\n"
                                        "'s-Hertogenbosch\tSanne in 't\t\"twee\nregels\"\n");
    // The apostrophes in "'s-Hertogenbosch" and "'t" must not be taken for a quote character; the
    // double quotes around the two-line value are.
    const ImportSettings s = textimport::guessSettings(text);
    EXPECT_EQ(s.separator, ImportSettings::Separator::Tab);
    EXPECT_TRUE(s.useQuote);
    EXPECT_EQ(s.quote, u'"');
    // The break inside the quoted value is returned as CRLF, and the apostrophes stay part of
    // their values.
    EXPECT_EQ(textimport::read(text, s).table.allRows(),
              (std::vector<QStringList>{{"'s-Hertogenbosch", "Sanne in 't", "twee\r\nregels"}}));
}

// The two-pass import straight from the text gives the file the table gives.
TEST(Import, new_file_from_text_equals_new_file_from_table)
{
    const QString text = QStringLiteral("Naam;Bedrag;Opmerking\n"
                                        "\"Jansen\";12,50;\"a\r\nb\"\n"
                                        "\"Vos\";3;\n");
    ImportResult fromTable, fromText;
    const auto a =
        importtarget::makeFile(readWith(text, semicolons()).table, semicolons(), &fromTable);
    // makeFileFromText reads the text itself instead of taking a table read beforehand.
    const auto b = importtarget::makeFileFromText(text, semicolons(), &fromText);
    ASSERT_TRUE(a && b);
    // Both data rows become records.
    EXPECT_EQ(fromText.added, 2);
    ASSERT_EQ(b->fields.count(), a->fields.count());
    for (int f = 1; f <= a->fields.count(); ++f) {
        // Field types and every stored value of both records must agree.
        EXPECT_EQ(b->fields.at(f).type(), a->fields.at(f).type());
        for (int r = 1; r <= 2; ++r)
            EXPECT_EQ(b->records.RecordAt(r).VeldStr(f), a->records.RecordAt(r).VeldStr(f));
    }
    ImportResult cancelled;
    // A callback that returns false at once cancels: no file is returned and the result is marked
    // cancelled.
    EXPECT_FALSE(importtarget::makeFileFromText(text, semicolons(), &cancelled,
                                                [](qint64, qint64) { return false; }));
    EXPECT_TRUE(cancelled.cancelled);
}

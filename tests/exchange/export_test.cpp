/*
 * Tests exportRecords, which turns an address file into text, HTML or XML bytes held in an
 * ExportResult, and writeExport, which writes those bytes and any side files to disk. Files come
 * from makeTextFile. ExportSettings are mostly filled by applyExportPreset with a preset number
 * and an encoding, then adjusted per test. Results are decoded with textcodec::decodeAs and
 * compared as strings, and some outputs are also checked with python3's csv module or xmllint.
 */
#include "exchange/htmlexport.h"

#include "calc/veldvoorwaarde.h"
#include "exchange/textexport.h"
#include "exchangetestfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Values that trouble delimited formats: separators, quotes, a CR LF inside a value, non-ASCII
// letters, markup and an empty value.
const std::vector<QStringList> kAwkward = {
    {QStringLiteral("Jansen, J."), QStringLiteral("zegt \"hallo\"")},
    {QStringLiteral("a;b\tc"), QStringLiteral("regel 1\r\nregel 2")},
    {QStringLiteral("é ß €"), QString()},
    {QStringLiteral("<b>&amp;</b>"), QStringLiteral("\"\"")},
};

// Decodes export bytes for comparison; the default is ANSI, which most text cases export with.
QString text(const ExportResult& r, TextEncoding e = TextEncoding::Ansi)
{
    return textcodec::decodeAs(r.bytes, e);
}

// Fills the settings of a numbered preset and overrides only the encoding, which is UTF-8 unless
// another is given.
ExportSettings preset(int n, TextEncoding e = TextEncoding::Utf8)
{
    ExportSettings s;
    applyExportPreset(s, n);
    s.encoding = e;
    return s;
}

} // namespace

// A CSV we write reads back through Python's csv module as the same rows.
TEST(Export, csv_reads_back_through_python_csv_unchanged)
{
    const auto file = makeTextFile({"Naam", "Opmerking"}, kAwkward);
    // Preset 3 separates with semicolons and preset 6 with commas, so the Python reader is given
    // the matching delimiter.
    for (const int p : {3, 6}) {
        SCOPED_TRACE(p);
        const ExportResult r = exportRecords(*file, preset(p));
        ASSERT_TRUE(r.ok);
        // Python decodes with utf-8-sig to drop the byte-order mark that UTF-8 exports begin with.
        // It reads with newline='' so a quoted CR LF stays inside its value, and prints the rows
        // as JSON.
        const QByteArray json =
            runPython(QStringLiteral("import csv,io,json,sys\n"
                                     "t=sys.stdin.buffer.read().decode('utf-8-sig')\n"
                                     "print(json.dumps(list(csv.reader(io.StringIO(t,newline=''),"
                                     "delimiter='%1'))))")
                          .arg(p == 3 ? QStringLiteral(";") : QStringLiteral(",")),
                      r.bytes);
        const QJsonArray rows = QJsonDocument::fromJson(json).array();
        // One header row plus four data rows; if a quoted line break were split into extra rows,
        // the count would rise.
        ASSERT_EQ(rows.size(), 5) << json.constData();
        EXPECT_EQ(rows[0].toArray()[0].toString(), "Naam");
        for (size_t i = 0; i < kAwkward.size(); ++i)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(rows[qsizetype(i + 1)].toArray()[c].toString(), kAwkward[i][c]);
    }
}

// One text-preset case: the preset number, the rows under fields N1 and N2, and the exact ANSI
// output expected.
struct TextCase
{
    const char* name;
    int preset;
    std::vector<QStringList> rows;
    const char* expected;
};

TEST(Export, text_presets_write_values_as_each_preset_says)
{
    // Presets 4 and 5 do not quote, so they drop their separator from values rather than escape
    // it, yet a line break still forces quotes. Preset 6 doubles inner quotes, and preset 2 writes
    // every field on its own line. Preset 7 pads each column to its widest value plus two blanks:
    // "lang woord" is 10, so the first column is 12 wide.
    const TextCase cases[] = {
        {"tab_removes_tabs_from_values", 4, {{"a\tb", "c"}}, "N1\tN2\r\nab\tc\r\n"},
        {"semicolon_without_quotes_drops_separator", 5, {{"a;b", "c"}}, "N1;N2\r\nab;c\r\n"},
        {"line_break_is_quoted_even_without_indicator",
         5,
         {{"x\r\ny", ""}},
         "N1;N2\r\n\"x\r\ny\";\r\n"},
        {"comma_quotes_and_doubles_quotes",
         6,
         {{"Jansen, J.", "1\"2"}},
         "\"N1\",\"N2\"\r\n\"Jansen, J.\",\"1\"\"2\"\r\n"},
        {"each_field_on_its_own_line",
         2,
         {{"a", "b"}, {"c", "d"}},
         "N1\r\nN2\r\na\r\nb\r\nc\r\nd\r\n"},
        {"aligned_columns_start_at_one_place",
         7,
         {{"lang woord", "x"}, {"k", "yy"}},
         "N1          N2\r\nlang woord  x\r\nk           yy\r\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = makeTextFile({"N1", "N2"}, c.rows);
        // ANSI is chosen so the expected strings carry no byte-order mark.
        const ExportResult r = exportRecords(*file, preset(c.preset, TextEncoding::Ansi));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(text(r), QString::fromUtf8(c.expected));
    }
}

TEST(Export, numbers_are_unquoted_with_a_point)
{
    // Type 28 makes the second field a number: the comma decimal is read as 1234.5 and written
    // unquoted with a point and two decimals.
    const auto file = makeTextFile({"Naam", "Bedrag"}, {{"Jansen, J.", "1234,5"}}, {0, 28});
    const ExportResult r = exportRecords(*file, preset(6, TextEncoding::Ansi));
    // The totals line closes a file with a header and a numeric field.
    EXPECT_EQ(text(r), "\"Naam\",\"Bedrag\"\r\n\"Jansen, J.\",1234.50\r\n,1234.50\r\n");
}

// Totals run over the exported records only, widen an aligned column, and need the header.
TEST(Export, totals_line_of_the_exported_records)
{
    // Types 26 and 28 make the last two fields numeric; the totals show 26 summing without
    // decimals and 28 with two.
    auto file =
        makeTextFile({"Naam", "Aantal", "Bedrag"},
                     {{"a", "7", "1,25"}, {"b", "1000", "2"}, {"c", "5", "0,5"}}, {0, 26, 28});
    file->records.RecordAt(1).SetSelected(true);
    file->records.RecordAt(3).SetSelected(true);
    ExportSettings s = preset(3, TextEncoding::Ansi);
    // All three records: 7+1000+5=1012 and 1.25+2+0.5=3.75, with the name column of the totals
    // line left empty.
    EXPECT_TRUE(text(exportRecords(*file, s)).endsWith("\r\n;1012;3.75\r\n"));
    s.selectionOnly = true;
    // Only the selected records 1 and 3: 7+5=12 and 1.25+0.5=1.75.
    EXPECT_TRUE(text(exportRecords(*file, s)).endsWith("\"c\";5;0.50\r\n;12;1.75\r\n"));
    s.header = false;
    // Without a header no totals line is written at all.
    EXPECT_EQ(text(exportRecords(*file, s)), "\"a\";7;1.25\r\n\"c\";5;0.50\r\n");

    ExportSettings html;
    html.format = ExportFormat::Html;
    // HTML with default settings exports every record, so its totals cell also shows 1012.
    EXPECT_TRUE(text(exportRecords(*file, html), TextEncoding::Utf8).contains(u">1012</td>"));

    ExportSettings aligned = preset(7, TextEncoding::Ansi);
    aligned.fields = {1, 2};
    // Record 2 becomes 99999, so the total is 7+99999+5=100011. The Naam column stays 4+2 wide,
    // and the totals line leaves it blank.
    file->records.RecordAt(2).SetVeldStr(2, QStringLiteral("99999"));
    EXPECT_EQ(text(exportRecords(*file, aligned)), "Naam  Aantal\r\n"
                                                   "a     7\r\n"
                                                   "b     99999\r\n"
                                                   "c     5\r\n"
                                                   "      100011\r\n");
}

TEST(Export, encodings_and_the_ansi_warning)
{
    const auto file = makeTextFile({"N"}, {{QStringLiteral("é € \u0141")}});
    ExportResult r = exportRecords(*file, preset(4, TextEncoding::Ansi));
    EXPECT_EQ(r.unencodable, QStringLiteral("\u0141")); // é and € are in Windows-1252
    // The letter that Windows-1252 cannot hold is written as "?" and reported in unencodable, so a
    // warning can name it.
    EXPECT_EQ(r.bytes, QByteArray("N\r\n\xE9 \x80 ?\r\n"));
    r = exportRecords(*file, preset(4, TextEncoding::Utf8));
    EXPECT_TRUE(r.unencodable.isEmpty());
    // UTF-8 output begins with its byte-order mark, and the UTF-16 output below begins with the
    // little-endian one.
    EXPECT_TRUE(r.bytes.startsWith("\xEF\xBB\xBF"));
    r = exportRecords(*file, preset(4, TextEncoding::Utf16));
    EXPECT_TRUE(r.bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(textcodec::decodeAs(r.bytes, TextEncoding::Utf16),
              QStringLiteral("N\r\né € \u0141\r\n"));
}

TEST(Export, selected_or_listed_records_in_grid_order)
{
    const auto file = makeTextFile({"N"}, {{"a"}, {"b"}, {"c"}});
    // Records are selected in reverse order, but the output still follows record order.
    file->records.RecordAt(3).SetSelected(true);
    file->records.RecordAt(1).SetSelected(true);
    ExportSettings s = preset(4, TextEncoding::Ansi);
    s.header = false;
    s.selectionOnly = true;
    EXPECT_EQ(text(exportRecords(*file, s)), "a\r\nc\r\n");
    s.selectionOnly = false;
    // recordIds lists record 2 before record 1, yet the export writes a then b, so record order
    // beats list order.
    s.recordIds = {file->records.RecordAt(2).RecID(), file->records.RecordAt(1).RecID()};
    EXPECT_EQ(text(exportRecords(*file, s)), "a\r\nb\r\n");
}

TEST(Export, html_escapes_values_captions_and_title)
{
    // The caption "A&&B" appears as "A&B", so a doubled ampersand is read as one literal ampersand
    // before escaping.
    const auto file = makeTextFile({"A&&B <x>", "Leeg"}, {{"<script>\"x\" & y</script>", ""}});
    ExportSettings s;
    s.format = ExportFormat::Html;
    s.title = QStringLiteral("a<b>&c");
    const QString html = text(exportRecords(*file, s), TextEncoding::Utf8);
    // The title gets a trailing blank before </title>, and an empty value becomes &nbsp; so its
    // cell still renders.
    EXPECT_TRUE(html.contains("<title>a&lt;b&gt;&amp;c </title>"));
    EXPECT_TRUE(html.contains("<td>A&amp;B &lt;x&gt;</td>"));
    EXPECT_TRUE(html.contains("<td>&lt;script&gt;&quot;x&quot; &amp; y&lt;/script&gt;</td>"));
    EXPECT_TRUE(html.contains("<td>&nbsp;</td>"));
    EXPECT_FALSE(html.contains("<script>"));
}

TEST(Export, html_cells_take_the_look_of_their_conditional_formatting)
{
    const auto file = makeTextFile({"N"}, {{"a"}, {"b"}});
    TVeldVoorwaarde rule;
    // The rule matches the value "b" in field 1; its flags turn on background and text colour, and
    // bold comes from its style.
    rule.source = 1;
    rule.value1 = QStringLiteral("b");
    rule.flags = TVeldVoorwaarde::kBackground | TVeldVoorwaarde::kTextColour;
    rule.background = 0x0080FF; // red in the low byte
    // Colours are stored with red in the low byte, so 0x0080FF is written as #ff8000 and 0xFF0000
    // as #0000ff.
    rule.textColour = 0xFF0000;
    rule.style = TVeldVoorwaarde::kBold;
    // The rule is stored in serialised form in printItems, where the HTML export picks it up.
    file->printItems.push_back(rule.write());
    ExportSettings s;
    s.format = ExportFormat::Html;
    const QString html = text(exportRecords(*file, s), TextEncoding::Utf8);
    // "a" does not match the rule, so its cell stays plain.
    EXPECT_TRUE(html.contains("<td>a</td>"));
    EXPECT_TRUE(
        html.contains("<td bgcolor=\"#ff8000\"><font color=\"#0000ff\"><b>b</b></font></td>"))
        << html.toStdString();
}

TEST(Export, xml_names_are_valid_and_unique_and_the_files_pass_xmllint)
{
    const auto file =
        makeTextFile({"Naam", "Naam.", "1e veld", "Naam_2", "&&"},
                     {{"a & b < c", QStringLiteral("ctrl\x01teken"), "é€", "x", "]]>"}});
    // Element names come from the captions and are kept unique. "Naam." ends as Naam_2, and the
    // real "Naam_2" then becomes Naam_2_2. "1e veld" gets a leading underscore and an underscore
    // for its blank, and "&&" falls back to Veld plus the field number.
    EXPECT_EQ(exchange::xmlElementNames(*file, {1, 2, 3, 4, 5}),
              QStringList({"Naam", "Naam_2", "_1e_veld", "Naam_2_2", "Veld5"}));
    ExportSettings s;
    s.format = ExportFormat::Xml;
    // Naming a style sheet makes writeExport also write uit.xsl beside the XML; the loop below
    // lints that file too.
    s.styleSheetName = QStringLiteral("uit.xsl");
    const ExportResult r = exportRecords(*file, s);
    ASSERT_TRUE(r.ok);
    const QString xml = text(r, TextEncoding::Utf8);
    EXPECT_TRUE(xml.contains("<Naam>a &amp; b &lt; c</Naam>"));
    // Character \x01 is not allowed in XML 1.0 and is written as a blank.
    EXPECT_TRUE(xml.contains("<Naam_2>ctrl teken</Naam_2>"));
    QTemporaryDir dir;
    QString message;
    ASSERT_TRUE(writeExport(r, dir.filePath("uit.xml"), &message)) << message.toStdString();
    for (const char* name : {"uit.xml", "uit.xsl"}) {
        QProcess lint;
        // xmllint --noout prints nothing for a well-formed file and exits nonzero otherwise.
        lint.start("xmllint", {"--noout", dir.filePath(name)});
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << name << lint.readAllStandardError().constData();
    }
}

TEST(Export, cancelled_export_writes_nothing)
{
    // 3000 rows make the export consult its progress callback, whose answer depends only on
    // whether any records are done yet. The result must be cancelled, not ok, and empty.
    std::vector<QStringList> rows(3000, QStringList{"x"});
    const auto file = makeTextFile({"N"}, rows);
    const ExportResult r =
        exportRecords(*file, preset(4), [](qint64 done, qint64) { return done == 0; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bytes.isEmpty());
}

// Memos and pictures are copied next to the HTML file under names made from the field's
// caption (never a path), and linked or shown from there.
TEST(Export, html_copies_memos_and_pictures_beside_the_file)
{
    QTemporaryDir dir;
    // Writes a small file in the temporary folder and returns its path, for sideFilePath to hand
    // out.
    const auto writeFile = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString memo = writeFile("m.lxm", "{\\rtf1 tekst}");
    const QString picture = writeFile("p.jpg", "jpeg");
    // Types 10 and 11 make fields 2 and 3 the memo and picture fields. The caption "../Notitie"
    // checks that its path part does not reach the copy names.
    auto file = makeTextFile({"Naam", "../Notitie", "Foto"}, {{"a"}, {"b"}}, {0, 10, 11});
    ExportSettings s;
    s.format = ExportFormat::Html;
    s.htmlFileName = dir.filePath(QStringLiteral("lijst.html"));
    s.pictureHeight = 40;
    // Maps a record index and field to the stored file. The picture of index 2 is reported as
    // absent, which leaves three copies: two memos and one picture.
    s.sideFilePath = [&](int index, int field) {
        if (index == 2 && field == 3)
            return QString(); // no picture
        return field == 2 ? memo : picture;
    };
    const ExportResult r = exportRecords(*file, s);
    ASSERT_TRUE(r.ok);
    const QString html = text(r, TextEncoding::Utf8);
    // Copy names join the HTML base name, the cleaned caption and a zero-based record number in
    // brackets; memos end in .rtf and pictures keep .jpg.
    EXPECT_TRUE(html.contains(u"<a href=\"lijst_Notitie_(0).rtf\">Notitie_(0)</a>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains(u"<a href=\"lijst_Notitie_(1).rtf\">"));
    // Pictures are shown inline at the given pictureHeight of 40.
    EXPECT_TRUE(html.contains(u"<img border=\"0\" src=\"lijst_Foto_(0).jpg\" height=\"40\">"));
    EXPECT_EQ(r.copies.size(), 3u);

    QString message;
    // writeExport writes the page and also the side copies, whose bytes must match their sources.
    ASSERT_TRUE(writeExport(r, s.htmlFileName, &message)) << message.toStdString();
    QFile copy(dir.filePath(QStringLiteral("lijst_Notitie_(1).rtf")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "{\\rtf1 tekst}");

    // A copy whose target name climbs out of the folder must make writeExport fail and must create
    // nothing outside the folder.
    ExportResult hostile = r;
    hostile.copies = {{memo, QStringLiteral("../weg.rtf")}};
    EXPECT_FALSE(writeExport(hostile, s.htmlFileName, &message));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("../weg.rtf"))));
}

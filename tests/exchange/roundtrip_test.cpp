/*
 * Tests text exchange end to end: exporting records and importing them back in-process, and the
 * command-line tool's import and export commands on a temporary .LX3 file. The in-process round
 * trip goes export, decode, guess the settings, read, then build a new file, and compares every
 * value. The CLI tests run the tool through runCli and check exit codes, standard output, error
 * text and the bytes written. Each CLI test starts from the two-record file the fixture saves.
 */
#include "clirun.h"
#include "core/addressfile.h"
#include "exchange/importtarget.h"
#include "exchangetestfile.h"
#include "storage/addressfilewriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Values that stress quoting: separators, quotes at the start and inside, CR LF runs with an empty
// line, a tab, non-ASCII letters, an empty value, blanks only and separator characters only.
const std::vector<QStringList> kAwkward = {
    {QStringLiteral("Jansen, J."), QStringLiteral("zegt \"hallo\"; of niet"),
     QStringLiteral("007")},
    {QStringLiteral("\"aan het begin"), QStringLiteral("regel 1\r\nregel 2\r\n\r\nregel 4"),
     QStringLiteral("a\tb")},
    {QStringLiteral("é ß €"), QString(), QStringLiteral("Straße 5, €12")},
    {QStringLiteral("  "), QStringLiteral("\"\""), QStringLiteral(";,")},
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Export then import gives the same records, for both CSV presets and every encoding.
TEST(RoundTrip, awkward_values_survive_export_then_import)
{
    const auto file = makeTextFile({"Naam", "Opmerking", "Code"}, kAwkward);
    for (const int preset : {3, 6})
        for (const TextEncoding enc :
             {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16}) {
            // Tags each failure with the preset times ten plus the encoding's enum value.
            SCOPED_TRACE(preset * 10 + int(enc));
            ExportSettings s;
            applyExportPreset(s, preset);
            s.encoding = enc;
            const ExportResult out = exportRecords(*file, s);
            ASSERT_TRUE(out.ok);
            // decode gets only the bytes, and guessSettings must work out the separator and
            // quoting from the text alone.
            const QString text = textcodec::decode(out.bytes).text;
            const ImportSettings guessed = textimport::guessSettings(text);
            const ImportRead in = textimport::read(text, guessed);
            ASSERT_TRUE(in.ok) << in.message.toStdString();
            ImportResult result;
            const auto back = importtarget::makeFile(in.table, guessed, &result);
            ASSERT_TRUE(back) << result.message.toStdString();
            ASSERT_EQ(back->fields.count(), 3);
            EXPECT_EQ(back->plainFieldName(3), "Code :");
            // The header line becomes field names, so only the data rows count as records; records
            // are numbered from 1.
            ASSERT_EQ(back->records.recordCount(), int(kAwkward.size()));
            for (size_t r = 0; r < kAwkward.size(); ++r)
                for (int f = 1; f <= 3; ++f) {
                    // Quoted, even blanks around a value come back.
                    const QString expected = kAwkward[r][f - 1];
                    EXPECT_EQ(back->records.RecordAt(int(r + 1)).VeldStr(f).toText(), expected)
                        << "row " << r << " field " << f;
                }
        }
}

class CliExchange : public ::testing::Test
{
protected:
    // Saves a file whose Nr field has type 26 and whose Naam and Plaats are text fields; Vos has
    // an empty town.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        lx3 = dir.filePath("adres.LX3");
        const auto file = makeTextFile({"&Nr :", "&Naam :", "&Plaats :"},
                                       {{"1", "Jansen", "Delft"}, {"2", "Vos", ""}}, {26, 0, 0});
        ASSERT_TRUE(SaveAddressFile(*file, lx3).ok);
    }
    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    QString lx3;
};

TEST_F(CliExchange, import_into_a_new_file_prints_counts)
{
    const QString in = write("in.csv", "Naam;Bedrag\n\"Jansen\";12,50\nVos;3\n");
    // Without --into a new file is made; the value 12,50 is stored as a number and dumps as
    // 12.5000.
    const CliRun r = runCli({"import", in, dir.filePath("nieuw.LX3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "records: 2\nfields: 2\n");
    const CliRun dump = runCli({"dump", dir.filePath("nieuw.LX3")});
    EXPECT_TRUE(dump.out.contains("\"2\": \"12.5000\"")) << dump.out.constData();
}

TEST_F(CliExchange, import_with_options_for_aligned_text)
{
    const QString in = write("in.prn", "Jansen    Delft\nVos       Gouda\n");
    // Aligned columns with no header row, read as ANSI, still give two fields and two records.
    const CliRun r = runCli({"import", in, dir.filePath("nieuw.LX3"), "--separator", "aligned",
                             "--no-header", "--encoding", "ansi"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "records: 2\nfields: 2\n");
}

TEST_F(CliExchange, import_into_merges_on_a_key_and_appends)
{
    const QString in = write("in.csv", "Plaats;Nr\nLeiden;2\nUtrecht;3\n");
    // Column 1 goes to field 3 and column 2 to field 1, merging on field 1: Nr 2 exists (Vos) and
    // is updated with Leiden, while Nr 3 is new and added with Utrecht.
    const CliRun r = runCli({"import", in, "--into", lx3, "--map", "1:3,2:1", "--merge-key", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "added: 1\nupdated: 1\n");
    const CliRun dump = runCli({"dump", lx3});
    EXPECT_TRUE(dump.out.contains("\"3\": \"Leiden\"")) << dump.out.constData();
    EXPECT_TRUE(dump.out.contains("\"3\": \"Utrecht\""));
    // Importing into an existing file leaves a .BAK copy beside it.
    EXPECT_TRUE(QFile::exists(dir.filePath("adres.BAK")));

    // Without --map the columns go to the fields of the same name.
    const QString named = write("named.csv", "Naam;Plaats\nPrins;Ede\n");
    const CliRun byName = runCli({"import", named, "--into", lx3});
    ASSERT_EQ(byName.exitCode, 0) << byName.err.constData();
    EXPECT_EQ(byName.out, "added: 1\nupdated: 0\n");
}

TEST_F(CliExchange, bad_input_is_refused_and_leaves_the_file_as_it_was)
{
    const QByteArray before = readAll(lx3);
    const QString ok = write("ok.csv", "a;b\n1;2\n");
    // 120 separators make 121 fields, over the limit of 100; the next file holds a single quoted
    // value of 8193 characters.
    const QString wide = write("wide.csv", QByteArray(120, ';') + "\n");
    const QString big = write("big.csv", "a;b\n\"" + QByteArray(8193, 'x') + "\";1\n");
    struct Case
    {
        const char* name;
        QStringList args;
        const char* error;
    };
    const Case cases[] = {
        {"missing_text",
         {"import", dir.filePath("geen.csv"), "--into", lx3},
         "Bestand niet gevonden."},
        {"map_to_missing_field",
         {"import", ok, "--into", lx3, "--map", "1:9"},
         "Doel veld 9 bestaat niet"},
        {"map_from_missing_column",
         {"import", ok, "--into", lx3, "--map", "5:1"},
         "Bron veld 5 bestaat niet"},
        {"bad_map", {"import", ok, "--into", lx3, "--map", "x"}, "Ongeldige koppeling"},
        {"too_many_fields",
         {"import", wide, "--into", lx3},
         "Record bevat teveel velden (max = 100), of"},
        {"quoted_value_too_large", {"import", big, "--into", lx3}, "Een te groot veld gevonden"},
        {"key_not_mapped",
         {"import", ok, "--into", lx3, "--map", "1:2", "--merge-key", "3"},
         "sleutelveld"},
        {"bad_separator", {"import", ok, "--into", lx3, "--separator", "pipe"}, "Gebruik:"},
        {"merge_on_id_without_id_column",
         {"import", ok, "--into", lx3, "--merge-key", "0"},
         "record ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.error)))
            << r.err.constData();
        // Each refused run must leave the bytes of the .LX3 file exactly as they were.
        EXPECT_EQ(readAll(lx3), before);
    }
}

TEST_F(CliExchange, export_formats_follow_the_extension)
{
    // The export format follows the extension; uit.xsl, which is linted below, is not among these
    // names, so one of these exports writes it.
    for (const char* name : {"uit.csv", "uit.txt", "uit.prn", "uit.html", "uit.xml"}) {
        SCOPED_TRACE(name);
        const CliRun r = runCli({"export", lx3, dir.filePath(name)});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }
    // The last line, 3,,, is the totals line of the numeric Nr field: 1 plus 2; the text columns
    // stay empty.
    EXPECT_EQ(readAll(dir.filePath("uit.csv")),
              "\"Nr\",\"Naam\",\"Plaats\"\r\n1,\"Jansen\",\"Delft\"\r\n2,\"Vos\",\r\n3,,\r\n");
    EXPECT_EQ(readAll(dir.filePath("uit.txt")),
              "Nr\tNaam\tPlaats\r\n1\tJansen\tDelft\r\n2\tVos\t\r\n3\t\t\r\n");
    for (const char* name : {"uit.xml", "uit.xsl"}) {
        QProcess lint;
        lint.start("xmllint", {"--noout", dir.filePath(name)});
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << name;
    }
    // Only the record with ID 1 (Vos) is exported, with preset 5 in UTF-8, so the file starts with
    // a BOM, uses ";", and its totals line reads 2.
    const CliRun ids = runCli({"export", lx3, dir.filePath("een.txt"), "--format", "csv",
                               "--preset", "5", "--encoding", "utf8", "--ids", "1"});
    ASSERT_EQ(ids.exitCode, 0) << ids.err.constData();
    EXPECT_EQ(readAll(dir.filePath("een.txt")), "\xEF\xBB\xBFNr;Naam;Plaats\r\n2;Vos;\r\n2;;\r\n");
    // An unknown ID, preset 8 and an export onto the source file itself each end with exit code 1.
    EXPECT_EQ(runCli({"export", lx3, dir.filePath("x.txt"), "--ids", "99"}).exitCode, 1);
    EXPECT_EQ(runCli({"export", lx3, dir.filePath("x.txt"), "--preset", "8"}).exitCode, 1);
    EXPECT_EQ(runCli({"export", lx3, lx3}).exitCode, 1);
}

TEST_F(CliExchange, export_then_import_round_trip_through_the_tool)
{
    const QString csv = dir.filePath("rond.csv");
    ASSERT_EQ(runCli({"export", lx3, csv}).exitCode, 0);
    const CliRun r = runCli({"import", csv, dir.filePath("terug.LX3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The totals line that closes an export with a numeric field comes back as a record.
    EXPECT_EQ(r.out, "records: 3\nfields: 3\n");
    const CliRun again = runCli({"export", dir.filePath("terug.LX3"), dir.filePath("terug.csv")});
    ASSERT_EQ(again.exitCode, 0);
    // The imported totals line is a real record, so the second export only extends the first one's
    // bytes.
    EXPECT_TRUE(readAll(dir.filePath("terug.csv")).startsWith(readAll(csv)));
}

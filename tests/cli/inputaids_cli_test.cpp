/*
 * Runs the command-line tool through runCli for three input aids: IBAN checking, holiday lists for
 * a year, and the choice list of a field in an address file. Each test pins exit codes and exact
 * stdout or stderr text, so any change to wording or order shows up here.
 */
#include "clirun.h"
#include "core/keuzeveld.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(InputAidsCli, iban_ok_or_error_bits)
{
    const CliRun ok = runCli({"iban", "nl91 abna 0417 1643 00"});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "ok: NL91ABNA0417164300\n");
    // Only the check digits differ from the accepted number above, so error 8 and exit code 1 come
    // from the checksum alone.
    const CliRun bad = runCli({"iban", "NL92ABNA0417164300"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "error 8: IBAN controlegetal of Reknr. incorrect!\n");
    const CliRun country = runCli({"iban", "QQ91ABNA0417164300"});
    EXPECT_TRUE(country.out.startsWith("error 10: Landcode onbekend")) << country.out.constData();
}

TEST(InputAidsCli, holidays_from_the_shipped_list_or_a_rules_file)
{
    const CliRun shipped = runCli({"holidays", "2025"});
    ASSERT_EQ(shipped.exitCode, 0) << shipped.err.constData();
    EXPECT_TRUE(shipped.out.startsWith("2025-01-01 Nieuwjaarsdag\n")) << shipped.out.constData();
    EXPECT_TRUE(shipped.out.contains("\n2025-04-21 Tweede Paasdag\n"));
    EXPECT_TRUE(shipped.out.contains("\n2025-04-26 Koningsdag\n"));
    EXPECT_TRUE(shipped.out.contains("\n2025-05-29 Hemelvaartsdag\n"));

    QTemporaryDir dir;
    const QString rules = dir.filePath(QStringLiteral("regels.cfg"));
    QFile f(rules);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Windows-1252: "é" is one byte.
    f.write("; eigen lijst\r\nKerst;2512\r\nF\xeate;#pasen+1\r\nKapot;#pasen+x\r\n");
    f.close();
    // Kerst;2512 gives 25 December and #pasen+1 the day after Easter, 1 April in 2024. Lines come
    // out sorted by date, not in file order, and the Windows-1252 name is printed as UTF-8.
    const CliRun own = runCli({"holidays", "2024", "--rules", rules});
    // The bad offset on the Kapot line makes the run exit 1, yet the valid lines are still
    // printed.
    EXPECT_EQ(own.exitCode, 1);
    EXPECT_EQ(own.out, QStringLiteral("2024-04-01 Fête\n2024-12-25 Kerst\n").toUtf8());
    EXPECT_TRUE(own.err.startsWith("Fout +x")) << own.err.constData();
    EXPECT_EQ(runCli({"holidays", "1500"}).exitCode, 1);
}

TEST(InputAidsCli, choices_in_display_order_with_hidden_marked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keuze.LX3"));
    auto file = makeTestFile({0, 25}, 1);
    // AddKeuze hands back ids in the order of adding (Rood 1, Groen 2, Blauw 3), and the true
    // passed for Groen marks it hidden.
    TKeuzeveld list(*file, 2, true);
    int a = 0, b = 0, c = 0;
    ASSERT_TRUE(list.AddKeuze(QStringLiteral("Rood"), a));
    ASSERT_TRUE(list.AddKeuze(QStringLiteral("Groen"), b, true));
    ASSERT_TRUE(list.AddKeuze(QStringLiteral("Blauw"), c));
    list.SaveVolgorde({c, a, b});
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    const CliRun r = runCli({"choices", path, "--field", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Lines follow the saved order rather than the ids, and the hidden entry keeps its place with
    // an extra column.
    EXPECT_EQ(r.out, "3\tBlauw\n1\tRood\n2\tGroen\tverborgen\n");
    EXPECT_EQ(runCli({"choices", path, "--field", "1"}).exitCode, 1);
}

} // namespace

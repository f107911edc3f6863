/*
 * Runs the command-line tool on a small saved address file and checks its exact standard output
 * and exit code for eval, template, stats, duplicates, birthdays, age and dump. The fixture builds
 * four records through CalcFixture, saves them in a temporary directory and keeps their record
 * IDs, so expected outputs can name records by index.
 */
#include "calcfixture.h"

#include "clirun.h"
#include "storage/addressfilewriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small file on disk: field 1 integer, 4 date, 7 text, 8 a general formula "{V1}*2".
class CalcCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("calc.LX3"));
        // Field 1 gets 3, 6, 9 and 12, so formula field 8 computes 6, 12, 18 and 24; record 4 has
        // an empty date.
        CalcFixture fx(4);
        const char* dates[] = {"19800102", "19901230", "20000601", ""};
        const char* names[] = {"Jansen", "Pietersen", "jansen", "Smit"};
        for (int i = 1; i <= 4; ++i) {
            fx.set(1, QString::number(i * 3), i);
            fx.set(4, QString::fromUtf8(dates[i - 1]), i);
            fx.set(7, QString::fromUtf8(names[i - 1]), i);
            // IDs are kept in record order, so id(i) gives the ID the tool prints for record i +
            // 1.
            ids.push_back(fx.rec(i).RecID());
        }
        fx.setFormula(8, QStringLiteral("{V1}*2"));
        ASSERT_TRUE(SaveAddressFile(*fx.file, path).ok);
    }
    QByteArray run(const QStringList& args, int expectedExit = 0)
    {
        const CliRun r = runCli(args);
        // On a wrong exit code the tool's standard error is printed to explain the failure.
        EXPECT_EQ(r.exitCode, expectedExit) << r.err.toStdString();
        return r.out;
    }
    QByteArray id(int i) const { return QByteArray::number(ids[size_t(i)]); }

    QTemporaryDir dir;
    QString path;
    std::vector<qint32> ids;
};

TEST_F(CalcCli, eval_and_template)
{
    EXPECT_EQ(run({"eval", path, "{V1}/4"}), "0.75\n");
    // ids[1] is the second record, where field 1 is 6, so {V8} is 12 and the output is 13.
    EXPECT_EQ(run({"eval", path, "--record", QString::number(ids[1]), "{V8}+1"}), "13\n");
    EXPECT_EQ(run({"eval", path, "--", "-2*3"}), "-6\n");
    // The unclosed bracket is fault 155, reported at 2, the index of "(".
    EXPECT_EQ(run({"eval", path, "1+(2"}, 1), "error 155 at 2\n");
    EXPECT_EQ(run({"eval", path, "--today", "2024-01-02", "{L4}"}), "44\n");
    EXPECT_EQ(run({"eval", path, "{C;1;2;\"ja\";\"nee\"}"}), "nee\n");
    // Record 3 has the text "jansen", field 8 = 9 * 2 = 18 and field 1 = 9.
    EXPECT_EQ(run({"template", path, "--record", QString::number(ids[2]), "{V7} [{V8}] {V1}"}),
              "jansen 18 9\n");
}

TEST_F(CalcCli, stats_duplicates_birthdays_age)
{
    // Worked: 3+6+9+12 = 30 and mean 7.5; squares give 9+36+81+144 = 270; population variance
    // 270/4 − 56.25 = 11.25; sample variance (270 − 225)/3 = 15.
    EXPECT_EQ(run({"stats", path, "--field", "1"}),
              "count: 4\ntotal: 30\nmean: 7.5\nmin: 3\nmax: 12\nsumsq: 270\npopvar: 11.25\n"
              "popdev: 3.3541019662496847\nsamplevar: 15\nsampledev: 3.872983346207417\n");
    // With one record only, all four variance and deviation lines print "-".
    EXPECT_EQ(run({"stats", path, "--field", "8", "--ids", QString::number(ids[0])}),
              "count: 1\ntotal: 6\nmean: 6\nmin: 6\nmax: 6\nsumsq: 36\npopvar: -\npopdev: -\n"
              "samplevar: -\nsampledev: -\n");
    // "Jansen" and "jansen" are listed as duplicates, so case is ignored; with --keep-one the
    // first of them is left out.
    EXPECT_EQ(run({"duplicates", path, "--fields", "7"}), id(0) + '\n' + id(2) + '\n');
    EXPECT_EQ(run({"duplicates", path, "--fields", "7", "--keep-one"}), id(2) + '\n');
    // From 28-12-2023 a seven-day window reaches 3 January, catching 30 December (record 2) before
    // 2 January (record 1).
    EXPECT_EQ(run({"birthdays", path, "--field", "4", "--days", "7", "--today", "2023-12-28"}),
              id(1) + '\n' + id(0) + '\n');
    EXPECT_EQ(run({"birthdays", path, "--field", "4", "--month", "6"}), id(2) + '\n');
    EXPECT_EQ(run({"age", "--options", "0x18", "--today", "2024-03-15", "15-03-2014"}),
              "10 jr, gefeliciteerd\n");
    // 31 February is not a date, so the tool exits with 1.
    run({"age", "--options", "0x18", "31-02-2014"}, 1);
}

TEST_F(CalcCli, dump_display_shows_formula_values)
{
    const QByteArray out = run({"dump", path, "--display"});
    EXPECT_TRUE(out.contains("\"8\": \"6\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("\"8\": \"24\"")) << out.toStdString();
}

} // namespace

/*
 * Drives the command-line tool through runCli to test clipboard copy and paste between address
 * files, and the fieldop command. Each test first builds files with the generate command and acts
 * on them with copy, paste or fieldop. It then reads the files back as JSON through the dump
 * command to compare field values. Checks cover the printed output, the exit code and the values
 * that changed.
 */
#include "clirun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parses the JSON from the dump command and returns its records array; a failed or unparsable dump
// gives an empty array, which makes the size checks fail plainly.
QJsonArray records(const QString& file)
{
    return QJsonDocument::fromJson(runCli({QStringLiteral("dump"), file}).out)
        .object()
        .value(QStringLiteral("records"))
        .toArray();
}

// Uses a fixed record count and seed so the content is the same on every run. The command's result
// is ignored, so a failure only shows up later as missing records.
QString generated(const QTemporaryDir& dir, const QString& name, int records, int seed)
{
    const QString file = dir.filePath(name);
    runCli({QStringLiteral("generate"), file, QStringLiteral("--records"), QString::number(records),
            QStringLiteral("--seed"), QString::number(seed)});
    return file;
}

} // namespace

TEST(ClipboardCli, copy_then_paste_into_another_file_prints_the_new_ids)
{
    QTemporaryDir dir;
    const QString a = generated(dir, QStringLiteral("a.LX3"), 3, 1);
    const QString b = generated(dir, QStringLiteral("b.LX3"), 2, 2);
    const CliRun copy =
        runCli({QStringLiteral("copy"), a, QStringLiteral("--ids"), QStringLiteral("2,0")});
    ASSERT_EQ(copy.exitCode, 0) << copy.err.constData();
    // The clipboard text opens with a fixed marker; the plain-text paste at the end shows that
    // paste refuses input without it.
    EXPECT_TRUE(copy.out.startsWith("#lX3$?"));
    const QString clip = dir.filePath(QStringLiteral("klembord.txt"));
    QFile out(clip);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The copied bytes are saved unchanged to a file, because paste reads its input through
    // --from.
    out.write(copy.out);
    out.close();

    const CliRun paste = runCli({QStringLiteral("paste"), b, QStringLiteral("--from"), clip});
    ASSERT_EQ(paste.exitCode, 0) << paste.err.constData();
    // b already holds two records, so the two pasted records are printed as the next ids, 2 and 3,
    // one per line.
    EXPECT_EQ(paste.out, QByteArray("2\n3\n"));
    const QJsonArray from = records(a);
    const QJsonArray to = records(b);
    ASSERT_EQ(to.size(), 4);
    const auto value = [](const QJsonArray& rs, int i, const char* field) {
        return rs[i]
            .toObject()
            .value(QStringLiteral("values"))
            .toObject()
            .value(QLatin1String(field));
    };
    // Only these field numbers are compared between each source record and its pasted copy; other
    // fields are not checked.
    for (const char* field : {"2", "3", "4", "9", "11"}) {
        EXPECT_EQ(value(to, 2, field), value(from, 2, field)) << field;
        EXPECT_EQ(value(to, 3, field), value(from, 0, field)) << field;
    }

    // Text that is not in the clipboard format pastes nothing and leaves the file alone.
    QFile other(clip);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // A semicolon-separated line ending in CR LF lacks the clipboard marker, so the paste must
    // fail and b must stay at four records.
    other.write("Jansen;Piet\r\n");
    other.close();
    EXPECT_NE(runCli({QStringLiteral("paste"), b, QStringLiteral("--from"), clip}).exitCode, 0);
    EXPECT_EQ(records(b).size(), 4);
}

TEST(ClipboardCli, fieldop_runs_over_given_or_all_records)
{
    QTemporaryDir dir;
    const QString a = generated(dir, QStringLiteral("a.LX3"), 4, 3);
    // Upper-cases field 6 only in the record with id 1, and the tool must report exactly one
    // changed record.
    const CliRun upper =
        runCli({QStringLiteral("fieldop"), a, QStringLiteral("--field"), QStringLiteral("6"),
                QStringLiteral("--op"), QStringLiteral("upper"), QStringLiteral("--ids"),
                QStringLiteral("1")});
    ASSERT_EQ(upper.exitCode, 0) << upper.err.constData();
    EXPECT_EQ(upper.out, QByteArray("changed: 1\n"));
    const QJsonArray rs = records(a);
    const auto town = [&rs](int i) {
        return rs[i]
            .toObject()
            .value(QStringLiteral("values"))
            .toObject()
            .value(QStringLiteral("6"))
            .toString();
    };
    // The changed town equals its own upper case while record 0's town does not, which shows the
    // operation kept to the listed id.
    EXPECT_EQ(town(1), town(1).toUpper());
    EXPECT_NE(town(0), town(0).toUpper());

    // Without --ids the replace runs over all records; record 0's current town is the search text,
    // matched as a whole word.
    const CliRun replace = runCli(
        {QStringLiteral("fieldop"), a, QStringLiteral("--field"), QStringLiteral("6"),
         QStringLiteral("--op"), QStringLiteral("replace"), QStringLiteral("--find"), town(0),
         QStringLiteral("--replace"), QStringLiteral("Ergens"), QStringLiteral("--whole-words")});
    ASSERT_EQ(replace.exitCode, 0);
    EXPECT_TRUE(replace.out.startsWith("changed: "));
    // Record 0 must now hold the replacement. Only the prefix of the change count is checked,
    // because other records may share that town.
    EXPECT_EQ(records(a)[0]
                  .toObject()
                  .value(QStringLiteral("values"))
                  .toObject()
                  .value(QStringLiteral("6")),
              QStringLiteral("Ergens"));

    // An operation that does not fit the field is refused with the program's message.
    const CliRun wrong =
        runCli({QStringLiteral("fieldop"), a, QStringLiteral("--field"), QStringLiteral("10"),
                QStringLiteral("--op"), QStringLiteral("upper")});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(wrong.err).contains(
        QStringLiteral("Kan gekozen bewerking niet uitvoeren in dit type veld.")));
}

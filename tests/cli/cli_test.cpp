/*
 * Runs the command-line tool through runCli on the sample address file, on copies of it or on
 * generated files, and checks exit codes, stdout and stderr. Commands that write must refuse
 * foreign extensions, existing files without --force, and files held by another program's lock,
 * and must leave the target unchanged when they refuse. Passwords reach the tool only through the
 * LUMIDEX_PASSWORD variable in the environment passed to runCli.
 */
#include "clirun.h"
#include "storage/lockfile.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// This is the sample file in the source tree; tests that change a file copy it into a temporary
// directory first.
const QString kSample = QStringLiteral(LUMIDEX_SOURCE_DIR "/data/Voorbeeld.LX3");

TEST(Cli, InfoOfTheSample)
{
    const CliRun r = runCli({QStringLiteral("info"), kSample});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QMap<QString, QString> info;
    // Each "key: value" line is split at the first ": ", and lines without one, or starting with
    // one, are skipped.
    for (const QByteArray& line : r.out.split('\n'))
        if (const qsizetype colon = line.indexOf(": "); colon > 0)
            info.insert(QString::fromUtf8(line.left(colon)), QString::fromUtf8(line.mid(colon + 2)));
    for (const char* key : {"version", "fileId", "fields", "records", "recordSize", "nextId",
                            "encrypted", "protection"})
        EXPECT_TRUE(info.contains(QLatin1String(key))) << key;
    EXPECT_EQ(info.value(QStringLiteral("version")), QStringLiteral("16"));
    EXPECT_EQ(info.value(QStringLiteral("fields")), QStringLiteral("9"));
    EXPECT_EQ(info.value(QStringLiteral("records")), QStringLiteral("50"));
    EXPECT_EQ(info.value(QStringLiteral("encrypted")), QStringLiteral("no"));
}

TEST(Cli, SampleIsRebuiltByteForByte)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    // The sample in the source tree must equal, byte for byte, what generate --sample writes.
    ASSERT_EQ(runCli({QStringLiteral("generate"), out, QStringLiteral("--sample")}).exitCode, 0);
    QFile a(out), b(kSample);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll())
        << "data/Voorbeeld.LX3 is not what `lumidex-cli generate --sample` makes";
}

TEST(Cli, DumpShowsEachTypeInItsForm)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gen.LX3"));
    // Forty records are generated with seed 3, and the dump must then report nextId 40 and 11
    // fields.
    ASSERT_EQ(runCli({QStringLiteral("generate"), file, QStringLiteral("--records"),
                   QStringLiteral("40"), QStringLiteral("--seed"), QStringLiteral("3")})
                  .exitCode,
              0);
    const CliRun r = runCli({QStringLiteral("dump"), file});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QJsonParseError error;
    const QJsonObject doc = QJsonDocument::fromJson(r.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(doc.value(QStringLiteral("version")).toInt(), 16);
    EXPECT_EQ(doc.value(QStringLiteral("nextId")).toInt(), 40);
    const QJsonArray fields = doc.value(QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), 11);
    const QJsonObject name = fields[1].toObject();
    EXPECT_EQ(name.value(QStringLiteral("number")).toInt(), 2);
    EXPECT_EQ(name.value(QStringLiteral("name")).toString(), QStringLiteral("&Naam :"));
    EXPECT_EQ(name.value(QStringLiteral("type")).toInt(), 0);
    const QJsonArray records = doc.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 40);
    // Money values are dumped as text with exactly four decimals, such as "-12.5000".
    const QRegularExpression moneyForm(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    for (const QJsonValue& rv : records) {
        const QJsonObject values = rv.toObject().value(QStringLiteral("values")).toObject();
        ASSERT_EQ(values.size(), 11);
        EXPECT_TRUE(values.value(QStringLiteral("1")).isDouble());  // last edited, DOS date
        EXPECT_TRUE(values.value(QStringLiteral("2")).isString());  // text
        EXPECT_EQ(values.value(QStringLiteral("3")).toString().size(), 8); // date text
        EXPECT_TRUE(values.value(QStringLiteral("10")).isDouble()); // integer
        EXPECT_TRUE(moneyForm.match(values.value(QStringLiteral("11")).toString()).hasMatch());
        // The remark field comes out with no 0xFF characters, and any line break in it is written
        // as CRLF.
        const QString remark = values.value(QStringLiteral("9")).toString();
        EXPECT_FALSE(remark.contains(QChar(0xFF)));
        if (remark.contains(u'\n')) {
            EXPECT_TRUE(remark.contains(QStringLiteral("\r\n")));
        }
    }
}

TEST(Cli, ValidatePrintsTheStoredValueOrTheMessage)
{
    struct Case
    {
        const char* field;
        const char16_t* text;
        int exitCode;
        const char* out;
    };
    // Valid input prints "ok:" with the value as it would be stored, so 1-3-1950 becomes 19500301.
    // Invalid input exits 1 with "error", followed by a code only when the check has a message of
    // its own.
    const Case cases[] = {
        {"5", u"1234ab", 0, "ok: \"1234 AB\"\n"},
        {"3", u"1-3-1950", 0, "ok: \"19500301\"\n"},
        {"3", u"30-02-1950", 1, "error 50: Ongeldige datum! Datum opmaak is dag-maand-jaar\n"},
        {"2", u"Jansen, Piet", 0, "ok: \"Jansen, Piet\"\n"},
        // Checks without a message of their own print no code.
        {"1", u"x", 1, "error: Veld"},
        {"12", u"x", 1, "error: Veld 12 bestaat niet."},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli({QStringLiteral("validate"), kSample, QLatin1String(c.field),
                                 QString::fromUtf16(c.text)});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.field;
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.constData();
    }
}

TEST(Cli, NewFiles)
{
    QTemporaryDir dir;
    const QString basic = dir.filePath(QStringLiteral("basis.LX3"));
    // A basic file has 9 fields and one record with ID 0, so the next ID is 1.
    ASSERT_EQ(runCli({QStringLiteral("new"), basic, QStringLiteral("--basic")}).exitCode, 0);
    const QJsonObject doc =
        QJsonDocument::fromJson(runCli({QStringLiteral("dump"), basic}).out).object();
    EXPECT_EQ(doc.value(QStringLiteral("fields")).toArray().size(), 9);
    const QJsonArray records = doc.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("id")).toInt(), 0);
    EXPECT_EQ(doc.value(QStringLiteral("nextId")).toInt(), 1);

    const CliRun empty = runCli({QStringLiteral("new"), dir.filePath(QStringLiteral("leeg.LX3")),
                                 QStringLiteral("--empty")});
    // --empty fails and leaves no file behind.
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("leeg.LX3"))));

    const QString like = dir.filePath(QStringLiteral("zelfde.LX3"));
    // --like copies the sample's field layout but starts with a single record.
    ASSERT_EQ(runCli({QStringLiteral("new"), like, QStringLiteral("--like"), kSample}).exitCode, 0);
    const QJsonObject copy =
        QJsonDocument::fromJson(runCli({QStringLiteral("dump"), like}).out).object();
    EXPECT_EQ(copy.value(QStringLiteral("fields")), QJsonDocument::fromJson(
        runCli({QStringLiteral("dump"), kSample}).out).object().value(QStringLiteral("fields")));
    EXPECT_EQ(copy.value(QStringLiteral("records")).toArray().size(), 1);
}

TEST(Cli, ProtectTakesThePasswordFromTheEnvironmentOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("geheim.LX3"));
    QFile::copy(kSample, file);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the password in the environment, the written bytes contain neither a sample value nor
    // the password, and no .BAK copy is made.
    env.insert(QStringLiteral("LUMIDEX_PASSWORD"), QStringLiteral("sesam open"));
    ASSERT_EQ(runCli({QStringLiteral("protect"), file, QStringLiteral("--mode"), QStringLiteral("3"),
                      QStringLiteral("--encrypt")},
                     false, env)
                  .exitCode,
              0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("Amsterdam"));
    EXPECT_FALSE(bytes.contains("sesam"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("geheim.BAK")))); // no plain copy

    // Without the password the file cannot be read, and a wrong one gets the refusal message. The
    // right one shows the file as encrypted with protection 3.
    const CliRun without = runCli({QStringLiteral("info"), file});
    EXPECT_EQ(without.exitCode, 1);
    QProcessEnvironment wrong = env;
    wrong.insert(QStringLiteral("LUMIDEX_PASSWORD"), QStringLiteral("sesam dicht"));
    const CliRun refused = runCli({QStringLiteral("info"), file}, false, wrong);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QByteArray("Toegang geweigerd, wachtwoord is niet correct\n"));
    const CliRun info = runCli({QStringLiteral("info"), file}, false, env);
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains("encrypted: yes"));
    EXPECT_TRUE(info.out.contains("protection: 3"));
    const CliRun dump = runCli({QStringLiteral("dump"), file}, false, env);
    EXPECT_TRUE(dump.out.contains("Amsterdam"));

    // Mode 0 with the right password writes the file back unencrypted, so info then works without
    // one.
    ASSERT_EQ(runCli({QStringLiteral("protect"), file, QStringLiteral("--mode"), QStringLiteral("0")},
                     false, env)
                  .exitCode,
              0);
    EXPECT_TRUE(runCli({QStringLiteral("info"), file}).out.contains("encrypted: no"));
}

// Returns an empty array when the file cannot be opened.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Cli, CommandsThatWriteRespectTheLockOfARunningProgram)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Open.LX3"));
    ASSERT_TRUE(QFile::copy(kSample, file));
    const QByteArray before = bytesOf(file);
    // A lock held under the name "collega" makes every writer below fail. Each prints the in-use
    // message naming that holder, and the file keeps its bytes.
    LockFile program(QStringLiteral("collega"));
    ASSERT_EQ(program.acquire(file), LockFile::Result::Held);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMIDEX_PASSWORD"), QStringLiteral("sesam open"));
    // Each writer targets the locked file: rewriting it in place, copying onto it, sorting onto
    // it, protecting it, or making it new with --force.
    const QList<QStringList> writers = {
        {QStringLiteral("resave"), file, file},
        {QStringLiteral("resave"), kSample, file},
        {QStringLiteral("sort"), kSample, QStringLiteral("--field"), QStringLiteral("2"),
         QStringLiteral("--out"), file},
        {QStringLiteral("protect"), file, QStringLiteral("--mode"), QStringLiteral("2")},
        {QStringLiteral("new"), file, QStringLiteral("--basic"), QStringLiteral("--force")},
    };
    for (const QStringList& args : writers) {
        const CliRun r = runCli(args, false, env);
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("Bestand reeds in gebruik, alleen lees rechten!"))
            << r.err.constData();
        EXPECT_TRUE(r.err.contains("collega")) << r.err.constData();
    }
    EXPECT_EQ(bytesOf(file), before);
    program.release();
    // Once the lock is released, the same resave succeeds.
    EXPECT_EQ(runCli({QStringLiteral("resave"), file, file}).exitCode, 0);
}

TEST(Cli, WrittenNamesAreAddressFiles)
{
    QTemporaryDir dir;
    // Another extension is refused; none gets ".LX3", as the program's save gives it.
    const CliRun txt =
        runCli({QStringLiteral("resave"), kSample, dir.filePath(QStringLiteral("uit.txt"))});
    EXPECT_EQ(txt.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("uit.txt"))));
    // The extensions .LX0, .LX4 and .BAK are refused as targets as well.
    for (const char* name : {"uit.LX0", "uit.LX4", "uit.BAK"})
        EXPECT_EQ(
            runCli({QStringLiteral("resave"), kSample, dir.filePath(QLatin1String(name))}).exitCode,
            1)
            << name;
    // A name without an extension is written as uit.LX3, and no file named plain "uit" appears.
    ASSERT_EQ(
        runCli({QStringLiteral("resave"), kSample, dir.filePath(QStringLiteral("uit"))}).exitCode,
        0);
    EXPECT_EQ(runCli({QStringLiteral("info"), dir.filePath(QStringLiteral("uit.LX3"))}).exitCode,
              0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("uit"))));

    // "new" keeps an existing file unless told otherwise, and never empties its own example.
    const QString existing = dir.filePath(QStringLiteral("uit.LX3"));
    const QByteArray before = bytesOf(existing);
    EXPECT_EQ(runCli({QStringLiteral("new"), existing, QStringLiteral("--basic")}).exitCode, 1);
    // --like naming the target itself is refused even with --force, and the file keeps its bytes.
    EXPECT_EQ(runCli({QStringLiteral("new"), existing, QStringLiteral("--like"), existing,
                      QStringLiteral("--force")})
                  .exitCode,
              1);
    EXPECT_EQ(bytesOf(existing), before);
    EXPECT_EQ(runCli({QStringLiteral("new"), existing, QStringLiteral("--basic"),
                      QStringLiteral("--force")})
                  .exitCode,
              0);
    EXPECT_NE(bytesOf(existing), before);
    // No files with the .LX0 or .3Lq extensions may be left in the directory.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({QStringLiteral("*.LX0"), QStringLiteral("*.3Lq")}, QDir::Files)
                    .isEmpty());
}

TEST(Cli, InputChecksRefuseWhatTheyCannotRead)
{
    // A condition on a field the file does not have.
    const CliRun filter = runCli(
        {QStringLiteral("filter"), kSample, QStringLiteral("--cond"), QStringLiteral("{V999}=x")});
    EXPECT_EQ(filter.exitCode, 1);
    EXPECT_TRUE(filter.out.isEmpty());
    EXPECT_TRUE(filter.err.contains("bestaat niet")) << filter.err.constData();
    // A date field with a criterion that is no date.
    const CliRun select =
        runCli({QStringLiteral("select"), kSample, QStringLiteral("--field"), QStringLiteral("3"),
                QStringLiteral("--crit"), QStringLiteral("abc")});
    EXPECT_EQ(select.exitCode, 1);
    EXPECT_TRUE(select.out.isEmpty());
    EXPECT_TRUE(select.err.startsWith("Ongeldige datum!")) << select.err.constData();

    // Group separators only where grouping puts them; every code printed is a message.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gen.LX3"));
    // The generated file has an integer field 10, which the number checks below use.
    ASSERT_EQ(
        runCli({QStringLiteral("generate"), file, QStringLiteral("--records"), QStringLiteral("3")})
            .exitCode,
        0);
    // A point counts as a group separator only before groups of exactly three digits after a
    // leading group. So 1.234 gives 1234 and 123.456 gives 123456, while "1.5", "1.2.3", "1234.5"
    // and ".123" are refused.
    const struct
    {
        const char* text;
        const char* out;
    } numbers[] = {{"1.234", "ok: 1234\n"}, {"123.456", "ok: 123456\n"}, {"1.5", "error: "},
                   {"1.2.3", "error: "},    {"1234.5", "error: "},       {".123", "error: "}};
    for (const auto& n : numbers) {
        const CliRun r =
            runCli({QStringLiteral("validate"), file, QStringLiteral("10"), QLatin1String(n.text)});
        EXPECT_TRUE(r.out.startsWith(n.out)) << n.text << ": " << r.out.constData();
    }
    const CliRun date = runCli(
        {QStringLiteral("validate"), kSample, QStringLiteral("3"), QStringLiteral("31-31-1950")});
    // Whatever code the date error prints must be one the message command knows, so message exits
    // 0 for it.
    const QRegularExpressionMatch code =
        QRegularExpression(QStringLiteral("^error (\\d+):")).match(QString::fromUtf8(date.out));
    ASSERT_TRUE(code.hasMatch()) << date.out.constData();
    EXPECT_EQ(runCli({QStringLiteral("message"), code.captured(1)}).exitCode, 0);
}

TEST(Cli, UnknownCommandAndBadArguments)
{
    // An unknown command, info without a file and a record count that is no number all exit 1, and
    // the last also writes to stderr.
    EXPECT_EQ(runCli({QStringLiteral("bestaatniet")}).exitCode, 1);
    EXPECT_EQ(runCli({QStringLiteral("info")}).exitCode, 1);
    const CliRun r = runCli({QStringLiteral("generate"), QStringLiteral("x.LX3"), QStringLiteral("--records"),
                       QStringLiteral("veel")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

} // namespace

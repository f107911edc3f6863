// Rewriting address files with the command-line tool: a second rewrite changes nothing, and the
// values read from the rewritten file are those of the original.

#include "core/addressfile.h"
#include "core/clock.h"
#include "lx3builder.h"
#include "storage/addressfilereader.h"

#include "clirun.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Field = Lx3Builder::Field;

// Gives an empty array when the file can't be opened, so a missing file and an empty one look the
// same; the Rewrite test therefore rejects an empty B before comparing it with C.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the open works and every byte is written. A short write counts as failure, and
// fromBuilder then returns an empty path, which makes the Rewrite test skip that source.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Removes the text from the first "version" key up to, but not including, the next comma. Example:
// `"version": 15, "x"` becomes `, "x"`, so two dumps that differ only in that value compare equal.
// Later occurrences are left in place.
QByteArray withoutVersion(QByteArray dump)
{
    const qsizetype at = dump.indexOf("\"version\": ");
    if (at >= 0)
        dump.remove(at, dump.indexOf(',', at) - at);
    return dump;
}

/// Equal dumps, or a failure that shows where they part.
testing::AssertionResult sameDump(const QByteArray& a, const QByteArray& b)
{
    if (a == b)
        return testing::AssertionSuccess();
    // Stops at the first byte that differs. When one dump is a prefix of the other, i ends at the
    // shorter length, which is where the longer one goes on.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // The excerpt starts up to 80 bytes before the difference and runs 160 bytes, clamped at the
    // start. A difference at byte 30 shows bytes 0–159 of each dump; one at byte 500 shows bytes
    // 420–579.
    const qsizetype from = qMax<qsizetype>(0, i - 80);
    return testing::AssertionFailure()
           << "dumps differ at byte " << i << ":\n  before: " << a.mid(from, 160).toStdString()
           << "\n  after:  " << b.mid(from, 160).toStdString();
}

// ---- builder files

Lx3Builder everyType()
{
    // Adds one field per type code listed, each with its own width, flags or barcode block, and
    // keeps each returned index so the records below can address the fields by name.
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("&Naam :")));
    const int memo = b.addField(Field(7).named(QStringLiteral("Opmerking")));
    const int code = b.addField(Field(38).named(QStringLiteral("Code")).withBarcodeBlock());
    const int ja = b.addField(Field(3).named(QStringLiteral("Lid")));
    const int oud = b.addField(Field(1).withWidth(2).named(QStringLiteral("Oud")));
    const int keuze = b.addField(Field(24).withWidth(8).named(QStringLiteral("Keuzes")));
    const int getal = b.addField(Field(26).named(QStringLiteral("Getal")));
    const int teller = b.addField(Field(30).named(QStringLiteral("Teller")));
    const int reeel = b.addField(Field(27).named(QStringLiteral("Reëel")));
    const int geld = b.addField(Field(28).named(QStringLiteral("Geld")));
    const int datum = b.addField(Field(33).withWidth(9).named(QStringLiteral("Datum")));
    const int tijd = b.addField(Field(34).withFlags1(0x04).named(QStringLiteral("Tijd")));
    const int postcode = b.addField(Field(37).withWidth(8).named(QStringLiteral("Postcode")));
    const int dbl = b.addField(Field(56).named(QStringLiteral("Bewerkt")));
    // Five records whose values depend on r, so odd and even rows differ. Memo text is empty in
    // even rows. The ja value is 0 when r is a multiple of 3. keuze is 1 shifted by 13·r, reaching
    // 2^52 at r=4. For r=1: memo holds three lines with an empty one between, ja is 129, keuze is
    // 8192 and getal is -1000003.
    for (int r = 0; r < 5; ++r) {
        Lx3Builder::Record& rec = b.addRecord(r * 3);
        rec.values = {{naam, QStringLiteral("Persoon %1 — Zoë").arg(r)},
                      {memo, r % 2 ? QStringLiteral("eerste regel\nSecond line\n\nna lege regel")
                                   : QString()},
                      {code, QStringLiteral("87%1").arg(r * 1111)},
                      {ja, qint64(r % 3 == 0 ? 0 : 128 + r % 2)},
                      {oud, r % 2 ? QStringLiteral("J") : QStringLiteral("N")},
                      {keuze, qint64(1) << (r * 13)},
                      {getal, qint64(-r * 1000003)},
                      {teller, qint64(r + 1)},
                      {reeel, 0.1 * r - 1e-7},
                      {geld, qint64(r) * 123456789},
                      {datum, QStringLiteral("1999123%1").arg(r)},
                      {tijd, qint64(r * 3725)},
                      {postcode, QStringLiteral("%1 AB").arg(1000 + r)},
                      {dbl, 44000.25 + r}};
    }
    return b;
}

Lx3Builder sixtyFieldsWithEverything()
{
    Lx3Builder b;
    b.setAllSections(true);
    for (int i = 1; i <= 60; ++i) {
        // Fields 3, 6, …, 60 get type 26 and all others type 0. Field 10 is therefore a type-0
        // global and field 51 a type-26 global, which matches the text and the integer the global
        // record gives them below.
        Field f(i % 3 == 0 ? 26 : 0);
        f.named(QStringLiteral("Veld %1").arg(i));
        if (i == 10 || i == 51)
            f.makeGlobal();
        b.addField(f);
    }
    b.setChosenCopy({1, 2, 60, 255});
    b.setChosenPrint({55, 3});
    for (int r = 0; r < 4; ++r) {
        Lx3Builder::Record& rec = b.addRecord(r + 10);
        // Integer fields always get i·100+r. Text fields are left empty when i+r is a multiple of
        // 4. In record r=0, fields 4 and 8 are empty, while field 12 is an integer holding 1200.
        for (int i = 1; i <= 60; ++i)
            if (i % 3 == 0)
                rec.values[i] = qint64(i * 100 + r);
            else if ((i + r) % 4 != 0)
                rec.values[i] = QStringLiteral("w%1.%2").arg(r).arg(i);
        // Row heights 0, 5, 10 and 15, so the first record also carries a zero height through the
        // rewrite.
        rec.rowHeight = qint16(r * 5);
    }
    // The global record only sets the two fields marked global: field 10 as text and field 51 as
    // an integer.
    b.globalRecord().values = {{10, QStringLiteral("Gedeeld")}, {51, qint64(5151)}};
    b.setRowHeights(16);
    return b;
}

Lx3Builder masterLinks()
{
    Lx3Builder b;
    const int firma = b.addField(Field(0).named(QStringLiteral("Firma")).makeMaster());
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    b.addRecord(26).values = {{firma, QStringLiteral("Moeder BV")}};
    Lx3Builder::Record& child = b.addRecord(27);
    child.values = {{naam, QStringLiteral("Piet")}};
    child.lines = {{3, QStringLiteral("$0000001A<00000001")}};
    return b;
}

Lx3Builder storedLayoutDiffers()
{
    Lx3Builder b = everyType();
    // Values sit at offsets of an older layout with a removed field in front.
    int offset = 12;
    for (int i = 1; i <= b.fieldCount(); ++i) {
        const int size = Lx3Builder::fixedSize(b.field(i));
        if (size == 0)
            continue;
        b.field(i).atStoredOffset(offset);
        offset += size;
    }
    b.setRecordSize(offset);
    return b;
}

Lx3Builder version15()
{
    Lx3Builder b = everyType();
    // Same content as everyType with only the version set. The Rewrite test strips the version
    // from both dumps, so this case compares values only.
    b.setVersion(15);
    return b;
}

Lx3Builder withGaps()
{
    Lx3Builder b = masterLinks();
    b.setGapBeforeFieldTable(40);
    b.setGapBeforeRecords(33);
    return b;
}

struct Source
{
    // Used as the gtest parameter name, so it may hold only letters, digits and underscores.
    const char* name;
    /// Writes file A into the folder and returns its path; empty: not available.
    std::function<QString(const QTemporaryDir&)> make;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Source& c, std::ostream* os)
{
    *os << c.name;
}

// The builder runs inside each test, not at registration. Each run writes a.LX3 into that test's
// own temporary folder.
std::function<QString(const QTemporaryDir&)> fromBuilder(Lx3Builder (*make)())
{
    return [make](const QTemporaryDir& dir) {
        const QString path = dir.filePath(QStringLiteral("a.LX3"));
        Lx3Builder b = make();
        return writeBytes(path, b.build()) ? path : QString();
    };
}

// Unlike fromBuilder, this always returns the path. A failing generate run is recorded by
// EXPECT_EQ, and the later resave then fails on whatever file is there.
std::function<QString(const QTemporaryDir&)> generated(const QStringList& options)
{
    return [options](const QTemporaryDir& dir) {
        const QString path = dir.filePath(QStringLiteral("a.LX3"));
        const CliRun run = runCli(QStringList{QStringLiteral("generate"), path} + options);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return path;
    };
}

class Rewrite : public testing::TestWithParam<Source>
{
};

TEST_P(Rewrite, SecondRewriteIsIdenticalAndValuesSurvive)
{
    // A is resaved to B, and B is resaved to C. B must equal C byte for byte, and the dumps of A
    // and C must agree apart from the version.
    QTemporaryDir dir;
    const QString a = GetParam().make(dir);
    if (a.isEmpty())
        GTEST_SKIP() << "source not available";
    const QString b = dir.filePath(QStringLiteral("b.LX3"));
    const QString c = dir.filePath(QStringLiteral("c.LX3"));
    // The second pass reads the writer's own output, so comparing B with C shows whether a file in
    // the writer's form comes back unchanged.
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}}) {
        const CliRun run = runCli({QStringLiteral("resave"), from, to});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    const QByteArray bytesB = readBytes(b);
    // If both outputs failed to read, B and C would both be empty and compare equal, so an empty B
    // is rejected first.
    ASSERT_FALSE(bytesB.isEmpty());
    EXPECT_TRUE(bytesB == readBytes(c)) << "B and C differ";

    const CliRun dumpA = runCli({QStringLiteral("dump"), a});
    const CliRun dumpC = runCli({QStringLiteral("dump"), c});
    ASSERT_EQ(dumpA.exitCode, 0) << dumpA.err.toStdString();
    ASSERT_EQ(dumpC.exitCode, 0) << dumpC.err.toStdString();
    // The version is the one the file had when read; everything else must be the same.
    EXPECT_TRUE(sameDump(withoutVersion(dumpA.out), withoutVersion(dumpC.out)));
}

QString sampleFile(const QTemporaryDir&)
{
    // Returns an empty path when the shipped sample isn't under the source folder, and the test
    // then skips.
    const QString path = QStringLiteral(LUMIDEX_SOURCE_DIR "/data/Voorbeeld.LX3");
    return QFile::exists(path) ? path : QString();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, Rewrite,
    testing::Values(
        Source{"every_type", fromBuilder(everyType)},
        Source{"sixty_fields_global_row_heights_all_sections",
               fromBuilder(sixtyFieldsWithEverything)},
        Source{"master_links", fromBuilder(masterLinks)},
        Source{"stored_layout_differs", fromBuilder(storedLayoutDiffers)},
        Source{"version_15", fromBuilder(version15)},
        Source{"gaps_before_field_table_and_records", fromBuilder(withGaps)},
        Source{"generated_50", generated({QStringLiteral("--records"), QStringLiteral("50"),
                                          QStringLiteral("--seed"), QStringLiteral("7")})},
        Source{"generated_1000", generated({QStringLiteral("--records"), QStringLiteral("1000"),
                                            QStringLiteral("--seed"), QStringLiteral("12345")})},
        Source{"generated_empty", generated({QStringLiteral("--records"), QStringLiteral("0")})},
        Source{"generated_sample", generated({QStringLiteral("--sample")})},
        Source{"shipped_sample", sampleFile}),
    [](const testing::TestParamInfo<Source>& p) { return std::string(p.param.name); });

// ---- a file already in the writer's form

class CurrentForm : public testing::TestWithParam<Source>
{
};

TEST_P(CurrentForm, IsRewrittenByteForByte)
{
    QTemporaryDir dir;
    // There is no empty-path check here, so these sources must always build. Only the three
    // builder sources are used, without changed layout, version or gaps; the Rewrite test checks
    // the others.
    const QString a = GetParam().make(dir);
    const QString b = dir.filePath(QStringLiteral("b.LX3"));
    const CliRun run = runCli({QStringLiteral("resave"), a, b});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray before = readBytes(a);
    const QByteArray after = readBytes(b);
    // Sizes are compared first. The loop then stops at the first differing offset and reports it,
    // instead of printing two whole files.
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        ASSERT_EQ(uchar(after[i]), uchar(before[i])) << "first difference at offset " << i;
}

INSTANTIATE_TEST_SUITE_P(Sources, CurrentForm,
                         testing::Values(Source{"every_type", fromBuilder(everyType)},
                                         Source{"sixty_fields_global_row_heights_all_sections",
                                                fromBuilder(sixtyFieldsWithEverything)},
                                         Source{"master_links", fromBuilder(masterLinks)}),
                         [](const testing::TestParamInfo<Source>& p) {
                             return std::string(p.param.name);
                         });

// ---- global field without its global record, followed by row heights

TEST(Rewrite, MissingGlobalRecordDoesNotTakeTheRowHeights)
{
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    // Both global fields are declared, but setWriteGlobalRecord(false) below leaves out the record
    // that would hold their values, so the row heights directly follow the records.
    const int club = b.addField(Field(0).named(QStringLiteral("Club")).makeGlobal());
    const int jaar = b.addField(Field(26).named(QStringLiteral("Jaar")).makeGlobal());
    // Heights chosen so that the row heights would also parse as a global record of this
    // record size (4 + 4 bytes, a text length of 4, 4 text bytes).
    const qint16 heights[] = {18, 0, 4, 0, 20, 21, 22, 23, 24, 25};
    for (int r = 0; r < 10; ++r) {
        Lx3Builder::Record& rec = b.addRecord(r);
        rec.values = {{naam, QStringLiteral("Lid %1").arg(r)}};
        rec.rowHeight = heights[r];
    }
    b.setWriteGlobalRecord(false);
    b.setRowHeights(16);
    const QByteArray bytes = b.build();
    // Confirms the builder really wrote no global record, so the test runs the case it is named
    // for.
    ASSERT_EQ(b.layout().globalRecord, -1);

    auto check = [&](const QByteArray& file, const char* which) {
        SCOPED_TRACE(which);
        const LoadResult r = readAddressFile(file);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        const AddressFile& f = *r.file;
        ASSERT_EQ(f.records.recordCount(), 10);
        // All ten heights, including the zeros, must be read as row heights, and not used up as a
        // global record.
        EXPECT_TRUE(f.rowHeightsValid);
        EXPECT_EQ(f.rowLineHeight, 16);
        for (int i = 0; i < 10; ++i) {
            const TGegevens& rec = f.records.RecordAt(i + 1);
            EXPECT_EQ(rec.CelHoogte, heights[i]) << i;
            EXPECT_EQ(rec.VeldStr(naam).toText(), QStringLiteral("Lid %1").arg(i));
            // With no global record, the global text field reads as empty and the global integer
            // reads as 0 in every record.
            EXPECT_EQ(rec.VeldStr(club).toText(), QString());
            EXPECT_EQ(rec.VeldStr(jaar).toInteger(), 0);
        }
    };
    // The in-memory bytes are checked before any resave, so a reader fault is not mistaken for a
    // writer fault.
    check(bytes, "original");

    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.LX3"));
    const QString rb = dir.filePath(QStringLiteral("b.LX3"));
    const QString rc = dir.filePath(QStringLiteral("c.LX3"));
    ASSERT_TRUE(writeBytes(a, bytes));
    // Only the exit code is checked here. check then reads B, B must equal C, and the dumps of A
    // and C are compared in full, version included.
    ASSERT_EQ(runCli({QStringLiteral("resave"), a, rb}).exitCode, 0);
    ASSERT_EQ(runCli({QStringLiteral("resave"), rb, rc}).exitCode, 0);
    check(readBytes(rb), "rewritten");
    EXPECT_TRUE(readBytes(rb) == readBytes(rc));
    EXPECT_TRUE(sameDump(runCli({QStringLiteral("dump"), a}).out,
                         runCli({QStringLiteral("dump"), rc}).out));
}

} // namespace

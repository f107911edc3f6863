// Damaged, truncated and hostile address files: the reader refuses them with a message, never
// crashes and never allocates by a count it has not checked against the file.

#include "core/addressfile.h"
#include "core/clock.h"
#include "lx3builder.h"
#include "storage/addressfilereader.h"

#include "clirun.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace {

using Field = Lx3Builder::Field;

// A fixed now of 1 June 2026 at 12:00, so every header date check against today gives the same
// answer on every run. The created_after_today case below relies on it by writing the next day.
const FixedClock kClock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));

// Every read in this file goes through here, so the reader sees kClock rather than the machine's
// time.
LoadResult read(const QByteArray& bytes)
{
    ReadOptions options;
    options.clock = &kClock;
    return readAddressFile(bytes, options);
}

/// A small file that touches every part of the layout before the records: all optional
/// sections, a barcode block, text and fixed values.
Lx3Builder smallFile()
{
    Lx3Builder b;
    b.setAllSections(true);
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    const int nr = b.addField(Field(26).named(QStringLiteral("Nummer")));
    // The barcode block adds one more part to the layout, so truncation and patching also reach
    // that code.
    const int code = b.addField(Field(38).named(QStringLiteral("Code")).withBarcodeBlock());
    const int datum = b.addField(Field(33).withWidth(9).named(QStringLiteral("Datum")));
    // Exactly three records are built; record_count_one_too_many below claims four against these
    // three.
    for (int r = 0; r < 3; ++r) {
        Lx3Builder::Record& rec = b.addRecord(r);
        rec.values = {{naam, QStringLiteral("Naam %1").arg(r)},
                      {nr, qint64(r * 7)},
                      {code, QStringLiteral("87123%1").arg(r)},
                      {datum, QStringLiteral("2020010%1").arg(r + 1)}};
    }
    return b;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failing ASSERT in a void helper returns only from this helper, not from the calling test,
    // so the caller goes on with whatever was written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Passes only when the tool exits with 1, prints nothing on stdout and writes one non-blank stderr
// line ending in a newline. A second line of any kind fails the newline count, and the output is
// printed on failure.
void expectOneLineError(const CliRun& run)
{
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_FALSE(run.err.trimmed().isEmpty());
    EXPECT_TRUE(run.err.endsWith('\n'));
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
}

// Either refusal kind is accepted, since a patched header may be judged not an address file before
// any section is read. A refusal must still carry a message and no file object.
void expectRefused(const LoadResult& r)
{
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error == LoadError::Damaged || r.error == LoadError::NotAddressFile)
        << int(r.error);
    EXPECT_FALSE(r.message.trimmed().isEmpty());
    EXPECT_EQ(r.file, nullptr);
}

// ---- truncation

TEST(Damage, EveryPrefixOfASmallFileIsRefused)
{
    Lx3Builder b = smallFile();
    const QByteArray bytes = b.build();
    ASSERT_TRUE(read(bytes).ok());
    // Cuts run from 0 bytes up to one byte short of the whole file; the whole file itself was
    // shown to load just above.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        const LoadResult r = read(bytes.left(n));
        // ASSERT stops at the first accepted prefix instead of reporting every later one.
        ASSERT_FALSE(r.ok()) << "prefix of " << n << " of " << bytes.size() << " bytes";
        ASSERT_FALSE(r.message.trimmed().isEmpty()) << "prefix of " << n << " bytes";
    }
}

TEST(Damage, APartialGlobalRecordIsRefused)
{
    // Without its global record a file is still whole (older writers left it out), but a
    // global record that was cut off is damage, not a missing record.
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    const int club = b.addField(Field(0).named(QStringLiteral("Club")).makeGlobal());
    const int jaar = b.addField(Field(26).named(QStringLiteral("Jaar")).makeGlobal());
    b.addRecord(0).values = {{naam, QStringLiteral("Anna")}};
    b.addRecord(1).values = {{naam, QStringLiteral("Bram")}};
    b.globalRecord().values = {{club, QStringLiteral("De Eendracht")}, {jaar, qint64(2024)}};
    const QByteArray bytes = b.build();
    // globalRecord is the offset where the global record begins, so a cut there keeps both
    // ordinary records and drops the global record entirely, which must still load.
    const qsizetype recordsEnd = b.layout().globalRecord;
    ASSERT_TRUE(read(bytes).ok());
    ASSERT_TRUE(read(bytes.left(recordsEnd)).ok());
    QList<qsizetype> accepted; // bytes of the global record left when the file was accepted
    // Every longer cut short of the full size leaves part of the global record. Accepted lengths
    // are collected, not asserted one by one, so a single failure lists them all.
    for (qsizetype n = recordsEnd + 1; n < bytes.size(); ++n)
        if (read(bytes.left(n)).ok())
            accepted.append(n - recordsEnd);
    EXPECT_TRUE(accepted.isEmpty())
        << "accepted with only these global record bytes: "
        << testing::PrintToString(std::vector<qsizetype>(accepted.begin(), accepted.end()));
}

// ---- data behind what the header describes

// A record count lower than the real one, bytes behind the last section, a cut-off row-height
// block: each is refused, so that a save can never drop what the reader did not take in.
TEST(Damage, DataTheReaderDidNotTakeInIsRefused)
{
    // Fifty records make a lower count claim possible. count overrides the stored record count
    // only when given, and rowHeights adds the row-height block with value 16.
    auto build = [](bool rowHeights, std::optional<qint32> count) {
        Lx3Builder b;
        const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
        for (int r = 0; r < 50; ++r)
            b.addRecord(r).values = {{naam, QStringLiteral("Lid %1").arg(r)}};
        if (rowHeights)
            b.setRowHeights(16);
        if (count)
            b.setRecordCount(*count);
        return b.build();
    };
    // Both unpatched variants must load, so each case below fails for its one change alone.
    ASSERT_TRUE(read(build(false, std::nullopt)).ok());
    ASSERT_TRUE(read(build(true, std::nullopt)).ok());
    // The 1, 49 and 40 counts leave records behind the claimed number. The junk cases append bytes
    // past the last section. row_heights_missing chops 4 + 2 × 50 = 104 bytes off the end.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"count_50_as_1", build(false, 1)},
        {"count_50_as_49", build(false, 49)},
        {"count_lower_with_row_heights", build(true, 40)},
        {"junk_after_records", build(false, std::nullopt) + QByteArray("\x01\x02\x03", 3)},
        {"junk_after_row_heights", build(true, std::nullopt) + QByteArray(1, '\0')},
        {"row_heights_cut_off", build(true, std::nullopt).chopped(1)},
        {"row_heights_missing", build(true, std::nullopt).chopped(4 + 2 * 50)},
    };
    // One folder serves all cases and the same in and out names are reused, so the out check also
    // depends on no earlier case having left that file behind.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = read(c.bytes);
        // Damaged is required here, not NotAddressFile, because the header of each case is left
        // whole.
        EXPECT_EQ(r.error, LoadError::Damaged);
        EXPECT_FALSE(r.message.isEmpty());
        // Nor does the command-line tool write a copy that lacks them.
        const QString in = dir.filePath(QStringLiteral("in.LX3"));
        const QString out = dir.filePath(QStringLiteral("uit.LX3"));
        writeFile(in, c.bytes);
        // resave must refuse the same bytes, and it must not create the output file at all.
        expectOneLineError(runCli({QStringLiteral("resave"), in, out}));
        EXPECT_FALSE(QFile::exists(out));
    }
}

// ---- hostile counts, lengths and offsets

struct HostileCase
{
    const char* name;
    // The patch gets the builder's layout as well, so it can find section offsets that depend on
    // the built content.
    std::function<void(QByteArray&, const Lx3Builder::Layout&)> patch;
};

// gtest calls this overload to print a parameter in messages; without it the struct would be shown
// as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class Hostile : public testing::TestWithParam<HostileCase>
{
};

TEST_P(Hostile, IsRefusedWithoutAHugeAllocation)
{
    Lx3Builder b = smallFile();
    QByteArray bytes = b.build();
    // The layout comes from the unpatched build. Each patch overwrites bytes in place and keeps
    // the size, so those offsets still point at the same fields.
    GetParam().patch(bytes, b.layout());
    expectRefused(read(bytes));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vijandig.LX3"));
    writeFile(path, bytes);
    // The same patched bytes go through the command-line info command, which must end with one
    // error line, not a crash.
    expectOneLineError(runCli({QStringLiteral("info"), path}, true));
}

using L = Lx3Builder::Layout;
// The largest qint32. It is used as a count, length or offset far past the few hundred bytes of
// smallFile.
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

void setI32(QByteArray& b, qsizetype at, qint32 v)
{
    Lx3Builder::putI32(b, at, v);
}
// The offset just past the first record's fixed-size part; the text_length_past_the_end case
// writes a 32-bit text length there.
qsizetype firstTextLength(const L& at)
{
    return at.recordStarts[0] + at.recordSize;
}

// Test names come from each case's name. gtest requires them to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile,
    testing::Values(
        HostileCase{"field_count_zero", [](QByteArray& b, const L&) { b[5] = 0; }},
        HostileCase{"field_count_200", [](QByteArray& b, const L&) { b[5] = char(200); }},
        HostileCase{"field_count_beyond_the_table", [](QByteArray& b, const L&) { b[5] = 100; }},
        HostileCase{"record_size_below_the_id",
                    [](QByteArray& b, const L&) { Lx3Builder::putU16(b, 6, 2); }},
        HostileCase{"record_size_huge",
                    [](QByteArray& b, const L&) { Lx3Builder::putU16(b, 6, 65535); }},
        HostileCase{"record_count_huge", [](QByteArray& b, const L&) { setI32(b, 8, kMax); }},
        HostileCase{"record_count_at_the_limit",
                    [](QByteArray& b, const L&) { setI32(b, 8, 4999999); }},
        HostileCase{"record_count_one_too_many", [](QByteArray& b, const L&) { setI32(b, 8, 4); }},
        HostileCase{"file_info_length_huge",
                    [](QByteArray& b, const L& at) { setI32(b, at.fileInfo, kMax); }},
        HostileCase{"file_info_length_past_the_end",
                    [](QByteArray& b, const L& at) {
                        // The length is set to every byte from the length field to the end of the
                        // file. Because that count includes the field's own 4 bytes, the data
                        // after it is 4 bytes short.
                        setI32(b, at.fileInfo, qint32(b.size() - at.fileInfo));
                    }},
        HostileCase{"text_length_past_the_end",
                    [](QByteArray& b, const L& at) { setI32(b, firstTextLength(at), 1000000); }},
        HostileCase{"last_text_length_one_too_long",
                    [](QByteArray& b, const L& at) {
                        // The offset of the last record's text length, the same slot
                        // firstTextLength finds for the first record.
                        const qsizetype len = at.recordStarts.back() + at.recordSize;
                        // The size of the file, minus this offset, minus the 4-byte field, plus
                        // one. With 1000 bytes and the field at 900 that gives 97, one more than
                        // the 96 bytes left.
                        setI32(b, len, qint32(b.size() - len - 4 + 1));
                    }},
        HostileCase{"print_item_count_huge",
                    [](QByteArray& b, const L& at) { setI32(b, at.printItems + 4, kMax); }},
        HostileCase{"print_item_count_negative",
                    [](QByteArray& b, const L& at) { setI32(b, at.printItems + 4, -1); }},
        HostileCase{"print_item_size_wrong",
                    [](QByteArray& b, const L& at) { setI32(b, at.printItems + 8, 85); }},
        HostileCase{"index_count_huge",
                    [](QByteArray& b, const L& at) { setI32(b, at.index, kMax); }},
        HostileCase{"index_count_negative",
                    [](QByteArray& b, const L& at) { setI32(b, at.index, -5); }},
        HostileCase{"option_store_length_huge",
                    [](QByteArray& b, const L& at) { setI32(b, at.optionStore, kMax); }},
        HostileCase{"option_store_length_past_the_end",
                    [](QByteArray& b, const L& at) {
                        // The same construction as file_info_length_past_the_end: the length
                        // counts its own 4 bytes and so runs 4 bytes past the end.
                        setI32(b, at.optionStore, qint32(b.size() - at.optionStore));
                    }},
        HostileCase{"field_table_offset_outside",
                    [](QByteArray& b, const L&) { setI32(b, 116, kMax - 16); }},
        HostileCase{"records_offset_outside",
                    [](QByteArray& b, const L&) {
                        // The top bit of byte 45 is set together with the offset, so the patched
                        // offset at 40 is the one the reader has to follow.
                        setI32(b, 40, kMax - 16);
                        b[45] = char(uchar(b[45]) | 0x80); // records do not follow directly
                    }},
        HostileCase{"records_offset_negative",
                    [](QByteArray& b, const L&) {
                        // A negative offset instead of a huge one, with the same bit set.
                        setI32(b, 40, -1);
                        b[45] = char(uchar(b[45]) | 0x80);
                    }}),
    [](const testing::TestParamInfo<HostileCase>& p) { return std::string(p.param.name); });

// ---- headers that are not plausible

struct HeaderCase
{
    const char* name;
    std::function<void(QByteArray&)> patch;
};

// Prints the case name in gtest messages, as the PrintTo for HostileCase does.
void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class Implausible : public testing::TestWithParam<HeaderCase>
{
};

TEST_P(Implausible, UnknownVersionWithoutAPlausibleHeaderIsNotAnAddressFile)
{
    Lx3Builder b = smallFile();
    // Both dates lie well before kClock, and the change date comes after the creation date, so the
    // built header passes every date rule.
    b.setCreated(QDateTime(QDate(2016, 2, 3), QTime(9, 0)));
    b.setChanged(QDateTime(QDate(2019, 3, 1), QTime(8, 0)));
    QByteArray bytes = b.build();
    // Byte 4 holds the file version, as the expected message text shows. Set to 17 here, an
    // unknown version, the file is judged by how plausible its header looks.
    bytes[4] = 17;
    ASSERT_TRUE(read(bytes).ok()); // plausible as built
    GetParam().patch(bytes);
    const LoadResult r = read(bytes);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, LoadError::NotAddressFile);
    // The refusal must name the version found, in the form the message uses.
    EXPECT_TRUE(r.message.contains(QStringLiteral("Bestandsversie= 17")))
        << r.message.toStdString();
}

// A DOS date-time at midnight of the given day, written by the cases below into the creation slot
// at 16 or the change slot at 20.
qint32 dos(int y, int m, int d)
{
    return Lx3Builder::dosDateTime(QDateTime(QDate(y, m, d), {}));
}

// Each case breaks one header rule: 0 or 101 fields, 0 or 5000000 records, a zero date, creation
// on 2 June 2026 (the day after kClock), or a change on 2 February 2016, one day before creation.
INSTANTIATE_TEST_SUITE_P(
    Headers, Implausible,
    testing::Values(
        HeaderCase{"no_fields", [](QByteArray& b) { b[5] = 0; }},
        HeaderCase{"too_many_fields", [](QByteArray& b) { b[5] = 101; }},
        HeaderCase{"no_records", [](QByteArray& b) { Lx3Builder::putI32(b, 8, 0); }},
        HeaderCase{"too_many_records", [](QByteArray& b) { Lx3Builder::putI32(b, 8, 5000000); }},
        HeaderCase{"no_creation_date", [](QByteArray& b) { Lx3Builder::putI32(b, 16, 0); }},
        HeaderCase{"created_after_today",
                   [](QByteArray& b) { Lx3Builder::putI32(b, 16, dos(2026, 6, 2)); }},
        HeaderCase{"no_change_date", [](QByteArray& b) { Lx3Builder::putI32(b, 20, 0); }},
        HeaderCase{"changed_before_created",
                   [](QByteArray& b) { Lx3Builder::putI32(b, 20, dos(2016, 2, 2)); }}),
    [](const testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.name); });

TEST(Damage, BytesOfAnotherKindAreNotAnAddressFile)
{
    const QByteArray text =
        QByteArray("Dit is een gewone tekst en geen kaartenbak.\r\n").repeated(20);
    // An empty array, 125 and 4096 zero bytes, plain text lines and 300 bytes of 0xFF. Each must
    // be NotAddressFile, never Damaged.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(125, '\0'), QByteArray(4096, '\0'),
                                    text, QByteArray(300, char(0xFF))}) {
        const LoadResult r = read(bytes);
        EXPECT_FALSE(r.ok()) << bytes.size();
        // The first 8 bytes in hex tell which input failed.
        EXPECT_EQ(r.error, LoadError::NotAddressFile) << bytes.left(8).toHex().toStdString();
        EXPECT_FALSE(r.message.isEmpty());
    }
}

// ---- the command-line tool

TEST(Damage, CliReportsUnreadableFilesOnOneLineAndExitsWithOne)
{
    QTemporaryDir dir;
    const QByteArray valid = smallFile().build();
    struct Input
    {
        const char* name;
        QString file;
        std::optional<QByteArray> bytes; // unset: the file does not exist
    };
    // Each input must fail with info, dump and resave. wrong_extension holds valid bytes under a
    // .txt name, and missing is never written.
    const Input inputs[] = {
        {"not_an_address_file", QStringLiteral("tekst.LX3"),
         QByteArray("Boodschappen:\nbrood\nkaas\n").repeated(10)},
        {"empty", QStringLiteral("leeg.LX3"), QByteArray()},
        {"truncated", QStringLiteral("half.LX3"), valid.left(valid.size() / 2)},
        {"cut_in_the_last_record", QStringLiteral("bijna.LX3"), valid.left(valid.size() - 1)},
        {"missing", QStringLiteral("bestaat-niet.LX3"), std::nullopt},
        {"wrong_extension", QStringLiteral("goed.txt"), valid},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        const QString path = dir.filePath(in.file);
        // With bytes unset, the path is left absent, so the commands meet a file that does not
        // exist.
        if (in.bytes)
            writeFile(path, *in.bytes);
        for (const char* command : {"info", "dump"})
            expectOneLineError(runCli({QString::fromLatin1(command), path}, true));
        const QString out = dir.filePath(QStringLiteral("uit.LX3"));
        // The same out path is used for every input, and it is checked after each resave, so any
        // input that produced output fails at its own round.
        expectOneLineError(runCli({QStringLiteral("resave"), path, out}, true));
        EXPECT_FALSE(QFile::exists(out));
    }
    // The cap itself leaves room for an ordinary file.
    const QString good = dir.filePath(QStringLiteral("goed.LX3"));
    writeFile(good, valid);
    // The valid bytes under an LX3 name must give exit code 0 from info.
    EXPECT_EQ(runCli({QStringLiteral("info"), good}, true).exitCode, 0);
}

} // namespace

// Address files made byte by byte by Lx3Builder, read by the reader: every value must come out
// where the stored layout puts it.

#include "core/addressfile.h"
#include "core/clock.h"
#include "lx3builder.h"
#include "storage/addressfilereader.h"

#include "clirun.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Field = Lx3Builder::Field;
using Value = Lx3Builder::Value;

// A fixed moment passed to the reader through ReadOptions, so that a read never depends on the
// real time.
const FixedClock kClock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));

/// A value as one comparable line, so that a mismatch names kind and value.
std::string show(const FieldValue& v)
{
    // Each kind gets its own prefix, so an integer 3 and a text "3" never compare equal.
    switch (v.kind()) {
    case FieldValue::Kind::Empty:
        return "empty";
    case FieldValue::Kind::Text:
        return "text:" + v.toText().toStdString();
    case FieldValue::Kind::Integer:
        return "int:" + std::to_string(v.toInteger());
    case FieldValue::Kind::Real: {
        char buf[40];
        // Seventeen significant digits tell any two distinct doubles apart, so a real that is off
        // in its last bit still shows as a mismatch.
        std::snprintf(buf, sizeof buf, "real:%.17g", v.toReal());
        return buf;
    }
    case FieldValue::Kind::Money:
        return "money:" + std::to_string(v.moneyRaw());
    }
    // Reached only if kind() returns a value outside the listed enumerators.
    return "?";
}

// Every test reads through here, so each load sees the same fixed clock.
LoadResult read(const QByteArray& bytes)
{
    ReadOptions options;
    options.clock = &kClock;
    return readAddressFile(bytes, options);
}

// ---- every stored type at its place

struct TypeCase
{
    const char* name;
    // The number given to Field picks the stored type the case name describes; the with... calls
    // change its width, flags or settings block.
    Field field;
    Value stored;
    // Can differ from stored: big_text stores "\n" and reads back "\r\n", and time_seconds stores
    // 12*3600+34*60+56 = 45296 seconds and reads back the text "12:34".
    FieldValue expected;
};

TEST(ReaderFixture, EveryStoredTypeReadsItsValue)
{
    // Builder's DOS-style packing of a date-time; the created_dos and edited_dos cases expect that
    // same raw integer back, not a decoded date.
    const qint32 dos = Lx3Builder::dosDateTime(QDateTime(QDate(2021, 7, 14), QTime(16, 45, 30)));
    // Order matters: case i becomes field i+1, and the barcode case must stay fourth for the check
    // at the end.
    const TypeCase cases[] = {
        {"text", Field(0), QStringLiteral("Jansen, Anna"),
         FieldValue::text(QStringLiteral("Jansen, Anna"))},
        {"big_text_with_line_breaks", Field(7), QStringLiteral("regel 1\nregel 2\nregel 3"),
         FieldValue::text(QStringLiteral("regel 1\r\nregel 2\r\nregel 3"))},
        {"digits", Field(32), QStringLiteral("0201234567"),
         FieldValue::text(QStringLiteral("0201234567"))},
        {"barcode_with_settings_block", Field(38).withBarcodeBlock(),
         QStringLiteral("8712345678906"), FieldValue::text(QStringLiteral("8712345678906"))},
        {"text_outside_latin1", Field(64), QStringLiteral("Zoë → Łódź €"),
         FieldValue::text(QStringLiteral("Zoë → Łódź €"))},
        {"old_yes_no", Field(1).withWidth(2), QStringLiteral("J"),
         FieldValue::text(QStringLiteral("J"))},
        {"old_no_yes", Field(2).withWidth(2), QStringLiteral("N"),
         FieldValue::text(QStringLiteral("N"))},
        {"logic_yes", Field(3), qint64(129), FieldValue::integer(129)},
        {"logic_no", Field(4), qint64(128), FieldValue::integer(128)},
        {"check_box_unset", Field(5), qint64(0), FieldValue::integer(0)},
        {"read_only_mark", Field(99), qint64(129), FieldValue::integer(129)},
        {"memo_state", Field(10), qint64(2), FieldValue::integer(2)},
        {"bit_set_32", Field(24).withWidth(4), qint64(0x80000005), FieldValue::integer(0x80000005)},
        {"bit_set_64", Field(24).withWidth(8), qint64(0x8000000000000001),
         FieldValue::integer(qint64(0x8000000000000001))},
        {"bit_set_64_by_choice_count", Field(24).withWidth(20).withValue32(40),
         qint64(0x0000010000000001), FieldValue::integer(0x0000010000000001)},
        {"choice", Field(25), qint64(3), FieldValue::integer(3)},
        {"integer", Field(26), qint64(-123456), FieldValue::integer(-123456)},
        {"counter_up", Field(30), qint64(42), FieldValue::integer(42)},
        {"counter_down", Field(31), qint64(-7), FieldValue::integer(-7)},
        {"extended", Field(27), 1234.5, FieldValue::real(1234.5)},
        {"money", Field(28), qint64(12345678), FieldValue::money(12345678)},
        {"date_text", Field(33).withWidth(9), QStringLiteral("20240229"),
         FieldValue::text(QStringLiteral("20240229"))},
        {"time_text", Field(34).withWidth(6), QStringLiteral("12:34"),
         FieldValue::text(QStringLiteral("12:34"))},
        {"time_seconds", Field(34).withFlags1(0x04), qint64(12 * 3600 + 34 * 60 + 56),
         FieldValue::text(QStringLiteral("12:34"))},
        {"created_dos", Field(35), qint64(dos), FieldValue::integer(dos)},
        {"edited_dos", Field(36), qint64(dos), FieldValue::integer(dos)},
        {"postcode", Field(37).withWidth(8), QStringLiteral("1234 AB"),
         FieldValue::text(QStringLiteral("1234 AB"))},
        {"double", Field(50), 3.25, FieldValue::real(3.25)},
        {"created_double", Field(55), 45000.5, FieldValue::real(45000.5)},
        {"edited_double", Field(56), -1.5, FieldValue::real(-1.5)},
    };
    Lx3Builder b;
    // addField numbers fields from 1 in the order they are added.
    for (const TypeCase& c : cases)
        b.addField(c.field);
    // Two records: the first with every value, the second empty, so that a value that lands at
    // a wrong offset shows up in one of them.
    Lx3Builder::Record& full = b.addRecord(5);
    // values is keyed by field number, so case i goes into field i+1.
    for (int i = 0; i < int(std::size(cases)); ++i)
        full.values[i + 1] = cases[i].stored;
    // Record 9 gets no values at all.
    b.addRecord(9);

    const LoadResult r = read(b.build());
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    const AddressFile& f = *r.file;
    // RecordAt is 1-based and follows the order of addRecord, not the IDs 5 and 9.
    ASSERT_EQ(f.records.recordCount(), 2);
    EXPECT_EQ(f.records.RecordAt(1).RecID(), 5);
    EXPECT_EQ(f.records.RecordAt(2).RecID(), 9);
    // The reader must arrive at the same record size the builder computed from the field types and
    // widths.
    EXPECT_EQ(f.header.recordSize(), b.computedRecordSize());
    // The builder writes offsets that match its computed layout, so nothing has to be moved.
    EXPECT_FALSE(r.layoutChanged);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(show(f.records.RecordAt(1).VeldStr(i + 1)), show(cases[i].expected));
        // On failure the streamed text shows what the empty record produced instead.
        EXPECT_TRUE(f.records.RecordAt(2).VeldLeeg(i + 1, 0x1))
            << show(f.records.RecordAt(2).VeldStr(i + 1));
    }
    // The barcode case is field 4; its settings block must be readable through the field list.
    EXPECT_TRUE(f.fields.barcode(4).has_value());
}

// ---- 80-bit extended and money values

TEST(ReaderFixture, ExtendedAndMoneyValuesReadExactly)
{
    // Builds the 10 bytes of an x87 80-bit extended value: eight mantissa bytes low byte first,
    // then sign and exponent low byte first; for example minus_two sets the sign bit 0x8000 on
    // exponent 0x4000, 2^1 with mantissa 1.0.
    auto raw80 = [](quint64 mantissa, quint16 signExponent) {
        QByteArray b;
        for (int i = 0; i < 8; ++i)
            b.append(char((mantissa >> (8 * i)) & 0xFF));
        b.append(char(signExponent & 0xFF)).append(char(signExponent >> 8));
        return b;
    };
    // stored is either ten raw bytes from raw80 or a double the builder encodes itself.
    struct RealCase
    {
        const char* name;
        Value stored;
        double expected;
    };
    const RealCase reals[] = {
        {"one", raw80(0x8000000000000000ull, 0x3FFF), 1.0},
        {"minus_two", raw80(0x8000000000000000ull, 0xC000), -2.0},
        // The 0.1 another program stores has 64 mantissa bits; it reads as the nearest double.
        {"tenth_full_precision", raw80(0xCCCCCCCCCCCCCCCDull, 0x3FFB), 0.1},
        {"rounds_up_to_two", raw80(0xFFFFFFFFFFFFFFFFull, 0x3FFF), 2.0},
        {"large_integer", 123456789012345.0, 123456789012345.0},
        {"small_fraction", -0.000123, -0.000123},
        {"huge", 1.5e300, 1.5e300},
        {"tiny", 2.5e-300, 2.5e-300},
        {"smallest_subnormal_double", std::numeric_limits<double>::denorm_min(),
         std::numeric_limits<double>::denorm_min()},
        {"zero", 0.0, 0.0},
    };
    struct MoneyCase
    {
        const char* name;
        qint64 raw;
        // Money is the raw integer shown with four decimals: 1234567890 is dumped as
        // "123456.7890".
        const char* dumped;
    };
    const MoneyCase monies[] = {
        {"zero", 0, "\"0.0000\""},
        {"one_ten_thousandth", 1, "\"0.0001\""},
        {"minus_half", -5000, "\"-0.5000\""},
        {"ordinary", 1234567890, "\"123456.7890\""},
        {"largest", std::numeric_limits<qint64>::max(), "\"922337203685477.5807\""},
        {"smallest", std::numeric_limits<qint64>::min(), "\"-922337203685477.5808\""},
    };
    // Record i takes reals[i] and, while i is below the money count, monies[i], so the real list
    // must be at least as long.
    static_assert(std::size(reals) >= std::size(monies));
    Lx3Builder b;
    // addField returns the field number used as key in values and in VeldStr.
    const int real = b.addField(Field(27).named(QStringLiteral("Bedrag reëel")));
    const int money = b.addField(Field(28).named(QStringLiteral("Saldo")));
    for (int i = 0; i < int(std::size(reals)); ++i) {
        Lx3Builder::Record& rec = b.addRecord(i);
        rec.values[real] = reals[i].stored;
        // Records past the money list carry no money value.
        if (i < int(std::size(monies)))
            rec.values[money] = monies[i].raw;
    }
    const QByteArray bytes = b.build();
    const LoadResult r = read(bytes);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    for (int i = 0; i < int(std::size(reals)); ++i) {
        SCOPED_TRACE(reals[i].name);
        // Record IDs start at 0 here, but RecordAt still counts from 1.
        const FieldValue v = r.file->records.RecordAt(i + 1).VeldStr(real);
        ASSERT_EQ(v.kind(), FieldValue::Kind::Real);
        // EXPECT_EQ on doubles: the 80-bit value must round to exactly the expected double.
        EXPECT_EQ(v.toReal(), reals[i].expected); // exact, not near
    }
    for (int i = 0; i < int(std::size(monies)); ++i) {
        SCOPED_TRACE(monies[i].name);
        // Compared through show, so both the Money kind and the raw integer must match.
        EXPECT_EQ(show(r.file->records.RecordAt(i + 1).VeldStr(money)),
                  show(FieldValue::money(monies[i].raw)));
    }

    // The command-line dump shows the same values.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bedragen.LX3"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // Runs the command-line tool on the file written from the same bytes.
    const CliRun dump = runCli({QStringLiteral("dump"), path});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // The money field is field 2; the dump prints it as a quoted four-decimal string.
    for (const MoneyCase& m : monies)
        EXPECT_TRUE(dump.out.contains(QByteArray("\"2\": ") + m.dumped)) << m.name;
    // Reals are unquoted; the trailing comma makes sure "0.1" is the whole value and not the start
    // of a longer number.
    EXPECT_TRUE(dump.out.contains("\"1\": 0.1,")) << dump.out.toStdString();
    EXPECT_TRUE(dump.out.contains("\"1\": 123456789012345,")) << dump.out.toStdString();
}

// ---- field count: label layout size and the per-field arrays

class ManyFields : public testing::TestWithParam<int>
{
};

TEST_P(ManyFields, FieldCountDecidesLabelLayoutAndChosenFields)
{
    // n fields; the instantiation uses 1, 50, 51 and 100 to straddle the 50/51 boundary.
    const int n = GetParam();
    Lx3Builder b;
    b.setAllSections(true); // the optional sections follow the label layout
    // Odd fields use type 26 and hold integers, even fields type 0 and hold text.
    for (int i = 1; i <= n; ++i)
        b.addField(Field(quint8(i % 2 ? 26 : 0)).named(QStringLiteral("Veld %1").arg(i)));
    // Lists as long as the field count: beyond 50 entries only the per-field arrays hold them.
    QList<quint8> copy;
    // copy lists the fields from n down to 1.
    for (int i = n; i >= 1; --i)
        copy.append(quint8(i));
    QList<quint8> print = copy;
    // print is copy rotated left by n/2: for n = 100 it runs 50..1 then 100..51; for n = 1 it
    // stays [1].
    std::rotate(print.begin(), print.begin() + n / 2, print.end());
    b.setChosenCopy(copy);
    b.setChosenPrint(print);
    // Three records with IDs 0, 1 and 2; each value encodes both field and record, so a shifted
    // value cannot match by chance.
    for (int r = 0; r < 3; ++r) {
        Lx3Builder::Record& rec = b.addRecord(r);
        for (int i = 1; i <= n; ++i)
            rec.values[i] = i % 2 ? Value(qint64(i * 1000 + r))
                                  : Value(QStringLiteral("r%1 v%2").arg(r).arg(i));
    }
    const QByteArray bytes = b.build();
    const Lx3Builder::Layout& at = b.layout();
    // The builder writes per-field arrays exactly when there are 51 or more fields; a negative
    // offset means none.
    EXPECT_EQ(at.perFieldArrays >= 0, n >= 51);

    const LoadResult res = read(bytes);
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    const AddressFile& f = *res.file;
    ASSERT_EQ(f.fieldCount(), n);
    for (int r = 0; r < 3; ++r)
        for (int i = 1; i <= n; ++i) {
            const FieldValue v = f.records.RecordAt(r + 1).VeldStr(i);
            const FieldValue expected =
                i % 2 ? FieldValue::integer(i * 1000 + r)
                      : FieldValue::text(QStringLiteral("r%1 v%2").arg(r).arg(i));
            // ASSERT stops at the first mismatch, so one shifted offset does not produce hundreds
            // of failures.
            ASSERT_EQ(show(v), show(expected)) << "record " << r << " field " << i;
        }
    EXPECT_EQ(f.fieldName(n), QStringLiteral("Veld %1").arg(n));

    // The label layout is 1200 bytes from 51 fields on and 600 below; the reader's copy must equal
    // the bytes at the builder's offset.
    const int layoutBytes = n >= 51 ? 1200 : 600;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.labelLayout.data()), layoutBytes),
              bytes.mid(at.labelLayout, layoutBytes));
    auto list = [](const AddressFile::ChosenFields& c) {
        // c[0] holds the list length and the entries follow from c[1].
        return QList<quint8>(c.begin() + 1, c.begin() + 1 + c[0]);
    };
    EXPECT_EQ(list(f.chosenCopy), copy);
    EXPECT_EQ(list(f.chosenPrint), print);

    // The optional sections sit behind the label layout; their contents prove the position.
    EXPECT_EQ(f.labelExtraFont.name(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.labelExtraFont.pointSize(), 8);
    EXPECT_EQ(f.emailSettings.i32(20), 1);
    EXPECT_EQ(f.emailSettings.i32(32), 108);
    EXPECT_EQ(f.labelGroups.i32(0), 2);
    ASSERT_EQ(f.printItems.size(), 2u);
    EXPECT_EQ(f.printItems[1].u8(1), 1);
    ASSERT_EQ(f.index.items.size(), 3u);
    EXPECT_EQ(f.index.options, 7);
    EXPECT_EQ(f.index.items[2].i32(8), 102);
}

INSTANTIATE_TEST_SUITE_P(Counts, ManyFields, testing::Values(1, 50, 51, 100),
                         [](const testing::TestParamInfo<int>& p) {
                             return "fields_" + std::to_string(p.param);
                         });

// ---- global fields

TEST(ReaderFixture, GlobalFieldsShowTheGlobalRecordInEveryRecord)
{
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    // makeGlobal: this field's value comes from the global record, not from each record.
    const int club = b.addField(Field(0).named(QStringLiteral("Vereniging")).makeGlobal());
    const int jaar = b.addField(Field(26).named(QStringLiteral("Jaar")).makeGlobal());
    const int nr = b.addField(Field(26).named(QStringLiteral("Lidnummer")));
    for (int r = 0; r < 3; ++r) {
        // Stale values at the global fields' places in the records must not show.
        Lx3Builder::Record& rec = b.addRecord(r);
        // The global fields also get per-record values here, which the reader must ignore.
        rec.values = {{naam, QStringLiteral("Lid %1").arg(r)},
                      {club, QStringLiteral("lokaal %1").arg(r)},
                      {jaar, qint64(1900 + r)},
                      {nr, qint64(100 + r)}};
        // Per-record row height, read back as CelHoogte.
        rec.rowHeight = qint16(20 + r);
    }
    // Only the global fields are set in the global record; every record must show these values.
    b.globalRecord().values = {{club, QStringLiteral("Vereniging De Eendracht")},
                               {jaar, qint64(2024)}};
    // Sets the line height the reader exposes as rowLineHeight and marks the row heights as valid.
    b.setRowHeights(17);

    const LoadResult res = read(b.build());
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    const AddressFile& f = *res.file;
    ASSERT_EQ(f.records.recordCount(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const TGegevens& rec = f.records.RecordAt(r + 1);
        EXPECT_EQ(rec.VeldStr(naam).toText(), QStringLiteral("Lid %1").arg(r));
        EXPECT_EQ(rec.VeldStr(club).toText(), QStringLiteral("Vereniging De Eendracht"));
        EXPECT_EQ(rec.VeldStr(jaar).toInteger(), 2024);
        EXPECT_EQ(rec.VeldStr(nr).toInteger(), 100 + r);
        EXPECT_EQ(rec.CelHoogte, 20 + r);
    }
    EXPECT_TRUE(f.rowHeightsValid);
    EXPECT_EQ(f.rowLineHeight, 17);
}

// ---- master links

struct LinkCase
{
    const char* name;
    std::map<int, QString> lines; // extra text lines
    QString fieldText;            // value of the text field on line 3
    int expectedLine;             // 0 = no link
    qint32 expectedMaster;
};

// gtest calls this to name the parameter in failure output instead of dumping its bytes.
void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class MasterLinks : public testing::TestWithParam<LinkCase>
{
};

TEST_P(MasterLinks, LinkLineIsFoundOnlyOnALineNoFieldUses)
{
    const LinkCase& c = GetParam();
    Lx3Builder b;
    // Lines 1 and 2 are free; the text field uses line 3, the number field once had line 2
    // (a stale line number that must not count as used).
    const int tekst = b.addField(Field(0).named(QStringLiteral("Naam")).onLine(3));
    b.addField(Field(26).named(QStringLiteral("Nummer")).onLine(2));
    b.addField(Field(0).named(QStringLiteral("Notitie")).onLine(6));
    Lx3Builder::Record& rec = b.addRecord(1);
    // Extra text lines of record 1, keyed by line number.
    rec.lines = c.lines;
    if (!c.fieldText.isEmpty())
        rec.values[tekst] = c.fieldText;
    // Record 26 is the record the link strings name; 0x1A = 26.
    b.addRecord(26).values[tekst] = QStringLiteral("Hoofdkantoor");

    const LoadResult res = read(b.build());
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    const TGegevens& r = res.file->records.RecordAt(1);
    // StrMaster is the line number where the link was found, 0 when there is none.
    EXPECT_EQ(r.StrMaster, c.expectedLine);
    EXPECT_EQ(bool(r.attr & TGegevens::kHasMasterLink), c.expectedLine > 0);
    if (c.expectedLine > 0) {
        // The test reads the eight hex digits after the first character of GetStrNummer(); for
        // kLink26 that is 1A, so 26.
        EXPECT_EQ(r.GetStrNummer().mid(1, 8).toUInt(nullptr, 16), quint32(c.expectedMaster));
    }
    if (!c.fieldText.isEmpty()) {
        EXPECT_EQ(r.VeldStr(tekst).toText(), c.fieldText);
    }
}

const QString kLink26 = QStringLiteral("$0000001A<00000001");
const QString kLink2B = QStringLiteral("$0000002B<00000001<00000003");

INSTANTIATE_TEST_SUITE_P(
    Lines, MasterLinks,
    testing::Values(LinkCase{"on_stale_line_of_a_number_field", {{2, kLink26}}, {}, 2, 26},
                    LinkCase{"never_line_1", {{1, kLink26}}, {}, 0, 0},
                    LinkCase{"not_in_a_field_value", {}, kLink26, 0, 0},
                    LinkCase{"not_on_the_line_of_an_empty_field", {{6, kLink26}}, {}, 0, 0},
                    LinkCase{"behind_the_last_field_line", {{7, kLink2B}}, {}, 7, 0x2B},
                    LinkCase{"last_of_two_wins", {{2, kLink26}, {4, kLink2B}}, {}, 4, 0x2B},
                    LinkCase{"free_line_beside_field_value", {{4, kLink26}}, kLink2B, 4, 26},
                    LinkCase{"no_marker_is_no_link", {{2, QStringLiteral("$0000001A")}}, {}, 0, 0}),
    [](const testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

TEST(ReaderFixture, LinkedRecordShowsTheMasterValueOfAMasterField)
{
    Lx3Builder b;
    // Firma gets key 7 and is marked master; the child's link line below names record 26 and lists
    // 7.
    const int firma = b.addField(Field(0).withKey(7).named(QStringLiteral("Firma")).makeMaster());
    const int naam = b.addField(Field(0).withKey(8).named(QStringLiteral("Naam")));
    Lx3Builder::Record& master = b.addRecord(26);
    master.values = {{firma, QStringLiteral("Moeder BV")}, {naam, QStringLiteral("Directie")}};
    Lx3Builder::Record& child = b.addRecord(27);
    child.values = {{firma, QStringLiteral("eigen tekst")}, {naam, QStringLiteral("Piet")}};
    child.lines = {{3, QStringLiteral("$0000001A<00000007")}};

    const LoadResult res = read(b.build());
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    TGegevens& rec = res.file->records.RecordAt(2);
    // Only the master field resolves to record 26; a field that is not linked gives -1.
    EXPECT_EQ(rec.MasterRecID(firma), 26);
    EXPECT_EQ(rec.MasterRecID(naam), -1);
    // The linked field shows the master's "Moeder BV", not the child's own text.
    EXPECT_EQ(rec.GetMasterVeldStr(firma).toText(), QStringLiteral("Moeder BV"));
    // A field without a link falls back to the record's own value.
    EXPECT_EQ(rec.GetMasterVeldStr(naam).toText(), QStringLiteral("Piet"));
}

// ---- stored layout differs from the computed one

struct LayoutCase
{
    const char* name;
    // Stored offsets of the fields integer, date, money, logic, extended (the text field has
    // none); 0 = the field has no place in the stored records yet.
    int offsets[5];
    // The record size the header claims, which may differ from the computed 36.
    int recordSize;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(StoredLayout, ValuesMoveFromTheirStoredOffsets)
{
    const LayoutCase& c = GetParam();
    Lx3Builder b;
    // Type codes in the order of offsets: integer, date, money, logic, extended.
    const quint8 types[] = {26, 33, 28, 3, 27};
    int numbers[5];
    int fieldNo = 0;
    // Every field is created with width 9 and its stored offset from the case.
    for (int i = 0; i < 5; ++i) {
        numbers[i] = b.addField(Field(types[i]).withWidth(9).atStoredOffset(c.offsets[i]));
        // The text field goes in after the date field, giving the order integer, date, Naam,
        // money, logic, extended.
        if (i == 1)
            fieldNo = b.addField(Field(0).named(QStringLiteral("Naam")));
    }
    // Adding up gives 36: integer 4 bytes from 4, date 9 from 8, money 8 from 17, logic 1 from 25,
    // extended 10 from 26.
    ASSERT_EQ(b.computedRecordSize(), 36);
    b.setRecordSize(c.recordSize);
    auto values = [](int r) -> std::vector<Value> {
        return {qint64(-1000 - r), QStringLiteral("2020010%1").arg(r + 1), qint64(123450000 + r),
                qint64(r ? 128 : 129), 0.5 + r};
    };
    auto expected = [&](int r, int i) -> FieldValue {
        // A field with no stored place reads as the zero value of its own kind.
        if (c.offsets[i] == 0) {
            const FieldValue zero[] = {FieldValue::integer(0), FieldValue::text({}),
                                       FieldValue::money(0), FieldValue::integer(0),
                                       FieldValue::real(0)};
            return zero[i];
        }
        switch (i) {
        case 0:
            return FieldValue::integer(-1000 - r);
        case 1:
            return FieldValue::text(QStringLiteral("2020010%1").arg(r + 1));
        case 2:
            return FieldValue::money(123450000 + r);
        case 3:
            return FieldValue::integer(r ? 128 : 129);
        default:
            return FieldValue::real(0.5 + r);
        }
    };
    // Records 40 and 41; only fields with a stored place receive a value.
    for (int r = 0; r < 2; ++r) {
        Lx3Builder::Record& rec = b.addRecord(40 + r);
        for (int i = 0; i < 5; ++i)
            if (c.offsets[i] > 0)
                rec.values[numbers[i]] = values(r)[size_t(i)];
        rec.values[fieldNo] = QStringLiteral("Naam %1").arg(r);
    }

    const LoadResult res = read(b.build());
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    const AddressFile& f = *res.file;
    // A reorder at the same size, 36, still counts as unchanged; only a different stored size sets
    // layoutChanged.
    EXPECT_EQ(res.layoutChanged, c.recordSize != 36);
    // After loading, the record size is always the computed one, whatever the header said.
    EXPECT_EQ(f.header.recordSize(), 36);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const TGegevens& rec = f.records.RecordAt(r + 1);
        EXPECT_EQ(rec.RecID(), 40 + r);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(show(rec.VeldStr(numbers[i])), show(expected(r, i))) << "field " << i;
        EXPECT_EQ(rec.VeldStr(fieldNo).toText(), QStringLiteral("Naam %1").arg(r));
    }
}

// The computed layout is integer 4, date 8, money 17, logic 25, extended 26: 36 bytes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StoredLayout,
    testing::Values(LayoutCase{"as_computed", {4, 8, 17, 25, 26}, 36},
                    LayoutCase{"reordered_same_size", {32, 23, 15, 14, 4}, 36},
                    LayoutCase{"gap_of_a_removed_field", {4, 16, 25, 33, 34}, 44},
                    LayoutCase{"padding_behind_the_values", {4, 8, 17, 25, 26}, 40},
                    LayoutCase{"field_added_since", {0, 4, 13, 21, 22}, 32},
                    LayoutCase{"two_fields_added_since", {4, 0, 8, 16, 0}, 17}),
    [](const testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

// ---- version byte

struct VersionCase
{
    const char* name;
    int versionByte;
    QDateTime changed;
    // The builder writes the body in this layout; the version byte is overwritten afterwards.
    int layoutVersion; // the layout the file is written in
    int expected;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionByte : public testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionByte, VersionOutsideTheKnownRangeIsTakenFromTheChangeDate)
{
    const VersionCase& c = GetParam();
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    const int nr = b.addField(Field(26).named(QStringLiteral("Nummer")));
    b.addRecord(0).values = {{naam, QStringLiteral("Eerste")}, {nr, qint64(11)}};
    b.addRecord(1).values = {{naam, QStringLiteral("Tweede")}, {nr, qint64(22)}};
    // Layout the file body is written in.
    b.setVersion(c.layoutVersion);
    // Creation date is fixed; only the change date varies between cases.
    b.setCreated(QDateTime(QDate(2016, 2, 3), QTime(9, 0)));
    b.setChanged(c.changed);
    QByteArray bytes = b.build();
    // Byte 4 is overwritten after build, so the header can claim a version the body does not use.
    bytes[4] = char(c.versionByte);

    const LoadResult res = read(bytes);
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    const AddressFile& f = *res.file;
    // The reader must still find both records and the field names in the real layout.
    EXPECT_EQ(f.loadedVersion, c.expected);
    ASSERT_EQ(f.records.recordCount(), 2);
    EXPECT_EQ(f.records.RecordAt(2).VeldStr(naam).toText(), QStringLiteral("Tweede"));
    EXPECT_EQ(f.records.RecordAt(2).VeldStr(nr).toInteger(), 22);
    EXPECT_EQ(f.fieldName(nr), QStringLiteral("Nummer"));
}

const QDateTime k2017(QDate(2017, 6, 1), QTime(8, 0));
const QDateTime k2019(QDate(2019, 3, 1), QTime(8, 0));
const QDateTime kNewYear2018(QDate(2018, 1, 1), QTime(0, 0));

// 15 and 16 are taken as they stand, whatever the date; 0, 17 and 255 give 15 for a change in 2017
// or at new year 2018 and 16 for a change in 2019.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionByte,
    testing::Values(VersionCase{"v15", 15, k2019, 15, 15}, VersionCase{"v16", 16, k2017, 16, 16},
                    VersionCase{"v17_changed_2017", 17, k2017, 15, 15},
                    VersionCase{"v17_changed_on_new_year_2018", 17, kNewYear2018, 15, 15},
                    VersionCase{"v17_changed_2019", 17, k2019, 16, 16},
                    VersionCase{"v0_changed_2019", 0, k2019, 16, 16},
                    VersionCase{"v255_changed_2017", 255, k2017, 15, 15}),
    [](const testing::TestParamInfo<VersionCase>& p) { return std::string(p.param.name); });

// ---- record text lengths that mean "no text"

struct TextLengthCase
{
    const char* name;
    qint32 length;
};

void PrintTo(const TextLengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoText : public testing::TestWithParam<TextLengthCase>
{
};

TEST_P(NoText, StoredTextLengthGivesEmptyTextsAndNothingIsSkipped)
{
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    const int nr = b.addField(Field(26).named(QStringLiteral("Nummer")));
    const int plaats = b.addField(Field(0).named(QStringLiteral("Plaats")));
    Lx3Builder::Record& first = b.addRecord(0);
    first.values = {{naam, QStringLiteral("weg")}, {nr, qint64(7)}};
    // The text length stored for record 1 is forced to the parameter.
    first.storedTextLength = GetParam().length;
    b.addRecord(1).values = {
        {naam, QStringLiteral("Tweede")}, {nr, qint64(8)}, {plaats, QStringLiteral("Delft")}};

    const LoadResult res = read(b.build());
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    const AddressFile& f = *res.file;
    ASSERT_EQ(f.records.recordCount(), 2);
    // Record 1's text, "weg" included, is gone, but its integer 7 is still read.
    EXPECT_EQ(f.records.RecordAt(1).textLines(), QStringList());
    EXPECT_EQ(f.records.RecordAt(1).VeldStr(naam).toText(), QString());
    EXPECT_EQ(f.records.RecordAt(1).VeldStr(nr).toInteger(), 7);
    // Record 2 reads correctly, so the reader did not skip bytes after the unusable length.
    EXPECT_EQ(f.records.RecordAt(2).RecID(), 1);
    EXPECT_EQ(f.records.RecordAt(2).VeldStr(plaats).toText(), QStringLiteral("Delft"));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, NoText,
    testing::Values(TextLengthCase{"zero", 0}, TextLengthCase{"minus_one", -1},
                    TextLengthCase{"most_negative", std::numeric_limits<qint32>::min()}),
    [](const testing::TestParamInfo<TextLengthCase>& p) { return std::string(p.param.name); });

// A length above the largest record text cannot be skipped without losing step with the
// records behind it: the file is damaged, not a record without text.
TEST(ReaderFixture, TextLengthAboveTheLimitIsDamage)
{
    // 16777215 and the largest qint32 must both be refused; both values are checked on a fresh
    // builder.
    for (const qint32 length : {16777215, std::numeric_limits<qint32>::max()}) {
        Lx3Builder b;
        const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
        Lx3Builder::Record& first = b.addRecord(0);
        first.values = {{naam, QStringLiteral("weg")}};
        first.storedTextLength = length;
        b.addRecord(1).values = {{naam, QStringLiteral("Tweede")}};
        const LoadResult res = read(b.build());
        // The load fails instead of dropping the record's text.
        EXPECT_FALSE(res.ok()) << length;
        EXPECT_TRUE(res.message.contains(QStringLiteral("beschadigd")))
            << res.message.toStdString();
    }
}

// ---- header offsets

TEST(ReaderFixture, HeaderOffsetsLeadPastGapsToTheFieldTableAndTheRecords)
{
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    const int nr = b.addField(Field(26).named(QStringLiteral("Nummer")));
    b.addRecord(3).values = {{naam, QStringLiteral("Na het gat")}, {nr, qint64(33)}};
    // Extra bytes before the field table and before the records; the reader must follow the header
    // offsets past them.
    b.setGapBeforeFieldTable(37);
    b.setGapBeforeRecords(50);

    const LoadResult res = read(b.build());
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    EXPECT_EQ(res.file->fieldName(naam), QStringLiteral("Naam"));
    ASSERT_EQ(res.file->records.recordCount(), 1);
    EXPECT_EQ(res.file->records.RecordAt(1).VeldStr(naam).toText(), QStringLiteral("Na het gat"));
    EXPECT_EQ(res.file->records.RecordAt(1).VeldStr(nr).toInteger(), 33);
}

// ---- record count below 1

class RecordCountBelowOne : public testing::TestWithParam<qint32>
{
};

TEST_P(RecordCountBelowOne, GivesOneEmptyRecord)
{
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    // Overrides the record count in the header; no record is added.
    b.setRecordCount(GetParam());
    const LoadResult res = read(b.build());
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    // A count of 0 still opens with one record, whose text field is empty.
    ASSERT_EQ(res.file->records.recordCount(), 1);
    EXPECT_TRUE(res.file->records.RecordAt(1).VeldStr(naam).toText().isEmpty());
}

// Only 0 is listed; negative counts are tested separately as damage.
INSTANTIATE_TEST_SUITE_P(Counts, RecordCountBelowOne, testing::Values(0),
                         [](const testing::TestParamInfo<qint32>&) { return std::string("zero"); });

// A negative count is damage: opening it as one empty record would let a save wipe the
// records that are still in the file.
TEST(ReaderFixture, NegativeRecordCountIsDamage)
{
    Lx3Builder b;
    const int naam = b.addField(Field(0).named(QStringLiteral("Naam")));
    b.addRecord(0).values = {{naam, QStringLiteral("Anna")}};
    // The header says -1 even though a record with "Anna" is in the file.
    b.setRecordCount(-1);
    const LoadResult res = read(b.build());
    EXPECT_FALSE(res.ok());
    // The failure must be reported as damage, not just as an unspecified error.
    EXPECT_EQ(res.error, LoadError::Damaged);
}

} // namespace

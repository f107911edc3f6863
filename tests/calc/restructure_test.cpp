/*
 * Tests field restructuring: renumbering field codes in formula text, converting stored values
 * when a field's type changes, inserting, deleting and moving fields with their options, codes and
 * label lines, and refusing bad rows or a cancelled run with the file left as it was. Each
 * NewFieldRow names the old field it comes from (0 for a new one), the new definition and name, in
 * the new order. The CLI test writes a JSON spec and reads back the converted file.
 */
#include "calc/fieldcodes.h"
#include "calc/restructure.h"

#include "clirun.h"
#include "core/addressfile.h"
#include "core/texttofieldvalue.h"
#include "recordtestfile.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Rows that keep every field of `file` as it is, in order.
std::vector<NewFieldRow> sameRows(const AddressFile& file)
{
    // One row per field with from equal to its own number, so passing the rows unchanged keeps the
    // layout.
    std::vector<NewFieldRow> rows;
    for (int f = 1; f <= file.fieldCount(); ++f)
        rows.push_back({f, file.fields.at(f), file.fieldName(f), {}, {}});
    return rows;
}

NewFieldRow retyped(const AddressFile& file, int from, int type, int width = 20)
{
    // A row that keeps old field `from` but with a definition of the given type and width.
    return {from, retypedFieldDef(file.fields.at(from), type, width), file.fieldName(from), {}, {}};
}

QStringList snapshot(const AddressFile& f)
{
    // Options lines, field count, record size and each record's bytes in hex, so any change to the
    // file gives a different list.
    QStringList s = f.options.lines();
    s << QString::number(f.fieldCount()) << QString::number(f.recordSize());
    for (int i = 0; i < f.records.count(); ++i) {
        QByteArray bytes;
        f.records.RecordAt(i).SaveData(bytes);
        s << QString::fromLatin1(bytes.toHex());
    }
    return s;
}

TEST(FieldCodes, renumber_in_one_pass)
{
    // Old 1 -> 1, 2 -> 3, 3 -> 4, 4 gone.
    const std::vector<int> map{0, 1, 3, 4, 0};
    struct Case
    {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"no_chain", "{V2}+{V3}", "{V3}+{V4}"},
        {"gone_field_shows", "{V4}*{V1}", "{V?4}*{V1}"},
        {"outside_map", "{V9}", "{V?9}"},
        {"code_forms", "{V2,1} {V2 x} {L2} {R3} {G2} {F2} {F2,3} {K2,1,2}",
         "{V3,1} {V3 x} {L3} {R4} {G3} {F3} {F3,3} {K3,1,2}"},
        {"not_codes", "{K2} {L2,} {V2x} {X2} {V} {v2} {V2", "{K2} {L2,} {V2x} {X2} {V} {v2} {V2"},
    };
    // One pass: {V2} becomes {V3} and is not moved on again to {V4}; gone or unmapped fields
    // become {V?n} with the old number, and text that is not a code stays as it is.
    for (const Case& c : cases)
        EXPECT_EQ(renumberFieldCodes(QString::fromUtf8(c.in), map), QString::fromUtf8(c.out))
            << c.name;
}

TEST(Restructure, converts_values_by_type)
{
    struct Case
    {
        const char* name;
        int from;
        const char* stored;
        int to;
        const char* shown; // PrintStr of the new field
    } cases[] = {
        {"text_to_integer", 0, "42", 26, "42"},
        {"text_not_number_to_integer", 0, "abc", 26, "0"},
        {"integer_to_text", 26, "1234", 0, "1234"},
        {"money_to_text", 28, "12,5", 0, "12,50"},
        {"real_to_money", 27, "2,5", 28, "2,50"},
        {"date_to_text", 33, "15-03-2024", 0, "15-03-2024"},
        {"text_to_date", 0, "15-3-2024", 33, "15-03-2024"},
        {"text_bad_date", 0, "morgen", 33, ""},
        {"yes_to_text", 3, "129", 0, "J"},
        {"text_to_checkbox", 0, "J", 5, "J"},
        {"text_to_upper", 0, "Hallo", 64, "HALLO"},
        {"integer_to_time", 26, "90", 34, "00:01"},
        {"stamp_to_date", 36, "01-02-2023 10:11:12", 33, "01-02-2023"},
    };
    for (const Case& c : cases) {
        FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        auto file = makeTestFile({c.from, 0}, 1, &clock);
        TGegevens& rec = file->records.RecordAt(1);
        QString stored = QString::fromUtf8(c.stored);
        // Stamp and date cases start from shown text, so it is first turned into the stored form
        // by TextToFieldValue.
        if (c.from == 36)
            stored = TextToFieldValue(stored, 36, 1, false, &rec, file->numberFormat);
        if (c.from == 33)
            stored = TextToFieldValue(stored, 33, 1, false, &rec, file->numberFormat);
        ASSERT_TRUE(rec.SetVeldStr(1, stored)) << c.name;
        // Field 2 checks that a neighbouring value survives the conversion.
        rec.SetVeldStr(2, QStringLiteral("stays"));
        std::vector<NewFieldRow> rows = sameRows(*file);
        // Only field 1 changes type; field 2 keeps its row.
        rows[0] = retyped(*file, 1, c.to);
        const RestructureResult r = restructureFields(*file, rows);
        ASSERT_TRUE(r.ok) << c.name << ' ' << r.error.toStdString();
        const TGegevens& now = file->records.RecordAt(1);
        EXPECT_EQ(now.PrintStr(1), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(now.PrintStr(2), u"stays") << c.name;
    }
}

class RestructureLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 1 text, 2 integer, 3 text, 4 general formula using all three.
        file = makeTestFile({0, 26, 0, 40}, 3, &clock);
        // Records get a1..a3 in field 1, 10..30 in field 2 and c1..c3 in field 3.
        for (int i = 1; i <= 3; ++i) {
            TGegevens& r = file->records.RecordAt(i);
            r.SetVeldStr(1, QStringLiteral("a%1").arg(i));
            r.SetVeldStr(2, QString::number(i * 10));
            r.SetVeldStr(3, QStringLiteral("c%1").arg(i));
        }
        file->options.SetData(QStringLiteral("REK"), file->fields.at(4).key(),
                              QStringLiteral("{V1}+{V2}+{V3}"));
        // A DAT option on field 2 and a KOP heading on field 4 that names {V2}, so both must
        // follow the change.
        file->options.SetData(QStringLiteral("DAT"), file->fields.at(2).key(), QStringLiteral("x"));
        file->options.SetData(QStringLiteral("KOP"), file->fields.at(4).key(),
                              QStringLiteral("Som van {V2}"));
    }
    QString formula() const
    {
        // The formula of the last field, which is the formula field in every test here.
        return file->options.value(QStringLiteral("REK"),
                                   file->fields.at(file->fieldCount()).key());
    }

    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    std::unique_ptr<AddressFile> file;
};

TEST_F(RestructureLayout, insert_in_front_moves_values_and_codes)
{
    std::vector<NewFieldRow> rows = sameRows(*file);
    // A new field (from 0) in front: every old field moves up by one.
    rows.insert(rows.begin(), NewFieldRow{0, newFieldDef(26, 0), QStringLiteral("Nieuw"), {}, {}});
    ASSERT_TRUE(restructureFields(*file, rows).ok);
    ASSERT_EQ(file->fieldCount(), 5);
    EXPECT_EQ(file->fieldName(1), u"Nieuw");
    for (int i = 1; i <= 3; ++i) {
        const TGegevens& r = file->records.RecordAt(i);
        // The new field has no value and reads 0; old values follow their fields.
        EXPECT_EQ(r.VeldStr(1).toInteger(), 0);
        EXPECT_EQ(r.VeldStr(2).toText(), QStringLiteral("a%1").arg(i));
        EXPECT_EQ(r.VeldStr(3).toInteger(), i * 10);
        EXPECT_EQ(r.VeldStr(4).toText(), QStringLiteral("c%1").arg(i));
    }
    // The codes shift with their fields, in the heading as well as the formula.
    EXPECT_EQ(formula(), u"{V2}+{V3}+{V4}");
    EXPECT_EQ(file->options.value(QStringLiteral("KOP"), file->fields.at(5).key()),
              u"Som van {V3}");
    // The new field gets a key of its own.
    EXPECT_NE(file->fields.at(1).key(), 0);
    // The new field gets a grid column; fields left out of the grid stay out.
    EXPECT_EQ(file->fields.at(1).u8(FieldDef::GridColumnOff), 1);
    EXPECT_EQ(file->fields.at(2).u8(FieldDef::GridColumnOff), 0);
}

TEST_F(RestructureLayout, delete_marks_codes_and_cleans_options)
{
    const qint32 gone = file->fields.at(2).key();
    std::vector<NewFieldRow> rows = sameRows(*file);
    // Old field 2 is removed.
    rows.erase(rows.begin() + 1);
    RestructureOptions options;
    // An empty name means no side file for any record.
    options.sideFileName = [](int, int) { return QString(); };
    ASSERT_TRUE(restructureFields(*file, rows, options).ok);
    ASSERT_EQ(file->fieldCount(), 3);
    EXPECT_EQ(file->records.RecordAt(2).VeldStr(2).toText(), u"c2");
    // The code of the deleted field becomes {V?2}; old field 3 is now {V2}.
    EXPECT_EQ(formula(), u"{V1}+{V?2}+{V2}");
    // Options stored under the deleted field's key are removed.
    EXPECT_TRUE(file->options.value(QStringLiteral("DAT"), gone).isEmpty());
    EXPECT_TRUE(file->options.value(QStringLiteral("KOL"), gone).isEmpty());
}

TEST_F(RestructureLayout, move_swaps_fields_with_their_codes)
{
    std::vector<NewFieldRow> rows = sameRows(*file);
    // Fields 1 and 3 change places.
    std::swap(rows[0], rows[2]);
    ASSERT_TRUE(restructureFields(*file, rows).ok);
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(1).toText(), u"c1");
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(3).toText(), u"a1");
    // The name moves with its field, so field 1 is now named F3.
    EXPECT_EQ(file->fieldName(1), u"F3");
    EXPECT_EQ(formula(), u"{V3}+{V2}+{V1}");
}

TEST_F(RestructureLayout, label_lines_follow_their_fields)
{
    // Lines for fields 3, 2 (deleted below), the record ID and 1, with a position each.
    const int fields[] = {3, 2, 255, 1};
    for (int i = 0; i < 4; ++i) {
        // Each label line is kLabelLayoutItem bytes: byte 0 the field number, byte 2 its position.
        uchar* line = file->labelLayout.data() + i * AddressFile::kLabelLayoutItem;
        line[0] = uchar(fields[i]);
        line[2] = uchar(10 * (i + 1));
    }
    // Byte 8 of labelSettings holds the number of lines, 4 here and 3 after.
    file->labelSettings.setU8(8, 4);
    std::vector<NewFieldRow> rows = sameRows(*file);
    // Field 2 goes; field 1 moves behind field 3: the new order is 3, 1, 4.
    rows.erase(rows.begin() + 1);
    std::swap(rows[0], rows[1]);
    ASSERT_TRUE(restructureFields(*file, rows).ok);
    ASSERT_EQ(file->labelSettings.u8(8), 3);
    struct Expected
    {
        int field, top;
    };
    const Expected expected[] = {{1, 10}, {255, 30}, {2, 40}};
    for (int i = 0; i < 3; ++i) {
        const uchar* line = file->labelLayout.data() + i * AddressFile::kLabelLayoutItem;
        EXPECT_EQ(line[0], expected[i].field) << i;
        EXPECT_EQ(line[2], expected[i].top) << i;
    }
    // The line of the deleted field is gone, not left behind as a stale entry.
    EXPECT_EQ(file->labelLayout.data()[3 * AddressFile::kLabelLayoutItem], 0);
}

TEST_F(RestructureLayout, failure_half_way_leaves_the_file_unchanged)
{
    // 9000 more records so the progress callback is called several times.
    for (int i = 0; i < 9000; ++i)
        file->records.InitNewRecord(file->records.AddRecord(), true);
    const QStringList before = snapshot(*file);
    std::vector<NewFieldRow> rows = sameRows(*file);
    rows.erase(rows.begin());
    rows[0] = retyped(*file, 2, 0);
    RestructureOptions options;
    int calls = 0;
    options.progress = [&](int done, int total) {
        ++calls;
        // Returns false once half of the work is done, cancelling the run half way.
        return done < total / 2;
    };
    // A non-empty side file name would queue side files; none may stay queued after the failure.
    options.sideFileName = [](int, int) { return QStringLiteral("/tmp/never"); };
    const RestructureResult r = restructureFields(*file, rows, options);
    EXPECT_FALSE(r.ok);
    EXPECT_GE(calls, 2);
    // An equal snapshot shows that every change made before cancelling was undone.
    EXPECT_EQ(snapshot(*file), before);
    EXPECT_TRUE(file->pendingSideFiles.isEmpty());
}

TEST_F(RestructureLayout, bad_rows_are_refused_before_anything_changes)
{
    const QStringList before = snapshot(*file);
    std::vector<NewFieldRow> twice = sameRows(*file);
    // Bad rows: field 1 taken twice, an unknown old field 9, type 77, and 101 new rows.
    twice[1].from = 1;
    std::vector<NewFieldRow> unknown = sameRows(*file);
    unknown[0].from = 9;
    std::vector<NewFieldRow> badType = sameRows(*file);
    badType[0].def.setType(77);
    std::vector<NewFieldRow> tooMany(101, NewFieldRow{0, newFieldDef(0, 10), {}, {}, {}});
    for (const auto* rows : {&twice, &unknown, &badType, &tooMany}) {
        const RestructureResult r = restructureFields(*file, *rows);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_EQ(snapshot(*file), before);
}

TEST(Restructure, global_values_come_from_the_global_record)
{
    auto file = makeTestFile({0, 26}, 2);
    file->globals.SetGlobal(2, true);
    file->globals.SetVeldStr(2, QStringLiteral("77"));
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("x"));
    std::vector<NewFieldRow> rows = sameRows(*file);
    // Field 2 is global with 77 in the globals record; no longer global, each record gets 77 as
    // its own value.
    rows[1].def.setU8(FieldDef::Flags3Off, 0); // no longer global
    // Field 1 is retyped at the same time; its text stays.
    rows[0] = retyped(*file, 1, 7);
    ASSERT_TRUE(restructureFields(*file, rows).ok);
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(2).toInteger(), 77);
    EXPECT_EQ(file->records.RecordAt(2).VeldStr(2).toInteger(), 77);
    EXPECT_EQ(file->records.RecordAt(1).VeldStr(1).toText(), u"x");
}

TEST(Restructure, side_files_of_gone_fields_wait_for_the_save)
{
    auto file = makeTestFile({0, 10}, 2);
    file->records.RecordAt(1).SetVeldStr(2, QStringLiteral("1"));
    std::vector<NewFieldRow> rows = sameRows(*file);
    rows.pop_back();
    RestructureOptions options;
    // Only record 1 has a nonzero field 2, so only it names a side file.
    options.sideFileName = [&](int index, int field) {
        return file->records.RecordAt(index).VeldStr(field).toInteger()
                   ? QStringLiteral("memo-%1-%2").arg(index).arg(field)
                   : QString();
    };
    ASSERT_TRUE(restructureFields(*file, rows, options).ok);
    // The side file of the removed field is queued in pendingSideFiles, left for the save to
    // handle.
    EXPECT_EQ(file->pendingSideFiles, QStringList{QStringLiteral("memo-1-2")});
}

TEST(RestructureCli, writes_converted_file_or_refuses_a_bad_spec)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.LX3"));
    const QString out = dir.filePath(QStringLiteral("out.LX3"));
    const QString spec = dir.filePath(QStringLiteral("spec.json"));
    auto file = makeTestFile({0, 0}, 1);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("12"));
    file->records.RecordAt(1).SetVeldStr(2, QStringLiteral("weg"));
    file->options.SetData(QStringLiteral("REK"), file->fields.at(1).key(), QStringLiteral("{V2}"));
    ASSERT_TRUE(SaveAddressFile(*file, in).ok);
    auto writeSpec = [&](const QByteArray& text) {
        QFile f(spec);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Refused specs: unknown field 7, an object instead of a list, a new field without type, type
    // 77, unknown key "kleur", and broken JSON.
    for (const QByteArray& bad :
         {QByteArray("[{\"from\": 7, \"type\": 0}]"), QByteArray("{\"from\": 1}"),
          QByteArray("[{\"from\": null, \"name\": \"x\"}]"),
          QByteArray("[{\"from\": 1, \"type\": 77}]"), QByteArray("[{\"from\": 1, \"kleur\": 1}]"),
          QByteArray("[")}) {
        writeSpec(bad);
        const CliRun r = runCli({"restructure", in, out, "--spec", spec});
        EXPECT_EQ(r.exitCode, 1) << bad.constData();
        // Each refusal writes one error line and creates no output file.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_FALSE(QFile::exists(out)) << bad.constData();
    }
    // A new integer field "Nr" in front, old field 1 retyped as integer "Getal"; old field 2 is
    // dropped.
    writeSpec("[{\"from\": null, \"name\": \"Nr\", \"type\": 26, \"width\": 4},"
              " {\"from\": 1, \"name\": \"Getal\", \"type\": 26, \"width\": 4}]");
    const CliRun r = runCli({"restructure", in, out, "--spec", spec});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const LoadResult loaded = LoadAddressFile(out);
    ASSERT_TRUE(loaded.file) << loaded.message.toStdString();
    const AddressFile& f = *loaded.file;
    ASSERT_EQ(f.fieldCount(), 2);
    EXPECT_EQ(f.fieldName(2), u"Getal");
    // The text "12" becomes the integer 12 and the new field reads 0.
    EXPECT_EQ(f.records.RecordAt(1).VeldStr(2).toInteger(), 12);
    EXPECT_EQ(f.records.RecordAt(1).VeldStr(1).toInteger(), 0);
}

} // namespace

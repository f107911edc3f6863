/*
 * Tests how TGegevens records turn typed text into stored values and refuse values that do not
 * fit. They also cover how records keep texts on numbered lines, including link lines to a master
 * record, and how fields are judged empty. Further tests cover global fields, cell selection, and
 * how the record list gives out ids and counter values. The rest cover how rows map to records
 * under a filter and how lines are renumbered after a field is removed. Each test builds its own
 * file with makeTestFile, which takes the field types and the number of records.
 */
#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

// Worked values: a type 3 logic field stores 129 for J, 128 for N and 0 for empty. Type 24 keeps a
// full unsigned 32-bit value. Money is kept in ten-thousandths, so -1234567,89 becomes
// -12345678900. A date text is kept as typed, even for 30 February.
TEST(TGegevens, StoresEveryFixedTypeAndReadsItBack)
{
    auto f = makeTestFile({1, 3, 4, 24, 26, 27, 28, 33, 34, 37, 50}, 1);
    TGegevens& r = f->records.RecordAt(1);
    struct Case
    {
        int field;
        const char16_t* input;
        FieldValue expected;
    };
    const Case cases[] = {
        {1, u"J", FieldValue::text(QStringLiteral("J"))},
        {2, u"J", FieldValue::integer(129)},
        {3, u"N", FieldValue::integer(128)},
        {3, u"", FieldValue::integer(0)},
        {4, u"4294967295", FieldValue::integer(4294967295LL)},
        {5, u"-2147483648", FieldValue::integer(-2147483647LL - 1)},
        {6, u"-12,4", FieldValue::real(-12.4)},
        {7, u"-1234567,89", FieldValue::money(-12345678900LL)},
        {8, u"19500230", FieldValue::text(QStringLiteral("19500230"))},
        {9, u"12:30", FieldValue::text(QStringLiteral("12:30"))},
        {10, u"1234 AB", FieldValue::text(QStringLiteral("1234 AB"))},
        {11, u"2,5", FieldValue::real(2.5)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(r.SetVeldStr(c.field, QString::fromUtf16(c.input))) << c.field;
        EXPECT_EQ(r.VeldStr(c.field), c.expected) << "field " << c.field;
    }
    // LogicValue gives 1 for the type 3 yes and for the text "J", and -1 for field 6, a real
    // field.
    EXPECT_EQ(r.LogicValue(2), 1);
    EXPECT_EQ(r.LogicValue(1), 1);
    EXPECT_EQ(r.LogicValue(6), -1);
}

// A stored text is taken as it is only in its clean form: lines joined by CR LF alone, valid
// UTF-8, no trailing empty line; anything else is normalised on load (-1).
TEST(TGegevens, CleanLineCount)
{
    // The count is the number of CR LF pairs plus one, and 0 for an empty text. A lone CR or LF, a
    // trailing break or a cut-off UTF-8 sequence gives -1. A complete two-byte sequence is
    // accepted.
    const struct
    {
        const char* text;
        int lines;
    } cases[] = {
        {"", 0},          {"a", 1},         {"a\r\nb", 2}, {"\r\nb", 2},  {"a\r\n\r\nb", 3},
        {"é\r\nx", 2},    {"a\r\n", -1},    {"a\nb", -1},  {"a\rb", -1},  {"a\n\rb", -1},
        {"a\r\r\nb", -1}, {"a\n\r\nb", -1}, {"\nx\r", -1}, {"x\xC3", -1}, {"x\xC3\xBF\r\ny", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGegevens::cleanLineCount(QByteArrayView(c.text)), c.lines) << c.text;
}

// A refused text returns false and leaves the stored value unchanged. "12.50" is refused because
// the decimal separator is a comma, and 2147483648 is one above the largest 32-bit integer.
TEST(TGegevens, RefusesValuesThatDoNotFit)
{
    auto f = makeTestFile({3, 26, 28, 34}, 1);
    TGegevens& r = f->records.RecordAt(1);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("J")));
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("7")));
    // A number typed into a logic field is no longer cut to one byte.
    for (const char16_t* bad : {u"x", u"300", u"-1"})
        EXPECT_FALSE(r.SetVeldStr(1, QString::fromUtf16(bad)));
    EXPECT_FALSE(r.SetVeldStr(2, QStringLiteral("2147483648")));
    EXPECT_FALSE(r.SetVeldStr(2, QStringLiteral("1,5")));
    EXPECT_FALSE(r.SetVeldStr(3, QStringLiteral("12.50")));
    EXPECT_EQ(r.VeldStr(1), FieldValue::integer(129)); // unchanged
    EXPECT_EQ(r.VeldStr(2), FieldValue::integer(7));
    f->fields.at(4).setU8(FieldDef::Flags1Off, 0x04); // seconds form
    // After the flag change the layout is reapplied and the record is re-created before the time
    // field is set again. "1:75" is refused because 75 is no valid minute.
    f->applyLayout();
    f->records.RecordAt(1).Nieuw(f->recordSize(), true);
    EXPECT_TRUE(f->records.RecordAt(1).SetVeldStr(4, QStringLiteral("01:02:03")));
    EXPECT_EQ(f->records.RecordAt(1).VeldStr(4).toText(), QStringLiteral("01:02"));
    EXPECT_FALSE(f->records.RecordAt(1).SetVeldStr(4, QStringLiteral("1:75")));
}

TEST(TGegevens, TextLinesAreHandedOutInOrder)
{
    auto f = makeTestFile({0, 26, 7, 0}, 2);
    TGegevens& r = f->records.RecordAt(1);
    ASSERT_TRUE(r.SetVeldStr(3, QStringLiteral("eerste\r\ntweede\nderde")));
    EXPECT_EQ(f->fields.at(3).textLine(), 1);
    ASSERT_TRUE(r.SetVeldStr(1, QStringLiteral("naam")));
    EXPECT_EQ(f->fields.at(1).textLine(), 2);
    // Line breaks are stored as U+00FF U+00FE and come back as CR LF.
    EXPECT_EQ(r.StrData().GetData(0), QStringLiteral("eerste\u00FF\u00FEtweede\u00FF\u00FEderde"));
    EXPECT_EQ(r.HasCrLf(3), 2);
    EXPECT_EQ(r.VeldStr(3).toText(), QStringLiteral("eerste\r\ntweede\r\nderde"));
    // The other record stores the same field on the same line.
    TGegevens& other = f->records.RecordAt(2);
    ASSERT_TRUE(other.SetVeldStr(1, QStringLiteral("ander")));
    EXPECT_EQ(other.StrData().LineCount(), 2);
    EXPECT_TRUE(other.StrData().GetData(0).isEmpty());
    // Emptying the last line leaves no trailing empty line behind.
    ASSERT_TRUE(other.SetVeldStr(1, QString()));
    EXPECT_EQ(other.StrData().LineCount(), 0);
}

TEST(TGegevens, MasterRecordSkipsALineForItsLink)
{
    auto f = makeTestFile({0, 0}, 1);
    TGegevens& r = f->records.RecordAt(1);
    r.attr |= TGegevens::kIsMaster;
    ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("x")));
    EXPECT_EQ(f->fields.at(2).textLine(), 2);
}

// The link line is "$", eight hex digits of the master's id, "<", and then masterLinkHex of the
// field key. Renaming the master to id 26 gives "0000001A". Linking to -1 removes the link, and
// StrMaster becomes 0.
TEST(TGegevens, MasterLinks)
{
    auto f = makeTestFile({0, 0, 0}, 3);
    f->fields.at(2).setU8(FieldDef::Flags3Off, FieldDef::kMasterBit);
    TGegevens& master = f->records.RecordAt(1);
    TGegevens& linked = f->records.RecordAt(2);
    master.SetVeldStr(2, QStringLiteral("van de master"));
    linked.SetVeldStr(1, QStringLiteral("eigen"));
    linked.SetMasterRec(master.RecID(), 2);
    EXPECT_EQ(linked.GetStrNummer(),
              QStringLiteral("$00000000<") + masterLinkHex(f->fields.at(2).key()));
    EXPECT_EQ(linked.MasterRecID(2), master.RecID());
    EXPECT_EQ(linked.MasterRecID(1), -1);
    EXPECT_EQ(linked.GetMasterVeldStr(2).toText(), QStringLiteral("van de master"));
    EXPECT_EQ(linked.FindMasterRecID(), master.RecID());
    linked.RenameMasterRec(master.RecID(), 26);
    EXPECT_TRUE(linked.GetStrNummer().startsWith(QStringLiteral("$0000001A<")));
    linked.SetMasterRec(-1, 2);
    EXPECT_EQ(linked.StrMaster, 0);
    EXPECT_EQ(linked.FindMasterRecID(), -1);

    // Line 1 is never a link, nor is a line that holds a field's value.
    TGegevens& user = f->records.RecordAt(3);
    const QString shape = QStringLiteral("$0000001A<00000003");
    user.setTextLines({shape, shape, QString(), shape});
    f->fields.at(2).setTextLine(2);
    EXPECT_EQ(user.FindMasterRecID(), 26);
    EXPECT_EQ(user.StrMaster, 4);
    user.setTextLines({shape, shape});
    EXPECT_EQ(user.FindMasterRecID(), -1);
}

// Value32 and Value36 give field 2 a range of 1 to 100. A stored 1 equals that positive lowest
// value, so it counts as empty. VeldLeeg flag 0x2 also treats a value equal to the type's default
// as empty.
TEST(TGegevens, EmptinessAndDefaults)
{
    auto f = makeTestFile({0, 26, 4, 30, 33}, 1);
    TGegevens& r = f->records.RecordAt(1);
    EXPECT_TRUE(r.IsLeeg());
    f->fields.at(2).setI32(FieldDef::Value32Off, 1);
    f->fields.at(2).setI32(FieldDef::Value36Off, 100);
    r.SetVeldStr(2, QStringLiteral("1"));
    EXPECT_TRUE(r.VeldLeeg(2, 0)); // equals a positive lowest value
    r.SetVeldStr(3, QStringLiteral("J"));
    EXPECT_FALSE(r.VeldLeeg(3, 0));
    EXPECT_TRUE(r.VeldLeeg(3, 0x2)); // equals the type's default
    r.SetVeldStr(3, QString());
    EXPECT_TRUE(r.VeldLeeg(4, 0)); // counters count only when asked
    EXPECT_TRUE(r.VeldLeeg(5, 0));
    r.SetVeldStr(5, QStringLiteral("  -  -"));
    EXPECT_TRUE(r.VeldLeeg(5, 0));
    // A value equal to the field's default value still leaves the record empty.
    qint32 next = f->settings.nextFieldKey();
    // The new option entry makes "Nederland" the default of field 1, so storing that same text
    // keeps the record empty.
    f->options.SetKID(f->fields, next, 1, 6, QStringLiteral("Nederland"));
    r.SetVeldStr(1, QStringLiteral("Nederland"));
    EXPECT_TRUE(r.IsLeeg());
    r.SetVeldStr(1, QStringLiteral("België"));
    EXPECT_FALSE(r.IsLeeg());
}

// With both fields global, a value set in one record reads back in every record. It counts as
// empty for the record and uses no text line in any record.
TEST(TGegevens, GlobalFieldsShareOneValue)
{
    auto f = makeTestFile({0, 26}, 2);
    f->globals.SetGlobal(1, true);
    f->globals.SetGlobal(2, true);
    ASSERT_TRUE(f->records.RecordAt(1).SetVeldStr(1, QStringLiteral("voor iedereen")));
    ASSERT_TRUE(f->records.RecordAt(2).SetVeldStr(2, QStringLiteral("42")));
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(f->records.RecordAt(i).VeldStr(1).toText(), QStringLiteral("voor iedereen"));
        EXPECT_EQ(f->records.RecordAt(i).VeldStr(2).toInteger(), 42);
        EXPECT_TRUE(f->records.RecordAt(i).VeldLeeg(1, 0));
        EXPECT_EQ(f->records.RecordAt(i).StrData().LineCount(), 0);
    }
}

// SelectCel toggles a cell: it returns true when selecting and false when deselecting.
// GetSelectedCel returns the field key. In the selection column, "*" for a selected record takes
// precedence over "›" for a master.
TEST(TGegevens, CellSelectionAndSelectionColumn)
{
    auto f = makeTestFile({0, 0}, 1);
    TGegevens& r = f->records.RecordAt(1);
    EXPECT_TRUE(r.SelectCel(2));
    EXPECT_TRUE(r.CelSelected(2));
    EXPECT_EQ(r.NrCelsSelected(), 1);
    EXPECT_EQ(r.GetSelectedCel(0), f->fields.at(2).key());
    EXPECT_FALSE(r.SelectCel(2));
    EXPECT_EQ(r.NrCelsSelected(), 0);
    r.attr |= TGegevens::kIsMaster;
    EXPECT_EQ(r.SelectString(r.RecID()), QStringLiteral("›"));
    r.SetSelected(true);
    EXPECT_EQ(r.SelectString(r.RecID()), QStringLiteral("*"));
}

// The file starts with no records. Ids come from the header counter: 0, 1, 2, and then nextId 3.
// The type 30 counter starts at Value32 100, so the third record gets 102. Flags2 0x53 on the type
// 31 field counts down from Value36 50, giving 50 and then 48 for the third record. The type 35
// stamp is the pinned time; DOS stamps keep seconds in steps of two, so the even 8 round-trips
// exactly.
TEST(RecordList, NewRecordsGetUniqueIdsAndCounters)
{
    const FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 8)));
    auto f = makeTestFile({35, 30, 31}, 0, &clock);
    f->fields.at(2).setI32(FieldDef::Value32Off, 100);
    f->fields.at(3).setI32(FieldDef::Value36Off, 50);
    f->fields.at(3).setU8(FieldDef::Flags2Off, 0x53); // pending start value
    for (int i = 0; i < 3; ++i)
        f->records.InitNewRecord(f->records.AddRecord(), true);
    EXPECT_EQ(f->records.RecordAt(1).RecID(), 0);
    EXPECT_EQ(f->records.RecordAt(2).RecID(), 1);
    EXPECT_EQ(f->records.RecordAt(3).RecID(), 2);
    EXPECT_EQ(f->header.nextId(), 3u);
    EXPECT_EQ(f->records.RecordAt(3).VeldStr(2).toInteger(), 102);
    EXPECT_EQ(f->records.RecordAt(1).VeldStr(3).toInteger(), 50);
    EXPECT_EQ(f->records.RecordAt(3).VeldStr(3).toInteger(), 48);
    EXPECT_EQ(dosdatetime::toDateTime(qint32(f->records.RecordAt(1).VeldStr(1).toInteger())),
              clock.now());
    EXPECT_FALSE(f->records.RecordAt(1).ChangedRecord()); // initialising is not a change
}

// Records 2, 3 and 6 pass the filter. The row cache is invalidated after the attribute bits and
// filter fields change, so that LastRow and RowToIndex recount.
TEST(RecordList, RowMappingSkipsFilteredRecords)
{
    auto f = makeTestFile({0}, 6);
    for (int i : {2, 3, 6})
        f->records.RecordAt(i).attr |= TGegevens::kFilterPass;
    f->filter.FilterAttr = TFilterAttr::kOn;
    f->filter.FilterCount = 3;
    f->records.invalidateRowCache();
    EXPECT_EQ(f->records.LastRow(), 3);
    EXPECT_EQ(f->records.RowToIndex(3), 6);
    EXPECT_EQ(f->records.RowToIndex(1), 2);
    EXPECT_EQ(f->records.RowToIndex(2), 3);
    EXPECT_EQ(f->records.RowToIndex(4), -1); // a totals row or beyond shows no record
    EXPECT_EQ(f->records.RowToIndex(0), -1);
    EXPECT_EQ(f->records.RowOfRecordID(f->records.RecordAt(6).RecID(), true), 3);
    EXPECT_EQ(f->records.IndexOfRecordID(-2), 6);
    EXPECT_EQ(f->records.IndexOfRecordID(-6), 2);
    f->filter.FilterAttr = 0;
    EXPECT_EQ(f->records.RowToIndex(6), 6);
    EXPECT_EQ(f->records.IndexOfRecordID(-5), 1);
}

TEST(TGegevens, RenumbersLinesAfterFieldRemoval)
{
    auto f = makeTestFile({0}, 1);
    TGegevens& r = f->records.RecordAt(1);
    r.setTextLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                    QStringLiteral("$00000005<00000001")});
    ASSERT_EQ(r.FindMasterRecID(), 5);
    TMyString keep;
    keep.SetText(u"1;x\r\n3;y");
    r.StrDataUpdate(keep);
    EXPECT_EQ(r.textLines(), (QStringList{QStringLiteral("a"), QStringLiteral("c"),
                                          QStringLiteral("$00000005<00000001")}));
    EXPECT_EQ(r.StrMaster, 3);
}

} // namespace

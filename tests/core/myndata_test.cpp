/*
 * Tests TMynData, which keeps entries as text lines of the form tag, number, "#", value, and the
 * TMyString and THulpString line lists it works with. The tests cover setting, reading and
 * deleting entries, tab-separated parts inside one entry, giving fields a key through a
 * FieldTable, purging after a load, saving and reloading whole or per-tag blocks, and walking the
 * entries of one tag. Each test builds its own objects, so no state carries over between them.
 */
#include "core/fielddef.h"
#include "core/myndata.h"
#include "core/mystring.h"

#include <gtest/gtest.h>

namespace {

const QString KOL = QStringLiteral("KOL");

TEST(TMynData, SetGetAndDeleteByEmptyLookingValue)
{
    TMynData d;
    d.SetData(KOL, 1, QStringLiteral("Naam"));
    d.SetData(KOL, 10, QStringLiteral("Tien"));
    d.SetData(KOL, 2, QStringLiteral("Twee"));
    // "KOL1#" must not find "KOL10#" and the other way round.
    EXPECT_EQ(d.GetData(KOL, 1), QStringLiteral("Naam"));
    EXPECT_EQ(d.GetData(KOL, 10), QStringLiteral("Tien"));
    EXPECT_TRUE(d.GetData(KOL, 3).isEmpty());
    EXPECT_FALSE(d.DataRead());
    // A value made only of tabs reads back as empty and removes the entry, so the count drops from
    // 3 to 2.
    d.SetData(KOL, 1, QStringLiteral("\t\t"));
    EXPECT_TRUE(d.GetData(KOL, 1).isEmpty());
    EXPECT_EQ(d.count(), 2);
    // A negative number with a tag stores nothing; the count stays at 2.
    d.SetData(KOL, -5, QStringLiteral("ignored"));
    EXPECT_EQ(d.count(), 2);
    // With an empty tag the value brings its own "KOL2#" prefix, and it replaces the existing KOL2
    // entry instead of adding a new one.
    d.SetData(QString(), -2, QStringLiteral("KOL2#Vervangen"));
    EXPECT_EQ(d.GetData(KOL, 2), QStringLiteral("Vervangen"));
    EXPECT_EQ(d.count(), 2);
    // With -1, DelData removes every KOL entry; the two left here are KOL10 and KOL2, so the count
    // becomes 0.
    EXPECT_TRUE(d.DelData(KOL, -1));
    EXPECT_EQ(d.count(), 0);
}

TEST(TMynData, PartsWithTabs)
{
    TMynData d;
    // Parts count from 0: writing part 3 into a missing entry puts three tabs before "x", giving
    // "", "", "", "x".
    d.SetPart(QStringLiteral("KID"), 7, QStringLiteral("x"), 3);
    EXPECT_EQ(d.GetData(QStringLiteral("KID"), 7), QStringLiteral("\t\t\tx"));
    // The tab inside "a\tb" does not shift the later parts: part 1 comes back whole and part 3 is
    // still "x".
    d.SetPart(QStringLiteral("KID"), 7, QStringLiteral("a\tb"), 1);
    EXPECT_EQ(d.GetPart(QStringLiteral("KID"), 7, 1), QStringLiteral("a\tb"));
    EXPECT_EQ(d.GetPart(QStringLiteral("KID"), 7, 3), QStringLiteral("x"));
    // A part past the last one reads as empty.
    EXPECT_TRUE(d.GetPart(QStringLiteral("KID"), 7, 9).isEmpty());
}

TEST(TMynData, KidGivesAFieldItsKeyFirst)
{
    FieldTable t;
    t.append(FieldDef());
    TMynData d;
    qint32 next = 41;
    // The field has no key yet, so it takes 41 from next, and next moves on to 42.
    d.SetKID(t, next, 1, 6, QStringLiteral("standaard"));
    EXPECT_EQ(t.at(1).key(), 41);
    EXPECT_EQ(next, 42);
    EXPECT_EQ(d.GetKID(t, 1, 6), QStringLiteral("standaard"));
    d.SetOptie5(t, next, 1, 12);
    EXPECT_EQ(d.GetOptie5(t, 1), 12);
}

TEST(TMynData, PurgeAfterLoad)
{
    FieldTable t;
    FieldDef f;
    f.setKey(5);
    t.append(f);
    TMynData d;
    d.LoadData(QStringLiteral("KOL5#oud\r\nKOL5#nieuw\r\nKIX5#bestaat\r\nKIX9#weg\r\n"
                              "ALG3#\r\nzonder hekje\r\n12345678901#lang\r\nTSC0#x\r\n"
                              "BSA0#0\t0\t0\t0\t0\t0\t\r\nREK5#[V1]"));
    // Only key 5 is in the table. The duplicate KOL5 keeps its later value, and KIX9, the empty
    // ALG3 value, the line without "#", the number too large for 32 bits, TSC0 and the all-zero
    // BSA0 line all go. The result is in text order.
    d.Purge(t);
    EXPECT_EQ(d.lines(), (QStringList{QStringLiteral("KIX5#bestaat"), QStringLiteral("KOL5#nieuw"),
                                      QStringLiteral("REK5#[V1]")}));
}

TEST(TMynData, SaveLoadAndTypedBlocks)
{
    TMynData d;
    d.SetData(QStringLiteral("REK"), 3, QStringLiteral("[V1]+1"));
    d.SetData(QStringLiteral("REK"), 4, QStringLiteral("[V2]"));
    d.SetData(KOL, 3, QStringLiteral("Som"));
    // The saved block starts with 4 bytes that mid(4) skips before the text is read back; DataSize
    // for the tag matches the whole block.
    const QByteArray block = d.SaveDataType(QStringLiteral("REK"));
    EXPECT_EQ(d.DataSize(QStringLiteral("REK")), block.size());
    FieldTable t;
    FieldDef f;
    f.setKey(3);
    t.append(f);
    TMynData other;
    other.SetData(QStringLiteral("REK"), 9, QStringLiteral("oud"));
    // Only key 3 is in t, so REK4 is dropped along with the old REK9.
    other.AddData(QString::fromUtf8(block.mid(4)), t);
    // Old entries of the tag go; formula lines only for keys that exist.
    EXPECT_EQ(other.lines(), QStringList{QStringLiteral("REK3#[V1]+1")});

    TMynData copy;
    // SaveData has the same 4-byte start; reloading the rest gives equal lines and an equal
    // ChkSum.
    copy.LoadData(QString::fromUtf8(d.SaveData().mid(4)));
    EXPECT_EQ(copy.lines(), d.lines());
    EXPECT_EQ(copy.ChkSum(), d.ChkSum());
}

TEST(TMynData, WalksEntriesOfATagAndGroups)
{
    TMynData d;
    d.SetData(QStringLiteral("TOT"), 5, QStringLiteral("a"));
    // 5 + 2 * 65536 is 131077: 2 in the upper 16 bits, 5 in the lower.
    d.SetData(QStringLiteral("TOT"), 5 + 2 * 65536, QStringLiteral("b"));
    d.SetData(QStringLiteral("VVO"), 1, QStringLiteral("c"));
    int pos = -1;
    QList<int> numbers;
    // FindNext advances pos over the entries of the tag, skipping VVO, and returns a negative
    // value once none are left.
    for (int n; (n = d.FindNext(QStringLiteral("TOT"), pos)) >= 0;)
        numbers.append(n);
    // Lines are in text order: "TOT131077#" sorts before "TOT5#".
    EXPECT_EQ(numbers, (QList<int>{5 + 2 * 65536, 5}));
    d.GetData(QStringLiteral("TOT"), 0); // resets the scan position
    // With -65536 * 3, VindID returns the index of the entry numbered 5 + 2 * 65536, and SeqNr
    // turns that index back into its number.
    const int i = d.VindID(QStringLiteral("TOT"), -65536 * 3);
    ASSERT_GE(i, 0);
    EXPECT_EQ(d.SeqNr(QStringLiteral("TOT"), i), 5 + 2 * 65536);
}

TEST(TMyString, LinesAndPurge)
{
    TMyString s;
    EXPECT_EQ(s.SetData(QStringLiteral("c"), 2), 3);
    EXPECT_EQ(s.GetText(), QStringLiteral("\r\n\r\nc"));
    EXPECT_TRUE(s.GetData(7).isEmpty());
    // "\n", "\r" and "\r\n" each end a line, and the empty line between the last two breaks gives
    // 4 lines; Purge(0) drops it, leaving 3.
    s.SetText(u"a\nb\rc\r\n\r\n");
    EXPECT_EQ(s.LineCount(), 4);
    EXPECT_TRUE(s.Purge(0));
    EXPECT_EQ(s.LineCount(), 3);
    THulpString h;
    // Tab is the separator by default, and the empty item between the two tabs counts, giving 3.
    EXPECT_TRUE(h.SetSepText(u"a\t\tb"));
    EXPECT_EQ(h.LineCount(), 3);
    // With '|' and true, "&quot;" is read in as a quote character and written back out as
    // "&quot;".
    h.SetDelimiter(u'|', true);
    h.SetSepText(u"x|&quot;y&quot;");
    EXPECT_EQ(h.GetDataEX(1), QStringLiteral("\"y\""));
    EXPECT_EQ(h.GetSepText(true), QStringLiteral("x|&quot;y&quot;"));
    EXPECT_EQ(h.LineCount(), 0);
}

} // namespace

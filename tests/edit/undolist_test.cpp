/*
 * Checks the UndoList: how LogFieldChange stores a field's old value as a line and counts steps,
 * how the list is trimmed to its step limit, and how Undo walks back from the newest entry asking
 * about each one. Entries are semicolon-separated lines read back with splitLine, and groups end
 * in a marker line carrying a negative code and the number of lines it covers. Record deletes and
 * clears through a RecordEditor write their own lines, and undoing them rebuilds or refills the
 * record. RecordingView captures what the walk asks the window to show, undo or recreate, and
 * ScriptedAsker answers the questions in order.
 */
#include "edit/undolist.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

constexpr MessageAnswer kYes{MessageResult::Yes, false, -1};
constexpr MessageAnswer kNo{MessageResult::No, false, -1};
constexpr MessageAnswer kCancel{MessageResult::Cancel, false, -1};

// Reads through valueText, the same form the undo list stores, so values compare directly with
// logged old values.
QString text(const AddressFile& f, int index, int field)
{
    return UndoList::valueText(f.records.RecordAt(index), field);
}

// Remembers what the walk asked the window to do.
class RecordingView final : public UndoView
{
public:
    // Logged for every entry the walk presents, whether or not it is then undone.
    void showUndoRecord(int recordIndex, int field) override { shown.append({recordIndex, field}); }
    // Logged only for entries actually undone.
    void undoneRecord(int recordIndex, int field) override { undone.append({recordIndex, field}); }
    void undoneRecreated() override { ++recreated; }
    QList<std::pair<int, int>> shown;
    QList<std::pair<int, int>> undone;
    int recreated = 0;
};

TEST(UndoList, SameValueWritesNoLineAndNoChangeMark)
{
    auto f = makeTestFile({0, 26}, 1);
    UndoList undo;
    // Each of the first two changes stores a new value and therefore writes one line.
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("Jansen"), true));
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 2, QStringLiteral("7"), true));
    EXPECT_EQ(undo.lines().size(), 2);
    // Removes the change mark so the next checks can see whether a same-value write sets it again.
    f->records.RecordAt(1).attr &= ~TGegevens::kChanged;

    // Writing the value a field already holds still succeeds, but adds no line, no step and no
    // change mark.
    EXPECT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("Jansen"), true));
    EXPECT_TRUE(undo.LogFieldChange(*f, 1, 2, QStringLiteral("7"), true));
    EXPECT_EQ(undo.lines().size(), 2);
    EXPECT_EQ(undo.steps(), 2);
    EXPECT_FALSE(f->records.RecordAt(1).ChangedRecord());

    // Without logging the value is stored all the same.
    EXPECT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("Pietersen"), false));
    EXPECT_EQ(text(*f, 1, 1), QStringLiteral("Pietersen"));
    EXPECT_EQ(undo.lines().size(), 2);
    // A value the field cannot hold is refused and leaves no line.
    EXPECT_FALSE(undo.LogFieldChange(*f, 1, 2, QStringLiteral("zeven"), true));
    EXPECT_EQ(undo.lines().size(), 2);
}

TEST(UndoList, ChangeAfterThirtyOneStepsDropsTheOldest)
{
    auto f = makeTestFile({26}, 1);
    UndoList undo;
    // Each logged change is one step; the first line holds code 0, record 1 and the old value 0.
    for (int i = 1; i <= 31; ++i)
        ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QString::number(i), true));
    EXPECT_EQ(undo.steps(), 31);
    ASSERT_EQ(undo.lines().size(), 31);
    EXPECT_EQ(undo.lines().first(), QStringLiteral("0;1;0"));

    // A 32nd change drops the oldest line, so the first line now holds old value 1 and the last
    // one old value 31, the value before "32".
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("32"), true));
    EXPECT_EQ(undo.steps(), 31);
    ASSERT_EQ(undo.lines().size(), 31);
    EXPECT_EQ(undo.lines().first(), QStringLiteral("0;1;1"));
    EXPECT_EQ(undo.lines().last(), QStringLiteral("0;1;31"));
}

TEST(UndoList, ValueWithSeparatorsAndLineBreaksSurvivesUndo)
{
    auto f = makeTestFile({7, 0}, 1);
    const QString old = QStringLiteral("Straat 1;2\r\nBus 3; achter;");
    UndoList undo;
    // The old value is stored without logging, so the logged change that follows records it as its
    // old value.
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, old, false));
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("nieuw"), true));
    // Despite the semicolons and line breaks in the value, splitLine still yields exactly three
    // parts with the value intact.
    ASSERT_EQ(UndoList::splitLine(undo.lines().last()).size(), 3);
    EXPECT_EQ(UndoList::splitLine(undo.lines().last()).at(2), old);

    ScriptedAsker ask({kYes});
    // One Yes undoes the only entry, restoring the value and emptying the list.
    const UndoList::WalkResult r = undo.Undo(*f, ask);
    EXPECT_EQ(text(*f, 1, 1), old);
    EXPECT_EQ(r.field, 1);
    EXPECT_TRUE(undo.isEmpty());
    EXPECT_EQ(undo.steps(), 0);
}

TEST(UndoList, QuestionShowsDisplayFormAndNoMovesToTheEntryBefore)
{
    // Field 1 "Nee/Ja", field 2 text.
    auto f = makeTestFile({3, 0}, 1);
    UndoList undo;
    // Field 1 starts at "N" without logging, so the logged change to "J" keeps "N"; the field 2
    // change keeps its empty old value.
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("N"), false));
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("J"), true));
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 2, QStringLiteral("b"), true));

    RecordingView view;
    ScriptedAsker ask({kNo, kYes});
    // The walk starts at the newest entry (field 2) and shows the old value in display form; No
    // moves on to the field 1 entry, where Yes undoes it.
    const UndoList::WalkResult r = undo.Undo(*f, ask, &view);
    ASSERT_EQ(ask.asked().size(), 2);
    EXPECT_EQ(ask.asked()[0].title, QStringLiteral("Bewerking ongedaan maken"));
    EXPECT_EQ(ask.asked()[0].text,
              QStringLiteral("Bewerking in veld: \"F2\" ongedaan maken?\rIn: "));
    EXPECT_EQ(ask.asked()[1].text,
              QStringLiteral("Bewerking in veld: \"F1\" ongedaan maken?\rIn: N"));
    EXPECT_EQ(ask.asked()[0].options & (messageoption::kYesNo | messageoption::kCancel),
              messageoption::kYesNo | messageoption::kCancel);
    // The older entry was undone and the walk ended at the start of the list; the newer
    // entry stays.
    EXPECT_EQ(f->records.RecordAt(1).LogicValue(1), 0);
    EXPECT_EQ(text(*f, 1, 2), QStringLiteral("b"));
    EXPECT_EQ(r.field, 1);
    // Only the undone entry's line is removed; the skipped field 2 line and its step remain.
    ASSERT_EQ(undo.lines().size(), 1);
    EXPECT_EQ(undo.steps(), 1);
    EXPECT_EQ(view.shown.first(), std::make_pair(1, 2));
    EXPECT_EQ(view.undone, (QList<std::pair<int, int>>{{1, 1}}));
}

TEST(UndoList, CancelEndsTheWalk)
{
    auto f = makeTestFile({0}, 1);
    UndoList undo;
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("a"), true));
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("b"), true));
    // Fills a cached total so the test can see the walk clearing it even though nothing was
    // undone.
    f->options.SetData(QStringLiteral("TOT"), 1, QStringLiteral("12"));
    ScriptedAsker ask({kCancel, kYes});
    // Cancel on the first question stops at once, so the second answer is never used.
    const UndoList::WalkResult r = undo.Undo(*f, ask);
    EXPECT_EQ(ask.asked().size(), 1);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(text(*f, 1, 1), QStringLiteral("b"));
    EXPECT_EQ(undo.lines().size(), 2);
    // Cached totals go whenever the walk ran.
    EXPECT_TRUE(f->options.value(QStringLiteral("TOT"), 1).isEmpty());
}

TEST(UndoList, ChangeOfAGoneRecordIsDroppedWithMessage400)
{
    auto f = makeTestFile({0}, 2);
    UndoList undo;
    ASSERT_TRUE(undo.LogFieldChange(*f, 2, 1, QStringLiteral("a"), true));
    // Removes the record after its change was logged, so the walk meets an entry with no record.
    f->records.removeAt(2);
    ScriptedAsker ask({kYes, kYes});
    // The first Yes removes the entry from the list; a second message then reports that undoing
    // was not possible.
    const UndoList::WalkResult r = undo.Undo(*f, ask);
    ASSERT_EQ(ask.asked().size(), 2);
    EXPECT_EQ(ask.asked()[0].text,
              QStringLiteral("Bewerking in veld: \"F1\" ongedaan maken niet mogelijk!\rRecord "
                             "bestaat niet meer. Van \"ongedaan lijst\" halen?"));
    EXPECT_EQ(ask.asked()[1].text,
              QStringLiteral("Ongedaan maken niet mogelijk. Record bestaat niet meer"));
    EXPECT_FALSE(r.changed);
    EXPECT_TRUE(undo.isEmpty());
}

// Fields: 1 text, 2 memo, 3 picture, 4 local formula, 5 whole number, 6 "Oplopend".
std::unique_ptr<AddressFile> deleteFixture()
{
    auto f = makeTestFile({0, 10, 11, 41, 26, 30}, 3);
    for (int i = 1; i <= 3; ++i) {
        TGegevens& r = f->records.RecordAt(i);
        r.SetVeldStr(1, QStringLiteral("naam %1").arg(i));
        r.SetVeldStr(2, QStringLiteral("1"));
        r.SetVeldStr(3, QStringLiteral("4"));
        r.SetVeldStr(4, QStringLiteral("{V5}*2"));
        r.SetVeldStr(5, QString::number(i * 10));
    }
    return f;
}

TEST(UndoList, UndoneDeleteComesBackAtTheEndWithItsId)
{
    auto f = deleteFixture();
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    const qint32 id = f->records.RecordAt(2).RecID();
    const qint64 number = f->records.RecordAt(2).VeldStr(6).toInteger();
    // The delete line holds code -2, 3 and the deleted record's ID.
    ASSERT_TRUE(editor.deleteRecord(2, int(UndoCode::DeleteRecord)));
    ASSERT_EQ(f->records.recordCount(), 2);
    EXPECT_EQ(UndoList::splitLine(undo.lines().last()),
              (QStringList{QStringLiteral("-2"), QStringLiteral("3"), QString::number(id)}));

    RecordingView view;
    ScriptedAsker ask({kYes});
    // The question quotes the record's ID; Yes recreates the record, which the view sees once
    // through undoneRecreated.
    const UndoList::WalkResult r = undo.Undo(*f, ask, &view);
    EXPECT_EQ(ask.asked().first().text,
              QStringLiteral("Record ID %1 \"Verwijdering\" ongedaan maken?").arg(id));
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(view.recreated, 1);
    ASSERT_EQ(f->records.recordCount(), 3);
    // The record returns at the end of the list, not at its old position, with its ID, text, whole
    // number and field 6 value.
    const TGegevens& back = f->records.RecordAt(3);
    EXPECT_EQ(back.RecID(), id);
    EXPECT_EQ(text(*f, 3, 1), QStringLiteral("naam 2"));
    EXPECT_EQ(back.VeldStr(5).toInteger(), 20);
    EXPECT_EQ(back.VeldStr(6).toInteger(), number);
    // Side files and formulas are not brought back.
    EXPECT_EQ(back.VeldStr(2).toInteger(), 0);
    EXPECT_EQ(back.VeldStr(3).toInteger(), 0);
    EXPECT_TRUE(back.StrDirectEX(4).isEmpty());
    EXPECT_TRUE(undo.isEmpty());
}

TEST(UndoList, UndoneDeleteTakesAFreshIdWhenItsOwnIsTaken)
{
    auto f = deleteFixture();
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    const qint32 id = f->records.RecordAt(2).RecID();
    ASSERT_TRUE(editor.deleteRecord(2, int(UndoCode::DeleteRecord)));
    // Another record has come to carry the ID in the meantime (a paste from another file).
    f->records.RecordAt(2).setRecID(id);
    const quint32 next = f->header.nextId();

    ScriptedAsker ask({kYes});
    (void)undo.Undo(*f, ask);
    ASSERT_EQ(f->records.recordCount(), 3);
    // The rebuilt record takes the header's next ID, and the header then advances by one.
    EXPECT_EQ(f->records.RecordAt(3).RecID(), qint32(next));
    EXPECT_EQ(f->header.nextId(), next + 1);
    EXPECT_EQ(text(*f, 3, 1), QStringLiteral("naam 2"));
}

TEST(UndoList, UndoneSelectionDeleteRestoresEveryRecordInOrder)
{
    auto f = deleteFixture();
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    // A single change before the group, so the list holds two steps: this change and the group.
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("eerst"), true));
    // Lines written before the group, subtracted so the marker counts only the group's lines.
    const int before = int(undo.lines().size());
    undo.beginGroup();
    ASSERT_TRUE(editor.deleteRecord(3, int(UndoCode::SelectionMember)));
    ASSERT_TRUE(editor.deleteRecord(2, int(UndoCode::SelectionMember)));
    undo.LogGroup(UndoCode::DeleteSelection, int(undo.lines().size()) - before,
                  QStringLiteral("2 records"), 2, f->fieldCount());
    EXPECT_EQ(undo.steps(), 2);
    // The marker records 8 lines, the description and a weight of one step.
    EXPECT_EQ(undo.lines().last(), QStringLiteral("-11;8;2 records;1"));

    // Yes undoes the group; Cancel then stops at the older field change, leaving its line as the
    // only one.
    ScriptedAsker ask({kYes, kCancel});
    (void)undo.Undo(*f, ask);
    EXPECT_EQ(ask.asked().first().text,
              QStringLiteral("Records verwijderen ongedaan maken?\rIn: 2 records"));
    ASSERT_EQ(f->records.recordCount(), 3);
    // The two records come back at indexes 2 and 3 in their original order, though they were
    // deleted 3 first.
    EXPECT_EQ(text(*f, 2, 1), QStringLiteral("naam 2"));
    EXPECT_EQ(text(*f, 3, 1), QStringLiteral("naam 3"));
    EXPECT_EQ(undo.lines().size(), 1);
    EXPECT_EQ(undo.steps(), 1);
}

TEST(UndoList, UndoneSelectionDeleteOfEveryRecordWritesTheClearedOneBack)
{
    // Deleting every record keeps the last one, cleared: its entry sits inside the group.
    auto f = deleteFixture();
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    undo.beginGroup();
    for (int i = 3; i >= 1; --i)
        ASSERT_TRUE(editor.deleteRecord(i, int(UndoCode::SelectionMember)));
    ASSERT_EQ(f->records.recordCount(), 1);
    // The group covers every line in the list, including the entry for the cleared last record.
    undo.LogGroup(UndoCode::DeleteSelection, int(undo.lines().size()), QStringLiteral("3 records"),
                  3, f->fieldCount());
    ASSERT_TRUE(text(*f, 1, 1).isEmpty());

    ScriptedAsker ask({kYes});
    (void)undo.Undo(*f, ask);
    ASSERT_EQ(f->records.recordCount(), 3);
    EXPECT_EQ(text(*f, 1, 1), QStringLiteral("naam 1"));
    EXPECT_EQ(text(*f, 2, 1), QStringLiteral("naam 2"));
    EXPECT_EQ(text(*f, 3, 1), QStringLiteral("naam 3"));
    QList<qint32> ids;
    for (int i = 1; i <= 3; ++i)
        ids.append(f->records.RecordAt(i).RecID());
    // After undo the three records carry the IDs 0, 1 and 2 at indexes 1 to 3.
    EXPECT_EQ(ids, (QList<qint32>{0, 1, 2}));
}

TEST(UndoList, BulkGroupStepsAndTrimming)
{
    auto f = makeTestFile({26}, 1);
    UndoList undo;
    for (int i = 1; i <= 30; ++i)
        ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QString::number(i), true));

    // 100 records x 30 fields: d = 3000 / 25 = 120, so 3000 lines count 25 steps. Nothing
    // is trimmed while the operation runs.
    undo.beginGroup();
    // Between beginGroup and LogGroup the list reports that a group is open.
    EXPECT_TRUE(undo.inGroup());
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QString::number(1000 + i), true));
    // 30 earlier changes plus 3000 group lines, with no trimming during the group.
    EXPECT_EQ(undo.lines().size(), 3030);
    undo.LogGroup(UndoCode::SpecialOperation, 3000, QString(), 100, 30);
    // Empty description and a step weight of 25, as worked out above.
    EXPECT_EQ(undo.lines().last(), QStringLiteral("-12;3000;;25"));
    // 30 single changes plus the group's 25 steps.
    EXPECT_EQ(undo.steps(), 55);

    // The next change trims single changes from the oldest end until 30 steps remain.
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("5"), true));
    // 56 steps is above the limit, so the 25 oldest single changes go, leaving 5 + 25 = 30, and
    // the new change makes 31; 5 single lines, the group's 3001 lines and the new line remain.
    EXPECT_EQ(undo.steps(), 31);
    EXPECT_EQ(undo.lines().size(), 5 + 3001 + 1);
    // The oldest remaining line is the 26th change, holding old value 25.
    EXPECT_EQ(undo.lines().first(), QStringLiteral("0;1;25"));

    // A small group counts one step; a group that is the oldest entry goes as a whole.
    UndoList small;
    small.beginGroup();
    ASSERT_TRUE(small.LogFieldChange(*f, 1, 1, QStringLiteral("77"), true));
    // One line for one record and one field weighs one step.
    small.LogGroup(UndoCode::ImportFile, 1, QStringLiteral("x"), 1, 1);
    EXPECT_EQ(small.steps(), 1);
    // The 32nd step pushes the list over its limit, and since the oldest entry is the group, its
    // change and marker lines are removed together, leaving 31 lines of code 0.
    for (int i = 0; i < 31; ++i)
        ASSERT_TRUE(small.LogFieldChange(*f, 1, 1, QString::number(200 + i), true));
    EXPECT_EQ(small.lines().size(), 31);
    EXPECT_EQ(small.steps(), 31);
    EXPECT_EQ(UndoList::splitLine(small.lines().first()).first(), QStringLiteral("0"));
}

TEST(UndoList, UndoneBulkGroupWritesBackTheOldestValues)
{
    auto f = makeTestFile({0}, 2);
    UndoList undo;
    // Unlogged initial values, so the group's first change of each record stores them as old
    // values.
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("a"), false));
    ASSERT_TRUE(undo.LogFieldChange(*f, 2, 1, QStringLiteral("b"), false));
    undo.beginGroup();
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("a2"), true));
    ASSERT_TRUE(undo.LogFieldChange(*f, 1, 1, QStringLiteral("a3"), true));
    ASSERT_TRUE(undo.LogFieldChange(*f, 2, 1, QStringLiteral("b2"), true));
    undo.LogGroup(UndoCode::SplitFields, 3, QString(), 2, 1);
    // Removing record 2 leaves the group's entry for it without a record.
    f->records.removeAt(2); // an entry of a gone record is skipped

    ScriptedAsker ask({kYes});
    const UndoList::WalkResult r = undo.Undo(*f, ask);
    // The question for a group comes from its code, SplitFields.
    EXPECT_EQ(ask.asked().first().text, QStringLiteral("Velden splitsen ongedaan maken?"));
    EXPECT_TRUE(r.changed);
    // Record 1 was changed twice in the group; undo restores the older of the two stored values,
    // "a".
    EXPECT_EQ(text(*f, 1, 1), QStringLiteral("a"));
    EXPECT_TRUE(undo.isEmpty());
    EXPECT_EQ(undo.steps(), 0);
}

TEST(UndoList, UndoneClearWritesTheRecordBack)
{
    auto f = makeTestFile({0, 30, 28}, 2);
    f->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Jansen"));
    f->records.RecordAt(1).SetVeldStr(3, QStringLiteral("12,5"));
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    const qint64 number = f->records.RecordAt(1).VeldStr(2).toInteger();
    // Clearing empties the text field but leaves field 2's number unchanged.
    ASSERT_TRUE(editor.clearRecord(1));
    EXPECT_TRUE(text(*f, 1, 1).isEmpty());
    EXPECT_EQ(f->records.RecordAt(1).VeldStr(2).toInteger(), number);

    RecordingView view;
    ScriptedAsker ask({kYes});
    (void)undo.Undo(*f, ask, &view);
    EXPECT_EQ(ask.asked().first().text,
              QStringLiteral("Record ID %1 \"Leeg maken\" ongedaan maken?")
                  .arg(f->records.RecordAt(1).RecID()));
    EXPECT_EQ(text(*f, 1, 1), QStringLiteral("Jansen"));
    // "12,5" comes back stored as 125000, that is 12.5 times 10000.
    EXPECT_EQ(f->records.RecordAt(1).VeldStr(3).moneyRaw(), 125000);
    // A whole-record entry is shown with field 0.
    EXPECT_EQ(view.shown.first(), std::make_pair(1, 0));
}

} // namespace

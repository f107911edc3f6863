#include "edit/recordedit.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/undolist.h"
#include "recordtestfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr MessageAnswer kYes{MessageResult::Yes, false, -1};
constexpr MessageAnswer kNo{MessageResult::No, false, -1};

const FixedClock kClock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));

QString text(const AddressFile& f, int index, int field)
{
    return UndoList::valueText(f.records.RecordAt(index), field);
}

TEST(RecordEditor, CommitTextByType)
{
    // 1 whole number 1..5000, 2 real, 3 date (d-m-y), 4 date (y-m-d), 5 time, 6 time with
    // seconds, 7 "Nee/Ja", 8 money.
    auto f = makeTestFile({26, 27, 33, 33, 34, 34, 3, 28}, 1, &kClock);
    f->fields.at(1).setI32(FieldDef::Value32Off, 1);
    f->fields.at(1).setI32(FieldDef::Value36Off, 5000);
    f->fields.at(4).setU8(FieldDef::DisplayOff, 2);
    f->fields.at(6).setU8(FieldDef::Flags1Off, 0x04);
    struct Case
    {
        const char* name;
        int field;
        const char16_t* typed;
        InputError error;
        const char16_t* stored; // the value afterwards as UndoList::valueText gives it
    };
    const Case cases[] = {
        {"number_thousands", 1, u"1.234", InputError::None, u"1234"},
        {"number_above_range", 1, u"5001", InputError::OutOfRange, u"1234"},
        {"number_letters", 1, u"12a", InputError::NotANumber, u"1234"},
        {"real_decimal_sign", 2, u"1.234,5", InputError::None, u"1234,5"},
        {"real_point_refused", 2, u"1,2,3", InputError::NotANumber, u"1234,5"},
        {"date_in_field_order", 3, u"1-3-1950", InputError::None, u"19500301"},
        {"date_invalid", 3, u"30-02-1950", InputError::InvalidDateDayMonthYear, u"19500301"},
        {"date_empty_clears", 3, u"", InputError::None, u""},
        {"date_ymd", 4, u"1950/03/01", InputError::None, u"19500301"},
        {"date_ymd_wrong_order", 4, u"01-03-1950", InputError::InvalidDateYearMonthDay,
         u"19500301"},
        {"time", 5, u"9:5", InputError::None, u"09:05"},
        {"time_invalid", 5, u"25:00", InputError::InvalidTime, u"09:05"},
        {"time_empty_clears", 5, u"", InputError::None, u""},
        {"time_seconds", 6, u"1430", InputError::None, u"14:30:00"},
        {"logic_yes", 7, u"ja", InputError::None, u"129"},
        {"logic_word", 7, u"misschien", InputError::InvalidLogic, u"129"},
        {"logic_no", 7, u"n", InputError::None, u"128"},
        {"money", 8, u"-12,5", InputError::None, u"-12,5000"},
    };
    UndoList undo;
    ScriptedAsker ask;
    RecordEditor editor(*f, undo, &ask);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int asked = int(ask.asked().size());
        const EditOutcome out = editor.commitText(1, c.field, QString::fromUtf16(c.typed));
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.stored, c.error == InputError::None);
        EXPECT_EQ(text(*f, 1, c.field), QString::fromUtf16(c.stored));
        // A refusal says why, on the edit screen through the dialog.
        EXPECT_EQ(out.message.isEmpty(), c.error == InputError::None);
        EXPECT_EQ(out.messageShown, c.error != InputError::None);
        EXPECT_EQ(int(ask.asked().size()), asked + (c.error != InputError::None));
    }
    // Every accepted change that changed something is one undo step.
    EXPECT_EQ(undo.steps(), 11);
}

TEST(RecordEditor, CommitSameValueIsNoChange)
{
    auto f = makeTestFile({0}, 1);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    EditOutcome out = editor.commitText(1, 1, QStringLiteral("a"));
    EXPECT_TRUE(out.stored && out.changed);
    out = editor.commitText(1, 1, QStringLiteral("a"));
    EXPECT_TRUE(out.stored);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(undo.lines().size(), 1);
}

TEST(RecordEditor, UniqueValueAsksWithTwoRecordsOnly)
{
    auto f = makeTestFile({0}, 1);
    f->fields.at(1).setU8(FieldDef::Flags1Off, 0x02);
    f->records.RecordAt(1).SetVeldStr(1, QStringLiteral("A"));
    ScriptedAsker ask({kNo, kYes});
    UndoList undo;
    RecordEditor editor(*f, undo, &ask);

    // One record: nothing to compare with (its own value does not count).
    EXPECT_TRUE(editor.commitText(1, 1, QStringLiteral("A")).stored);
    EXPECT_TRUE(ask.asked().isEmpty());

    const int second = editor.newRecord();
    EditOutcome out = editor.commitText(second, 1, QStringLiteral("A"));
    EXPECT_EQ(out.error, InputError::NotUnique);
    EXPECT_FALSE(out.stored);
    EXPECT_TRUE(text(*f, second, 1).isEmpty());
    ASSERT_EQ(ask.asked().size(), 1);
    EXPECT_EQ(ask.asked()[0].text, QStringLiteral("Waarde \"A\" in veld \"F1\" is niet uniek !"
                                                  "\r\rDeze waarde accepteren ?"));
    EXPECT_EQ(ask.asked()[0].title, QStringLiteral("Bewerken F1"));

    out = editor.commitText(second, 1, QStringLiteral("A"));
    EXPECT_TRUE(out.stored);
    EXPECT_EQ(text(*f, second, 1), QStringLiteral("A"));

    // The query form holds criteria: no question.
    EXPECT_TRUE(editor.commitText(0, 1, QStringLiteral("A"), EditSource::QueryForm).stored);
    EXPECT_EQ(ask.asked().size(), 2);
}

TEST(RecordEditor, CapitaliseWordsAndMasterRecordTarget)
{
    auto f = makeTestFile({0, 0}, 2);
    f->fields.at(1).setU8(FieldDef::Flags1Off, 0x04);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    // Words typed anew start with a capital; name prefixes in small letters and the words the
    // value held already stay as they are.
    struct Case
    {
        const char* name;
        const char16_t* before;
        const char16_t* typed;
        const char16_t* stored;
    };
    const Case cases[] = {
        {"new_words", u"", u"berg-jansen 2de o'neill", u"Berg-Jansen 2de O'neill"},
        {"prefixes_stay_small", u"", u"peters, emma van der", u"Peters, Emma van der"},
        {"appended_word", u"Peters, Emma van der", u"Peters, Emma van der jr",
         u"Peters, Emma van der Jr"},
        {"in_t", u"", u"jansen in 't veld", u"Jansen in 't Veld"},
        {"untouched_words_kept", u"de vries, anna", u"de vries, anna b.", u"de vries, anna B."},
        {"typed_capital_prefix", u"", u"Van Dijk, jan", u"Van Dijk, Jan"},
        {"prefix_opening_the_surname", u"", u"de vries, anna", u"De Vries, Anna"},
    };
    for (const Case& c : cases) {
        f->records.RecordAt(1).SetVeldStr(1, QString::fromUtf16(c.before));
        ASSERT_TRUE(editor.commitText(1, 1, QString::fromUtf16(c.typed)).stored) << c.name;
        EXPECT_EQ(text(*f, 1, 1), QString::fromUtf16(c.stored)) << c.name;
    }

    // Field 2 is a link field of record 2's master (record 1): typing stores in the master.
    f->fields.at(2).setU8(FieldDef::Flags3Off, FieldDef::kMasterBit);
    f->records.RecordAt(1).attr |= TGegevens::kIsMaster;
    f->records.RecordAt(2).SetMasterRec(f->records.RecordAt(1).RecID(), 2);
    ASSERT_TRUE(editor.commitText(2, 2, QStringLiteral("Dorpsstraat")).stored);
    EXPECT_EQ(text(*f, 1, 2), QStringLiteral("Dorpsstraat"));
    EXPECT_FALSE(editor.isFieldReadOnly(2, 2));
    // With the master's definition making link fields read-only, the linked record refuses.
    f->options.SetData(QStringLiteral("LNK"), f->records.RecordAt(1).RecID(),
                       QStringLiteral("0\t0\t9\t2"));
    EXPECT_TRUE(editor.isFieldReadOnly(2, 2));
    EXPECT_EQ(editor.commitText(2, 2, QStringLiteral("Kerkweg")).error, InputError::NoInput);
    EXPECT_EQ(text(*f, 1, 2), QStringLiteral("Dorpsstraat"));
}

TEST(RecordEditor, QueryFormCriteria)
{
    // 1 creation stamp, 2 date, 3 whole number 1..10.
    auto f = makeTestFile({35, 33, 26}, 1, &kClock);
    f->fields.at(3).setI32(FieldDef::Value32Off, 1);
    f->fields.at(3).setI32(FieldDef::Value36Off, 10);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    EXPECT_TRUE(
        editor.commitText(0, 1, QStringLiteral(">01-01-2020"), EditSource::QueryForm).stored);
    EXPECT_EQ(f->options.value(QStringLiteral("SRC"), f->fields.at(1).key()),
              QStringLiteral(">01-01-2020"));
    EXPECT_TRUE(editor.commitText(0, 2, QStringLiteral("-3-"), EditSource::QueryForm).stored);
    EXPECT_EQ(text(*f, 0, 2), QStringLiteral("00000300"));
    // No range on a criterion, and no undo lines.
    EXPECT_TRUE(editor.commitText(0, 3, QStringLiteral("50"), EditSource::QueryForm).stored);
    EXPECT_EQ(text(*f, 0, 3), QStringLiteral("50"));
    EXPECT_TRUE(undo.isEmpty());
    // Clearing a stamp criterion removes its entry.
    EXPECT_TRUE(editor.commitText(0, 1, QString(), EditSource::QueryForm).changed);
    EXPECT_TRUE(f->options.value(QStringLiteral("SRC"), f->fields.at(1).key()).isEmpty());
}

TEST(RecordEditor, ReadOnlyRecordAndField)
{
    // 1 text, 2 "Record Alleen Lezen", 3 text with the read-only flag.
    auto f = makeTestFile({0, 99, 0}, 2);
    f->fields.at(3).setU8(FieldDef::Flags2Off, 0x20);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    EXPECT_TRUE(editor.isFieldReadOnly(1, 3));
    EXPECT_EQ(editor.commitText(1, 3, QStringLiteral("x")).error, InputError::NoInput);

    ASSERT_TRUE(editor.commitText(1, 1, QStringLiteral("vast")).stored);
    ASSERT_TRUE(editor.commitText(1, 2, QStringLiteral("J")).stored);
    EXPECT_TRUE(editor.isRecordReadOnly(1));
    EXPECT_FALSE(editor.isRecordReadOnly(2));
    EXPECT_EQ(editor.commitText(1, 1, QStringLiteral("los")).error, InputError::NoInput);
    EXPECT_FALSE(editor.deleteRecord(1, int(UndoCode::DeleteRecord)));
    EXPECT_FALSE(editor.clearRecord(1));
    EXPECT_EQ(f->records.recordCount(), 2);
    EXPECT_EQ(text(*f, 1, 1), QStringLiteral("vast"));
    // The switch itself stays usable.
    ASSERT_TRUE(editor.commitText(1, 2, QStringLiteral("N")).stored);
    EXPECT_TRUE(editor.commitText(1, 1, QStringLiteral("los")).stored);

    // A file opened read-only refuses every change.
    f->header.setFlags(2);
    EXPECT_EQ(editor.commitText(2, 1, QStringLiteral("x")).error, InputError::NoInput);
    EXPECT_FALSE(editor.deleteRecord(2, int(UndoCode::DeleteRecord)));
}

TEST(RecordEditor, NewRecordDefaultsAndFilter)
{
    // 1 text, 2 whole number 1..10, 3 choice list, 4 date, 5 "Laatst bewerkt".
    auto f = makeTestFile({0, 26, 25, 33, 36}, 1, &kClock);
    f->fields.at(2).setI32(FieldDef::Value32Off, 1);
    f->fields.at(2).setI32(FieldDef::Value36Off, 10);
    f->fields.at(3).setI32(FieldDef::DefaultChoiceOff, 3);
    f->options.SetPart(QStringLiteral("KID"), f->fields.at(1).key(), QStringLiteral("Utrecht"), 6);
    f->options.SetPart(QStringLiteral("KID"), f->fields.at(2).key(), QStringLiteral("99"), 6);
    f->options.SetPart(QStringLiteral("KID"), f->fields.at(4).key(), QStringLiteral("1-1-2000"), 6);
    f->filter.FilterAttr = TFilterAttr::kOn;
    f->records.RecordAt(1).attr |= TGegevens::kFilterPass;
    f->filter.FilterCount = 1;
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);

    const int index = editor.newRecord();
    ASSERT_EQ(index, 2);
    const TGegevens& rec = f->records.RecordAt(index);
    EXPECT_EQ(rec.RecID(), 1);
    EXPECT_EQ(text(*f, index, 1), QStringLiteral("Utrecht"));
    EXPECT_EQ(rec.VeldStr(2).toInteger(), 10);
    EXPECT_EQ(rec.VeldStr(3).toInteger(), 3);
    EXPECT_EQ(text(*f, index, 4), QStringLiteral("20000101"));
    EXPECT_NE(rec.VeldStr(5).toInteger(), 0);
    EXPECT_TRUE(rec.attr & TGegevens::kFilterPass);
    EXPECT_EQ(f->filter.FilterCount, 2);
    EXPECT_EQ(f->records.RowToIndex(2), index);
    EXPECT_TRUE(undo.isEmpty());

    // "Volgend record" on the last row adds a record only after something was typed in it:
    // a default value alone leaves the record empty.
    auto g = makeTestFile({0}, 0);
    g->options.SetPart(QStringLiteral("KID"), g->fields.at(1).key(), QStringLiteral("NL"), 6);
    RecordEditor other(*g, undo, nullptr);
    const int last = other.newRecord();
    EXPECT_EQ(text(*g, last, 1), QStringLiteral("NL"));
    EXPECT_FALSE(other.mayAddAfterLast(last));
    ASSERT_TRUE(other.commitText(last, 1, QStringLiteral("BE")).stored);
    EXPECT_TRUE(other.mayAddAfterLast(last));
}

TEST(RecordEditor, InsertAboveRenumbersAutoNumbers)
{
    // 1 "Oplopend", 2 "Aflopend".
    auto f = makeTestFile({30, 31}, 0);
    f->fields.at(1).setI32(FieldDef::Value32Off, 1);
    f->fields.at(2).setI32(FieldDef::Value32Off, 100);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    for (int i = 0; i < 3; ++i)
        editor.newRecord();
    auto numbers = [&](int field) {
        QList<qint64> out;
        for (int i = 1; i < f->records.count(); ++i)
            out.append(f->records.RecordAt(i).VeldStr(field).toInteger());
        return out;
    };
    ASSERT_EQ(numbers(1), (QList<qint64>{1, 2, 3}));
    ASSERT_EQ(numbers(2), (QList<qint64>{100, 99, 98}));
    EXPECT_TRUE(editor.hasAutoNumberField());

    // Above the second record: 1 and 101 are taken, so the new record takes 2 and 99 and the
    // records from there on move a step; the counters follow.
    const int index = editor.insertRecord(2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(numbers(1), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(numbers(2), (QList<qint64>{100, 99, 98, 97}));
    EXPECT_EQ(f->fields.at(1).value32(), 5);
    EXPECT_EQ(f->fields.at(2).value32(), 96);

    // Above the first record the numbers next to it are free.
    editor.insertRecord(1);
    EXPECT_EQ(numbers(1), (QList<qint64>{0, 1, 2, 3, 4}));
    EXPECT_EQ(numbers(2), (QList<qint64>{101, 100, 99, 98, 97}));
    EXPECT_EQ(f->fields.at(1).value32(), 5);
}

TEST(RecordEditor, DeleteRecord)
{
    // 1 text, 2 "Oplopend".
    auto f = makeTestFile({0, 30}, 0);
    f->fields.at(1).setU8(FieldDef::Flags3Off, FieldDef::kMasterBit);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    for (int i = 0; i < 3; ++i)
        editor.newRecord();
    // Record 1 is the master of record 2.
    TGegevens& master = f->records.RecordAt(1);
    master.attr |= TGegevens::kIsMaster;
    f->records.RecordAt(2).SetMasterRec(master.RecID(), 1);
    f->options.SetData(QStringLiteral("LNK"), master.RecID(), QStringLiteral("0\t0\t9\t1"));
    EXPECT_TRUE(editor.deleteQuestion(1).text.endsWith(
        QStringLiteral("\r\rDit is een Hoofdrecord met links naar andere records!")));
    EXPECT_EQ(editor.deleteQuestion(3).text, QStringLiteral("Dit record verwijderen ?"));

    // The record with the highest number gives it back to the counter.
    EXPECT_EQ(f->fields.at(2).value32(), 3);
    ASSERT_TRUE(editor.deleteRecord(3, int(UndoCode::DeleteRecord)));
    EXPECT_EQ(f->fields.at(2).value32(), 2);

    const qint32 masterId = master.RecID();
    ASSERT_TRUE(editor.deleteRecord(1, int(UndoCode::DeleteRecord)));
    EXPECT_EQ(f->records.recordCount(), 1);
    EXPECT_FALSE(f->records.RecordAt(1).attr & TGegevens::kHasMasterLink);
    EXPECT_TRUE(f->records.RecordAt(1).GetStrNummer().isEmpty());
    EXPECT_TRUE(f->options.value(QStringLiteral("LNK"), masterId).isEmpty());

    // The only record is cleared instead: its number stays, it is not removed.
    ASSERT_TRUE(editor.commitText(1, 1, QStringLiteral("laatste")).stored);
    ASSERT_TRUE(editor.deleteRecord(1, int(UndoCode::DeleteRecord)));
    EXPECT_EQ(f->records.recordCount(), 1);
    EXPECT_TRUE(text(*f, 1, 1).isEmpty());
    EXPECT_EQ(f->records.RecordAt(1).VeldStr(2).toInteger(), 1);
    EXPECT_EQ(UndoList::splitLine(undo.lines().last()).first(), QStringLiteral("-1"));
}

TEST(RecordEditor, ClearRecordKeepsNumberAndDropsChangeMark)
{
    // 1 text, 2 "Oplopend", 3 text with a default, 4 text on another page.
    auto f = makeTestFile({0, 30, 0, 0}, 2);
    f->options.SetPart(QStringLiteral("KID"), f->fields.at(3).key(), QStringLiteral("NL"), 6);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    ASSERT_TRUE(editor.commitText(2, 1, QStringLiteral("a")).stored);
    ASSERT_TRUE(editor.commitText(2, 3, QStringLiteral("BE")).stored);
    ASSERT_TRUE(editor.commitText(2, 4, QStringLiteral("d")).stored);
    const qint64 number = f->records.RecordAt(2).VeldStr(2).toInteger();
    ASSERT_TRUE(f->records.RecordAt(2).ChangedRecord());

    // A page: only its fields, each an undo step of its own, defaults filled again.
    ASSERT_TRUE(editor.clearRecord(2, {1, 3}));
    EXPECT_TRUE(text(*f, 2, 1).isEmpty());
    EXPECT_EQ(text(*f, 2, 3), QStringLiteral("NL"));
    EXPECT_EQ(text(*f, 2, 4), QStringLiteral("d"));
    EXPECT_EQ(undo.steps(), 5);

    ASSERT_TRUE(editor.clearRecord(2));
    EXPECT_TRUE(text(*f, 2, 4).isEmpty());
    EXPECT_EQ(text(*f, 2, 3), QStringLiteral("NL"));
    EXPECT_EQ(f->records.RecordAt(2).VeldStr(2).toInteger(), number);
    EXPECT_FALSE(f->records.RecordAt(2).ChangedRecord());
    EXPECT_EQ(undo.lines().last(), QStringLiteral("-1;3;%1").arg(f->records.RecordAt(2).RecID()));
    EXPECT_EQ(editor.clearQuestion().text, QStringLiteral("Record leeg maken ?"));
}

TEST(RecordEditor, SideFilesStayUntilTheFileIsSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 1 text, 2 memo, 3 picture (side-file number 3).
    auto f = makeTestFile({0, 10, 11}, 3);
    f->header.setFileId(0x1234ABCD);
    f->fields.at(3).setI32(FieldDef::Value32Off, 3);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    editor.setFileFolder(dir.path());
    auto touch = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    for (int i = 1; i <= 3; ++i) {
        f->records.RecordAt(i).SetVeldStr(2, QStringLiteral("1"));
        f->records.RecordAt(i).SetVeldStr(3, QStringLiteral("4"));
    }
    const QString memo2 = editor.sideFileName(2, 2);
    const QString picture2 = editor.sideFileName(2, 3);
    const QString memo3 = editor.sideFileName(3, 2);
    EXPECT_EQ(picture2, dir.path() + QStringLiteral("/1234ABCD0000000103.jpg"));
    // A memo field without a side-file number is named after its key.
    const QString keySuffix =
        QString::number(f->fields.at(2).key() + 256, 16).toUpper().rightJustified(3, u'0');
    EXPECT_EQ(memo2, dir.path() + QStringLiteral("/1234ABCD00000001") + keySuffix +
                         QStringLiteral(".lxm"));
    for (const QString& name : {memo2, picture2, memo3})
        ASSERT_TRUE(touch(name));

    ASSERT_TRUE(editor.deleteRecord(2, int(UndoCode::DeleteRecord)));
    ASSERT_TRUE(editor.clearRecord(2));             // the record with ID 2 is at index 2 now
    EXPECT_EQ(editor.pendingSideFiles().size(), 4); // the last picture was never made
    // Closing without saving: the files are all still there for the file on disk.
    for (const QString& name : {memo2, picture2, memo3})
        EXPECT_TRUE(QFile::exists(name)) << qPrintable(name);

    editor.removePendingSideFiles();
    for (const QString& name : {memo2, picture2, memo3})
        EXPECT_FALSE(QFile::exists(name)) << qPrintable(name);
    EXPECT_TRUE(editor.pendingSideFiles().isEmpty());

    // A name a record uses again by the time of saving is kept.
    const QString memo1 = editor.sideFileName(1, 2);
    ASSERT_TRUE(touch(memo1));
    ASSERT_TRUE(editor.clearRecord(1, {2}));
    EXPECT_EQ(editor.pendingSideFiles(), QStringList{memo1});
    f->records.RecordAt(1).SetVeldStr(2, QStringLiteral("2"));
    editor.removePendingSideFiles();
    EXPECT_TRUE(QFile::exists(memo1));
}

} // namespace

TEST(RecordEditor, TodayNowFillsDateAndTimeOfANewRecord)
{
    // 1 date (day-month-year), 2 date (year-month-day), 3 time, 4 time with seconds, 5 date
    // without the option, 6 date with the option and its own default value.
    auto f = makeTestFile({33, 33, 34, 34, 33, 33}, 0, &kClock);
    f->fields.at(2).setU8(FieldDef::DisplayOff, 2);
    f->fields.at(4).setU8(FieldDef::Flags1Off, 0x04);
    qint32 nextKey = f->settings.nextFieldKey();
    for (int field : {1, 2, 3, 4, 6})
        f->options.SetOptie5(f->fields, nextKey, field, RecordEditor::kFillTodayNow);
    f->options.SetPart(QStringLiteral("KID"), f->fields.at(6).key(), QStringLiteral("1-1-2000"), 6);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    const int index = editor.newRecord();
    EXPECT_EQ(text(*f, index, 1), QStringLiteral("20260615"));
    EXPECT_EQ(text(*f, index, 2), QStringLiteral("20260615"));
    EXPECT_EQ(text(*f, index, 3), QStringLiteral("12:00"));
    EXPECT_EQ(text(*f, index, 4), QStringLiteral("12:00:00"));
    EXPECT_EQ(text(*f, index, 5), QString());
    // The moment wins over a fixed default: the option asks for it explicitly.
    EXPECT_EQ(text(*f, index, 6), QStringLiteral("20260615"));
}

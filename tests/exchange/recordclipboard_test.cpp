/*
 * Tests the record clipboard: writing chosen records of an address file as one text block, parsing
 * it back, and pasting it through a RecordEditor with undo. The text has a header line naming the
 * source folder, the file ID, the first record's ID and the field layout, then one line per
 * record. parse turns it into a RecordClipboard whose sourceKey and fields drive the checks paste
 * makes. Paste asks first, then either appends new records or fills the current one, and hands
 * memo fields to a SideFileCopier. Text without a clipboard header is routed to cell paste or to
 * text import.
 */
#include "exchange/recordclipboard.h"

#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "exchangetestfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a field back as the undo list shows it, so an unset number field reads "0".
QString value(const AddressFile& f, int index, int field)
{
    return UndoList::valueText(f.records.RecordAt(index), field);
}

// Field numbers run from 1 to fieldCount(), so this selects every field in order.
QList<int> allFields(const AddressFile& f)
{
    QList<int> out;
    for (int i = 1; i <= f.fieldCount(); ++i)
        out.append(i);
    return out;
}

// Text, large text, real number, money, formula text, counter, date.
std::unique_ptr<AddressFile> mixedFile()
{
    auto f = makeTestFile({0, 7, 27, 28, 41, 30, 33}, 0);
    // The fixed file ID appears in the written header and again in the parsed sourceKey.
    f->header.setFileId(0x1234ABCD);
    f->fields.at(6).setI32(FieldDef::Value32Off, 100);
    return f;
}

// Adds a record set up as a new entry and fills only the non-empty values, field i+1 from
// values[i], so an empty string leaves that field's default.
int addRecord(AddressFile& f, const QStringList& values)
{
    const int index = f.records.AddRecord();
    f.records.InitNewRecord(index, true);
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!values[i].isEmpty())
            f.records.RecordAt(index).SetVeldStr(int(i + 1), values[i]);
    return index;
}

// Logs each side-file request as base|state|index|field and reports success, so a paste fills the
// memo field without touching disk.
class RecordingCopier final : public SideFileCopier
{
public:
    bool copySideFile(const QString& base, int state, int index, int field) override
    {
        calls.append(base + QStringLiteral("|%1|%2|%3").arg(state).arg(index).arg(field));
        return true;
    }
    QStringList calls;
};

} // namespace

TEST(RecordClipboard, write_and_parse_round_trip_with_awkward_values)
{
    auto f = mixedFile();
    addRecord(*f,
              {"a#lX3b;c", "regel 1\r\nregel 2", "1,5", "12,50", "ALS(A;1,5;2)", "", "20200515"});
    addRecord(*f, {"", "", "", "", "", "", ""});
    // Writes records 1 and 2 with all fields; lines are split on CR LF, which gives the header
    // plus two record lines.
    const QString text =
        recordclipboard::write(*f, QStringLiteral("/data/a?b/"), {1, 2}, allFields(*f));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    // "?" in the folder is doubled; the header names file and first record.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("#lX3$?/data/a??b/1234ABCD")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("?1?0?20?0?2?7?20?0")));
    // Line breaks stay on one line; numbers get a dot; the formula keeps its commas.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("regel 1\u00FF\u00FEregel 2")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("#lX3$1.5#lX3$12.5")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("ALS(A;1,5;2)")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("#lX3#")));

    const auto clip = recordclipboard::parse(text);
    ASSERT_TRUE(clip);
    // sourceKey is the folder with its doubled "?" undone, then the file ID as 8 hex digits, then
    // the first record's ID as 8 upper-case hex digits, for example /data/a?b/1234ABCD followed by
    // 00000001 for an ID of 1.
    EXPECT_EQ(
        clip->sourceKey,
        QStringLiteral("/data/a?b/1234ABCD") +
            QString::number(f->records.RecordAt(1).RecID(), 16).toUpper().rightJustified(8, u'0'));
    ASSERT_EQ(clip->fields.size(), 7);
    EXPECT_EQ(clip->fields[4].type, 41);
    ASSERT_EQ(clip->records.size(), 2);
    // The first value holds the marker text without the following "$" and still comes back whole.
    EXPECT_EQ(clip->records[0][0], QStringLiteral("a#lX3b;c"));
    // Empty texts stay empty; numbers show their 0.
    EXPECT_EQ(clip->records[1][0], QString());
    EXPECT_EQ(clip->records[1][1], QString());
    EXPECT_EQ(clip->records[1][6], QString());
    // Dates are written day first: the stored 20200515 appears as 15-05-2020.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("#lX3$15-05-2020#lX3#")));

    // The unescaped form of a header (no "?" in the folder) reads the same way.
    const auto plain = recordclipboard::parse(
        QStringLiteral("#lX3$?C:\\Adres\\0000000100000002?1?0?20?0\r\nx#lX3#"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->sourceKey, QStringLiteral("C:\\Adres\\0000000100000002"));
    EXPECT_EQ(plain->records, QList<QStringList>{{QStringLiteral("x")}});
}

TEST(RecordClipboard, paste_into_the_same_file_appends_records_as_one_undo_step)
{
    auto f = mixedFile();
    addRecord(*f, {"Jansen", "twee\r\nregels", "2,25", "3,10", "ALS(A;1,5;2)", "", "20200515"});
    addRecord(*f, {"Pietersen", "", "", "", "", "", ""});
    // Pasting at index 1 with two records on the clipboard asks about new records and appends them
    // after the existing two, as indexes 3 and 4.
    const QString text = recordclipboard::write(*f, QStringLiteral("/tmp/"), {1, 2}, allFields(*f));
    const QString counter1 = value(*f, 1, 6);

    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    ScriptedAsker ask({{MessageResult::Yes, false, -1}});
    const PasteResult r = recordclipboard::paste(editor, text, 1, &ask);
    ASSERT_EQ(r.code, PasteResult::Pasted);
    ASSERT_EQ(ask.asked().size(), 1);
    EXPECT_EQ(ask.asked()[0].text,
              QStringLiteral("Gegevens van klembord in nieuwe records plakken ?"));
    ASSERT_EQ(r.newIndexes, (QList<int>{3, 4}));
    // Field 6 is the counter and is left out here, because each copy gets its own number.
    for (int field : {1, 2, 3, 4, 5, 7})
        EXPECT_EQ(value(*f, 3, field), value(*f, 1, field)) << field;
    EXPECT_EQ(value(*f, 4, 1), QStringLiteral("Pietersen"));
    // Counters keep their new numbers.
    EXPECT_NE(value(*f, 3, 6), counter1);
    // Both appended records form a single undo step, so one Undo brings the count back to 2.
    EXPECT_EQ(undo.steps(), 1);

    ScriptedAsker yes({{MessageResult::Yes, false, -1}});
    undo.Undo(*f, yes);
    EXPECT_EQ(f->records.recordCount(), 2);
}

TEST(RecordClipboard, one_record_pastes_into_the_current_record_and_undoes)
{
    auto f = makeTestFile({0, 0, 26}, 0);
    addRecord(*f, {"Nieuw", "", "5"});
    addRecord(*f, {"Oud", "blijft", ""});
    // A single record with no folder: pasting at index 2 offers to overwrite that current record.
    const QString text = recordclipboard::write(*f, {}, {1}, allFields(*f));
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    ScriptedAsker ask({{MessageResult::Yes, false, -1}});
    const PasteResult r = recordclipboard::paste(editor, text, 2, &ask);
    EXPECT_EQ(ask.asked()[0].text, QStringLiteral("Klembord record in huidig record plakken ?"));
    EXPECT_EQ(r.changedIndex, 2);
    EXPECT_EQ(value(*f, 2, 1), QStringLiteral("Nieuw"));
    EXPECT_EQ(value(*f, 2, 2), QStringLiteral("blijft")); // empty copied values are skipped
    EXPECT_EQ(value(*f, 2, 3), QStringLiteral("5"));
    ScriptedAsker yes({{MessageResult::Yes, false, -1}});
    undo.Undo(*f, yes);
    EXPECT_EQ(value(*f, 2, 1), QStringLiteral("Oud"));
    EXPECT_EQ(value(*f, 2, 3), QStringLiteral("0")); // what the paste filled is emptied again
}

TEST(RecordClipboard, checks_before_pasting_and_other_text)
{
    // Three fields of types 0, 26 and 33 and one record, which every refused paste must leave in
    // place.
    auto f = makeTestFile({0, 26, 33}, 1);
    UndoList undo;
    RecordEditor editor(*f, undo, nullptr);
    const auto code = [&](const QString& text) {
        return recordclipboard::paste(editor, text, 1, nullptr).code;
    };
    const QString header = QStringLiteral("#lX3$?/x/0000000100000001");
    // A layout naming field 5 does not fit this three-field file; the next layout gives field 3
    // type 26 where the file has type 33.
    EXPECT_EQ(code(header + QStringLiteral("?5?0?20?0\r\na#lX3#")), PasteResult::LayoutMismatch);
    EXPECT_EQ(code(header + QStringLiteral("?1?0?20?0?3?26?4?0\r\na#lX3$12#lX3#")),
              PasteResult::TypeMismatch);
    EXPECT_EQ(f->records.recordCount(), 1);

    // Text without a clipboard header goes into a cell when it has no separators, and to text
    // import when its lines split on ";", even ten identical lines.
    EXPECT_EQ(code(QStringLiteral("één regel")), PasteResult::IntoCell);
    EXPECT_EQ(code(QStringLiteral("a\r\nb")), PasteResult::IntoCell);
    EXPECT_EQ(code(QStringLiteral("a;b;c\r\nd;e;f")), PasteResult::TextImport);
    QString ten;
    for (int i = 0; i < 10; ++i)
        ten += QStringLiteral("a;b\r\n");
    EXPECT_EQ(code(ten), PasteResult::TextImport);
}

TEST(RecordClipboard, same_file_test_and_side_file_paths)
{
    auto f = makeTestFile({0}, 1);
    f->header.setFileId(0x00ABCDEF);
    RecordClipboard clip;
    // isSameFile compares the 8 hex digits after the folder with the file's ID: 00ABCDEF matches
    // 0x00ABCDEF, while 00ABCDEE does not.
    clip.sourceKey = QStringLiteral("/data/00ABCDEF00000007");
    EXPECT_TRUE(recordclipboard::isSameFile(clip, *f));
    clip.sourceKey = QStringLiteral("/data/00ABCDEE00000007");
    EXPECT_FALSE(recordclipboard::isSameFile(clip, *f));

    ClipboardField memo;
    memo.type = 10;
    memo.fourth = 3;
    struct Case
    {
        const char* name;
        QString key;
        QString base;
    };
    const Case cases[] = {
        {"plain", "/data/adres/00ABCDEF00000007", "/data/adres/00ABCDEF0000000703"},
        {"parent_folder", "/data/../etc/00ABCDEF00000007", ""},
        {"relative", "data/00ABCDEF00000007", ""},
        {"not_hex", "/data/00ABCDEF0000000Z", ""},
        {"short", "/data/00ABCDEF", ""},
        {"windows", "C:\\Adres\\00ABCDEF00000007", ""},
        {"double_slash", "/data//00ABCDEF00000007", ""},
    };
    // Only an absolute slash path with no ".." or empty segment, ending in 16 hex digits, yields a
    // base, here the key with 03 appended; every other form gives an empty base.
    for (const Case& c : cases) {
        clip.sourceKey = c.key;
        EXPECT_EQ(recordclipboard::sideFileBase(clip, memo), c.base) << c.name;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.lxm"));
    QFile(file).open(QIODevice::WriteOnly);
    // Only a regular file passes: a directory, a symbolic link to a regular file and a missing
    // path are all refused.
    EXPECT_TRUE(recordclipboard::isRegularSideFile(file));
    EXPECT_FALSE(recordclipboard::isRegularSideFile(dir.path()));
    QFile::link(file, dir.filePath(QStringLiteral("link.lxm")));
    EXPECT_FALSE(recordclipboard::isRegularSideFile(dir.filePath(QStringLiteral("link.lxm"))));
    EXPECT_FALSE(recordclipboard::isRegularSideFile(dir.filePath(QStringLiteral("weg.lxm"))));
}

TEST(RecordClipboard, memo_fields_go_through_the_side_file_copier)
{
    auto f = makeTestFile({0, 10}, 0);
    f->header.setFileId(0x11);
    addRecord(*f, {"a", "11"});
    // Written from file ID 0x11 in folder /data/, so the copier's base starts with /data/00000011.
    const QString text = recordclipboard::write(*f, QStringLiteral("/data/"), {1}, allFields(*f));
    auto other = makeTestFile({0, 10}, 0);
    UndoList undo;
    RecordEditor editor(*other, undo, nullptr);
    RecordingCopier copier;
    // Index -1 with no asker pastes into the other file as one new record without a question.
    const PasteResult r = recordclipboard::paste(editor, text, -1, nullptr, &copier);
    ASSERT_EQ(r.newIndexes.size(), 1);
    ASSERT_EQ(copier.calls.size(), 1);
    EXPECT_TRUE(copier.calls[0].startsWith(QStringLiteral("/data/00000011")));
    EXPECT_EQ(value(*other, 1, 2), QStringLiteral("11"));
    // Without a copier the field stays empty rather than naming a file that is not there.
    const PasteResult bare = recordclipboard::paste(editor, text, -1, nullptr);
    EXPECT_EQ(value(*other, bare.newIndexes.first(), 2), QString("0"));
}

TEST(RecordClipboard, copy_as_text_for_other_programs)
{
    auto f = makeTestFile({0, 28}, 0);
    f->setFieldName(1, QStringLiteral("&Naam"));
    f->setFieldName(2, QStringLiteral("Bedrag"));
    addRecord(*f, {"Jan\r\nJansen", "12,50"});
    // With this option set: a header row of names without "&", quoted texts, tab separators, the
    // CR LF kept inside the quotes, and money 12,50 written as 12.50.
    EXPECT_EQ(recordclipboard::writeText(*f, {1}, {1, 2}, 2, true, false, true),
              QStringLiteral("\"Naam\"\t\"Bedrag\"\r\n\"Jan\r\nJansen\"\t12.50"));
    // This option set drops the header and the quotes, separates with ";", and turns the line
    // break into two spaces.
    EXPECT_EQ(recordclipboard::writeText(*f, {1}, {1, 2}, 1, false, true, false),
              QStringLiteral("Jan  Jansen;12.50"));
}

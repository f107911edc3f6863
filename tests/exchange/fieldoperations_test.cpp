/*
 * Tests the text helpers in fieldtext, the field operations run by fieldops::run and the field
 * split run by fieldsplit::run. Pure helpers are checked against case tables. Operations run
 * through a Fixture that owns a file, an UndoList and a RecordEditor bound to both, so each run's
 * changes can be inspected and undone as a group. ScriptedConfirm answers per-record confirmations
 * from a list and records every request, which lets tests follow Yes, No, Yes-all and Cancel
 * through a run. Operations that do not suit a field type return a message without running.
 */
#include "exchange/fieldoperations.h"
#include "exchange/fieldsplit.h"
#include "exchange/fieldtext.h"

#include "core/clock.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "exchangetestfile.h"

#include <gtest/gtest.h>

namespace {

// Answers the confirmations from a script and remembers what was asked.
class ScriptedConfirm final : public ConfirmAsker
{
public:
    explicit ScriptedConfirm(QList<ConfirmAnswer> script) : m_script(std::move(script)) {}
    // Records each request before answering. Once the script runs out, every further question gets
    // No, so an unexpected extra question changes no record.
    ConfirmAnswer confirm(const ConfirmRequest& r) override
    {
        asked.append(r);
        return m_script.isEmpty() ? ConfirmAnswer::No : m_script.takeFirst();
    }
    // Every request in the order it was asked, for checking captions and texts afterwards.
    QList<ConfirmRequest> asked;

private:
    QList<ConfirmAnswer> m_script;
};

// Reads a field as text through UndoList::valueText; index is the record position from 1, as
// RecordAt takes it.
QString value(const AddressFile& f, int index, int field)
{
    return UndoList::valueText(f.records.RecordAt(index), field);
}

struct Fixture
{
    // The editor is built from *file and undo, so both members must be declared before it; members
    // are initialised in declaration order, not in list order.
    explicit Fixture(std::unique_ptr<AddressFile> f)
        : file(std::move(f)), editor(*file, undo, nullptr)
    {}
    std::unique_ptr<AddressFile> file;
    UndoList undo;
    RecordEditor editor;

    // Runs one operation through the shared editor; with a null asker every change is made without
    // asking.
    FieldOpResult run(FieldOpSettings s, ConfirmAsker* asker = nullptr)
    {
        return fieldops::run(editor, s, asker);
    }
};

// Find-and-replace settings; the operation is left at its default, which these tests use as
// replace.
FieldOpSettings replace(int field, const QString& find, const QString& by)
{
    FieldOpSettings s;
    s.field = field;
    s.find = find;
    s.replacement = by;
    return s;
}

// Settings for one of the other operations on a field, with no search text.
FieldOpSettings other(int field, FieldOperation op)
{
    FieldOpSettings s;
    s.field = field;
    s.operation = op;
    return s;
}

} // namespace

TEST(FieldText, case_rules_and_trimming)
{
    struct Case
    {
        const char* name;
        QString (*op)(QString);
        QString in;
        QString out;
    };
    // upperAZ and lowerAZ change only plain A-Z letters, so accented letters keep their case.
    // sentenceCapitals capitalises after "!", "?" and ":", and after a dot only when a blank
    // follows. It treats "ij" as one letter and skips a leading "'s". wordCapitals lowers the rest
    // of each word and starts a new word after a hyphen.
    const Case cases[] = {
        {"upper_leaves_accents", fieldtext::upperAZ, QStringLiteral("café één"),
         QStringLiteral("CAFé ééN")},
        {"lower_az_only", fieldtext::lowerAZ, QStringLiteral("ÉCOLE Abc"),
         QStringLiteral("École abc")},
        {"sentences", fieldtext::sentenceCapitals, QStringLiteral("dit is een test. nog een"),
         QStringLiteral("Dit is een test. Nog een")},
        {"sentence_ij", fieldtext::sentenceCapitals, QStringLiteral("ijsje"),
         QStringLiteral("IJsje")},
        {"sentence_apostrophe", fieldtext::sentenceCapitals, QStringLiteral("'s avonds laat"),
         QStringLiteral("'s Avonds laat")},
        {"sentence_ends_and_last_char", fieldtext::sentenceCapitals,
         QStringLiteral("ja!nee?ok:x. y"), QStringLiteral("Ja!Nee?Ok:X. Y")},
        {"dot_without_blank_is_no_end", fieldtext::sentenceCapitals,
         QStringLiteral("www.voorbeeld.nl"), QStringLiteral("Www.voorbeeld.nl")},
        {"word_capitals", fieldtext::wordCapitals, QStringLiteral("JAN van der berg-ijzer"),
         QStringLiteral("Jan Van Der Berg-IJzer")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(c.in), c.out) << c.name;

    // Without line mode only the two ends are trimmed, CR LF included; with it each line is
    // trimmed and the CR LF between lines kept.
    EXPECT_EQ(fieldtext::trimmed(QStringLiteral(" \t a b \r\n"), false), QStringLiteral("a b"));
    EXPECT_EQ(fieldtext::trimmed(QStringLiteral(" a\r\n   b\r\n c "), true),
              QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(fieldtext::trimmed(QStringLiteral(" a\r\n   b"), false), QStringLiteral("a\r\n   b"));
}

TEST(FieldText, replace_whole_words_case_and_length)
{
    struct Case
    {
        const char* name;
        QString value, find, by;
        fieldtext::ReplaceOptions o;
        bool found;
        QString out;
    };
    fieldtext::ReplaceOptions plain;
    fieldtext::ReplaceOptions whole;
    whole.wholeWords = true;
    fieldtext::ReplaceOptions exact;
    exact.matchCase = true;
    fieldtext::ReplaceOptions cut;
    cut.maxLength = 10;
    fieldtext::ReplaceOptions keep = cut;
    keep.noOverflow = true;
    // Case is ignored only for A-Z, so É and é stay distinct, and a replacement is not searched
    // again. With maxLength 10, "abcdef abcdef" (13) is cut to "abcdef abc". noOverflow skips the
    // second replacement for the same result.
    const Case cases[] = {
        {"whole_word_inside_word", "Hoofdstraat", "straat", "str.", whole, false, {}},
        {"whole_word", "Kerk straat 1", "straat", "str.", whole, true, "Kerk str. 1"},
        {"part_of_word", "Hoofdstraat", "straat", "str.", plain, true, "Hoofdstr."},
        {"case_ignored_for_az", "STRAAT straat", "Straat", "x", plain, true, "x x"},
        {"case_kept", "STRAAT straat", "straat", "x", exact, true, "STRAAT x"},
        {"accent_case_counts", "É é", "é", "e", plain, true, "É e"},
        {"replacement_contains_find", "aa", "a", "aa", plain, true, "aaaa"},
        {"cut_to_length", "abc abc", "abc", "abcdef", cut, true, "abcdef abc"},
        {"no_overflow_keeps", "abc abc", "abc", "abcdef", keep, true, "abcdef abc"},
        {"no_overflow_fits", "ab ab", "ab", "xyz", keep, true, "xyz xyz"},
        {"hyphen_separates", "kerk-straat", "straat", "str", whole, true, "kerk-str"},
    };
    for (const Case& c : cases) {
        QString out;
        // replaceText returns whether the search text occurred; the output is compared only when
        // it did.
        EXPECT_EQ(fieldtext::replaceText(c.value, c.find, c.by, c.o, &out), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(out, c.out) << c.name;
        }
    }
    // "#13#10" stands for a line break in both boxes.
    EXPECT_EQ(fieldtext::expandLineBreaks(QStringLiteral("a#13#10b")), QStringLiteral("a\r\nb"));
}

TEST(FieldText, word_count)
{
    fieldtext::WordCount c;
    // Counts add up over calls into one WordCount: 9 + 1 = 10 characters, and two words from both
    // texts together.
    fieldtext::countWords(QStringLiteral("12:30 uur"), false, &c);
    fieldtext::countWords(QStringLiteral("a"), false, &c);
    EXPECT_EQ(c.words, 2);
    EXPECT_EQ(c.characters, 10);

    fieldtext::WordCount d;
    fieldtext::countWords(QStringLiteral("de a-b \"x\" #1 ab:cd"), false, &d);
    // "a-b" and "\"x\"" are one word each, "ab:cd" two (mostly letters).
    EXPECT_EQ(d.words, 6);

    fieldtext::WordCount e;
    fieldtext::countWords(QStringLiteral("Rood 12 x"), true, &e);
    EXPECT_EQ(e.words, 1); // in a choice list only runs of mostly letters, longer than one
    // The summary groups thousands with dots and ends its first line with a lone CR, not CR LF.
    EXPECT_EQ(fieldops::wordCountText(1234567, 12),
              QStringLiteral("≈ 1.234.567 Woorden gevonden.\r  (12 Karakters)"));
}

TEST(FieldOperations, replace_over_all_records_is_one_undo_group)
{
    Fixture x(makeTextFile({"Straat", "Plaats"},
                           {{"Kerk straat 1", "A"}, {"Hoofdstraat", "B"}, {"straat 3", "C"}}));
    // With whole words, "Hoofdstraat" keeps its "straat", so two of the three records change.
    FieldOpSettings s = replace(1, "straat", "str.");
    s.wholeWords = true;
    const FieldOpResult r = x.run(s);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("Kerk str. 1"));
    EXPECT_EQ(value(*x.file, 2, 1), QStringLiteral("Hoofdstraat"));
    EXPECT_EQ(value(*x.file, 3, 1), QStringLiteral("str. 3"));
    // The whole run is recorded as a single undo step.
    EXPECT_EQ(x.undo.steps(), 1);

    // Undo asks once for the group, with text naming the operation, and the scripted Yes lets it
    // go ahead.
    ScriptedAsker ask({{MessageResult::Yes, false, -1}});
    x.undo.Undo(*x.file, ask);
    ASSERT_EQ(ask.asked().size(), 1);
    EXPECT_TRUE(ask.asked()[0].text.startsWith(QStringLiteral("Speciale veld bewerking")));
    EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("Kerk straat 1"));
    EXPECT_EQ(value(*x.file, 3, 1), QStringLiteral("straat 3"));
    EXPECT_TRUE(x.undo.isEmpty());

    // A run that changes nothing leaves no undo entry.
    x.run(replace(1, "bestaat niet", "x"));
    EXPECT_TRUE(x.undo.isEmpty());
    EXPECT_FALSE(x.undo.inGroup());
}

TEST(FieldOperations, replace_length_empty_search_and_selection)
{
    auto f = makeTextFile({"Naam"}, {{"abcdefghij"}, {""}, {"abc"}});
    // Field 1 is narrowed to 12 characters, the limit the replacements are checked against.
    f->fields.at(1).setWidth(12);
    Fixture x(std::move(f));
    FieldOpSettings s = replace(1, "abc", "ABCDEF");
    s.noOverflow = true;
    x.run(s);
    EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("abcdefghij")); // 13 > 12: not replaced
    EXPECT_EQ(value(*x.file, 3, 1), QStringLiteral("ABCDEF"));
    s.noOverflow = false;
    // With overflow allowed and case kept, "ab" in "abcdefghij" gives "ABCDEFcdefghij", 14
    // characters, cut to 12. "ABCDEF" has no lower-case "ab" and stays.
    s.matchCase = true;
    s.find = QStringLiteral("ab");
    x.run(s);
    EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("ABCDEFcdefgh")); // cut to 12

    // An empty search text fills only the empty values.
    x.run(replace(1, "", "leeg"));
    EXPECT_EQ(value(*x.file, 2, 1), QStringLiteral("leeg"));
    EXPECT_EQ(value(*x.file, 3, 1), QStringLiteral("ABCDEF"));

    // Only the selected records.
    x.file->records.RecordAt(3).SetSelected(true);
    FieldOpSettings sel = other(1, FieldOperation::Lower);
    // Only record 3 is selected, so record 1 keeps its upper case.
    sel.range = RunRange::Selection;
    x.run(sel);
    EXPECT_EQ(value(*x.file, 3, 1), QStringLiteral("abcdef"));
    EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("ABCDEFcdefgh"));
}

TEST(FieldOperations, confirmation_states)
{
    Fixture x(makeTextFile({"Naam"}, {{"a1"}, {"a2"}, {"a3"}, {"a4"}, {"a5"}}));
    {
        // Ja, Nee, then Ja, Alles: the rest changes without asking.
        ScriptedConfirm c({ConfirmAnswer::Yes, ConfirmAnswer::No, ConfirmAnswer::YesAll});
        // Five records: Yes changes a1, No skips a2, and Yes-all changes a3 to a5 unasked, giving
        // 3 questions and 4 changes.
        const FieldOpResult r = x.run(replace(1, "a", "b"), &c);
        EXPECT_EQ(c.asked.size(), 3);
        EXPECT_EQ(r.changed, 4);
        EXPECT_EQ(value(*x.file, 2, 1), QStringLiteral("a2"));
        EXPECT_EQ(value(*x.file, 5, 1), QStringLiteral("b5"));
        // Each request carries the caption, the field name, and the text before and after the
        // change.
        EXPECT_EQ(c.asked[0].caption, QStringLiteral("Zoek & vervang"));
        EXPECT_EQ(c.asked[0].fieldName, QStringLiteral("Naam"));
        EXPECT_EQ(c.asked[0].currentText, QStringLiteral("a1"));
        EXPECT_EQ(c.asked[0].newText, QStringLiteral("b1"));
    }
    {
        // Annuleren ends the run; what was changed stays and undoes as one group.
        ScriptedConfirm c({ConfirmAnswer::Yes, ConfirmAnswer::Cancel});
        // Values are now b1, a2, b3, b4, b5. Yes turns b1 into c1, a2 has no "b" and is not asked
        // about, and Cancel at b3 stops the run with one change.
        const FieldOpResult r = x.run(replace(1, "b", "c"), &c);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.changed, 1);
        EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("c1"));
        EXPECT_EQ(value(*x.file, 3, 1), QStringLiteral("b3"));
    }
    {
        // Clearing asks with its own caption and text; the "In :" label is hidden.
        ScriptedConfirm c({ConfirmAnswer::No});
        // Only the first request is checked: its caption, the hidden label, and the clearing
        // prompt shown instead of a new text.
        x.run(other(1, FieldOperation::Clear), &c);
        ASSERT_FALSE(c.asked.isEmpty());
        EXPECT_EQ(c.asked[0].caption, QStringLiteral("Andere bewerkingen"));
        EXPECT_FALSE(c.asked[0].showIn);
        EXPECT_EQ(c.asked[0].newText, QStringLiteral("  <>  WISSEN ?  <>"));
    }
    // A value that does not change is never asked about.
    ScriptedConfirm none({});
    // "zzz" occurs nowhere, so no confirmation is requested.
    x.run(replace(1, "zzz", "y"), &none);
    EXPECT_TRUE(none.asked.isEmpty());
}

TEST(FieldOperations, other_operations_by_type)
{
    // Fields: text, logic (J/N box), counter, number.
    Fixture x(makeTestFile({0, 3, 30, 26}, 3));
    AddressFile& f = *x.file;
    // The counter field's definition is given a next value of 50.
    f.fields.at(3).setI32(FieldDef::Value32Off, 50);
    f.records.RecordAt(1).SetVeldStr(1, QStringLiteral("  hoofdstad  "));
    // Record 2 already holds 7, while records 1 and 3 hold 0 and so are due for numbering.
    f.records.RecordAt(2).SetVeldStr(3, QStringLiteral("7"));
    f.records.RecordAt(1).SetVeldStr(3, QStringLiteral("0"));
    f.records.RecordAt(3).SetVeldStr(3, QStringLiteral("0"));

    x.run(other(1, FieldOperation::Trim));
    EXPECT_EQ(value(f, 1, 1), QStringLiteral("hoofdstad"));
    x.run(other(2, FieldOperation::LogicOn));
    // The logic field prints as J or N.
    EXPECT_EQ(f.records.RecordAt(3).PrintStr(2), QStringLiteral("J"));
    x.run(other(2, FieldOperation::LogicOff));
    EXPECT_EQ(f.records.RecordAt(1).PrintStr(2), QStringLiteral("N"));

    // Only records whose counter is 0 are numbered, from the field's next value on.
    x.run(other(3, FieldOperation::Counter));
    // Records 1 and 3 get 50 and 51 in record order, record 2 keeps 7, and the stored next value
    // moves on to 52.
    EXPECT_EQ(value(f, 1, 3), QStringLiteral("50"));
    EXPECT_EQ(value(f, 2, 3), QStringLiteral("7"));
    EXPECT_EQ(value(f, 3, 3), QStringLiteral("51"));
    EXPECT_EQ(f.fields.at(3).value32(), 52);

    // Operations that do not fit the type are refused before anything runs.
    const FieldOpResult wrong = x.run(other(4, FieldOperation::Upper));
    EXPECT_FALSE(wrong.ran);
    EXPECT_EQ(wrong.message,
              QStringLiteral("Kan gekozen bewerking niet uitvoeren in dit type veld."));
    const FieldOpResult noReplace = x.run(replace(2, "J", "N"));
    EXPECT_FALSE(noReplace.ran);
    EXPECT_EQ(noReplace.message, QStringLiteral("Zoek & Vervang niet mogelijk in dit type veld."));

    // Numbers are replaced when the stored value equals the search text exactly.
    f.records.RecordAt(1).SetVeldStr(4, QStringLiteral("12"));
    f.records.RecordAt(2).SetVeldStr(4, QStringLiteral("120"));
    // "120" contains "12" but does not equal it, so only record 1 changes.
    x.run(replace(4, "12", "13"));
    EXPECT_EQ(value(f, 1, 4), QStringLiteral("13"));
    EXPECT_EQ(value(f, 2, 4), QStringLiteral("120"));
    // A replacement that is not a number is not stored, so 13 stays.
    x.run(replace(4, "13", "geen getal"));
    EXPECT_EQ(value(f, 1, 4), QStringLiteral("13"));
}

TEST(FieldOperations, date_parts_are_replaced)
{
    // Dates of type 33 are set as yyyyMMdd.
    Fixture x(makeTestFile({33}, 3));
    AddressFile& f = *x.file;
    f.records.RecordAt(1).SetVeldStr(1, QStringLiteral("20200515"));
    f.records.RecordAt(2).SetVeldStr(1, QStringLiteral("19990520"));
    f.records.RecordAt(3).SetVeldStr(1, QStringLiteral("20200615"));
    // "-05-" replaces the month of both May dates, read as a dashed year-month-day form; record 3
    // is already in June and stays.
    x.run(replace(1, "-05-", "-06-"));
    EXPECT_EQ(f.records.RecordAt(1).VeldStr(1).toText(), QStringLiteral("20200615"));
    EXPECT_EQ(f.records.RecordAt(2).VeldStr(1).toText(), QStringLiteral("19990620"));
    EXPECT_EQ(f.records.RecordAt(3).VeldStr(1).toText(), QStringLiteral("20200615"));
}

TEST(FieldOperations, change_stamps_of_both_kinds_and_skipped_fields)
{
    // A fixed clock makes the stamp values repeatable.
    FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 30)));
    // Types 36 and 56 hold change stamps, read back below as an integer and as a real.
    auto file =
        makeTextFile({"Naam", "Bewerkt", "Bewerkt2", "Alleen"}, {{"a"}, {"b"}}, {0, 36, 56, 99});
    file->setClock(&clock);
    file->records.RecordAt(2).SetVeldStr(4, QStringLiteral("J")); // record 2 is read-only
    Fixture x(std::move(file));
    x.run(other(1, FieldOperation::Upper));
    const TGegevens& changed = x.file->records.RecordAt(1);
    EXPECT_EQ(changed.VeldStr(1).toText(), QStringLiteral("A"));
    EXPECT_NE(changed.VeldStr(2).toInteger(), 0);
    EXPECT_NE(changed.VeldStr(3).toReal(), 0.0);
    // Both stamps print with the same first ten characters, so the two kinds record the same
    // moment.
    EXPECT_EQ(changed.PrintStr(2).left(10), changed.PrintStr(3).left(10));
    // The read-only record is left alone, and so are its stamps.
    EXPECT_EQ(value(*x.file, 2, 1), QStringLiteral("b"));
    EXPECT_EQ(x.file->records.RecordAt(2).VeldStr(2).toInteger(), 0);
}

TEST(FieldSplit, parts_of_a_text)
{
    using S = SplitSettings;
    struct Case
    {
        const char* name;
        S::Start start;
        int startNumber;
        QString startText;
        S::End end;
        int endNumber;
        QString endText;
        bool backwards;
        QString part;
    };
    // Positions count from 1: "D" of "Delft" is at 15, and -5 counts back from the end of 19
    // characters to 15 as well.
    const QString text = QStringLiteral("Jansen, Piet, Delft");
    // A search start adds startNumber to the hit: the comma at 7 plus 2 is 9, "P". An end search
    // adds endNumber: the next comma at 13 minus 1 ends at 12, and the first comma minus 1 gives
    // "Jansen". Searching backwards finds the comma at 13, so the part starts at 15.
    const Case cases[] = {
        {"first_five", S::Start::FirstCharacter, 0, {}, S::End::Length, 5, {}, false, "Janse"},
        {"from_position_to_end",
         S::Start::Position,
         15,
         {},
         S::End::LastCharacter,
         0,
         {},
         false,
         "Delft"},
        {"negative_position",
         S::Start::Position,
         -5,
         {},
         S::End::LastCharacter,
         0,
         {},
         false,
         "Delft"},
        {"up_to_comma",
         S::Start::FirstCharacter,
         0,
         {},
         S::End::SearchText,
         -1,
         ",",
         false,
         "Jansen"},
        {"after_first_comma", S::Start::SearchText, 2, ",", S::End::SearchText, -1, ",", false,
         "Piet"},
        {"after_last_comma",
         S::Start::SearchText,
         2,
         ",",
         S::End::LastCharacter,
         0,
         {},
         true,
         "Delft"},
        {"not_found", S::Start::SearchText, 0, ";", S::End::LastCharacter, 0, {}, false, ""},
    };
    for (const Case& c : cases) {
        S s;
        s.start = c.start;
        s.startNumber = c.startNumber;
        s.startText = c.startText;
        s.startBackwards = c.backwards;
        s.end = c.end;
        s.endNumber = c.endNumber;
        s.endText = c.endText;
        const auto [start, length] = fieldsplit::partOf(text, s);
        // A start of 0 or less means nothing was found and is compared as an empty part.
        EXPECT_EQ(start > 0 ? text.mid(start - 1, length) : QString(), c.part) << c.name;
    }
}

TEST(FieldSplit, move_copy_insert_and_undo)
{
    Fixture x(makeTextFile({"Naam", "Voornaam"}, {{"Jansen, Piet", ""}, {"Bakker, An", "x"}}));
    SplitSettings s;
    s.sourceField = 1;
    s.targetField = 2;
    s.start = SplitSettings::Start::SearchText;
    s.startText = QStringLiteral(",");
    s.startNumber = 2;
    s.action = SplitSettings::Action::Move;
    // before and after are cleared so nothing is added around the moved part.
    s.before.clear();
    s.after.clear();
    // The part two characters after the comma moves out of Naam and is appended to Voornaam.
    // "Jansen, Piet" leaves "Jansen, ", and "An" joins "x" as "xAn". Two fields in each of two
    // records make 4 changes.
    const FieldOpResult r = fieldsplit::run(x.editor, s, nullptr);
    EXPECT_EQ(r.changed, 4);
    EXPECT_EQ(value(*x.file, 1, 2), QStringLiteral("Piet"));
    EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("Jansen, "));
    EXPECT_EQ(value(*x.file, 2, 2), QStringLiteral("xAn"));
    EXPECT_EQ(x.undo.steps(), 1);

    // Moving the first 5 characters to the end of the same field.
    Fixture y(makeTextFile({"Code"}, {{"ABCDE12345"}}));
    SplitSettings same;
    same.sourceField = 1;
    same.targetField = 1;
    // Moving within one field: the first 5 characters are removed and appended, so "ABCDE12345"
    // becomes "12345ABCDE".
    same.end = SplitSettings::End::Length;
    same.endNumber = 5;
    same.action = SplitSettings::Action::Move;
    same.before.clear();
    same.after.clear();
    fieldsplit::run(y.editor, same, nullptr);
    EXPECT_EQ(value(*y.file, 1, 1), QStringLiteral("12345ABCDE"));

    // Inserting a fixed text at a position.
    SplitSettings ins;
    ins.targetField = 1;
    ins.insertText = QStringLiteral("-");
    ins.place = SplitSettings::Place::Position;
    // No source field is set; the text goes in at position 6, before the sixth character of
    // "12345ABCDE".
    ins.placeNumber = 6;
    ins.before.clear();
    ins.after.clear();
    fieldsplit::run(y.editor, ins, nullptr);
    EXPECT_EQ(value(*y.file, 1, 1), QStringLiteral("12345-ABCDE"));

    // The whole move undoes as one group.
    ScriptedAsker ask({{MessageResult::Yes, false, -1}});
    x.undo.Undo(*x.file, ask);
    EXPECT_EQ(ask.asked()[0].text.left(15), QStringLiteral("Velden splitsen"));
    EXPECT_EQ(value(*x.file, 1, 1), QStringLiteral("Jansen, Piet"));
    EXPECT_EQ(value(*x.file, 2, 2), QStringLiteral("x"));
}

/*
 * Tests the filter conditions: ConditionParse::read turns a text into a Condition that tests
 * records, and reports errors with Dutch messages. The file's mark and state functions
 * (SetFTRAttr, ClearFTRAttr, RestoreFTRattr, SetFilter), the filter button, the index tabs, the
 * row-based FilterEditor and the command-line "filter" command are also tested. sampleFile builds
 * five known records. passing lists the record IDs for which a condition holds, and shown lists
 * the IDs of the rows the list shows after filtering. Tests that work with filter state reuse the
 * same file across their steps, so the order of the calls within them matters.
 */
#include "clirun.h"
#include "core/addressfile.h"
#include "core/keuzeveld.h"
#include "recordtestfile.h"
#include "search/filtercondition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace filter;
using Ids = std::vector<qint32>;

// Field numbers of sampleFile, in the order of its type list {0, 26, 0, 28, 0}.
enum Field
{
    Naam = 1,
    Nummer = 2,
    Plaats = 3,
    Saldo = 4,
    Getal = 5
};

// Five records, IDs 0..4; field 5 holds field 2's number as text.
std::unique_ptr<AddressFile> sampleFile()
{
    // Record indexes 1 to 5 hold the records with IDs 0 to 4, as the expected ID lists show.
    auto f = makeTestFile({0, 26, 0, 28, 0}, 5);
    const QStringList rows[] = {
        {"Jansen, Anna", "9", "Amsterdam", "12,5"},
        {"Bakker, Piet", "10", "Utrecht", "-3"},
        {"Visser, Bram", "11", "Amsterdam", "0"},
        {"Jansen, Kees", "25", "Delft", "100"},
        {"", "0", "", ""},
    };
    for (int r = 0; r < 5; ++r) {
        TGegevens& rec = f->records.RecordAt(r + 1);
        for (int field = 1; field <= 4; ++field)
            if (!rows[r][field - 1].isEmpty()) {
                EXPECT_TRUE(rec.SetVeldStr(field, rows[r][field - 1]));
            }
        // Getal gets the same digits as Nummer but in a different field, so the integer and text
        // comparisons can be checked against each other.
        rec.SetVeldStr(Getal, rows[r][1]);
    }
    // Plaats gets a name with an '&' mark and a trailing " :". The other fields keep their default
    // names.
    f->setFieldName(Plaats, QStringLiteral("&Plaats :"));
    return f;
}

// Visits record indexes from 1 up to but not including records.count(), and collects the IDs of
// the records the condition holds for. An empty context means there is no current record.
Ids passing(const AddressFile& f, const Condition& c, const ConditionContext& context = {})
{
    Ids ids;
    for (int i = 1; i < f.records.count(); ++i)
        if (c.test(f, i, context))
            ids.push_back(f.records.RecordAt(i).RecID());
    return ids;
}

// Walks the list rows 1 to LastRow through RowToIndex. A row with no record index is given as -1.
Ids shown(const AddressFile& f)
{
    Ids ids;
    for (int row = 1; row <= f.records.LastRow(); ++row) {
        const int index = f.records.RowToIndex(row);
        ids.push_back(index > 0 ? f.records.RecordAt(index).RecID() : -1);
    }
    return ids;
}

struct ConditionCase
{
    const char* name;
    // The field tested by terms that have no field code; 0 means there is no such field.
    int ownField;
    const char16_t* text;
    Ids expected;
};

TEST(FilterCondition, TermsAndTheirCombination)
{
    auto f = sampleFile();
    const ConditionCase cases[] = {
        {"plain_value", Plaats, u"Amsterdam", {0, 2}},
        {"or", Plaats, u"Amsterdam;Delft", {0, 2, 3}},
        {"and_term", Plaats, u"Amsterdam;&{V2}>=10", {2}},
        {"and_after_field_code", Plaats, u"Amsterdam;{V2}&>=10", {2}},
        // An OR of AND-chains: a failing chain does not stop the terms after it.
        {"or_after_failing_chain", Plaats, u"Amsterdam;&{V2}>=10;Delft", {2, 3}},
        {"chain_after_or", Plaats, u"Delft;Amsterdam;&{V2}<10", {0, 3}},
        {"group_or_group", Nummer, u"(>=10;&<=11);25", {1, 2, 3}},
        {"group_and", Plaats, u"(Amsterdam;Delft);&{V2}>10", {2, 3}},
        {"nested_groups", Nummer, u"((9;10);&<10);25", {0, 3}},
        {"greater_or_equal_on_numbers", Nummer, u">=10", {1, 2, 3}},
        {"reversed_operator", Nummer, u"=>10", {1, 2, 3}},
        {"less_or_equal", Nummer, u"=<9", {0, 4}},
        {"equal_number", Nummer, u"10", {1}},
        {"not_equal", Nummer, u"<>10", {0, 2, 3, 4}},
        {"money_by_value", Saldo, u">12,4", {0, 3}},
        {"money_equal", Saldo, u"=12,50", {0}},
        {"texts_by_code", Naam, u">=J", {0, 2, 3}},
        {"wildcards_upper_cased", Naam, u"jan*", {0, 3}},
        {"quoted_keeps_semicolon", Naam, u"\"Jansen, Anna\";\"x;y\"", {0}},
        {"field_code_alone_tests_empty", Plaats, u"{V3}", {4}},
        {"empty_value", Plaats, u"***", {4}},
        {"field_against_field", Naam, u"{V5}={V2}", {0, 1, 2, 3, 4}},
        {"no_own_field", 0, u"Delft", {}},
        {"empty_condition_passes", Plaats, u"", {0, 1, 2, 3, 4}},
        {"empty_terms_ignored", Plaats, u";Delft;", {3}},
    };
    for (const ConditionCase& c : cases) {
        const ConditionParse p = ConditionParse::read(*f, QString::fromUtf16(c.text), c.ownField);
        ASSERT_TRUE(p.ok()) << c.name << ": " << p.message.toStdString();
        EXPECT_EQ(passing(*f, p.condition), c.expected) << c.name;
    }
    // A field the file does not have is an error, not a term that holds for no record.
    for (const char16_t* text : {u"{V99}=x;Delft", u"{V999}=x", u"{V2}={V99}"}) {
        const ConditionParse p = ConditionParse::read(*f, QString::fromUtf16(text), Plaats);
        EXPECT_FALSE(p.ok()) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(p.error, ConditionError::BadFieldCode);
        EXPECT_TRUE(p.message.contains(QStringLiteral("bestaat niet"))) << p.message.toStdString();
    }
}

// Numbers compare as numbers whatever the field type; an integer field takes a shortcut.
TEST(FilterCondition, IntegerFieldsAgreeWithNumberTexts)
{
    auto f = sampleFile();
    // The cases include decimals, a negative bound, plain text and a wildcard, so non-numeric
    // terms must also agree between Nummer and Getal.
    for (const char16_t* op : {u">=10", u">10", u"<10", u"<=10", u"10", u"<>10", u">9,5", u"=10,0",
                               u"<-1", u"A", u">=A", u"1*"}) {
        const QString text = QString::fromUtf16(op);
        const ConditionParse onInteger = ConditionParse::read(*f, text, Nummer);
        const ConditionParse onText = ConditionParse::read(*f, text, Getal);
        ASSERT_TRUE(onInteger.ok() && onText.ok());
        EXPECT_EQ(passing(*f, onInteger.condition), passing(*f, onText.condition))
            << text.toStdString();
    }
}

// A list whose choices carry numbers compares by the numbers (a selection by their sum);
// other lists compare by the choice text.
TEST(FilterCondition, ChoicesThatCarryNumbersCompareByTheNumber)
{
    auto f = makeTestFile({25, 24, 25}, 3);
    const struct
    {
        int field;
        QStringList texts;
        // For the two numbered lists this is the 1-based choice number (field 1) or a bit mask of
        // choices (field 2). For the text list (field 3) it is a choice number.
        std::vector<qint64> values; // per record: the choice number or the mask
    } lists[] = {
        {1, {"Klein;1", "Middel;5", "Groot;10"}, {1, 3, 2}},
        {2, {"A;2", "B;3"}, {0x1, 0x3, 0}},
        {3, {"Rood", "Groen"}, {2, 1, 0}},
    };
    for (const auto& l : lists) {
        // Each list gets its own key before its choices are added.
        f->fields.at(l.field).setKey(l.field);
        TKeuzeveld list(*f, l.field, true);
        for (const QString& text : l.texts) {
            int id = 0;
            ASSERT_TRUE(list.AddKeuze(text, id));
        }
        list.CheckTweede_Hint();
        for (int r = 0; r < 3; ++r)
            f->records.RecordAt(r + 1).SetVeldValue(l.field, FieldValue::integer(l.values[r]));
    }
    const ConditionCase cases[] = {
        {"choice_at_least", 1, u">=5", {1, 2}}, {"choice_equal", 1, u"10", {1}},
        {"choice_below", 1, u"<5", {0}},        {"selection_sum", 2, u">=5", {1}},
        {"selection_none", 2, u"0", {2}},       {"text_list_by_text", 3, u"Groen", {0}},
    };
    for (const ConditionCase& c : cases) {
        const ConditionParse p = ConditionParse::read(*f, QString::fromUtf16(c.text), c.ownField);
        ASSERT_TRUE(p.ok()) << c.name << ": " << p.message.toStdString();
        EXPECT_EQ(passing(*f, p.condition), c.expected) << c.name;
    }
}

TEST(FilterCondition, CurrentRecordValues)
{
    auto f = sampleFile();
    ConditionContext context;
    context.currentIndex = 3; // Visser, Amsterdam, 11
    // "**@" compares the own field with the current record's value (Amsterdam), so IDs 0 and 2
    // pass.
    const ConditionParse own = ConditionParse::read(*f, QStringLiteral("**@"), Plaats);
    EXPECT_EQ(passing(*f, own.condition, context), (Ids{0, 2}));
    // ">=**@{V2}" compares Nummer with the current record's field 2 (11), so 11 and 25 pass (IDs 2
    // and 3).
    const ConditionParse other = ConditionParse::read(*f, QStringLiteral(">=**@{V2}"), Nummer);
    EXPECT_EQ(passing(*f, other.condition, context), (Ids{2, 3}));
    EXPECT_EQ(passing(*f, own.condition), Ids{}); // no current record
}

struct ErrorCase
{
    const char* name;
    QString text;
    ConditionError error;
    // Only a part of the message is expected: the test looks for this text inside the full
    // message.
    const char* message;
};

TEST(FilterCondition, UnreadableConditionsGiveDutchErrors)
{
    auto f = sampleFile();
    // Wraps "A" in depth pairs of brackets; nested(2) gives "((A))".
    const auto nested = [](int depth) {
        return QString(depth, u'(') + QStringLiteral("A") + QString(depth, u')');
    };
    const ErrorCase cases[] = {
        {"open_bracket", QStringLiteral("(Amsterdam"), ConditionError::UnbalancedBrackets,
         "Aantal openen/sluiten Haakjes komt niet overeen!"},
        {"close_bracket", QStringLiteral("Amsterdam);x"), ConditionError::UnbalancedBrackets,
         "Haakjes"},
        {"open_quote", QStringLiteral("\"Amsterdam;x"), ConditionError::UnclosedQuote,
         "aanhalingsteken"},
        {"open_formula", QStringLiteral(">[1+2;3"), ConditionError::UnclosedFormula, "formule"},
        {"bad_field_code", QStringLiteral("{Vx}=1"), ConditionError::BadFieldCode, "veldcode"},
        {"unclosed_field_code", QStringLiteral("{V3=1"), ConditionError::BadFieldCode, "veldcode"},
        {"bad_current_code", QStringLiteral("**@{V}"), ConditionError::BadFieldCode, "veldcode"},
        {"formulas_not_there", QStringLiteral(">=[{V2}*2]"), ConditionError::FormulasUnavailable,
         "niet beschikbaar"},
        {"duplicate_code_not_there", QStringLiteral("{F1}"), ConditionError::FormulasUnavailable,
         "niet beschikbaar"},
        {"too_deep", nested(Condition::kMaxDepth + 1), ConditionError::TooDeep, "te diep genest"},
        {"far_too_deep", nested(200000), ConditionError::TooDeep, "te diep genest"},
    };
    for (const ErrorCase& c : cases) {
        const ConditionParse p = ConditionParse::read(*f, c.text, Plaats);
        EXPECT_EQ(p.error, c.error) << c.name;
        EXPECT_TRUE(p.message.contains(QLatin1String(c.message)))
            << c.name << ": " << p.message.toStdString();
        // A failed parse leaves an empty condition.
        EXPECT_TRUE(p.condition.isEmpty()) << c.name;
        // testCondition does not pass a record for unreadable text, even though an empty condition
        // on its own passes every record.
        EXPECT_FALSE(testCondition(*f, c.text, 1, Plaats)) << c.name;
    }
    const ConditionParse deepest = ConditionParse::read(*f, nested(Condition::kMaxDepth), Naam);
    EXPECT_TRUE(deepest.ok()) << deepest.message.toStdString();
}

// A formula engine that knows two formulas: "TIEN" (10, except for record ID 3, where it
// cannot be computed) and the duplicate code "{F1}" (the record's own number).
class FakeFormulas final : public FormulaEvaluator
{
public:
    class Ten final : public CompiledFormula
    {
    public:
        // Gives nullopt for record ID 3, so the term fails for that record instead of comparing
        // with a value.
        std::optional<QString> value(const AddressFile& file, int index) const override
        {
            if (file.records.RecordAt(index).RecID() == 3)
                return std::nullopt;
            return QStringLiteral("10");
        }
    };
    class Own final : public CompiledFormula
    {
    public:
        std::optional<QString> value(const AddressFile& file, int index) const override
        {
            // The record's Nummer value as integer text, so "{F1}" on Nummer equals the field for
            // every record.
            return QString::number(file.records.RecordAt(index).VeldStr(Nummer).toInteger());
        }
    };
    // Counts each call in compiled, so the test can check that a condition compiles its formula
    // once. Unknown formulas set *error and return nullptr.
    std::unique_ptr<CompiledFormula> compile(const AddressFile&, const QString& formula, int,
                                             QString* error) const override
    {
        ++compiled;
        if (formula == u"TIEN")
            return std::make_unique<Ten>();
        if (formula == u"{F1}")
            return std::make_unique<Own>();
        *error = QStringLiteral("Onbekende formule: ") + formula;
        return nullptr;
    }
    // Mutable because compile is a const method.
    mutable int compiled = 0;
};

TEST(FilterCondition, FormulasAreCompiledOnceAndTestedPerRecord)
{
    auto f = sampleFile();
    FakeFormulas formulas;
    const ConditionParse p =
        ConditionParse::read(*f, QStringLiteral(">=[TIEN]"), Nummer, &formulas);
    ASSERT_TRUE(p.ok()) << p.message.toStdString();
    EXPECT_EQ(passing(*f, p.condition), (Ids{1, 2})); // 25 cannot be computed: fails
    // One compile for the whole condition, although it was then tested on five records.
    EXPECT_EQ(formulas.compiled, 1);
    const ConditionParse code = ConditionParse::read(*f, QStringLiteral("{F1}"), Nummer, &formulas);
    EXPECT_EQ(passing(*f, code.condition), (Ids{0, 1, 2, 3, 4}));
    const ConditionParse bad = ConditionParse::read(*f, QStringLiteral("[X]"), Nummer, &formulas);
    EXPECT_EQ(bad.error, ConditionError::BadFormula);
    // The evaluator's own error text is passed on unchanged as the parse message.
    EXPECT_EQ(bad.message, QStringLiteral("Onbekende formule: X"));
}

// ---- marks and state

TEST(FilterCondition, MarksFallBackWhenANewTestFindsNothing)
{
    auto f = sampleFile();
    TFilterAttr& state = f->filter;
    SetFTRAttr(*f, 1);
    SetFTRAttr(*f, 1); // counted once
    SetFTRAttr(*f, 3);
    // Counts records, not calls: marking record 1 twice still leaves 2.
    EXPECT_EQ(state.FilterCount, 2);
    EXPECT_TRUE(SetFilter(*f, true));
    // FilterChanged reports a change once and then clears it, so the second call answers false.
    EXPECT_TRUE(FilterChanged(state));
    EXPECT_FALSE(FilterChanged(state));
    EXPECT_EQ(shown(*f), (Ids{0, 2}));

    // A new test with the filter on: the marks are saved while it runs.
    state.FilterCount = 0;
    for (int i = 1; i < f->records.count(); ++i)
        ClearFTRAttr(*f, i);
    EXPECT_EQ(f->records.RecordAt(1).attr & 0x3C, TGegevens::kFilterPassSaved);
    RestoreFTRattr(*f); // nothing passed: the old marks come back
    EXPECT_TRUE(GetFilterOn(state));
    EXPECT_EQ(shown(*f), (Ids{0, 2}));

    state.FilterCount = 0;
    for (int i = 1; i < f->records.count(); ++i)
        ClearFTRAttr(*f, i);
    // Record index 5 (ID 4) is the only new mark, so it replaces the saved ones and record 1's
    // saved bit is dropped.
    SetFTRAttr(*f, 5);
    RestoreFTRattr(*f); // the new marks stand
    EXPECT_EQ(shown(*f), (Ids{4}));
    EXPECT_EQ(f->records.RecordAt(1).attr & 0x3C, 0u);

    f->records.RecordAt(2).attr |= TGegevens::kFilterLinked; // the second mark shows too
    RestoreFTRattr(*f);
    EXPECT_EQ(shown(*f), (Ids{1, 4}));

    // Switching off answers false, clears the mark bits 0x3C of every record, resets the count and
    // shows all five rows again.
    EXPECT_FALSE(SetFilter(*f, false));
    for (int i = 1; i < f->records.count(); ++i)
        EXPECT_EQ(f->records.RecordAt(i).attr & 0x3C, 0u);
    EXPECT_EQ(state.FilterCount, 0);
    EXPECT_EQ(f->records.LastRow(), 5);

    SetFilterReq(state, true);
    EXPECT_TRUE(GetFilterReq(state));
    SetFilterReq(state, false);
    EXPECT_FALSE(GetFilterReq(state));
}

// ---- filter button

TEST(FilterCondition, FilterButton)
{
    auto f = sampleFile();
    FilterButton value{FilterButton::Source::Value, Plaats, QStringLiteral("Plaats"),
                       QStringLiteral("Amsterdam")};
    // The value filter keeps the records whose Plaats equals the cell value. The hint names the
    // field and the value.
    FilterButtonResult r = FilterToepassen(*f, value, true);
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.hint, QStringLiteral("Filter (Plaats) = Amsterdam"));
    EXPECT_EQ(shown(*f), (Ids{0, 2}));

    // A second press switches it off: every record again, in list order.
    r = FilterToepassen(*f, value, false);
    EXPECT_FALSE(r.on);
    EXPECT_EQ(r.hint, QStringLiteral("Filter (F9)"));
    EXPECT_EQ(shown(*f), (Ids{0, 1, 2, 3, 4}));

    // An empty cell keeps the records where that column is empty.
    value.value.clear();
    EXPECT_TRUE(FilterToepassen(*f, value, true).on);
    EXPECT_EQ(shown(*f), (Ids{4}));
    FilterToepassen(*f, value, false);

    // Nothing equal: the button pops up, the filter stays off.
    value.value = QStringLiteral("Rotterdam");
    r = FilterToepassen(*f, value, true);
    EXPECT_FALSE(r.on);
    EXPECT_FALSE(r.buttonDown);
    EXPECT_FALSE(GetFilterOn(f->filter));

    // Selected records win over the cell, whatever it holds.
    f->records.RecordAt(2).SetSelected(true);
    f->records.RecordAt(4).SetSelected(true);
    r = FilterToepassen(*f, value, true);
    EXPECT_EQ(r.hint, QStringLiteral("Filter = \"Selectie\""));
    EXPECT_EQ(shown(*f), (Ids{1, 3}));
    FilterToepassen(*f, value, false);
    f->records.RecordAt(2).SetSelected(false);
    f->records.RecordAt(4).SetSelected(false);

    // The typed text "jan" keeps both Jansen records, as the "jan*" case above does.
    const FilterButton typed{FilterButton::Source::TypeAhead, Naam, QStringLiteral("Naam"),
                             QStringLiteral("jan"), true};
    EXPECT_TRUE(FilterToepassen(*f, typed, true).on);
    EXPECT_EQ(shown(*f), (Ids{0, 3}));
    FilterToepassen(*f, typed, false);

    // Records linked to master record 3.
    f->fields.at(Naam).setKey(1);
    // Record indexes 1 and 3 (IDs 0 and 2) are linked to master ID 3, so these two are shown.
    f->records.RecordAt(1).SetMasterRec(3, Naam);
    f->records.RecordAt(3).SetMasterRec(3, Naam);
    const FilterButton linked{FilterButton::Source::Linked, -1, QString(), QStringLiteral("3")};
    r = FilterToepassen(*f, linked, true);
    EXPECT_EQ(r.hint, QStringLiteral("Filter: Gekoppelde records (ID =3)"));
    EXPECT_EQ(r.tag, 998);
    EXPECT_EQ(shown(*f), (Ids{0, 2}));
    FilterToepassen(*f, linked, false);

    // Marks set by a search are kept: the filter shows them as the query's result.
    SetFTRAttr(*f, 2);
    SetFilterReq(f->filter, true);
    r = FilterToepassen(*f, value, true);
    EXPECT_EQ(r.hint, QStringLiteral("Filter = Zoek opdracht"));
    EXPECT_EQ(shown(*f), (Ids{1}));
    EXPECT_FALSE(GetFilterReq(f->filter));
    FilterToepassen(*f, value, false);

    // Not on a record row: off.
    value.currentIsRecord = false;
    EXPECT_FALSE(FilterToepassen(*f, value, true).on);
}

TEST(FilterCondition, IndexTabs)
{
    auto f = sampleFile();
    // passed counts the records that pass: two in Amsterdam and one in Delft.
    IndexTabResult r = applyIndexTab(*f, Plaats, QStringLiteral("Amsterdam;Delft"));
    EXPECT_EQ(r.passed, 3);
    EXPECT_TRUE(r.on);
    EXPECT_TRUE(r.status.isEmpty());
    EXPECT_EQ(shown(*f), (Ids{0, 2, 3}));

    // Nothing matches: the previous filter stays, with the message.
    r = applyIndexTab(*f, Plaats, QStringLiteral("Rotterdam"));
    EXPECT_EQ(r.passed, 0);
    EXPECT_EQ(r.status, QStringLiteral("Geen item gevonden"));
    EXPECT_TRUE(r.on);
    EXPECT_EQ(shown(*f), (Ids{0, 2, 3}));

    // A tab without a field only clears.
    r = applyIndexTab(*f, 0, QString());
    EXPECT_FALSE(r.on);
    EXPECT_TRUE(r.status.isEmpty());
    EXPECT_EQ(shown(*f), (Ids{0, 1, 2, 3, 4}));

    // With the filter already off, a tab with no match leaves it off.
    r = applyIndexTab(*f, Plaats, QStringLiteral("Rotterdam"));
    EXPECT_FALSE(r.on);
    r = applyIndexTab(*f, Plaats, QStringLiteral("(Rotterdam"));
    EXPECT_EQ(r.status, QStringLiteral("Aantal openen/sluiten Haakjes komt niet overeen!"));
    EXPECT_FALSE(r.on);
}

TEST(FilterCondition, MasterFieldsTestTheMasterRecord)
{
    auto f = sampleFile();
    FieldDef& plaats = f->fields.at(Plaats);
    plaats.setKey(7);
    // Plaats is marked as a master field, so the master record's value is tested in place of the
    // record's own value.
    plaats.setU8(FieldDef::Flags3Off, FieldDef::kMasterBit);
    // Record ID 4 (no place of its own) takes its place from master record 3 (Delft).
    f->records.RecordAt(5).SetMasterRec(3, Plaats);
    const IndexTabResult r = applyIndexTab(*f, Plaats, QStringLiteral("Delft"));
    EXPECT_EQ(r.passed, 2);
    EXPECT_EQ(shown(*f), (Ids{3, 4}));
}

TEST(FilterCondition, RefusingCommandsAsk)
{
    EXPECT_EQ(filterActiveTitle(), QStringLiteral("Filter uitschakelen ?"));
    // The texts show three forms: "*" gives the general sentence, a leading '!' gives the rest as
    // the sentence, and any other text is quoted as the command that is unavailable. A '\r' comes
    // before the question each time.
    EXPECT_EQ(filterActiveQuestion(QStringLiteral("*")),
              QStringLiteral("Een filter is actief.\rFilter uitschakelen ?"));
    EXPECT_EQ(filterActiveQuestion(QStringLiteral("!Eigen tekst")),
              QStringLiteral("Eigen tekst\rFilter uitschakelen ?"));
    EXPECT_EQ(filterActiveQuestion(QStringLiteral("Gelijke velden selecteren")),
              QStringLiteral("\"Gelijke velden selecteren\" niet beschikbaar met filter actief!\r"
                             "Filter uitschakelen ?"));
}

// ---- filter editor

TEST(FilterCondition, EditorRowsRoundTrip)
{
    struct Case
    {
        const char* name;
        int own;
        QString text;
        // The spelling build writes, which can differ from the input. Splitting it again must give
        // the same rows.
        QString rebuilt; // the editor's own spelling
    };
    const Case cases[] = {
        {"or", Plaats, "AMSTERDAM;DELFT", "AMSTERDAM;DELFT"},
        {"and_own_field", Nummer, ">=10;&<=11", ">=10;&<=11"},
        {"and_other_field", Plaats, "AMSTERDAM;&{V2}>=10", "AMSTERDAM;{V2}&>=10"},
        {"groups", Nummer, "(>=10;&<=11);25", "(>=10;&<=11);25"},
        {"and_before_group", Nummer, "9;&({V3}=DELFT;{V3}=UTRECHT)",
         "9;&({V3}=DELFT;{V3}=UTRECHT)"},
        {"equal_sign_only_after_code", Plaats, "=DELFT;{V1}=X", "DELFT;{V1}=X"},
        {"own_value_that_reads_as_code", Plaats, "={V1}", "={V1}"},
        {"operators", Nummer, "<>1;>2;<3;=>4;=<5", "<>1;>2;<3;>=4;<=5"},
        {"quoted_and_formula", Naam, "\"A;B\";>=[1+1]", "\"A;B\";>=[1+1]"},
    };
    for (const Case& c : cases) {
        const std::vector<FilterRow> rows = FilterEditor::split(c.text, c.own);
        const std::optional<QString> built = FilterEditor::build(rows, c.own);
        ASSERT_TRUE(built) << c.name;
        EXPECT_EQ(*built, c.rebuilt) << c.name;
        // Splitting the rebuilt text must give the same rows, so an edit-and-save cycle changes
        // nothing further.
        EXPECT_EQ(FilterEditor::split(*built, c.own), rows) << c.name;
    }
    const std::vector<FilterRow> rows =
        FilterEditor::split(QStringLiteral("(>=10;&{V3}=X);25"), Nummer);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].open);
    // Operator index 3 is the one ">=10" splits into in this operator list.
    EXPECT_EQ(rows[0].op, 3);
    EXPECT_EQ(rows[0].join, FilterRow::Join::And);
    EXPECT_EQ(rows[1].field, Plaats);
    EXPECT_TRUE(rows[1].close);
    EXPECT_EQ(rows[1].join, FilterRow::Join::Or);
    EXPECT_EQ(rows[2].join, FilterRow::Join::End);
}

TEST(FilterCondition, EditorChecksBracketsAndGrowsRows)
{
    std::vector<FilterRow> rows(1);
    rows[0].field = Plaats;
    rows[0].open = true;
    rows[0].value = QStringLiteral("[1+1");
    QString message;
    // The row opens a group that no row closes, so build refuses with the bracket message.
    EXPECT_FALSE(FilterEditor::build(rows, Plaats, &message));
    EXPECT_EQ(message, QStringLiteral("Aantal openen/sluiten Haakjes komt niet overeen!"));
    // Setting a join on the last row appends a new row for the given field.
    FilterEditor::setJoin(rows, 0, FilterRow::Join::And, Plaats);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].field, Plaats);
    rows[1].value = QStringLiteral("X");
    rows[1].close = true;
    // Once row 1 closes the group, build also closes the formula bracket of "[1+1".
    EXPECT_EQ(*FilterEditor::build(rows, Plaats), QStringLiteral("([1+1];&X)"));
    // An End join on row 0 removes the rows after it.
    FilterEditor::setJoin(rows, 0, FilterRow::Join::End, Plaats);
    EXPECT_EQ(rows.size(), 1u);

    rows.assign(FilterEditor::kMaxRows, FilterRow{});
    // At kMaxRows no row is added, and the last row keeps the End join.
    FilterEditor::setJoin(rows, FilterEditor::kMaxRows - 1, FilterRow::Join::Or, 1);
    EXPECT_EQ(rows.size(), size_t(FilterEditor::kMaxRows));
    EXPECT_EQ(rows.back().join, FilterRow::Join::End);

    EXPECT_EQ(FilterEditor::header(QStringLiteral("Plaats")),
              QStringLiteral("Filter voor veld \"Plaats\" is waar als:"));
    EXPECT_EQ(FilterEditor::rowCaption(0), QStringLiteral("Voorwaarde 1:"));
    EXPECT_EQ(FilterEditor::operatorEntries().size(), 6);
    auto f = sampleFile();
    EXPECT_EQ(FilterEditor::fieldOrder(*f, false), (std::vector<int>{1, 2, 4, 5, 3}));
    EXPECT_EQ(FilterEditor::fieldOrder(*f, true), (std::vector<int>{1, 2, 3, 4, 5}));
}

// ---- command-line tool

const QString kSample = QStringLiteral(LUMIDEX_SOURCE_DIR "/data/Voorbeeld.LX3");

QStringList idLines(const QByteArray& out)
{
    // Splits standard output into lines and drops the empty part after a final newline.
    QStringList ids = QString::fromUtf8(out).split(u'\n');
    if (!ids.isEmpty() && ids.last().isEmpty())
        ids.removeLast();
    return ids;
}

// Record IDs of the sample, in file order, whose display values pass `keep`.
QStringList sampleIds(const std::function<bool(const QJsonObject&)>& keep)
{
    const CliRun r = runCli({QStringLiteral("dump"), kSample, QStringLiteral("--display")});
    QStringList ids;
    for (const QJsonValue& rec :
         QJsonDocument::fromJson(r.out).object().value(QStringLiteral("records")).toArray())
        if (keep(rec.toObject().value(QStringLiteral("values")).toObject()))
            ids.append(QString::number(rec.toObject().value(QStringLiteral("id")).toInt()));
    return ids;
}

TEST(FilterCondition, CliPrintsTheMatchingIds)
{
    // Reads the display value of field 6, the field the filter runs below use.
    const auto plaats = [](const QJsonObject& v) {
        return v.value(QStringLiteral("6")).toString();
    };
    const QStringList amsterdam =
        sampleIds([&](const QJsonObject& v) { return plaats(v) == u"Amsterdam"; });
    ASSERT_FALSE(amsterdam.isEmpty());
    // The condition is lower case while the values are "Amsterdam", so this also checks that the
    // comparison ignores case.
    const CliRun own =
        runCli({QStringLiteral("filter"), kSample, QStringLiteral("--cond"),
                QStringLiteral("amsterdam"), QStringLiteral("--field"), QStringLiteral("6")});
    ASSERT_EQ(own.exitCode, 0) << own.err.constData();
    EXPECT_EQ(idLines(own.out), amsterdam);

    const QStringList either = sampleIds(
        [&](const QJsonObject& v) { return plaats(v) == u"Amsterdam" || plaats(v) == u"Utrecht"; });
    const CliRun codes = runCli({QStringLiteral("filter"), kSample, QStringLiteral("--cond"),
                                 QStringLiteral("{V6}=Amsterdam;{V6}=Utrecht")});
    EXPECT_EQ(idLines(codes.out), either);

    const QStringList both = sampleIds([&](const QJsonObject& v) {
        return plaats(v) == u"Amsterdam" && v.value(QStringLiteral("9")).toString().isEmpty();
    });
    // Amsterdam AND an empty field 9. The sample must have at least one Amsterdam record with
    // field 9 filled, as the last check here expects.
    const CliRun chain = runCli({QStringLiteral("filter"), kSample, QStringLiteral("--cond"),
                                 QStringLiteral("Amsterdam;&{V9}=***"), QStringLiteral("--field"),
                                 QStringLiteral("6")});
    EXPECT_EQ(idLines(chain.out), both);
    EXPECT_LT(both.size(), amsterdam.size());

    const CliRun none =
        runCli({QStringLiteral("filter"), kSample, QStringLiteral("--cond"),
                QStringLiteral("Nergenshuizen"), QStringLiteral("--field"), QStringLiteral("6")});
    // No match is not an error: exit code 0 and no output.
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty());
}

TEST(FilterCondition, CliReportsUnreadableConditions)
{
    struct Case
    {
        const char* name;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {"brackets",
         {QStringLiteral("(Amsterdam"), QStringLiteral("--field"), QStringLiteral("6")},
         "Aantal openen/sluiten Haakjes komt niet overeen!"},
        {"formula",
         {QStringLiteral(">[1+1]"), QStringLiteral("--field"), QStringLiteral("6")},
         "niet beschikbaar"},
        {"field",
         {QStringLiteral("x"), QStringLiteral("--field"), QStringLiteral("60")},
         "Veld 60 bestaat niet"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(
            QStringList{QStringLiteral("filter"), kSample, QStringLiteral("--cond")} + c.args);
        // Each error gives exit code 1 and nothing on standard output; the Dutch message goes to
        // standard error.
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.constData();
    }
    // Without "--cond" the command also fails with exit code 1.
    EXPECT_EQ(runCli({QStringLiteral("filter"), kSample}).exitCode, 1);
}

} // namespace

#pragma once

#include <QString>
#include <QStringList>
#include <QtContainerFwd>
#include <memory>
#include <optional>
#include <vector>

class AddressFile;
class FormulaValues;
struct TFilterAttr;

/// A formula compiled once by the formula engine and evaluated per record.
class CompiledFormula
{
public:
    virtual ~CompiledFormula() = default;
    /// The value for record `index` (a list index) as the engine writes a number; nothing
    /// when it cannot be computed for that record.
    virtual std::optional<QString> value(const AddressFile& file, int index) const = 0;
};

/// The formula engine as filter conditions use it: bracketed formulas ("[...]") and
/// duplicate-search codes ("{F...") are compiled once when a condition is read.
class FormulaEvaluator
{
public:
    virtual ~FormulaEvaluator() = default;
    /// Null, with a Dutch message in `error`, when the formula cannot be read.
    virtual std::unique_ptr<CompiledFormula> compile(const AddressFile& file,
                                                     const QString& formula, int ownField,
                                                     QString* error) const = 0;
};

/// The filter: its state and the marks of the records, the filter button, the index tabs, the
/// condition language and the logic of the filter editor.
namespace filter {

// ---- state and marks (the state lives in AddressFile::filter)

bool GetFilterOn(const TFilterAttr& state);
/// Sets or clears "on" and notes in the changed flag whether that changed anything.
void SetFilterOn(TFilterAttr& state, bool on);
bool GetFilterReq(const TFilterAttr& state);
void SetFilterReq(TFilterAttr& state, bool required);
/// Whether the on/off state changed since the last call; clears the flag.
bool FilterChanged(TFilterAttr& state);
/// Clears the four filter marks of record `index`; with the filter on the current marks are
/// first saved into their copies, so an empty new result can fall back to them.
void ClearFTRAttr(AddressFile& file, int index);
/// Gives record `index` the pass mark (counted once).
void SetFTRAttr(AddressFile& file, int index);
/// Settles the marks after a test: new marks stand, or the saved ones come back when nothing
/// passed; with the filter off all marks go. Then counts and switches the filter on or off.
void RestoreFTRattr(AddressFile& file);
/// Applies a new on/off state (the main window's SetFilter without its buttons): the marks
/// are settled and the row mapping forgets its position. Returns whether the filter is on.
bool SetFilter(AddressFile& file, bool on);

// ---- texts

QString hintOff();                   // "Filter (F9)"
QString hintQuery();                 // "Filter = Zoek opdracht"
QString hintSelection();             // Filter = "Selectie"
QString hintLinked(qint32 recordId); // "Filter: Gekoppelde records (ID =" id ")"
QString hintValue(const QString& fieldName, const QString& value);
QString nothingFoundText(); // "Geen item gevonden"
/// The question of commands that refuse an active filter: `caller` "*" for the plain text,
/// "!" + an own text, or the command's name.
QString filterActiveTitle();
QString filterActiveQuestion(const QString& caller);

// ---- the filter button ("Filter (F9)")

struct FilterButton
{
    enum class Source
    {
        Value,     // the value of the current cell (or the selected records)
        TypeAhead, // the text typed into the grid: values that start with it
        Linked,    // the records linked to the record ID in `value`
    };
    Source source = Source::Value;
    int field = 0;           // the current column's field (Value, TypeAhead)
    QString fieldName;       // for the hint
    QString value;           // the cell's display text, the typed text or a record ID
    bool ignoreCase = false; // TypeAhead: compare upper-cased
    bool currentIsRecord = true;
    const FormulaValues* formulas = nullptr; // computed values of formula fields
};

struct FilterButtonResult
{
    bool on = false;
    bool buttonDown = false;
    QString hint;
    int tag = 0; // 998 for a linked-records filter
};

/// The work of the filter button when it is pressed (`down`) or released.
FilterButtonResult FilterToepassen(AddressFile& file, const FilterButton& button, bool down);

// ---- conditions

class Condition;

/// Where a condition is tested: the grid's current record (for "**@"). Use one context for a
/// run over the records: the list indexes of master records are looked up once in it (make a
/// new context after records were added, removed or renumbered).
struct ConditionScratch;
struct ConditionContext
{
    int currentIndex = -1;
    mutable std::shared_ptr<QHash<qint32, int>> masterIndexes;
    /// Text buffers reused from record to record.
    mutable std::shared_ptr<ConditionScratch> scratch;
};

enum class ConditionError
{
    None,
    UnbalancedBrackets,
    TooDeep,
    UnclosedQuote,
    UnclosedFormula,
    BadFieldCode,
    FormulasUnavailable,
    BadFormula,
};

/// A condition read once; test it per record.
class Condition final
{
public:
    /// Groups may nest this deep; deeper input is refused when read.
    static constexpr int kMaxDepth = 32;

    struct Term;
    Condition();
    Condition(Condition&&) noexcept;
    Condition& operator=(Condition&&) noexcept;
    ~Condition();

    /// True for a condition without terms, which every record passes.
    bool isEmpty() const;
    int ownField() const { return m_ownField; }
    /// Whether record `index` passes. Terms are combined as an OR of AND-chains: a term
    /// joined by ";" starts a new chain, one joined by ";&" (or "}&") extends the current one;
    /// the condition holds when all terms of some chain hold. A term on a field that does
    /// not exist, or whose formula cannot be computed, fails.
    bool test(const AddressFile& file, int index, const ConditionContext& context = {}) const;

private:
    friend struct ConditionParse;
    friend class ConditionReader;
    std::vector<Term> m_terms;
    int m_ownField = 0;
};

/// The result of reading a condition.
struct [[nodiscard]] ConditionParse
{
    Condition condition;
    ConditionError error = ConditionError::None;
    QString message; // Dutch, empty when fine
    int position = -1;
    bool ok() const { return error == ConditionError::None; }

    /// Reads `text`, a condition for `ownField` (0: every term names its field).
    static ConditionParse read(const AddressFile& file, const QString& text, int ownField,
                               const FormulaEvaluator* formulas = nullptr);
};

/// The condition test as one call (the formula engine's "FILTER"): false when the condition
/// cannot be read.
bool testCondition(const AddressFile& file, const QString& text, int index, int ownField,
                   const FormulaEvaluator* formulas = nullptr,
                   const ConditionContext& context = {});

// ---- index tabs

struct IndexTabResult
{
    int passed = 0;
    bool on = false;
    QString status; // "Geen item gevonden", or the reason the condition cannot be read
};
/// A click on an index tab: keeps the records for which the condition on `field` holds
/// (a master field tests the master record). Field 0 only clears the filter. When nothing
/// passes, a filter that was on keeps its previous records.
IndexTabResult applyIndexTab(AddressFile& file, int field, const QString& condition,
                             const FormulaEvaluator* formulas = nullptr,
                             const ConditionContext& context = {});

// ---- the filter editor ("Filter instellen")

struct FilterRow
{
    enum class Join
    {
        End,
        Or,
        And
    }; // to the next row: "Eind", "OF", "EN"
    bool open = false;
    int field = 0;
    int op = 0; // index into FilterEditor::operatorEntries()
    QString value;
    bool close = false;
    Join join = Join::End;
    bool operator==(const FilterRow&) const = default;
};

/// The logic of the filter editor: a condition for one field as up to 20 rows.
class FilterEditor final
{
public:
    static constexpr int kMaxRows = 20;
    static constexpr int kHelpContext = 3334;

    static QString caption();                        // "Filter instellen"
    static QString header(const QString& fieldName); // Filter voor veld "..." is waar als:
    static QString rowCaption(int row);              // "Voorwaarde 1:" (row 0-based)
    static QStringList operatorEntries();            // "= gelijk aan", ...
    static QString bracketsMessage(); // "Aantal openen/sluiten Haakjes komt niet overeen!"
    /// The fields of the field box: numbers sorted by name, or in field order.
    static std::vector<int> fieldOrder(const AddressFile& file, bool keepFieldOrder);

    /// Splits a condition for `ownField` into rows; the rows up to the first "Eind" are used.
    static std::vector<FilterRow> split(const QString& condition, int ownField);
    /// Whether opening and closing brackets of the used rows balance.
    static bool bracketsBalance(const std::vector<FilterRow>& rows);
    /// The condition text of the rows; nothing (and the message) when brackets do not balance.
    static std::optional<QString> build(const std::vector<FilterRow>& rows, int ownField,
                                        QString* message = nullptr);
    /// The rows shown after choosing a join on row `row`: "OF"/"EN" adds the next row,
    /// "Eind" drops the rows below.
    static void setJoin(std::vector<FilterRow>& rows, int row, FilterRow::Join join, int ownField);
};

} // namespace filter

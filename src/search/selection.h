#pragma once

#include "core/dateformat.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

class AddressFile;
class FormulaValues;
class HolidayCalendar;
class MessageAsker;

/// How a criterion compares with a value ("Het resultaat:" of the options dialog).
enum class SearchMethod : quint8
{
    BeginsWith = 0, // "Begint met de zoektekst."
    Equal = 1,      // "is Gelijk aan de zoektekst."
    Contains = 2,   // "Bevat de zoektekst."
    EndsWith = 3,   // "Eindigt met de zoektekst."
};

/// The query options byte (settings byte 36), as the dialog "Selectie / Zoek opties" edits it.
struct QueryOptions
{
    static constexpr int kSettingsOffset = 36;
    static constexpr quint8 kAnyField = 0x01;     // OR of the criteria (clear: AND)
    static constexpr quint8 kOnlySelected = 0x02; // examine selected records only
    static constexpr quint8 kNewSelection = 0x04; // replace the selection (clear: add to it)
    static constexpr quint8 kCaseSensitive = 0x08;
    static constexpr quint8 kNoWildcards = 0x10;
    static constexpr quint8 kMethodMask = 0x60;     // SearchMethod << 5
    static constexpr quint8 kActivateFilter = 0x80; // after selecting, filter on the selection

    quint8 bits = 0;

    static QueryOptions fromFile(const AddressFile& file);
    void store(AddressFile& file) const;

    bool anyField() const { return bits & kAnyField; }
    bool onlySelected() const { return bits & kOnlySelected; }
    bool newSelection() const { return bits & kNewSelection; }
    bool caseSensitive() const { return bits & kCaseSensitive; }
    bool wildcards() const { return !(bits & kNoWildcards); }
    bool activateFilter() const { return bits & kActivateFilter; }
    SearchMethod method() const { return SearchMethod((bits & kMethodMask) >> 5); }

    void setAnyField(bool on) { setBit(kAnyField, on); }
    /// Searching the selection only makes sense with a new selection: it forces one.
    void setOnlySelected(bool on);
    /// Adding to the selection examines every record: it clears "only selected".
    void setNewSelection(bool on);
    void setCaseSensitive(bool on) { setBit(kCaseSensitive, on); }
    void setWildcards(bool on) { setBit(kNoWildcards, !on); }
    void setActivateFilter(bool on) { setBit(kActivateFilter, on); }
    void setMethod(SearchMethod m) { bits = quint8((bits & ~kMethodMask) | (quint8(m) << 5)); }

private:
    void setBit(quint8 bit, bool on) { bits = on ? quint8(bits | bit) : quint8(bits & ~bit); }
};

/// The criterion of one field of the query form.
///
/// `text` is what the field's control shows: the typed text, the item text of a
/// "Keuzelijst", "J"/"N" for yes/no fields, the "SRC" text of stamps and formulas. With
/// wildcards "**" asks for an empty value, "*" for a filled one, "\@" (text fields) for a
/// value that is not a link and "\f" for a date on a holiday; outer stars add "anything may
/// precede / follow" and inner ones are matched by the wildcard matcher.
struct FieldCriterion
{
    int field = 0;
    QString text;
    /// "Selectielijst": the state of each choice (Q) and which choices the user set (H).
    /// Both 0: the criterion is `text`, compared with the display text.
    quint64 choices = 0;
    quint64 choicesSet = 0;
    /// "Datum": the parts to compare (0 = any; day 99 = invalid dates, day 88 = holidays).
    /// When not given, `text` is read in the field's date order (see parseDateCriterion).
    std::optional<dateformat::DateParts> date;
};

/// Reads a date criterion typed in the field's order (0 day-month-year, 1 month-day-year,
/// 2 year-month-day). Parts are separated by "-", "/", "." or blanks and may be left empty
/// ("-3-" is every date in March); a block of 6 or 8 digits is split like a typed date. A
/// part that is not a number counts as 0 (any); a two-digit year is widened.
dateformat::DateParts parseDateCriterion(QStringView text, int order);

/// The criteria of the query form, one per field, kept in field-number order.
class QueryCriteria final
{
public:
    /// Adds or replaces the criterion of `c.field`; an empty criterion (no text, no choice,
    /// no date) removes it.
    void set(FieldCriterion c);
    void setText(int field, const QString& text);
    void remove(int field);
    void clear() { m_items.clear(); }
    bool isEmpty() const { return m_items.empty(); }
    const FieldCriterion* find(int field) const;
    const std::vector<FieldCriterion>& items() const { return m_items; }

private:
    std::vector<FieldCriterion> m_items;
};

/// The criterion the query record (list item 0) and the option store hold for `field`: the
/// "SRC" entry for stamps and formulas, the item text ("**" for none) of a "Keuzelijst", the
/// trimmed postcode, the choice mask (as `choices`; the caller adds `choicesSet`) of a
/// "Selectielijst", the date parts of a "Datum", else the stored value as text. The query
/// form calls this for each field that holds a criterion.
FieldCriterion criterionFromQueryRecord(const AddressFile& file, int field);

/// The four commands of the query form.
enum class SelectionMode : int
{
    SearchFromStart = 0, // "Zoek": stop at the first match from row 1
    SearchOn = 1,        // "Verder" (F3): the same from the row after the current one
    Select = 2,          // "Select": select every match
    Filter = 4,          // "Filter": filter on the matches
};

/// What one run found and what the window is to do next.
struct SelectionResult
{
    /// False when no field holds a criterion: nothing was examined or changed.
    bool ran = false;
    /// Searches: the grid row found (0 = none), its list index and the first field whose
    /// criterion held (the column to make current).
    int foundRow = 0;
    int foundIndex = -1;
    int foundField = 0;
    /// Every matching record, as list indices in grid order (a search stops at the first).
    std::vector<int> matches;
    /// Selections: the selection count before (0 for a new selection) and after the run.
    int selectedBefore = 0;
    int selectedAfter = 0;
    /// The run walked to the last row without stopping.
    bool reachedEnd = false;
    /// A date criterion asked for invalid dates (day 99).
    bool invalidDateSearch = false;
    /// The criterion of a date field is no date: the date message of this code (50..52) was
    /// shown and nothing ran.
    int refusedCode = 0;
    /// The filter now passes the result (filter command, or "Activeer filter" after a
    /// selection that grew): the window applies and shows it, and closes the query form
    /// unless it is kept open.
    bool filterActivated = false;
    /// The window redraws the selection marks.
    bool refreshSelection = false;
};

/// Runs the criteria of the query form over the records in grid order. Keeps the run state
/// that decides whether F3 searches from the start or on.
class Selection final
{
public:
    /// Runs `mode`. `currentRow` is the grid's current row (for SearchOn). Messages "Niet
    /// gevonden!", the selection count and "Geen nieuw record geselecteerd" go to `asker`
    /// when given. Holidays for "\f" and day 88 come from `holidays`, else from the file's
    /// calendar; without one no date is a holiday.
    SelectionResult run(AddressFile& file, const QueryCriteria& criteria,
                        const QueryOptions& options, SelectionMode mode, int currentRow = 0,
                        MessageAsker* asker = nullptr, const HolidayCalendar* holidays = nullptr);

    /// The command F3 gives: a search from the start before the first search and after a
    /// search that reached the end, else a search on.
    SelectionMode nextSearchMode() const
    {
        return m_fromStart ? SelectionMode::SearchFromStart : SelectionMode::SearchOn;
    }
    void reset() { m_fromStart = true; }
    /// Computes formula fields for their criteria; without it they compare as displayed by
    /// the record store.
    void setFormulas(const FormulaValues* formulas) { m_formulas = formulas; }

private:
    bool m_fromStart = true;
    const FormulaValues* m_formulas = nullptr;
};

/// Whether the file compares accents as typed (settings byte 6, bit 0x80); when clear,
/// searching folds accented letters.
bool accentSensitiveSearch(const AddressFile& file);

/// Makes the filter pass exactly the records `passing` (list indices), marked as set by a
/// search; with none passing the previous filter stays as it was. The grid is to be rebuilt
/// afterwards.
void filterOnRecords(AddressFile& file, const std::vector<int>& passing);

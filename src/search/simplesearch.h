#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class AddressFile;
class TGegevens;

/// The texts of memo fields, kept outside the records. The simple search reads them when it
/// searches the memos.
class MemoStore
{
public:
    virtual ~MemoStore() = default;
    /// The memo text of `field` (a "Memo" field) of `record`; empty when it has none.
    virtual QString memoText(const TGegevens& record, int field) const = 0;
};

/// The options byte of the simple search (the memo variant of the options dialog).
struct SimpleSearchOptions
{
    static constexpr quint8 kOnlySelected = 0x02;
    static constexpr quint8 kNewSelection = 0x04; // clear: add to the selection
    static constexpr quint8 kCaseSensitive = 0x08;
    static constexpr quint8 kWholeWords = 0x10; // "He&le woorden"
    static constexpr quint8 kWildcards = 0x20;  // "&Jokers ? en * toestaan"
    static constexpr quint8 kKeepOpen = 0x40;   // keep the window open after filtering

    quint8 bits = kNewSelection;

    bool onlySelected() const { return bits & kOnlySelected; }
    bool newSelection() const { return bits & kNewSelection; }
    bool caseSensitive() const { return bits & kCaseSensitive; }
    bool wholeWords() const { return bits & kWholeWords; }
    bool wildcards() const { return bits & kWildcards; }
    bool keepOpen() const { return bits & kKeepOpen; }

    void setOnlySelected(bool on) { setBit(kOnlySelected, on); }
    void setNewSelection(bool on) { setBit(kNewSelection, on); }
    void setCaseSensitive(bool on) { setBit(kCaseSensitive, on); }
    /// Whole words and wildcards exclude each other: setting one clears the other.
    void setWholeWords(bool on);
    void setWildcards(bool on);
    void setKeepOpen(bool on) { setBit(kKeepOpen, on); }

private:
    void setBit(quint8 bit, bool on) { bits = on ? quint8(bits | bit) : quint8(bits & ~bit); }
};

/// Where a search text was found in a text: the 0-based start and the length.
struct TextHit
{
    qsizetype start = -1;
    qsizetype length = 0;
    bool found() const { return start >= 0; }
};

/// Finds a prepared search text in a prepared field text (both folded and upper-cased as
/// the search asks). With `wildcards`: a text holding "*" or "?" is a pattern for the whole
/// value ("***" = an empty value), any other text is looked for inside it. With
/// `wholeWords` (without wildcards) a hit must start at the beginning or after a character
/// that is not a letter or digit, and end at the end or before one.
TextHit findSearchText(QStringView needle, QStringView text, bool wholeWords, bool wildcards);

/// The commands of the simple search window.
enum class SimpleSearchMode
{
    Search,     // "Zoek": the first match from the top
    SearchNext, // "Volgende" (F3): the next match after the last one
    Select,     // "Select": select every matching record
    Filter,     // filter on the matching records
};

/// What one command found and the texts the window shows.
struct SimpleSearchResult
{
    /// False for an empty search text or when no field is chosen.
    bool ran = false;
    /// Search: the grid row, list index and field of the hit (0 / -1 when none), and the
    /// field's display text with the hit in it.
    int row = 0;
    int index = -1;
    int field = 0;
    QString fieldText;
    TextHit hit;
    /// Every matching record (list indices in grid order); a search stops at the first.
    std::vector<int> matches;
    /// Select: records that were not selected before and are now.
    int added = 0;
    /// The filter now passes the matches; the window applies it and closes unless kept open.
    bool filterActivated = false;
    /// The window's report: "Niet gevonden!", "3 record(s) geselecteerd.", ...
    QString status;
    /// A filter was on, so only the filtered records were searched.
    bool searchedFilteredOnly = false;
    /// Stopped by the progress callback: no mark, filter or position changed.
    bool cancelled = false;
};

/// Told how many of the records to search are done; returns false to stop the search.
using SearchProgress = std::function<bool(qint64 done, qint64 total)>;

/// "Eenvoudig Zoeken/Selecteren": one text searched in many fields at once.
class SimpleSearch final
{
public:
    static constexpr int kMaxTextLength = 254;

    /// The search text; longer texts are cut to kMaxTextLength.
    QString text;
    /// "Zoek in alle velden"; when false only `fields` are searched.
    bool allFields = true;
    std::vector<int> fields;
    /// "Zoek in memo velden": the texts of the "Memo" fields are searched too.
    bool memos = false;
    SimpleSearchOptions options;
    /// Where memo texts come from; without one memo fields hold no text.
    const MemoStore* memoStore = nullptr;

    /// Runs one command. `progress` is called every few thousand records; when it returns
    /// false the search stops and nothing is changed.
    SimpleSearchResult run(AddressFile& file, SimpleSearchMode mode,
                           const SearchProgress& progress = {});

    /// The last hit (grid row and field), where "Volgende" goes on from; 0 when none.
    int lastRow() const { return m_lastRow; }
    int lastField() const { return m_lastField; }
    void resetPosition()
    {
        m_lastRow = 0;
        m_lastField = 0;
    }

    /// The field's text as the window shows a hit: at most `width` characters around the
    /// hit, with "…" where the text was cut, line breaks as blanks.
    static QString excerpt(const QString& text, const TextHit& hit, int width = 60);

    static QString notFoundText(bool searchingOn);
    static QString cancelledText();
    static QString filterWarningText();

    /// The last search text and field choice kept in the file ("QZK" 10: the text; "QZK" 11:
    /// whether all fields and the memos are searched, the options byte and the keys of the
    /// chosen fields, tab-separated). A file without them leaves the search as it is.
    void readSettings(const AddressFile& file);
    void storeSettings(AddressFile& file) const;

private:
    int m_lastRow = 0;
    int m_lastField = 0;
};

/// Cancelling an active filter when a search window opens ("Filter opheffen als zoeken wordt
/// geopend"): one bit of settings byte 23 for the query form, one for the simple search.
namespace searchopen {
constexpr int kSettingsByte = 23;
constexpr quint8 kQueryFormCancelsFilter = 0x01;
constexpr quint8 kSimpleSearchCancelsFilter = 0x02;

bool cancelsFilter(const AddressFile& file, quint8 bit);
void setCancelsFilter(AddressFile& file, quint8 bit, bool on);
/// Switches an active filter off when the file's setting `bit` asks for it; true when the
/// filter was switched off.
bool cancelFilterOnOpen(AddressFile& file, quint8 bit);
} // namespace searchopen

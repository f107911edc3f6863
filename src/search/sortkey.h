#pragma once

#include "core/addressfileheader.h"
#include "core/fielddef.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AddressFile;
class FormulaValues;

/// Sorting of the record list: the key of every record, the sort itself, the automatic sort,
/// the column-title click and the logic of the sort dialogs.
///
/// A key is a byte string compared with memcmp. It is built once per record into a vector
/// beside the records, then the (key, list index) pairs are sorted, so records with equal keys
/// keep their order. A key is a row of components (main field, follow-up fields). Every
/// component is self-delimiting and orders like its value, so components can simply be
/// appended, and a component is reversed by complementing its bytes without losing anything:
///
/// - a class byte: 0x00 empty (first), 0x02 number, 0x03 text, 0xFF empty with "empty last";
/// - numbers: their exact decimal value (sign, exponent, significant digits), so integers of
///   any width, money amounts from their int64 and reals from their IEEE value all order as
///   the numbers they are;
/// - texts: the UTF-16 code units in an order-keeping variable-length form with a terminator
///   below every character, i.e. ordinal UTF-16 order for all text.
namespace sortkey {

/// Bits of the sort option word (general settings bytes 6..7).
enum SortOption : quint16
{
    CaseSensitive = 0x0001,
    EmptyLast = 0x0002,
    NumericKeys = 0x0004,
    IgnoreCharacters = 0x0008, // remove the characters of option "NGR"
    SortAfterOpen = 0x0010,
    SortAfterEdit = 0x0020,
    AutoSortDescending = 0x0040,
    KeepAccents = 0x0080,     // clear: accented letters are folded
    NoAccentMarkers = 0x0100, // clear: a folded letter gets a marker that sorts it last
    DateOrderMask = 0xF000,
};
/// The option word of a new file.
inline constexpr quint16 kDefaultOptionWord = GeneralSettings::kDefaultSortOptions;
/// The characters to ignore of a new file (option "NGR" 999).
inline constexpr char16_t kDefaultIgnoredCharacters[] = u"(),.:;/'";
inline constexpr int kIgnoredCharactersMax = 100;

/// The order of the parts in date keys (option bits 12..15).
enum class DateOrder
{
    DayMonthYear = 0,
    MonthDayYear = 1,
    YearMonthDay = 2
};
DateOrder dateOrder(quint16 optionWord);

/// «Record ID» as a field number (0 means the same); 127 in a follow-up byte.
inline constexpr int kRecordId = 255;
inline constexpr int kFollowUpRecordId = 127;
inline constexpr int kMaxFollowUps = 3;
/// The automatic sort field value for «Record ID».
inline constexpr int kAutoSortRecordId = 255;

/// Places of the sort composition in a field definition.
inline constexpr int kCountOff = FieldDef::SortCountOff;
inline constexpr int kFollowUpOff = FieldDef::SortFollowUpOff;
inline constexpr int kReverseOff = FieldDef::SortReverseOff;

quint16 optionWord(const AddressFile& file);
void setOptionWord(AddressFile& file, quint16 word);
/// 0 none, 1..100 a field, 255 «Record ID».
int autoSortField(const AddressFile& file);
void setAutoSortField(AddressFile& file, int field);
QString ignoredCharacters(const AddressFile& file);
void setIgnoredCharacters(AddressFile& file, const QString& characters);
/// The list option "Lijst instelling = Sorteer instelling" (settings byte 4 bit 0x10 clear).
bool listSettingIsSortSetting(const AddressFile& file);

struct FollowUp
{
    int field = 0; // 1..N, or 0 for «Record ID»
    bool swap = false;
    bool reverse = false;
    bool operator==(const FollowUp&) const = default;
};

/// The stored sort composition of one field.
struct Composition
{
    bool swap = false;
    std::vector<FollowUp> followUps; // at most three
    bool operator==(const Composition&) const = default;
};
Composition composition(const FieldDef& def);
/// Writes count byte, follow-up bytes and the low four bits of the reverse mask.
void setComposition(FieldDef& def, const Composition& composition);

/// One part of the extra sort options ("KSS"): which characters of a component count.
struct ExtraOption
{
    enum Flag : int
    {
        FromEnd = 0x1,
        UseLength = 0x2,
        Numeric = 0x4
    };
    int flags = 0;
    int start = 1;  // 1..4094
    int length = 1; // 1..4094, used with UseLength
    /// An option that changes anything (a flag, or a start beyond the first character).
    bool isSet() const { return flags != 0 || start > 1; }
    /// "flags;start;length", or empty when not set.
    QString toText() const;
    static ExtraOption fromText(QStringView text);
    bool operator==(const ExtraOption&) const = default;
};
/// Part 0 for the main field, parts 1..3 for its follow-up fields.
using ExtraOptions = std::array<ExtraOption, 4>;
/// The extra sort options stored under the main field's number (0 for «Record ID»).
ExtraOptions extraOptions(const AddressFile& file, int field);
/// Stores them, or removes the option when no part is set.
void setExtraOptions(AddressFile& file, int field, const ExtraOptions& options);
/// The characters of `s` an extra option selects; with Numeric the integer value of that part
/// written with at least 15 digits.
QString ApplyExtraSort(QStringView s, const ExtraOption& option);
/// The integer value of a text: leading characters that do not start a number are dropped,
/// the number ends before the first character that does not belong to it; 0 when none.
qint64 integerValue(QStringView text);
/// The summary shown under a row of the sort settings ("Gebruik karakter: 2 t/m 4. ").
QString extraOptionSummary(const ExtraOption& option);

/// The sort upper-casing: "a".."z", "ä", "ö" and "ü" only.
QString sortUpper(QStringView text);
/// The sort folding of accented Latin-1 letters in the first 40 characters; with `markers`
/// each folded letter is followed by U+00FE (lower-case letter) or U+00FF (other).
QString foldAccents(QStringView text, bool markers);

/// Which field each grid column shows, built from the field definitions: entry c is the field
/// of column c, 0 for the «Record ID» column, -1 for none. Entry 0 is the selection column.
std::vector<int> gridColumnFields(const AddressFile& file);
/// The grid column showing `field` (0 or 255 = «Record ID»), -1 when none.
int columnOfField(const std::vector<int>& columns, int field);

/// Long loops report here; returning false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct SortRequest
{
    int field = kRecordId; // 1..N, or 0 / 255 for «Record ID»
    bool ascending = true;
    /// Selected records first, in both directions.
    bool groupSelected = false;
    /// Replaces the field's stored follow-up fields for this sort only.
    std::optional<std::vector<FollowUp>> followUps;
    /// Replaces the file's sort option word for this sort only.
    std::optional<quint16> optionWord;
    /// Computes formula fields for their keys; without it they sort on their display text.
    const FormulaValues* formulas = nullptr;
};

/// The key of record `index`.
std::string recordKey(AddressFile& file, const SortRequest& request, int index);
/// The records (list indexes 1..count-1) in the order the sort gives, without moving them.
/// Empty when cancelled.
std::vector<int> sortedOrder(AddressFile& file, const SortRequest& request,
                             const Progress& progress = {});
/// Sorts the records of the list (item 0 stays first). The filter marks travel with their
/// records. False when cancelled (nothing moved) or when the field does not exist.
bool sortRecords(AddressFile& file, const SortRequest& request, const Progress& progress = {});

/// The readable text of one key component (the sample of the extra options dialog): the value
/// as the key is built from it, without extra options, with the given swap flag.
QString componentText(AddressFile& file, int index, int field, bool swap);

// ---- the automatic sort

enum class AutoSortMoment
{
    AfterOpen, // after opening the file or loading a list profile
    AfterEdit, // after a value of the automatic sort field was changed in the grid
};
/// The automatic sort to run now, if any. `editedField` is the changed field (AfterEdit).
std::optional<SortRequest> autoSortRequest(const AddressFile& file, AutoSortMoment moment,
                                           int editedField = 0);

// ---- the sort run of the main window

/// The sorted column marker of the main window.
struct SortMarker
{
    int colSorted = 0;  // field + 1 of the last ascending sort, 0 after a descending sort
    int sortedCol = -1; // grid column of the last sorted field
};
/// Bits of the op of a sort request (user messages 5, 6 and 13 pass 1, 129 and 0).
enum SortOp : int
{
    OpAscending = 0x01,
    OpToggle = 0x08,
    OpGroupSelected = 0x80
};
/// A request from field and op; with OpToggle `fieldOrColumn` is a grid column and the
/// direction becomes descending only when that column's field was sorted ascending last.
/// The group toggle of the main window adds grouping when `groupToggle` is set.
SortRequest resolveSortOp(const std::vector<int>& columns, int fieldOrColumn, int op,
                          const SortMarker& marker, bool groupToggle);
/// The marker after a sort on `field`.
SortMarker markerAfterSort(const std::vector<int>& columns, int field, bool ascending);
/// The request of user message 5 (ascending), 6 (ascending, selected first) or 13
/// (descending); nothing for other codes.
std::optional<SortRequest> requestFromMessage(int code, int field, bool groupToggle);

struct HeaderClick
{
    int column = -1;
    bool modifiers = false; // Shift, Ctrl or Alt held
    bool endedColumnDrag = false;
    int recordRows = 0;
    bool rowNumbers = false; // the «Record ID» column shows row numbers
};
/// The sort a click on a column title starts, if any.
std::optional<SortRequest> headerClickRequest(const std::vector<int>& columns,
                                              const HeaderClick& click, const SortMarker& marker,
                                              bool groupToggle);

// ---- the quick sort dialog ("Sorteren")

struct SortFormState
{
    QStringList entries; // «Record ID», then the fields by name
    int current = 0;     // the entry of the given field
    bool selectionChecked = false;
    bool selectionEnabled = false;
};
/// `in`: the field in bits 0..11, bit 12 = the group toggle is pressed.
SortFormState openSortForm(const AddressFile& file, int in, bool recordsSelected);
/// The field an entry stands for: 255 for «Record ID» and for entries past the last field.
int sortFormField(const AddressFile& file, int entry);
/// The field whose settings "&Instelling" opens: field 1 for «Record ID» or no entry.
int sortFormSettingsField(const AddressFile& file, int entry);
/// The result byte: 255 cancelled, else bit 0 descending and bit 7 "&Selectie".
quint8 sortFormResult(bool cancelled, bool descending, bool selection);
/// The sort the main window runs after the dialog; nothing when cancelled.
std::optional<SortRequest> requestFromSortForm(const AddressFile& file, int entry, quint8 result);

// ---- the sort settings dialog ("Sorteer instellingen")

struct SortSettingsRow
{
    int field = -1; // -1 "<Geen>", 0 «Record ID», 1..N
    bool swap = false;
    bool reverse = false; // rows 2..4 only
    ExtraOption extra;
    bool operator==(const SortSettingsRow&) const = default;
};

/// The state of the sort settings dialog. Nothing reaches the file before store().
class SortSettings final
{
public:
    static constexpr int kRows = 4;

    /// Reads the option word, "NGR", the automatic sort and the composition of `field`.
    void load(const AddressFile& file, int field);

    quint16 word = kDefaultOptionWord;
    QString ignored;
    /// The ignore box is enabled when "&Negeer leestekens" was checked at opening.
    bool ignoreEnabled = false;
    int autoField = 0; // 0 "<Geen>", 1..N, 255 «Record ID»
    std::array<SortSettingsRow, kRows> rows;

    /// "<Geen>", the field names, «Record ID» last.
    static QStringList fieldEntries(const AddressFile& file);
    /// Row r (0-based) is shown when the row above has a field.
    bool rowVisible(int row) const;
    /// The caption of a field's swap box ("Wissel naam", "Geen pad"), empty when the field's
    /// type has none.
    static QString swapCaption(const AddressFile& file, int field);
    /// Row 0: keeps the current field's composition and loads the new field's. Other rows:
    /// "<Geen>" (-1) closes the gap, the rows below move up.
    void chooseField(const AddressFile& file, int row, int field);
    /// Writes everything; returns whether anything changed.
    bool store(AddressFile& file) const;

private:
    Composition compositionOfRows() const;
    void loadRows(const AddressFile& file, int field);

    int m_field = 0;
    /// Compositions of fields chosen before in row 1, written by store().
    std::vector<std::pair<int, std::pair<Composition, ExtraOptions>>> m_pending;
};

// ---- the extra options dialog ("Opties voor: ")

QString extraOptionsCaption(const QString& fieldName);
/// Which part of the sample an option takes (0-based start, length) and the numeric value
/// shown with "Bepaal numerieke waarde" ("Numeriek = 42"; empty without it).
struct ExtraOptionPreview
{
    int selectionStart = 0;
    int selectionLength = 0;
    QString part;
    QString numericText;
};
ExtraOptionPreview previewExtraOption(const QString& sample, const ExtraOption& option);
/// "Reset": start 1, length 1, from the start, to the last character, not numeric.
ExtraOption resetExtraOption();
/// "Tel van achter naar voren" also selects "Laatste karakter".
ExtraOption withFromEnd(ExtraOption option, bool fromEnd);

} // namespace sortkey

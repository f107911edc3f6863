#pragma once

#include "core/addressfile.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class FormulaEngine;
class HolidayCalendar;

/// One conditional format rule ("veldvoorwaarde"): the 84 stored bytes read into named values.
struct TVeldVoorwaarde
{
    // Flags (byte 2).
    static constexpr quint8 kBackground = 0x01;
    static constexpr quint8 kTextColour = 0x02;
    static constexpr quint8 kSelectRecord = 0x04;
    static constexpr quint8 kAllFields = 0x08;
    static constexpr quint8 kIgnoreCase = 0x10;
    // Style (byte 3): not the bit order of a stored font.
    static constexpr quint8 kBold = 0x01;
    static constexpr quint8 kItalic = 0x02;
    static constexpr quint8 kStrikeOut = 0x04;
    static constexpr quint8 kUnderline = 0x08;
    static constexpr quint8 kStyleBits = 0x1F;
    static constexpr quint8 kNotOnEditScreen = 0x20;
    // Targets beside fields.
    static constexpr int kFreeLabel = 130;  // + label number 1..29 (up to 160)
    static constexpr int kHeaderLeft = 190; // 190, 191, 192: the header panel's texts
    static constexpr int kShape = 200;      // + line or rectangle number
    static constexpr int kMaxValue = 30;

    int source = 0; // 0 = the record ID
    int target = 0; // 0 = none: the source
    quint8 flags = 0;
    quint8 style = 0;
    quint32 op = 0;
    qint32 optionNumber = 0; // "VVO" number of a long condition, 0 none
    qint32 background = 0;
    qint32 textColour = 0;
    QString value1;
    QString value2;

    int choice() const { return (flags >> 5) & 0x07; }
    /// Style bits of a rule in the order of a stored font (bold, italic, underline,
    /// strike-out).
    static quint8 fontStyle(int ruleStyle)
    {
        return quint8((ruleStyle & (kBold | kItalic)) | ((ruleStyle & kUnderline) ? 0x04 : 0) |
                      ((ruleStyle & kStrikeOut) ? 0x08 : 0));
    }
    void setChoice(int c) { flags = quint8((flags & 0x1F) | ((c & 0x07) << 5)); }

    static TVeldVoorwaarde read(const PrintItem& item);
    PrintItem write() const;
    bool operator==(const TVeldVoorwaarde&) const = default;
};

/// Conditional formatting: the operator lists and the one evaluator of the rules that every
/// place showing record values asks (grid, edit screen, header panel, printing, export).
namespace voorwaarde {

/// What a source field is compared as.
enum class Kind
{
    Text,
    Logic,
    Date,
    Time,
    Other,
};
Kind kindOf(const AddressFile& file, int field);
QStringList operators(Kind kind);
/// The "FILTER" entry of a kind (time fields have none: -1).
int filterOperator(Kind kind);
/// Range operators take a second value ("en").
bool isRange(Kind kind, quint32 op);

/// The condition text of a rule: its "VVO" option or the two values joined.
QString conditionText(const AddressFile& file, const TVeldVoorwaarde& rule);

/// A date value of a rule (eight digits year, month, day; 00, 88 and 99 kept) relative to
/// the record's date. Invalid when the value cannot be read.
QDate relativeDate(const QString& stored, const QDate& recordDate, const HolidayCalendar* holidays,
                   const QDate& today);
/// A day count as typed: "2W" is 14 days, "3M" 91; the first of J, Y, W, M counts. A text
/// that is then no whole number comes back unchanged.
QString dayCountText(const QString& typed);

/// Deletes every rule and every "VVO" option.
void clearRules(AddressFile& file);

} // namespace voorwaarde

/// The look a rule gives: colours stored with red in the low byte, the rule's style bits.
struct CellLook
{
    qint32 background = -1; // -1: unchanged
    qint32 textColour = -1;
    int style = -1;
    bool onEditScreen = true;
    bool applied = false;
};

/// Evaluates the rules of one open file for one cell at a time (`VoorwaardeOpmaak`).
class RuleEvaluator final
{
public:
    /// Modes: who asks and what the first rule that holds does.
    enum Mode
    {
        Grid = 0,       // the look of a grid cell
        Select = 1,     // selects the record; the header panel's texts
        EditScreen = 2, // the look; shows or hides items of the edit screen
        Logic = 3,      // switches yes/no fields after one was changed
        Print = 4,      // printing and export: the look
    };
    /// A field number may carry this bit: a logic action may then change the field itself.
    static constexpr int kMayChangeSelf = 0x1000;

    explicit RuleEvaluator(AddressFile& file, const FormulaEngine* formulas = nullptr);

    /// Visibility of an edit-screen item or header text: (target, choice 0..2, rule number).
    std::function<void(int target, int choice, int rule)> onLabel;
    std::function<void(int choice, int rule)> onHeaderText;
    /// Stores a yes/no value set by a logic rule (default: straight into the record).
    std::function<bool(int index, int field, const QString& value)> storeValue;
    /// The column total of a field for the totals row (nothing: empty, read as 0).
    std::function<std::optional<double>(int field)> columnTotal;

    /// Whether a rule's test was made for this cell; the look of the first rule that holds
    /// goes into `look` (modes 0, 2, 4). `record` is a list index; one past the last record
    /// is the totals row.
    bool VoorwaardeOpmaak(int record, int field, int mode, CellLook* look = nullptr);
    /// Forgets the remembered verdict: call after a value changed.
    void clearCache() { m_cacheRule = -1; }
    /// Whether any rule targets the field or applies to all fields (the grid's column mark).
    bool columnHasRules(int field) const;
    /// The style of the first rule that formats the field (0 none).
    int styleOf(int field) const;
    /// The display choice of the first rule that targets the field (0 none).
    int displayChoiceOf(int field) const;
    /// The verdict of one rule for one record; nothing when the rule gives none.
    std::optional<bool> test(const TVeldVoorwaarde& rule, int record);

private:
    int targetKind(const TVeldVoorwaarde& rule) const;
    bool fieldExists(int field) const;
    bool skipped(const TVeldVoorwaarde& rule) const;

    AddressFile& m_file;
    const FormulaEngine* m_formulas;
    int m_cacheField = -1, m_cacheRecord = -1, m_cacheRule = -1;
    bool m_cacheVerdict = false;
    bool m_inLogic = false;
};

/// The look the rules give a cell of record `record` (a list index; one past the last record
/// is the totals line) when printing or exporting; nothing when no rule formats it.
std::optional<CellLook> printLook(const AddressFile& file, const FormulaEngine* formulas,
                                  int record, int field);

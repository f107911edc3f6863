#pragma once

#include "core/addressfile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

/// The settings of the record list: a working copy the list settings dialog edits, the
/// bindings of its controls to stored bits, bytes and options, and what the grid must
/// rebuild when the copy is stored.
namespace listsettings {

/// What the grid has to redo after the settings were stored (bits may combine).
enum Rebuild : quint32
{
    kNothing = 0,
    kRowHeight = 0x01,      // the default row height changed
    kAutoRowHeight = 0x02,  // automatic row heights were switched on
    kRepaint = 0x04,        // always: colours, lines and marks are read again
    kHeaderPanel = 0x08,    // the header panel's texts, font or colour changed
    kIndex = 0x10,          // the index tabs changed
    kRowHeights = 0x20,     // a listed column wraps: row heights must be computed
    kColumns = 0x40,        // the columns (which, order, display, widths, font) changed
    kBarcodeDisplay = 0x80, // a barcode column switched between code and text
    kQuickSearch = 0x100,   // quick-search options changed
};

/// Where a control's value is stored.
enum class Store
{
    Settings, // the 84-byte general settings block
    Header,   // the file header
    Field,    // the field's 68-byte definition
};

/// One control bound to bits of a stored byte. A check box is on when any bit of `mask` is
/// set, unless `clear` says the bits are set when the box is not checked. A choice stores its
/// index in the bits of `mask`.
struct Binding
{
    const char* text;
    Store store;
    int offset;
    quint32 mask;
    bool clear = false;
    bool choice = false;
};

/// The general, quick-search and edit pages' bindings ("Alg&emeen", "&Snel zoeken",
/// "&Bewerken").
const std::vector<Binding>& generalBindings();
/// The field page's check boxes and choices, with the fields each is shown for.
struct FieldBinding
{
    Binding binding;
    bool (*shownFor)(const FieldTable& fields, int field);
};
const std::vector<FieldBinding>& fieldBindings();

/// One index entry as the index page edits it.
struct IndexEntry
{
    QString subject;
    QString condition;
    QString hint;
    int field = 0;
    bool operator==(const IndexEntry&) const = default;
};

/// The index positions of the index page, by stored number.
QStringList indexPositions();
/// The separators of "Scheidingsteken:" in stored order.
QStringList separators();
/// The age units of "Leeftijd opmaak" with their bits in the field's age options.
struct AgeUnit
{
    const char* text;
    qint32 bit;
    bool clear;
};
const std::vector<AgeUnit>& ageUnits();

/// The working copy of the list settings of one file.
class ListSettingsCopy final
{
public:
    /// Takes the current values of `file`.
    explicit ListSettingsCopy(const AddressFile& file);

    GeneralSettings settings;
    AddressFileHeader header;
    FieldTable fields;
    FontRecord gridFont;
    /// Field numbers of the chooser in column order; 0 stands for the record ID.
    std::vector<int> columns;
    /// Per field: "KID" parts 0 (currency symbol) and 4 (hint), the "DAT" date format.
    QStringList currency, hints, dateFormats;
    QString yesChar, noChar; // "ALG" 0, parts 0 and 1
    std::array<QString, 3> headerTexts;
    QString headerLook; // "KOP" 99
    std::vector<IndexEntry> index;
    int indexOptions = 0;
    int preferredIndex = 0; // 1-based position in `index`, 0 none
    bool sortIndex = false;

    bool checked(const Binding& b, int field = 0) const;
    void setChecked(const Binding& b, bool on, int field = 0);
    int choice(const Binding& b, int field = 0) const;
    void setChoice(const Binding& b, int index, int field = 0);

    /// "Kolombreedte": 0 = automatic, else the fixed width (stored as at least 10).
    int columnWidth(int field) const;
    void setColumnWidth(int field, int width);
    /// "Kolomkleur": -1 = the window colour, else the stored colour (red in the low byte).
    qint32 columnColour(int field) const;
    void setColumnColour(int field, qint32 colour);
    /// "&Toon Leeftijd in lijst" and the chosen units.
    bool ageShown(int field) const;
    bool ageUnit(int field, const AgeUnit& unit) const;
    void setAge(int field, bool shown, const std::vector<bool>& units);
    /// "Valu&ta symbool:" of a money field.
    void setCurrency(int field, bool shown, const QString& symbol);
    /// "Decimalen" and "&Vast".
    int decimals(int field) const;
    void setDecimals(int field, int decimals, bool fixed);
    /// "&Voorloopnul Max:".
    int leadingZeros(int field) const; // 0 = off
    void setLeadingZeros(int field, int digits);
    /// "&Extra spaties" and "Scheidingsteken:".
    int separator(int field) const;
    void setSeparator(int field, int index);
    /// "Cel hoogte": 0 = automatic, else the default row height.
    int rowHeight() const;
    void setRowHeight(int height);
    /// "Kolo&mmen 1 t/m n altijd in beeld".
    int frozenColumns() const;
    void setFrozenColumns(int n);
    /// "Snel zoeken in kolo&m:": the 1-based grid column, 0 none.
    int quickSearchColumn() const;
    void setQuickSearchColumn(int column);
    /// "Na openen bestand naar": 0..3.
    int afterOpen() const;
    void setAfterOpen(int choice);
    /// "Regelnummers ipv record ID": the chooser's record-ID entry follows it.
    bool rowNumbers() const;
    void setRowNumbers(bool on);
    /// Whether the clicked check box characters are used ("Klikbox karakter J =") or the
    /// grid check boxes ("Klikbox in lijst"); switching one on switches the other off.
    void setCheckBoxesInList(bool on);
    void setOwnCheckChars(bool on);
    /// "&Rijen kleuren:" 0..3; colouring rows switches the horizontal lines off.
    void setRowColouring(int choice);

    // The index page.
    /// "Toevoegen": false (a beep) without a subject or at 100 entries.
    bool addIndex(const IndexEntry& entry);
    /// "Maak index": A..Z, with `digits` 0..9 too, then "?"; false when entries exist or no
    /// field is given.
    bool makeIndex(int field, bool digits);
    void moveIndex(int from, int to);
    void removeIndex(int position);
    /// "<!>": makes the entry preferred, or clears the preference when it already is.
    void togglePreferred(int position);

private:
    uchar* bytes(const Binding& b, int field);
    const uchar* bytes(const Binding& b, int field) const;
};

/// Stores the copy into `file` ("&Ok") and answers what the grid has to rebuild (`Rebuild`
/// bits). `changed` tells whether anything stored differs from before.
quint32 storeSettings(AddressFile& file, const ListSettingsCopy& copy, bool* changed = nullptr);

} // namespace listsettings

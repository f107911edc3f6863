/*
 * Tests how ListSettingsCopy loads the list settings of an in-memory AddressFile and how
 * storeSettings writes them back into the settings and header bytes, field definitions, option
 * strings and index. Most tests follow the same round trip: build a file with makeTestFile, change
 * a copy through its setters, store it, then check the raw bytes and a freshly loaded copy. The
 * expected offsets and bits sit in tables written apart from generalBindings and fieldBindings, so
 * a changed binding shows up here as a failure. storeSettings also returns a set of rebuild flags,
 * and one test checks these per kind of change.
 */
#include "print/listsettings.h"

#include "recordtestfile.h"

#include <gtest/gtest.h>

#include <bit>

using namespace listsettings;

namespace {

// Where each control must land, written out independently of the binding table.
struct Expected
{
    // Must equal a Binding's text exactly, including '&' marks and doubled spaces, because
    // general() compares whole strings.
    const char* text;
    Store store;
    int offset;
    quint8 bit;
    // True when the bit is set for an unchecked box. The round-trip test expects the bit to equal
    // on != clear, so with clear true, "on" leaves the bit at 0.
    bool clear;
};

// Every entry here is stored in Store::Settings. The round-trip test presets only the settings
// block, so a Header entry would need that preset changed as well.
constexpr Expected kGeneral[] = {
    {"Verti&cale lijnen", Store::Settings, 4, 0x04, true},
    {"&Horizontale lijnen", Store::Settings, 4, 0x08, true},
    {"C&ursor volgt record", Store::Settings, 2, 0x01, false},
    {"Auto&matisch", Store::Settings, 4, 0x02, false},
    {"Klikbo&x in lijst ipv J of N (veldtype klikbox)", Store::Settings, 24, 0x04, false},
    {"Klikbox karakter J =", Store::Settings, 23, 0x40, false},
    {"&Klikbox in selectie kolom", Store::Settings, 24, 0x20, false},
    {"Lijs&t instelling = Sorteer instelling", Store::Settings, 4, 0x10, true},
    {"Geen cursor indicatoren", Store::Settings, 1, 0x02, false},
    {"Herbereken kolombreedte", Store::Settings, 0, 0x80, false},
    {"Hoog contrast scheidingslijnen", Store::Settings, 23, 0x10, false},
    {"Indicatie gekoppeld record", Store::Settings, 21, 0x02, true},
    {"Record gewijzigd", Store::Settings, 1, 0x20, true},
    {"Open cursor", Store::Settings, 1, 0x40, true},
    {"I&dentieke hoofdletters / kleine letters", Store::Settings, 1, 0x01, true},
    {"&Zoek resultaat bevat de tekens die u typt", Store::Settings, 3, 0x01, false},
    {"\"Vaste\" kolom(men) uitgezonderd", Store::Settings, 0, 0x08, false},
    {"&Wis zoektekst na 10 seconden", Store::Settings, 0, 0x10, true},
    {"Filter uitschakelen als niets gevonden", Store::Settings, 0, 0x40, true},
    {"Lijst volgt bewer&kscherm", Store::Settings, 24, 0x02, false},
    {"Niet in lijst,  eerste vel&d", Store::Settings, 24, 0x08, false},
    {"Open bewerks&cherm bij nieuw record", Store::Settings, 4, 0x20, true},
    {"Nieuw record met PgDn bij laatste record", Store::Settings, 4, 0x01, false},
    {"Dubbelklik = Open bewerkscherm", Store::Settings, 1, 0x04, true},
    {"Spatiebalk = Bewerk veld in lijst", Store::Settings, 1, 0x08, true},
    {"Klik in geselecteerd veld = Bewerk veld in lijst", Store::Settings, 1, 0x10, true},
    {"Toon bewerkscherm na openen bestand", Store::Settings, 23, 0x20, false},
    {"Koptekst weergeven", Store::Settings, 22, 0x01, false},
};

// Field page check boxes: (text, field type, byte, bit).
struct ExpectedField
{
    const char* text;
    // Field type given to field 1, for which the box must be shown. Field 2 in that test is type
    // 33, which the test's own message calls a date field.
    int type;
    // Byte offset inside the field definition, not inside the settings block.
    int offset;
    quint8 bit;
};

constexpr ExpectedField kFieldChecks[] = {
    {"Leestekens", 0, 17, 0x01},
    {"Tweede naam", 0, 20, 0x04},
    {"&Wissel naam", 0, 18, 0x01},
    {"Toon afbeelding in lijst", 11, 18, 0x01},
    {"Bereken &totaal", 28, 18, 0x01},
    {"Scheiding Duizendtallen", 26, 53, 0x40},
    {"&Regelterugloop", 7, 17, 0x08},
    {"&Wachtwoord Mode", 0, 65, 0x04},
    {"&Toon alleen \"J\"", 3, 17, 0x20},
    {"&Extra spaties", 24, 17, 0x20},
    {"Nul waarde verbergen", 26, 65, 0x01},
};

// Linear search of generalBindings by text, compared as QStrings so non-ASCII texts match by
// content. On a miss, ADD_FAILURE records a non-fatal failure, and the front binding is returned
// only so that callers still get a reference.
const Binding& general(const char* text)
{
    for (const Binding& b : generalBindings())
        if (QString::fromUtf8(b.text) == QString::fromUtf8(text))
            return b;
    ADD_FAILURE() << "no binding " << text;
    return generalBindings().front();
}

// Unlike general(), a miss returns nullptr, which the caller turns into a fatal ASSERT.
const FieldBinding* fieldBinding(const char* text)
{
    for (const FieldBinding& b : fieldBindings())
        if (QString::fromUtf8(b.binding.text) == QString::fromUtf8(text))
            return &b;
    return nullptr;
}

quint8 storedByte(const AddressFile& file, Store store, int offset)
{
    return store == Store::Settings ? file.settings.u8(offset) : file.header.u8(offset);
}

} // namespace

// Each general box is stored as on and as off on a fresh file, so the result of one pass never
// feeds the next.
TEST(ListSettings, every_general_check_box_round_trips_through_its_bit)
{
    for (const Expected& e : kGeneral) {
        SCOPED_TRACE(e.text);
        for (bool on : {true, false}) {
            auto file = makeTestFile({0, 26}, 1);
            // Unrelated bits of the byte are kept.
            file->settings.setU8(e.offset, quint8(~e.bit & 0xA5));
            // Read through storedByte rather than from the preset value, so the comparison below
            // uses the same block the binding writes to.
            const quint8 others = storedByte(*file, e.store, e.offset) & ~e.bit;
            ListSettingsCopy copy(*file);
            // A header panel with no text is switched off on store, so without this text the box
            // would come back unchecked when set on.
            if (QString::fromUtf8(e.text) == u"Koptekst weergeven")
                copy.headerTexts[0] = QStringLiteral("Kop"); // a panel without text goes off
            copy.setChecked(general(e.text), on);
            storeSettings(*file, copy);
            const quint8 stored = storedByte(*file, e.store, e.offset);
            EXPECT_EQ(bool(stored & e.bit), on != e.clear);
            // Whole-byte switches own their byte; the header panel's byte is checked above.
            if (e.offset != 22 && general(e.text).mask != 0xFF) {
                EXPECT_EQ(stored & ~e.bit, others);
            }
            // A copy loaded from the stored file must report the same state, which proves that
            // reading the bit matches writing it.
            EXPECT_EQ(ListSettingsCopy(*file).checked(general(e.text)), on);
        }
    }
}

TEST(ListSettings, choices_store_their_index_in_their_bits)
{
    struct Case
    {
        const char* text;
        Store store;
        int offset;
        quint8 mask;
        int index;
    };
    // mask is the field of bits the choice occupies and index is the value written into it.
    const Case cases[] = {
        {"&Rijen kleuren:", Store::Settings, 24, 0xC0, 2},
        {"Snel zoeken in", Store::Settings, 0, 0x07, 2},
        {"Na openen bestand naar", Store::Header, 122, 0x0C, 3},
        {"E&nter toets activeert:", Store::Settings, 24, 0x10, 1},
        {"Sluit be&werkscherm", Store::Settings, 4, 0xC0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto file = makeTestFile({0}, 1);
        ListSettingsCopy copy(*file);
        copy.setChoice(general(c.text), c.index);
        storeSettings(*file, copy);
        const quint8 stored = storedByte(*file, c.store, c.offset);
        // The index is shifted up to the mask's lowest set bit. For mask 0x0C and index 3:
        // countr_zero gives 2, and 3 << 2 = 0x0C. For mask 0xC0 and index 2 it gives 0x80.
        EXPECT_EQ(stored & c.mask, (c.index << std::countr_zero(unsigned(c.mask))) & c.mask);
        EXPECT_EQ(ListSettingsCopy(*file).choice(general(c.text)), c.index);
    }
}

TEST(ListSettings, field_page_bindings_round_trip_and_show_only_for_their_types)
{
    for (const ExpectedField& e : kFieldChecks) {
        SCOPED_TRACE(e.text);
        // Field 1 has the type under test and field 2 has type 33, so shownFor can be checked both
        // ways.
        auto file = makeTestFile({e.type, 33}, 1);
        file->fields.at(1).setI32(FieldDef::Value32Off, 1); // one line
        const FieldBinding* b = fieldBinding(e.text);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->shownFor(file->fields, 1));
        // These two boxes are left out of the "hidden for field 2" check; the test expects them to
        // be shown for it.
        if (QString::fromUtf8(e.text) != u"Leestekens" &&
            QString::fromUtf8(e.text) != u"Tweede naam") {
            EXPECT_FALSE(b->shownFor(file->fields, 2)) << "not for a date field";
        }
        for (bool on : {true, false}) {
            ListSettingsCopy copy(*file);
            // The extra argument 1 makes the binding act on field 1's definition rather than on
            // the general settings.
            copy.setChecked(b->binding, on, 1);
            storeSettings(*file, copy);
            // Field bits have no inverted sense: the bit is set exactly when the box is on.
            EXPECT_EQ(bool(file->fields.at(1).u8(e.offset) & e.bit), on);
            EXPECT_EQ(ListSettingsCopy(*file).checked(b->binding, 1), on);
        }
    }
}

TEST(ListSettings, field_values_are_stored_with_their_limits)
{
    // Five fields of types 0, 33, 28, 24 and 27, addressed below as fields 1 to 5.
    auto file = makeTestFile({0, 33, 28, 24, 27}, 1);
    ListSettingsCopy copy(*file);
    copy.setColumnWidth(1, 4); // below the least width
    copy.setColumnColour(1, 0x00FF8040);
    copy.hints[0] = QStringLiteral("Achternaam");
    copy.setAge(2, true, {false, false, true, false, false, false, true}); // weeks, holidays on
    copy.dateFormats[1] = QStringLiteral("dd-mm-yyyy");
    copy.setCurrency(3, true, QStringLiteral("EUR"));
    copy.setColumnWidth(4, 80); // a fixed-width choice list wraps
    copy.setSeparator(4, 21);
    copy.setDecimals(5, 3, true);
    storeSettings(*file, copy);

    const FieldDef& name = file->fields.at(1);
    // Storing a width of 4 marks the column and stores 10 instead, as the next line checks.
    EXPECT_TRUE(name.u8(FieldDef::ColumnFlagsOff) & 0x01);
    EXPECT_EQ(name.u16(FieldDef::ColumnWidthOff), 10);
    EXPECT_TRUE(name.flags1() & 0x10);
    EXPECT_EQ(name.i32(FieldDef::ColourOff), 0x00FF8040);
    // The hint goes into part 4 of the "KID" option keyed by the field's key. The currency below
    // uses part 0 of the same kind of entry.
    EXPECT_EQ(file->options.part(QStringLiteral("KID"), name.key(), 4), u"Achternaam");

    const FieldDef& date = file->fields.at(2);
    EXPECT_TRUE(date.flags1() & 0x20);
    // Only the low 12 bits are compared, and they hold 0xF02 after the chosen age settings.
    EXPECT_EQ(date.value32() & 0xFFF, 0xF00 | 0x02);
    EXPECT_EQ(file->options.part(QStringLiteral("DAT"), date.key(), 0), u"dd-mm-yyyy");

    const FieldDef& money = file->fields.at(3);
    EXPECT_TRUE(money.flags1() & 0x04);
    EXPECT_EQ(money.u8(FieldDef::Byte51Off), 12);
    EXPECT_EQ(file->options.part(QStringLiteral("KID"), money.key(), 0), u"EUR");

    // The width of 80 on field 4 sets flags bit 0x08, and the separator 21 lands in Byte51.
    EXPECT_TRUE(file->fields.at(4).flags1() & 0x08);
    EXPECT_EQ(file->fields.at(4).u8(FieldDef::Byte51Off), 21);
    // The decimals are kept in the low nibble of the display byte; the `true` argument is not
    // checked here.
    EXPECT_EQ(file->fields.at(5).u8(FieldDef::DisplayOff) & 0x0F, 3);

    // No unit chosen: the age is in years; "Feestdagen" unchecked sets its bit.
    ListSettingsCopy again(*file);
    again.setAge(2, true, std::vector<bool>(7, false));
    storeSettings(*file, again);
    EXPECT_EQ(file->fields.at(2).value32() & 0xFF, 0x08 | 0x40);
}

TEST(ListSettings, general_values_keep_their_limits)
{
    auto file = makeTestFile({0, 0, 0}, 1);
    // Byte 34 is preset to 18 so that the ignored row height can be seen to leave it alone.
    file->settings.setU8(34, 18);
    ListSettingsCopy copy(*file);
    copy.setRowHeight(3); // ignored
    copy.setFrozenColumns(2);
    copy.setQuickSearchColumn(3);
    copy.setRowColouring(2);
    storeSettings(*file, copy);
    EXPECT_EQ(file->settings.u8(34), 18);
    // Bit 0x40 is masked out; the rest must hold 0x80 with the frozen-column count 2 in the low
    // bits.
    EXPECT_EQ(file->header.u8(AddressFileHeader::DisplayOff) & 0xBF, 0x80 | 2);
    // The quick-search column sits in bits 6 to 13 of the header flags.
    EXPECT_EQ((file->header.flags() >> 6) & 0xFF, 3u);
    EXPECT_EQ(file->settings.u8(24) >> 6, 2);
    EXPECT_TRUE(file->settings.u8(4) & 0x08) << "coloured rows switch horizontal lines off";

    // Checked on the copy's settings without storing: each of the two setters clears the other
    // option's bit.
    ListSettingsCopy chars(*file);
    // Switching own characters on clears 0x04 of byte 24, the bit of the "check boxes in the list"
    // box in kGeneral.
    chars.setOwnCheckChars(true);
    EXPECT_FALSE(chars.settings.u8(24) & 0x04);
    // Switching list check boxes on clears 0x40 of byte 23, the bit of the check-character box in
    // kGeneral.
    chars.setCheckBoxesInList(true);
    EXPECT_FALSE(chars.settings.u8(23) & 0x40);
}

TEST(ListSettings, empty_check_characters_come_back_as_the_defaults)
{
    auto file = makeTestFile({3}, 1);
    // A single tab gives the "ALG" entry only empty parts, so both check characters must fall back
    // to their defaults.
    file->options.SetData(QStringLiteral("ALG"), 0, QStringLiteral("\t"));
    ListSettingsCopy copy(*file);
    EXPECT_EQ(copy.yesChar, QStringLiteral("✔"));
    EXPECT_EQ(copy.noChar, QStringLiteral("❌"));
}

TEST(ListSettings, the_chooser_sets_columns_and_the_record_id)
{
    auto file = makeTestFile({0, 7, 26}, 1);
    // Field 2 gets a Value32 of 3 and flags bit 0x08. After storing, the flags bit shows up in its
    // column flags as 0x80.
    file->fields.at(2).setI32(FieldDef::Value32Off, 3);
    file->fields.at(2).setU8(FieldDef::Flags1Off, 0x08); // a wrapping memo-like text
    for (int f = 1; f <= 3; ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, 0);
    file->fields.at(1).setU8(FieldDef::GridColumnOff, 1);

    ListSettingsCopy copy(*file);
    // 0 stands for the record-ID entry, not for a field. Field 1 is left out, so its grid column
    // must become 0.
    copy.columns = {3, 0, 2};
    const quint32 rebuild = storeSettings(*file, copy);
    // Grid columns are numbered from 1 in the order of columns, counting fields only: field 3 is
    // first and field 2 second.
    EXPECT_EQ(file->fields.at(3).u8(FieldDef::GridColumnOff), 1);
    EXPECT_EQ(file->fields.at(2).u8(FieldDef::GridColumnOff), 2);
    EXPECT_EQ(file->fields.at(1).u8(FieldDef::GridColumnOff), 0);
    // The record-ID entry in the list is kept as display bit 0x40 in the header.
    EXPECT_TRUE(file->header.u8(AddressFileHeader::DisplayOff) & 0x40);
    EXPECT_TRUE(file->fields.at(2).u8(FieldDef::ColumnFlagsOff) & 0x80);
    EXPECT_TRUE(rebuild & kColumns);
    EXPECT_TRUE(rebuild & kRowHeights);

    // Row numbers bring the record-ID entry and take it away again.
    ListSettingsCopy numbers(*file);
    numbers.columns = {3};
    numbers.setRowNumbers(true);
    // Row numbers put the record-ID entry 0 in front of the chosen columns, and switching them off
    // removes it again.
    EXPECT_EQ(numbers.columns, (std::vector<int>{0, 3}));
    numbers.setRowNumbers(false);
    EXPECT_EQ(numbers.columns, (std::vector<int>{3}));

    // Nothing chosen: field 1 is listed.
    ListSettingsCopy none(*file);
    none.columns.clear();
    storeSettings(*file, none);
    // An empty choice is not stored as empty: field 1 becomes column 1 and the record-ID bit is
    // cleared.
    EXPECT_EQ(file->fields.at(1).u8(FieldDef::GridColumnOff), 1);
    EXPECT_FALSE(file->header.u8(AddressFileHeader::DisplayOff) & 0x40);
}

TEST(ListSettings, ok_answers_only_what_changed)
{
    struct Case
    {
        const char* name;
        // Changes a fresh copy; expected is the full set of flags storeSettings must return for
        // that change.
        void (*change)(ListSettingsCopy&);
        quint32 expected;
    };
    const Case cases[] = {
        {"nothing", [](ListSettingsCopy&) {}, kRepaint},
        {"grid lines",
         [](ListSettingsCopy& c) { c.setChecked(general("Verti&cale lijnen"), false); }, kRepaint},
        {"header text", [](ListSettingsCopy& c) { c.headerTexts[1] = QStringLiteral("{V1}"); },
         kRepaint | kHeaderPanel},
        {"row height", [](ListSettingsCopy& c) { c.setRowHeight(30); }, kRepaint | kRowHeight},
        {"automatic rows", [](ListSettingsCopy& c) { c.setRowHeight(0); },
         kRepaint | kAutoRowHeight},
        {"alignment",
         [](ListSettingsCopy& c) { c.setChoice(fieldBindings().front().binding, 2, 1); },
         kRepaint | kColumns},
        {"index",
         [](ListSettingsCopy& c) {
             // An index entry with a subject, a condition, an empty third member and 1.
             c.addIndex({QStringLiteral("A"), QStringLiteral("a*"), {}, 1});
         },
         kRepaint | kIndex},
        {"quick search", [](ListSettingsCopy& c) { c.setQuickSearchColumn(1); },
         kRepaint | kQuickSearch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = makeTestFile({0}, 1);
        // Byte 34 is preset to 20, so a row height of 30 is a change and 0 switches to automatic
        // rows.
        file->settings.setU8(34, 20);
        ListSettingsCopy copy(*file);
        c.change(copy);
        // Starts as true so the test can see storeSettings clear it.
        bool changed = true;
        EXPECT_EQ(storeSettings(*file, copy, &changed), c.expected);
        // kRepaint comes back for every case, so only the "nothing" case may report no change.
        EXPECT_EQ(changed, c.expected != kRepaint || QByteArray(c.name) != "nothing");
    }
}

TEST(ListSettings, make_index_with_digits_gives_37_entries_ending_in_a_question_mark)
{
    auto file = makeTestFile({0}, 1);
    ListSettingsCopy copy(*file);
    EXPECT_FALSE(copy.makeIndex(0, true)) << "needs a field";
    ASSERT_TRUE(copy.makeIndex(1, true));
    // The generated entries start with "A" at 0 ("C" is entry 2) and put digits up to "9*" at 35,
    // followed by a last catch-all entry.
    ASSERT_EQ(copy.index.size(), 37u);
    EXPECT_EQ(copy.index.back().subject, u"?");
    EXPECT_EQ(copy.index.back().condition, u"**%");
    EXPECT_EQ(copy.index[35].condition, u"9*");
    EXPECT_FALSE(copy.makeIndex(1, false)) << "only on an empty index";
    EXPECT_EQ(copy.indexOptions & 0x07, 2) << "a new index shows below the list";

    // Entry 2 is made preferred and then moved to the front, and the preference moves with it.
    copy.togglePreferred(2); // "C"
    copy.moveIndex(2, 0);
    // The stored list has one extra entry at position 0 (38 items against 37), so the entry in
    // front of the copy is reported as 1.
    EXPECT_EQ(copy.preferredIndex, 1);
    storeSettings(*file, copy);
    ASSERT_EQ(file->index.items.size(), 38u);
    EXPECT_EQ(file->index.items[1].i32(8), 1);
    EXPECT_EQ(file->index.items[1].u8(0), 1);
    // Each stored entry is written as subject, tab, condition, tab into the "InX" option at its
    // stored position.
    EXPECT_EQ(file->options.value(QStringLiteral("InX"), 1), u"C\tC*\t");
    EXPECT_EQ(file->options.value(QStringLiteral("InX"), 0), u" * \t*");
    // The preferred entry's position is kept in bits 8 to 15 of the index flags.
    EXPECT_EQ((file->index.flags >> 8) & 0xFF, 1u);
    EXPECT_EQ(ListSettingsCopy(*file).preferredIndex, 1);

    // Sorting on OK keeps the preference on its entry.
    ListSettingsCopy sorted(*file);
    // Sorting on store puts entries starting with "0" first. The preferred number is read again
    // from the flags to show that it still points at "C".
    sorted.sortIndex = true;
    storeSettings(*file, sorted);
    EXPECT_EQ(file->options.part(QStringLiteral("InX"), 1, 0), u"0");
    const int preferred = int((file->index.flags >> 8) & 0xFF);
    EXPECT_EQ(file->options.part(QStringLiteral("InX"), preferred, 0), u"C");

    // At 100 entries no more are taken.
    ListSettingsCopy full(*file);
    // addIndex answers false once the limit is reached, which ends the loop at exactly 100
    // entries.
    while (full.addIndex({QStringLiteral("x"), {}, {}, 1})) {
    }
    EXPECT_EQ(full.index.size(), 100u);
}

TEST(ListSettings, header_panel_switches_off_without_texts)
{
    auto file = makeTestFile({0}, 1);
    // A "KOP" entry that must be cleared when the panel switches off. Its content is not read by
    // the test.
    file->options.SetData(QStringLiteral("KOP"), 99, QStringLiteral("Arial;123"));
    file->settings.setU8(22, 0x01);
    ListSettingsCopy copy(*file);
    copy.headerTexts = {};
    // With no header texts at all, storing reports kHeaderPanel, clears bit 0x01 of byte 22 and
    // empties the "KOP" entry.
    EXPECT_TRUE(storeSettings(*file, copy) & kHeaderPanel);
    EXPECT_FALSE(file->settings.u8(22) & 0x01);
    EXPECT_TRUE(file->options.value(QStringLiteral("KOP"), 99).isEmpty());
}

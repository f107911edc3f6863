/*
 * Tests the profilepayload functions, which turn parts of an open AddressFile into a profile
 * item's payload and apply them back: list views, list print settings and remembered selections.
 * Each save function fills a ProfileItem with its kind and options and returns the payload bytes.
 * The matching apply function takes that item and those bytes. It must refuse a payload that does
 * not match the target file's fields or that is cut short, and then leave the file unchanged.
 * Files come from makeTestFile, and the tests compare settings, fields, print items, options and
 * selections after each round trip.
 */
#include "storage/profilepayload.h"

#include "core/addressfile.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

using namespace profilepayload;

namespace {

std::unique_ptr<AddressFile> viewFile()
{
    // Three fields and three records. Field f gets key f and grid column f, and the key counter is
    // set just past them.
    auto file = makeTestFile({0, 33, 26}, 3);
    for (int f = 1; f <= 3; ++f) {
        file->fields.at(f).setKey(f);
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    }
    file->settings.setNextFieldKey(4);
    file->settings.setU8(4, 0x0C);
    file->fields.at(1).setU8(FieldDef::AlignOff, 2);
    file->fields.at(3).setI32(FieldDef::ColourOff, 0x00FF00);
    // One print rule and a two-entry index give the view a rules part and an index part to save.
    PrintItem rule;
    rule.setU8(0, 3);
    rule.setU8(2, 0x01);
    file->printItems.push_back(rule);
    file->options.SetData(QStringLiteral("VVO"), 1, QStringLiteral("A*"));
    file->options.SetData(QStringLiteral("KOP"), 0, QStringLiteral("Links {V1}"));
    file->options.SetData(QStringLiteral("DAT"), 2, QStringLiteral("d mmmm yyyy"));
    file->index.items.resize(2);
    file->index.items[1].setU8(0, 1);
    file->index.items[1].setI32(8, 1);
    file->index.options = 2;
    file->options.SetData(QStringLiteral("InX"), 1, QStringLiteral("A\tA*\t"));
    return file;
}

// All four optional parts a list view can carry.
constexpr quint32 kAllParts = kRules | kIndex | kHeaderTexts | kDateFormats;

} // namespace

TEST(ProfilePayload, a_list_view_comes_back_with_its_parts)
{
    auto saved = viewFile();
    ProfileItem item;
    const QByteArray data = saveListView(*saved, kAllParts, item);
    // A list view is stored as kind 3, with the parts it holds in options.
    EXPECT_EQ(item.kind, 3);
    EXPECT_EQ(item.options, kAllParts);

    auto file = makeTestFile({0, 33, 26}, 3);
    // The target's key counter differs, to show that applying a view does not copy it.
    file->settings.setNextFieldKey(9); // the file's own key counter stays
    QString error;
    ASSERT_TRUE(applyListView(*file, item, data, &error)) << error.toStdString();
    EXPECT_EQ(file->settings.u8(4), 0x0C);
    EXPECT_EQ(file->settings.nextFieldKey(), 9);
    EXPECT_EQ(file->fields.at(1).u8(FieldDef::AlignOff), 2);
    EXPECT_EQ(file->fields.at(3).u8(FieldDef::GridColumnOff), 3);
    EXPECT_EQ(file->fields.at(3).i32(FieldDef::ColourOff), 0x00FF00);
    EXPECT_EQ(file->printItems, saved->printItems);
    EXPECT_EQ(file->options.value(QStringLiteral("VVO"), 1), u"A*");
    EXPECT_EQ(file->options.value(QStringLiteral("KOP"), 0), u"Links {V1}");
    EXPECT_EQ(file->options.value(QStringLiteral("DAT"), 2), u"d mmmm yyyy");
    ASSERT_EQ(file->index.items.size(), 2u);
    EXPECT_EQ(file->index.options, 2);
    EXPECT_EQ(file->options.value(QStringLiteral("InX"), 1), u"A\tA*\t");

    // A file without rules or an index saves a view without them, which applies.
    auto bare = makeTestFile({0, 33, 26}, 1);
    ProfileItem bareItem;
    const QByteArray bareData = saveListView(*bare, kAllParts, bareItem);
    // A file without rules or an index drops those parts from options, leaving header texts and
    // date formats.
    EXPECT_EQ(bareItem.options, kHeaderTexts | kDateFormats);
    EXPECT_TRUE(applyListView(*bare, bareItem, bareData, &error)) << error.toStdString();

    // A view without rules leaves the file's rules as they are.
    ProfileItem plain;
    const QByteArray noRules = saveListView(*saved, kHeaderTexts, plain);
    file->printItems.clear();
    ASSERT_TRUE(applyListView(*file, plain, noRules));
    // The view had no rules part, so the rules cleared before applying stay empty.
    EXPECT_TRUE(file->printItems.empty());
}

TEST(ProfilePayload, a_list_view_for_other_fields_or_a_truncated_one_changes_nothing)
{
    auto saved = viewFile();
    ProfileItem item;
    const QByteArray data = saveListView(*saved, kAllParts, item);

    // Same field count, but the second field has another type, so the view is refused with the
    // message checked below.
    auto other = makeTestFile({0, 0, 26}, 1); // same count, another type
    const QStringList before = other->options.lines();
    QString error;
    EXPECT_FALSE(applyListView(*other, item, data, &error));
    EXPECT_EQ(error, u"Geopend profiel komt niet overeen met huidige velddefinitie!");
    auto fewer = makeTestFile({0, 33}, 1);
    EXPECT_FALSE(applyListView(*fewer, item, data, &error));

    auto file = makeTestFile({0, 33, 26}, 1);
    const GeneralSettings settings = file->settings;
    // Every proper prefix of the payload is refused and must leave settings and rules as they
    // were, so a cut-short payload never leaves a half-applied view.
    for (qsizetype n = 0; n < data.size(); ++n) {
        ASSERT_FALSE(applyListView(*file, item, data.left(n), &error)) << n;
        ASSERT_TRUE(file->settings == settings) << n;
        ASSERT_TRUE(file->printItems.empty()) << n;
    }
}

TEST(ProfilePayload, list_print_settings_keep_the_long_field_list_only_beyond_fifty_fields)
{
    // With 20 fields the payload is 168 bytes plus under 8 more. With 60, past the limit of 50, a
    // 101-byte field list is added on top.
    for (int fields : {20, 60}) {
        SCOPED_TRACE(fields);
        std::vector<int> types(size_t(fields), 0);
        auto file = std::make_unique<AddressFile>();
        for (int t : types) {
            FieldDef d;
            d.setType(quint8(t));
            file->fields.append(d);
        }
        file->chosenPrint[0] = 2;
        file->chosenPrint[1] = 1;
        // The third chosen entry names the last field, so the payload refers to field 20 or 60.
        file->chosenPrint[2] = quint8(fields);
        file->listPrintSettings.setU8(0, 7);
        ProfileItem item;
        const QByteArray data = saveListPrint(*file, item);
        EXPECT_GE(data.size(), 168 + (fields > 50 ? 101 : 0));
        EXPECT_LT(data.size(), 168 + (fields > 50 ? 101 : 0) + 8);

        auto target = std::make_unique<AddressFile>();
        for (int t : types) {
            FieldDef d;
            d.setType(quint8(t));
            target->fields.append(d);
        }
        ASSERT_TRUE(applyListPrint(*target, item, data));
        EXPECT_EQ(target->chosenPrint, file->chosenPrint);
        EXPECT_EQ(target->listPrintSettings.u8(0), 7);

        // A field beyond the open file is refused.
        auto small = makeTestFile({0}, 1);
        // This file has one field, fewer than the saved settings name, so applying fails.
        EXPECT_FALSE(applyListPrint(*small, item, data));
    }
}

TEST(ProfilePayload, a_remembered_selection_restores_records_or_exactly_the_cells)
{
    auto file = makeTestFile({0, 0}, 3);
    // Whole-record selection: record 2 is marked before the save.
    file->records.RecordAt(2).SetSelected(true);
    ProfileItem records;
    const QByteArray byRecord = saveSelection(*file, records);
    file->records.RecordAt(2).SetSelected(false);
    file->records.RecordAt(1).SetSelected(true);
    // Applying replaces the current selection, so record 1, marked after the save, ends up
    // cleared.
    ASSERT_TRUE(applySelection(*file, records, byRecord));
    EXPECT_FALSE(file->records.RecordAt(1).GetSelected());
    EXPECT_TRUE(file->records.RecordAt(2).GetSelected());

    file->records.RecordAt(2).SetSelected(false);
    file->fields.at(2).setKey(5);
    // Cell selection on field 2, which now has key 5. The record's SortStr holds the selected
    // cells and must come back exactly.
    ASSERT_TRUE(file->records.RecordAt(3).SelectCel(2));
    const QString cells = file->records.RecordAt(3).SortStr;
    ProfileItem cellItem;
    const QByteArray byCell = saveSelection(*file, cellItem);
    file->records.RecordAt(3).SortStr.clear();
    ASSERT_TRUE(applySelection(*file, cellItem, byCell));
    EXPECT_EQ(file->records.RecordAt(3).SortStr, cells);
    EXPECT_TRUE(file->records.RecordAt(3).CelSelected(2));

    // A three-byte prefix of a saved selection is refused.
    EXPECT_FALSE(applySelection(*file, records, byRecord.left(3)));
}

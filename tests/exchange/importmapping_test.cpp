/*
 * Tests how an ImportMapping pairs the columns of a semicolon-separated import table with the
 * fields of an address file, and how its pairs, key choice and options become AppendSettings.
 * Pairs start from equal names and can then be added, replaced or removed by hand, or rebuilt in
 * target order. The key is chosen by pair index and is lost when that pair is toggled again or
 * removed.
 */
#include "exchange/importmapping.h"
#include "exchangetestfile.h"

#include <gtest/gtest.h>

namespace {

// Reads the text with a semicolon separator and keeps only the table, so the first row gives the
// column names used in pairText.
ImportTable tableOf(const QString& text)
{
    ImportSettings s;
    s.separator = ImportSettings::Separator::Semicolon;
    return textimport::read(text, s).table;
}

} // namespace

TEST(ImportMapping, pairs_by_name_by_hand_and_by_position)
{
    auto file = makeTextFile({"&Naam :", "Plaats", "Memo"}, {{"x"}}, {0, 0, 10});
    const ImportTable table = tableOf(QStringLiteral("naam;Woonplaats;Code\n1;2;3\n"));
    ImportMapping m(*file, table);
    // Equal names pair at the start; the memo field is no target without side files.
    ASSERT_EQ(m.pairs().size(), 1u);
    EXPECT_EQ(m.pairText(0), QStringLiteral("naam » Naam :"));
    EXPECT_EQ(m.targets(), (std::vector<int>{1, 2, 255}));
    // Columns are 1-based and column 1 is already paired, so with sourceOnce set only columns 2
    // and 3 are offered.
    EXPECT_EQ(m.sources(), (std::vector<int>{2, 3}));
    m.sourceOnce = false;
    EXPECT_EQ(m.sources().size(), 3u);

    // A field takes one column: pairing it again replaces its column.
    EXPECT_TRUE(m.add(2, 2));
    // Column 3 takes field 2 over from column 2, so the pair count stays at 2.
    EXPECT_TRUE(m.add(3, 2));
    // The table has only three columns, and field 3 is the memo field that targets() left out;
    // both adds fail.
    EXPECT_FALSE(m.add(4, 1));
    EXPECT_FALSE(m.add(1, 3));
    ASSERT_EQ(m.pairs().size(), 2u);
    EXPECT_EQ(m.pairText(1), QStringLiteral("Code » Plaats"));

    m.remove(1);
    m.remove(0);
    m.matchNames(true); // Shift: in target order, the record ID left out
    ASSERT_EQ(m.pairs().size(), 2u);
    EXPECT_EQ(m.pairText(0), QStringLiteral("naam » Naam :"));
    EXPECT_EQ(m.pairText(1), QStringLiteral("Woonplaats » Plaats"));
}

TEST(ImportMapping, the_key_and_options_make_the_import_settings)
{
    auto file = makeTextFile({"Naam", "Plaats"}, {{"x"}});
    const ImportTable table = tableOf(QStringLiteral("ID;Naam;Plaats\n1;2;3\n"));
    ImportMapping m(*file, table);
    EXPECT_EQ(m.settings().keyField, -1);
    ASSERT_TRUE(m.add(1, ImportMapping::kRecordId));
    // The record ID as a plain pair is not written.
    EXPECT_EQ(m.settings().map.size(), 2u);
    // Pair index 2 is the record ID pair after the two name pairs; keying it marks its text, and
    // settings() then reports keyField 0.
    m.toggleKey(2);
    EXPECT_TRUE(m.pairText(2).endsWith(QStringLiteral(" <!>")));
    m.found = AppendSettings::Found::FillEmpty;
    m.selectChanged = true;
    const AppendSettings s = m.settings();
    EXPECT_EQ(s.keyField, 0);
    EXPECT_EQ(s.map.size(), 3u);
    EXPECT_EQ(s.found, AppendSettings::Found::FillEmpty);
    EXPECT_TRUE(s.selectChanged);
    EXPECT_TRUE(importtarget::checkMapping(*file, table, s).isEmpty());
    // Toggling the keyed pair again clears the key, and removing the keyed pair clears it as well.
    m.toggleKey(2);
    EXPECT_EQ(m.keyField(), -1);
    m.toggleKey(0);
    m.remove(0);
    EXPECT_EQ(m.keyField(), -1);

    EXPECT_EQ(ImportMapping::guidance(false, true), QStringLiteral("Selecteer een bron veld."));
    EXPECT_EQ(ImportMapping::guidance(true, false), QStringLiteral("Selecteer doel veld."));
}

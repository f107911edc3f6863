#include "search/simplesearch.h"

#include "core/addressfile.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

TEST(SimpleSearchSettings, KeptInTheFileByFieldKey)
{
    auto f = makeTestFile({0, 0, 10}, 0);
    SimpleSearch s;
    s.text = QStringLiteral("Jansen");
    s.allFields = false;
    s.fields = {2, 3};
    s.memos = true;
    s.options.bits = SimpleSearchOptions::kCaseSensitive | SimpleSearchOptions::kKeepOpen;
    s.storeSettings(*f);
    EXPECT_EQ(f->options.value(QStringLiteral("QZK"), 10), QStringLiteral("Jansen"));

    SimpleSearch back;
    back.readSettings(*f);
    EXPECT_EQ(back.text, QStringLiteral("Jansen"));
    EXPECT_FALSE(back.allFields);
    EXPECT_TRUE(back.memos);
    EXPECT_EQ(back.fields, (std::vector<int>{2, 3}));
    EXPECT_EQ(back.options.bits, s.options.bits);

    // The choice follows the fields when they move: it is kept by key.
    std::swap(f->fields.at(1), f->fields.at(2));
    SimpleSearch moved;
    moved.readSettings(*f);
    EXPECT_EQ(moved.fields, (std::vector<int>{1, 3}));

    // A file without stored settings leaves the window's own as they are.
    auto other = makeTestFile({0}, 0);
    SimpleSearch kept;
    kept.text = QStringLiteral("eigen");
    kept.readSettings(*other);
    EXPECT_EQ(kept.text, QStringLiteral("eigen"));
    EXPECT_TRUE(kept.allFields);
}

TEST(SimpleSearchSettings, CancelFilterOnOpeningOnlyWhenAsked)
{
    auto f = makeTestFile({0}, 3);
    const auto filterOn = [&] {
        for (int i = 1; i <= 2; ++i)
            f->records.RecordAt(i).attr |= TGegevens::kFilterPass;
        f->filter.FilterAttr = TFilterAttr::kOn;
        f->filter.FilterCount = 2;
    };
    filterOn();
    using namespace searchopen;
    EXPECT_FALSE(cancelFilterOnOpen(*f, kQueryFormCancelsFilter));
    EXPECT_TRUE(f->filter.isOn());

    // The simple search's bit does not cancel for the query form, and the other way round.
    setCancelsFilter(*f, kSimpleSearchCancelsFilter, true);
    EXPECT_FALSE(cancelFilterOnOpen(*f, kQueryFormCancelsFilter));
    EXPECT_TRUE(cancelFilterOnOpen(*f, kSimpleSearchCancelsFilter));
    EXPECT_FALSE(f->filter.isOn());
    EXPECT_EQ(f->records.RowToIndex(3), 3); // every record shows again
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(f->records.RecordAt(i).attr & TGegevens::kFilterPass);
    // No filter: nothing to cancel.
    EXPECT_FALSE(cancelFilterOnOpen(*f, kSimpleSearchCancelsFilter));
    EXPECT_EQ(f->settings.u8(kSettingsByte), kSimpleSearchCancelsFilter);
}

} // namespace

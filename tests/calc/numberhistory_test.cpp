/*
 * Tests the numberhistory functions: adding entries with a minimum interval and a maximum count,
 * the stored text form, interval seconds and trend, and histories kept per record in a field's
 * slot. Each addEntry call takes a list and returns the new one.
 */
#include "calc/numberhistory.h"

#include "calcfixture.h"

#include <gtest/gtest.h>

namespace {

using namespace numberhistory;

const QDateTime kNoon(QDate(2024, 3, 15), QTime(12, 0));

TEST(NumberHistory, entries_within_the_interval_replace_each_other)
{
    Options o;
    o.minimumMinutes = 3;
    std::vector<Entry> h = addEntry({}, QStringLiteral("1"), kNoon, o);
    // 600 seconds is more than the 3-minute minimum, so this entry is kept; the next one, 60
    // seconds later, replaces it.
    h = addEntry(h, QStringLiteral("2"), kNoon.addSecs(600), o);
    h = addEntry(h, QStringLiteral("3"), kNoon.addSecs(660), o); // one minute later
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].value, QStringLiteral("3"));
    // The same value again replaces the last entry, however late.
    h = addEntry(h, QStringLiteral("3"), kNoon.addSecs(7200), o);
    EXPECT_EQ(h.size(), 2u);
}

TEST(NumberHistory, a_full_list_drops_its_oldest_entry)
{
    Options o;
    o.maxItems = 5;
    std::vector<Entry> h;
    // Six hourly entries with maxItems 5: "1" is dropped and "2" becomes the oldest.
    for (int i = 1; i <= 6; ++i)
        h = addEntry(h, QString::number(i), kNoon.addSecs(i * 3600), o);
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h.front().value, QStringLiteral("2"));
    EXPECT_EQ(h.back().value, QStringLiteral("6"));
}

TEST(NumberHistory, stored_text_round_trip_and_invalid_history)
{
    // The first entry gets the explicit stamp 45000.5, which must survive the round trip.
    std::vector<Entry> h = addEntry({}, QStringLiteral("12,50"), kNoon, {}, 45000.5);
    h = addEntry(h, QStringLiteral("13,00"), kNoon.addDays(1), {});
    const QString text = format(h, u',');
    EXPECT_FALSE(text.endsWith(u'\t'));
    const std::vector<Entry> back = parse(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].value, QStringLiteral("12,50"));
    EXPECT_DOUBLE_EQ(back[0].stamp, 45000.5);
    // Both texts are rejected as a whole, giving an empty list rather than part of one.
    EXPECT_TRUE(parse(QStringLiteral("5;3\t6;45000")).empty());
    EXPECT_TRUE(parse(QStringLiteral("5;x")).empty());
}

TEST(NumberHistory, interval_and_trend)
{
    // Setting 0 gives 30 s, 5 gives 300 s and 99 gives 43200 s, but at 23:59:30 the 99 case gives
    // only 30 s.
    EXPECT_EQ(intervalSeconds(0, kNoon), 30);
    EXPECT_EQ(intervalSeconds(5, kNoon), 300);
    EXPECT_EQ(intervalSeconds(99, kNoon), 43200);
    EXPECT_EQ(intervalSeconds(99, QDateTime(QDate(2024, 1, 1), QTime(23, 59, 30))), 30);

    const std::vector<double> values = {110, 100, 90};       // newest first
    // With third argument 0 the newest value 110 is compared with 95, the mean of 100 and 90; with
    // 2 the reference is 100.
    EXPECT_EQ(trend(values, 0, 0).trend, Trend::SlantingUp); // against 95
    EXPECT_DOUBLE_EQ(trend(values, 0, 0).reference, 95);
    EXPECT_EQ(trend(values, 0, 2).reference, 100);
    EXPECT_EQ(trend({300, 100}, 0, 1).trend, Trend::SteepUp);
    // A difference of 0.0004 counts as level.
    EXPECT_EQ(trend({100.0004, 100}, 0, 1).trend, Trend::Level);
    EXPECT_EQ(trend({99, 100}, 0, 1).trend, Trend::SlantingDown);
    // Against a reference of 0 the relative change is 0.
    EXPECT_EQ(trend({10, 0}, 0, 1).relative, 0);
}

TEST(NumberHistory, kept_per_record_in_the_field_slot)
{
    CalcFixture fx(2);
    // Part 5 of field 1's KID option set to 2 keeps a history; 0 below switches it off.
    fx.file->options.SetPart(QStringLiteral("KID"), 1, QStringLiteral("2"), 5);
    fx.set(1, QStringLiteral("7"), 1);
    initialiseHistories(*fx.file, 1, 0, kNoon);
    // The history lives in field 1's StrDirectEX slot of the record.
    EXPECT_EQ(parse(fx.rec(1).StrDirectEX(1)).size(), 1u);
    EXPECT_TRUE(fx.rec(2).StrDirectEX(1).isEmpty()); // no value, no history
    fx.set(1, QStringLiteral("8"), 1);
    // One hour later, so the new value gets its own entry.
    ASSERT_TRUE(addHistoryEntry(*fx.file, 1, 1, 0, kNoon.addSecs(3600)));
    const std::vector<Entry> h = parse(fx.rec(1).StrDirectEX(1));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].value, QStringLiteral("8"));
    EXPECT_EQ(fx.rec(1).VeldStr(1).toInteger(), 8); // the value itself is untouched
    // Switched off: the histories go.
    fx.file->options.SetPart(QStringLiteral("KID"), 1, QStringLiteral("0"), 5);
    EXPECT_FALSE(addHistoryEntry(*fx.file, 1, 1, 0, kNoon));
    initialiseHistories(*fx.file, 1, 0, kNoon);
    EXPECT_TRUE(fx.rec(1).StrDirectEX(1).isEmpty());
}

} // namespace

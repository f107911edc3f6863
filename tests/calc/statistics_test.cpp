/*
 * Tests the statistics, column totals, equal-field selection, birthday search and age texts, over
 * plain value lists or a CalcFixture file. ColumnTotals keeps its figures per field, scope and
 * master until a scope is dropped, so a changed value shows only after drop. The birthday and age
 * tests depend on a fixed today.
 */
#include "calcfixture.h"

#include "calc/birthdays.h"
#include "calc/equalfields.h"
#include "calc/statistics.h"
#include "core/fieldformat.h"

#include <gtest/gtest.h>

namespace {

TEST(Statistics, figures)
{
    // Worked: the total of 40 over 8 values gives a mean of 5, and the squares sum to 232. The
    // population variance is then 232/8 − 25 = 4, with deviation 2, and the sample variance is
    // 32/7 ≈ 4.57143, with deviation ≈ 2.13809.
    const StatisticFigures f = computeFigures({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_EQ(f.count, 8);
    EXPECT_EQ(f.total, 40);
    EXPECT_EQ(*f.mean(), 5);
    EXPECT_EQ(f.lowest, 2);
    EXPECT_EQ(f.highest, 9);
    EXPECT_EQ(f.sumOfSquares, 232);
    EXPECT_DOUBLE_EQ(*f.populationVariance, 4);
    EXPECT_DOUBLE_EQ(*f.populationDeviation, 2);
    EXPECT_NEAR(*f.sampleDeviation, 2.13809, 1e-5);
    EXPECT_NEAR(*f.sampleVariance, 4.57143, 1e-5);

    // One value has no population variance and an empty list has no mean; both come back as empty
    // optionals.
    const StatisticFigures one = computeFigures({3});
    EXPECT_FALSE(one.populationVariance);
    EXPECT_FALSE(computeFigures({}).mean());
    EXPECT_EQ(statisticOf(2, {}), 0);
}

TEST(Statistics, times_and_filter)
{
    // The 04:00 record stays outside the filter, so the total is 01:30 + 02:00 = 12600 s and the
    // mean is 6300 s.
    CalcFixture fx(3);
    fx.set(5, QStringLiteral("01:30:00"), 1);
    fx.set(5, QStringLiteral("02:00:00"), 2);
    fx.set(5, QStringLiteral("04:00:00"), 3);
    // Only the records passing the filter count as shown.
    fx.file->filter.FilterAttr |= TFilterAttr::kOn;
    fx.rec(1).attr |= TGegevens::kFilterPass;
    fx.rec(2).attr |= TGegevens::kFilterPass;
    fx.file->records.invalidateRowCache();
    const StatisticFigures f = fieldFigures(*fx.engine, 5, false);
    EXPECT_EQ(f.count, 2);
    EXPECT_EQ(f.total, 3.5 * 3600);
    EXPECT_EQ(*f.mean(), 1.75 * 3600);
}

TEST(Statistics, dialog_lines)
{
    CalcFixture fx(2);
    fx.set(5, QStringLiteral("01:30"), 1);
    fx.set(5, QStringLiteral("02:00"), 2);
    // Row 0 is the total and row 2 the mean, both in the field's time form.
    const auto time = statisticLines(*fx.file, 5, fieldFigures(*fx.engine, 5, false));
    EXPECT_EQ(time[0].value, QStringLiteral("03:30"));
    EXPECT_EQ(time[2].value, QStringLiteral("01:45"));
    EXPECT_EQ(time[5].value, QStringLiteral("-"));
    EXPECT_EQ(time[6].value, QStringLiteral("-"));

    // A single value prints with a decimal comma and row 6 gets "?", while an empty list shows "-"
    // as its mean.
    const auto one = statisticLines(*fx.file, 2, computeFigures({2.5}));
    EXPECT_EQ(one[0].value, QStringLiteral("2,5"));
    EXPECT_EQ(one[6].value, QStringLiteral("?"));
    EXPECT_EQ(statisticLines(*fx.file, 2, computeFigures({}))[2].value, QStringLiteral("-"));
    EXPECT_TRUE(
        statisticsClipboardText(one).startsWith(QStringLiteral("Totaal : 2,5\nAantal : 1\n")));
}

TEST(ColumnTotals, keyed_by_field_scope_and_master)
{
    CalcFixture fx(2);
    fx.set(1, QStringLiteral("5"), 1);
    fx.set(1, QStringLiteral("7"), 2);
    // Keys that a key-plus-offset scheme makes collide: field key 0x10000 in scope All and
    // field key 0 in scope Selected.
    fx.file->fields.at(1).setKey(0);
    fx.file->fields.at(2).setKey(0x10000);
    fx.set(2, QStringLiteral("100"), 1);
    fx.rec(1).SetSelected(true);
    ColumnTotals& t = fx.engine->totals();
    // Each lookup gets its own entry despite the colliding keys. The selected total is 5, field 2
    // totals 100 and field 1 totals 5 + 7 = 12, and the empty Linked lookup makes the fourth
    // entry.
    EXPECT_EQ(t.get(*fx.engine, 1, TotalsScope::Selected).total, 5);
    EXPECT_EQ(t.get(*fx.engine, 2, TotalsScope::All).total, 100);
    EXPECT_EQ(t.get(*fx.engine, 1, TotalsScope::All).total, 12);
    EXPECT_EQ(t.get(*fx.engine, 1, TotalsScope::Linked, 7).count, 0);
    EXPECT_EQ(t.size(), 4);
    // Kept until dropped.
    fx.set(1, QStringLiteral("1"), 1);
    EXPECT_EQ(t.get(*fx.engine, 1, TotalsScope::All).total, 12);
    t.drop(TotalsScope::All);
    // After drop the figures are worked out again: 1 + 7 = 8.
    EXPECT_EQ(t.get(*fx.engine, 1, TotalsScope::All).total, 8);
    EXPECT_EQ(t.get(*fx.engine, 1, TotalsScope::All).lowest, 1);
    EXPECT_EQ(t.get(*fx.engine, 1, TotalsScope::All).highest, 7);
    fx.set(3, QStringLiteral("1234,5"), 1);
    EXPECT_EQ(formattedColumnTotal(*fx.engine, 3, TotalsScope::All), QStringLiteral("1234,50"));
    EXPECT_EQ(t.get(*fx.engine, 7, TotalsScope::All).count, 0); // a text field has no totals
}

TEST(EqualFields, groups_case_and_empty)
{
    // By default case is ignored and empty values are skipped, so the three spellings form one
    // group of 3. Counting empties adds a group of 2, and case-sensitive comparison leaves only
    // groups of one, which select nothing.
    CalcFixture fx(5);
    const char* names[] = {"jansen", "Jansen", "JANSEN", "", ""};
    for (int i = 1; i <= 5; ++i)
        fx.set(7, QString::fromUtf8(names[i - 1]), i);
    const qint32 oldest = fx.rec(1).RecID();
    EqualFieldsOptions o;
    o.fields = {7};
    EXPECT_EQ(selectEqualFields(*fx.file, *fx.engine, o), 3);
    o.skipEmpty = false;
    EXPECT_EQ(selectEqualFields(*fx.file, *fx.engine, o), 5);
    o.skipEmpty = true;
    o.caseSensitive = true;
    EXPECT_EQ(selectEqualFields(*fx.file, *fx.engine, o), 0);
    // "Oudste": the lowest record ID of the group stays unselected.
    o.caseSensitive = false;
    o.deselectOne = true;
    // Leaving one record per group unselected gives 3 − 1 = 2.
    EXPECT_EQ(selectEqualFields(*fx.file, *fx.engine, o), 2);
    for (int i = 1; i < fx.file->records.count(); ++i) {
        const TGegevens& r = fx.rec(i);
        if (!r.PrintStr(7).isEmpty())
            EXPECT_EQ(r.GetSelected(), r.RecID() != oldest) << r.RecID();
    }
}

TEST(EqualFields, fields_are_compared_one_by_one)
{
    // Joined, "AB"+"1" would equal "AB1"+"", but compared field by field they differ, so nothing
    // is selected.
    CalcFixture fx(2);
    fx.set(7, QStringLiteral("AB"), 1);
    fx.set(1, QStringLiteral("1"), 1);
    fx.set(7, QStringLiteral("AB1"), 2);
    EqualFieldsOptions o;
    o.fields = {7, 1};
    o.skipEmpty = false;
    EXPECT_EQ(selectEqualFields(*fx.file, *fx.engine, o), 0);
}

TEST(Birthdays, days_and_months)
{
    // Worked: from 28 December 2023, 2 January is 5 days ahead, and looking back from 3 January
    // 2024, 30 December is −4. 23 March is 8 days after 15 March, outside a window of 7. A 29
    // February birth gives 2 from 27 February 2023, so it falls on 1 March.
    const struct
    {
        const char* name;
        QDate birth;
        QDate today;
        int days;
        std::optional<int> expected;
    } cases[] = {
        {"across_year_end", {1980, 1, 2}, {2023, 12, 28}, 7, 5},
        {"today_forward", {1980, 3, 15}, {2024, 3, 15}, 7, 0},
        {"today_backward", {1980, 3, 15}, {2024, 3, 15}, -7, 0},
        {"three_days_ago", {1980, 3, 12}, {2024, 3, 15}, -7, -3},
        {"back_across_year_start", {1980, 12, 30}, {2024, 1, 3}, -7, -4},
        {"too_far", {1980, 3, 23}, {2024, 3, 15}, 7, std::nullopt},
        {"leap_day_in_common_year", {1980, 2, 29}, {2023, 2, 27}, 2, 2},
        {"passed_this_year", {1980, 3, 10}, {2024, 3, 15}, 7, std::nullopt},
    };
    for (const auto& c : cases) {
        BirthdayQuery q;
        q.days = c.days;
        EXPECT_EQ(birthdayDistance(c.birth, c.today, q), c.expected) << c.name;
    }
    // The month query matches on the month alone but still returns the day distance.
    BirthdayQuery month;
    month.byMonth = true;
    month.month = 1;
    EXPECT_EQ(birthdayDistance({1980, 1, 2}, {2023, 12, 28}, month), 5);
    EXPECT_EQ(birthdayDistance({1980, 2, 2}, {2023, 12, 28}, month), std::nullopt);
}

TEST(Birthdays, matches_in_anniversary_order)
{
    CalcFixture fx(3);
    // From 28 December 2023, record 2 is 2 days away and record 1 is 6 days away, while record 3's
    // June date is outside; the nearest comes first.
    fx.clock.set(QDateTime(QDate(2023, 12, 28), QTime(9, 0)));
    fx.set(4, QStringLiteral("19800103"), 1);
    fx.set(4, QStringLiteral("19901230"), 2);
    fx.set(4, QStringLiteral("20000601"), 3);
    BirthdayQuery q;
    q.field = 4;
    q.days = 7;
    EXPECT_EQ(birthdayMatches(*fx.file, q), (std::vector<int>{2, 1}));
    // "Zoek" goes on after the current row and wraps round once.
    EXPECT_EQ(findBirthdayRow(*fx.file, q, 1), 2);
    EXPECT_EQ(findBirthdayRow(*fx.file, q, 2), 1);
    q.days = 1;
    EXPECT_EQ(findBirthdayRow(*fx.file, q, 0), 0);
    // "Selecteren" with sorting puts the selected records first, in birthday order.
    q.days = 7;
    // Two records match and record 3 stays unselected.
    EXPECT_EQ(selectBirthdays(*fx.file, q, true, true), 2);
    EXPECT_EQ(fx.rec(1).VeldStr(4).toText(), QStringLiteral("19800103"));
    EXPECT_EQ(fx.rec(2).VeldStr(4).toText(), QStringLiteral("19901230"));
    EXPECT_FALSE(fx.rec(3).GetSelected());
}

TEST(AgeText, options)
{
    // The expected texts count from 15 March 2024: 2014-03-15 is 10 years earlier and 2024-03-01
    // two weeks.
    CalcFixture fx;
    const NoHolidays none;
    fx.file->holidays = &none;
    const struct
    {
        const char* name;
        int options;
        QDate date;
        const char* expected;
    } cases[] = {
        {"anniversary", 0x18, {2014, 3, 15}, "10 jr, gefeliciteerd"},
        {"future_days", 0x01, {2024, 3, 20}, "Over 5 dg"},
        {"years_months_days", 0x0D, {2010, 1, 1}, "14 jr + 2 mnd + 15 dg"},
        {"weeks", 0x03, {2024, 3, 1}, "2 wk"},
        {"numeric_future", 0x88, {2030, 3, 15}, "-6"},
        {"week_number", 0x21, {2024, 3, 10}, "week 10 | 5 dg"},
        {"today", 0x08, {2024, 3, 15}, "0 jr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fieldformat::ageTextWithOptions(*fx.file, c.options, c.date),
                  QString::fromUtf8(c.expected))
            << c.name;
}

} // namespace

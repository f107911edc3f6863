#include "media/graphcache.h"

#include <gtest/gtest.h>

namespace {

// Renders "pictures" as their record ID and counts the renders.
struct Renderer
{
    int renders = 0;
    TGraphCache<int>::Render forRecord(qint32 id, int width = -1, int height = -1)
    {
        return [this, id, width, height](int boxW, int boxH, int& out, int& w, int& h) {
            ++renders;
            out = id;
            w = width < 0 ? boxW : width;
            h = height < 0 ? boxH : height;
            return true;
        };
    }
};

} // namespace

TEST(GraphCache, a_hit_does_not_render_again)
{
    TGraphCache<int> cache;
    Renderer r;
    ASSERT_TRUE(cache.GetItem(5, 3, 40, 30, r.forRecord(5)));
    EXPECT_EQ(cache.ShowBitmap(), 5);
    ASSERT_TRUE(cache.GetItem(5, 3, 40, 30, r.forRecord(5)));
    EXPECT_EQ(r.renders, 1);
    // A picture fitted narrower than its box is still a fit while one side is close.
    ASSERT_TRUE(cache.GetItem(6, 3, 100, 30, r.forRecord(6, 20, 28)));
    ASSERT_TRUE(cache.GetItem(6, 3, 100, 30, r.forRecord(6)));
    EXPECT_EQ(r.renders, 2);
    EXPECT_EQ(cache.PicWidth(), 20);
    // Another box size renders again in the same slot.
    ASSERT_TRUE(cache.GetItem(5, 3, 80, 60, r.forRecord(5)));
    EXPECT_EQ(r.renders, 3);
    EXPECT_TRUE(cache.holds(5, 3));
    // No picture: not ready, nothing stored.
    EXPECT_FALSE(cache.GetItem(9, 3, 10, 10, [](int, int, int&, int&, int&) { return false; }));
    EXPECT_FALSE(cache.holds(9, 3));
}

TEST(GraphCache, the_26th_picture_replaces_the_one_stored_longest_ago)
{
    TGraphCache<int> cache;
    Renderer r;
    for (int id = 1; id <= 25; ++id)
        ASSERT_TRUE(cache.GetItem(id, 1, 20, 20, r.forRecord(id)));
    // Using item 1 again does not renew its stamp: the rule is the order of storing.
    ASSERT_TRUE(cache.GetItem(1, 1, 20, 20, r.forRecord(1)));
    ASSERT_TRUE(cache.GetItem(26, 1, 20, 20, r.forRecord(26)));
    EXPECT_EQ(cache.itemCount(), 25);
    EXPECT_FALSE(cache.holds(1, 1));
    EXPECT_TRUE(cache.holds(2, 1));
    EXPECT_TRUE(cache.holds(26, 1));
    ASSERT_TRUE(cache.GetItem(27, 1, 20, 20, r.forRecord(27)));
    EXPECT_FALSE(cache.holds(2, 1));
    EXPECT_TRUE(cache.holds(3, 1));
}

TEST(GraphCache, reset_flush_and_printer_mode)
{
    TGraphCache<int> cache;
    Renderer r;
    ASSERT_TRUE(cache.GetItem(1, 1, 20, 20, r.forRecord(1)));
    ASSERT_TRUE(cache.GetItem(1, 2, 20, 20, r.forRecord(1)));
    cache.Reset(1, 1);
    EXPECT_FALSE(cache.holds(1, 1));
    EXPECT_TRUE(cache.holds(1, 2));
    cache.SetPrinterMode(true);
    EXPECT_EQ(cache.itemCount(), 0);
    ASSERT_TRUE(cache.GetItem(1, 1, 20, 20, r.forRecord(1)));
    ASSERT_TRUE(cache.GetItem(2, 1, 20, 20, r.forRecord(2)));
    EXPECT_EQ(cache.itemCount(), 1);
    EXPECT_EQ(cache.ShowBitmap(), 2);
    cache.SetPrinterMode(false);
    for (int id = 1; id <= 30; ++id)
        ASSERT_TRUE(cache.GetItem(id, 1, 20, 20, r.forRecord(id)));
    EXPECT_EQ(cache.itemCount(), 25);
}

TEST(GraphCache, a_long_run_flushes_after_ten_thousand_stores)
{
    TGraphCache<int> cache;
    Renderer r;
    for (int id = 1; id <= 10001; ++id)
        ASSERT_TRUE(cache.GetItem(id, 1, 20, 20, r.forRecord(id)));
    ASSERT_TRUE(cache.GetItem(20000, 1, 20, 20, r.forRecord(20000)));
    // The flush emptied the list before the last store.
    EXPECT_EQ(cache.itemCount(), 1);
}

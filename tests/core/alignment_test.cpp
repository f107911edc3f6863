#include "core/alignment.h"

#include <gtest/gtest.h>

namespace {

using namespace alignment;

// Three controls: 10..50 at top 20, 70..90 at top 5, 30..60 at top 40 (x, y, width, height).
const std::vector<QRect> kBounds{QRect(10, 20, 40, 10), QRect(70, 5, 20, 30), QRect(30, 40, 30, 5)};

TEST(Alignment, horizontal_choices)
{
    struct Case
    {
        const char* name;
        Horizontal mode;
        std::vector<int> dx;
    } cases[] = {
        {"left_edges", LeftEdges, {0, -60, -20}},
        {"centres_within_the_span", CentreHorizontally, {20, -30, 5}},
        {"right_edges", RightEdges, {40, 0, 30}},
        // Span 10..90 holds 90 of width: the gap (-10 / 2) becomes the least, 1; left to right
        // the controls are A, C, B.
        {"equal_gaps", EqualHorizontalGaps, {0, 12, 21}},
        {"centred_on_screen", CentreOnScreenHorizontally, {50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QPoint> m = moves(kBounds, c.mode, NoVertical, QSize(200, 100));
        for (size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(m[i].x(), c.dx[i]) << c.name << ' ' << i;
            EXPECT_EQ(m[i].y(), 0) << c.name;
        }
    }
}

TEST(Alignment, equal_gaps_round_up)
{
    // 10..61 holds 30 of width: a gap of 21 / 2, rounded up to 11.
    const std::vector<QRect> spaced{QRect(10, 0, 10, 1), QRect(24, 0, 10, 1), QRect(51, 0, 10, 1)};
    const std::vector<QPoint> m = moves(spaced, EqualHorizontalGaps, NoVertical, QSize());
    EXPECT_EQ(m[0].x(), 0);
    EXPECT_EQ(m[1].x(), 31 - 24);
    EXPECT_EQ(m[2].x(), 52 - 51);
}

TEST(Alignment, vertical_after_horizontal_and_equal_gaps_need_three)
{
    const std::vector<QPoint> m = moves(kBounds, LeftEdges, BottomEdges, QSize(200, 100));
    EXPECT_EQ(m[0], QPoint(0, 15));
    EXPECT_EQ(m[1], QPoint(-60, 10));
    EXPECT_EQ(m[2], QPoint(-20, 0));
    const std::vector<QRect> two(kBounds.begin(), kBounds.begin() + 2);
    for (const QPoint& p : moves(two, EqualHorizontalGaps, EqualVerticalGaps, QSize(200, 100)))
        EXPECT_EQ(p, QPoint(0, 0));
    // Top edges take the smallest top above 0.
    const std::vector<QRect> atZero{QRect(0, 0, 10, 10), QRect(5, 8, 10, 10)};
    EXPECT_EQ(moves(atZero, NoHorizontal, TopEdges, QSize())[0], QPoint(0, 8));
    // Vertical centring on the screen truncates towards zero.
    EXPECT_EQ(moves(kBounds, NoHorizontal, CentreOnScreenVertically, QSize(200, 100))[0],
              QPoint(0, (100 - 40) / 2 - 5));
}

} // namespace

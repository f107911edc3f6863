#include "core/messageplacement.h"

#include <gtest/gtest.h>

namespace {

// A 1920 x 1080 primary monitor with a 40 pixel task bar at the bottom.
const QRect kScreen(0, 0, 1920, 1080);
const QRect kWorkArea(0, 0, 1920, 1040);
const QSize kDialog(300, 100);

Placement at(PlaceTarget target, QRect targetRect, QRect currentRow = {})
{
    Placement p;
    p.dialog = kDialog;
    p.target = target;
    p.targetRect = targetRect;
    p.currentRow = currentRow;
    p.workArea = kWorkArea;
    p.screen = kScreen;
    return p;
}

TEST(MessagePlacement, PlacesAtTheTargetAndKeepsOnTheScreen)
{
    struct Case
    {
        const char* name;
        Placement placement;
        QPoint expected;
    };
    using T = PlaceTarget;

    Case cases[] = {
        {"main_window_centred", at(T::MainWindow, {100, 100, 800, 600}), {350, 350}},
        {"form_centred", at(T::Form, {1000, 200, 400, 300}), {1050, 300}},
        {"control_centred_4_below", at(T::Control, {200, 300, 100, 20}), {100, 324}},
        {"grid_just_below_current_row",
         at(T::Grid, {0, 100, 1000, 600}, {0, 220, 1000, 18}),
         {350, 238}},
        {"grid_without_current_row_centred", at(T::Grid, {0, 100, 1000, 600}), {350, 350}},
        {"right_edge_5_clear", at(T::Control, {1850, 300, 60, 20}), {1920 - 5 - 300, 324}},
        {"not_left_of_work_area", at(T::Control, {10, 300, 40, 20}), {0, 324}},
        {"below_leaves_bottom_goes_above_control",
         at(T::Control, {500, 1000, 100, 20}),
         {400, 1000 - 4 - 100}},
        {"grid_row_near_bottom_goes_above_the_row",
         at(T::Grid, {0, 100, 1000, 940}, {0, 1000, 1000, 18}),
         {350, 1000 - 4 - 100}},
        {"centred_over_window_leaving_bottom_moves_up",
         at(T::MainWindow, {100, 900, 800, 600}),
         {350, 1040 - 100}},
        {"dialog_fits_exactly_at_bottom", at(T::Control, {500, 916, 100, 20}), {400, 940}},
        {"dialog_wider_than_screen_at_left_edge", at(T::Control, {500, 300, 100, 20}), {0, 324}},
    };
    cases[std::size(cases) - 1].placement.dialog = {2000, 100};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceNear(c.placement), c.expected);
    }
}

TEST(MessagePlacement, NeverAboveTheWorkArea)
{
    // Too tall to fit below the control or above it: pinned to the top of the work area,
    // which here starts below a task bar at the top of the screen.
    Placement p = at(PlaceTarget::Control, {500, 300, 100, 20});
    p.dialog = {300, 900};
    p.workArea = {0, 40, 1920, 1040};
    EXPECT_EQ(PlaceNear(p), QPoint(400, 40));

    // Placed higher near the top of the screen: stops at the top.
    p = at(PlaceTarget::Control, {500, 0, 100, 20});
    p.raise = 50;
    EXPECT_EQ(PlaceNear(p), QPoint(400, 0));
}

TEST(MessagePlacement, PlacedHigher)
{
    Placement p = at(PlaceTarget::Control, {200, 300, 100, 20});
    p.raise = 50;
    EXPECT_EQ(PlaceNear(p), QPoint(100, 274));
}

TEST(MessagePlacement, SecondaryMonitorUsesTheWholeScreen)
{
    // A monitor right of the primary one; its work area leaves 40 pixels for a task bar, but
    // only the primary monitor keeps clear of it.
    Placement p = at(PlaceTarget::Control, {2500, 960, 100, 20});
    p.screen = {1920, 0, 1920, 1080};
    p.workArea = {1920, 0, 1920, 1040};

    p.primaryScreen = false;
    EXPECT_EQ(PlaceNear(p), QPoint(2400, 960 - 4 - 100)); // would end at 1084: goes above
    p.targetRect = {2500, 950, 100, 20};
    EXPECT_EQ(PlaceNear(p), QPoint(2400, 974)); // ends at 1074: inside the screen

    p.primaryScreen = true;
    EXPECT_EQ(PlaceNear(p), QPoint(2400, 950 - 4 - 100)); // would cover the task bar

    // Right edge of the secondary screen.
    p.primaryScreen = false;
    p.targetRect = {3800, 300, 40, 20};
    EXPECT_EQ(PlaceNear(p), QPoint(3840 - 5 - 300, 324));
}

} // namespace

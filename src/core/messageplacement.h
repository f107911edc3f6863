#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

/// What a dialog is placed at.
enum class PlaceTarget
{
    MainWindow, // no control, or an invisible one: centred over the main window
    Form,       // a window of its own: centred over it
    Grid,       // centred over the grid, just below its current row
    Control,    // any other control: centred on it, 4 pixels below it
};

/// Everything the placement rule looks at. All rectangles are in global (screen) coordinates
/// and in device-independent pixels.
struct Placement
{
    QSize dialog;
    PlaceTarget target = PlaceTarget::MainWindow;
    /// The main window, the form, the grid or the control, after `target`.
    QRect targetRect;
    /// Grid: the current row. Empty when the grid has no current row; the dialog is then
    /// centred over the grid.
    QRect currentRow;
    /// The monitor the target is on: its work area and its whole geometry.
    QRect workArea;
    QRect screen;
    /// A dialog on a secondary monitor may use the whole screen; on the primary one it keeps
    /// clear of the task bar.
    bool primaryScreen = true;
    /// Moves the dialog this many pixels higher before it is kept on the screen.
    int raise = 0;
};

/// The top-left point of the dialog: placed at its target, then kept inside the usable area
/// of the monitor: 5 pixels clear of the right edge, not left of it, above the control when
/// it would leave the bottom, and never above the top.
QPoint PlaceNear(const Placement& placement);

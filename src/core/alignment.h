#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

/// The alignment tools of placement mode ("Uitlijnen"): how far each selected control moves.
namespace alignment {

enum Horizontal : int
{
    NoHorizontal = 0,
    LeftEdges = 1,
    CentreHorizontally = 2,
    RightEdges = 3,
    EqualHorizontalGaps = 4,
    CentreOnScreenHorizontally = 5,
};

enum Vertical : int
{
    NoVertical = 0,
    TopEdges = 1,
    CentreVertically = 2,
    BottomEdges = 3,
    EqualVerticalGaps = 4,
    CentreOnScreenVertically = 5,
};

/// The distance each control of `bounds` (in the screen's control order) moves: the horizontal
/// choice first, then the vertical one. `client` is the room of the edit screen (for vertical
/// centring its height includes the active panel). Equal gaps need three or more controls.
std::vector<QPoint> moves(const std::vector<QRect>& bounds, Horizontal horizontal,
                          Vertical vertical, const QSize& client);

} // namespace alignment

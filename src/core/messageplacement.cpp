#include "messageplacement.h"

namespace {

constexpr int kGap = 4;        // between a control and the dialog below or above it
constexpr int kRightClear = 5; // kept free at the right edge of the screen

int centredOn(int start, int length, int inner)
{
    return start + (length - inner) / 2;
}

} // namespace

QPoint PlaceNear(const Placement& p)
{
    const QRect& t = p.targetRect;
    const int w = p.dialog.width();
    const int h = p.dialog.height();

    // The rectangle the dialog stays clear of when it has to go above its control. A grid's
    // control is its current row: the dialog is about that row, so it must not cover it.
    QRect anchor;
    int x = centredOn(t.x(), t.width(), w);
    int y = centredOn(t.y(), t.height(), h);
    switch (p.target) {
    case PlaceTarget::MainWindow:
    case PlaceTarget::Form:
        break;
    case PlaceTarget::Grid:
        if (!p.currentRow.isEmpty()) {
            anchor = p.currentRow;
            y = anchor.y() + anchor.height();
        }
        break;
    case PlaceTarget::Control:
        anchor = t;
        y = t.y() + t.height() + kGap;
        break;
    }
    y -= p.raise;

    const QRect area = p.primaryScreen ? p.workArea : p.screen;
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    if (x + w > right - kRightClear)
        x = right - kRightClear - w;
    if (x < area.x())
        x = area.x();
    if (y + h > bottom) {
        // A centred dialog has nothing to step around: it only moves up to fit.
        y = anchor.isNull() ? bottom - h : anchor.y() - kGap - h;
    }
    if (y < area.y())
        y = area.y();
    return {x, y};
}

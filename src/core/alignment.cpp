/*
 * Computes how far each control must move so that a group of rectangles is aligned or spread along
 * each axis. moves splits the rectangles into horizontal and vertical spans, axisMoves works out
 * one distance per span for that axis's mode, and the two results are paired per control in input
 * order.
 */
#include "alignment.h"

#include <algorithm>
#include <numeric>

namespace alignment {

namespace {

// One axis of a control: where it starts and how long it is.
struct Span
{
    int start;
    int length;
    int end() const { return start + length; }
};

// The distances along one axis; `mode` uses the numbering shared by both axes.
std::vector<int> axisMoves(const std::vector<Span>& spans, int mode, int client)
{
    const int n = int(spans.size());
    std::vector<int> out(size_t(n), 0);
    if (n == 0 || mode == 0)
        return out;
    // The smallest start above 0, the largest end and the summed lengths.
    int low = 0;
    // Starts of 0 or below are ignored: with starts 0, 10 and 20, low is 10.
    for (const Span& s : spans)
        if (s.start > 0 && (low == 0 || s.start < low))
            low = s.start;
    int high = 0;
    int total = 0;
    for (const Span& s : spans) {
        high = std::max(high, s.end());
        total += s.length;
    }
    switch (mode) {
    case 1:
        for (int i = 0; i < n; ++i)
            out[size_t(i)] = low - spans[size_t(i)].start;
        break;
    case 2:
        // Centres each span between low and high: with low 10, high 110, length 20 and start 30
        // the move is 10 + 40 - 30 = 20.
        for (int i = 0; i < n; ++i)
            out[size_t(i)] =
                low + (high - low - spans[size_t(i)].length) / 2 - spans[size_t(i)].start;
        break;
    case 3:
        for (int i = 0; i < n; ++i)
            out[size_t(i)] = high - spans[size_t(i)].end();
        break;
    case 4: {
        // Spreading needs at least three spans; fewer leave all moves at 0.
        if (n < 3)
            break;
        const int room = high - low - total;
        // Positive room is divided rounding up, and the gap is at least 1. Starts 10, 40 and 100
        // with length 20 each give room 50, gap 25 and new starts 10, 55 and 100.
        int gap = room > 0 ? (room + n - 2) / (n - 1) : room / (n - 1);
        gap = std::max(gap, 1);
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        // Of equal starts the one later in the control order goes first.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (spans[size_t(a)].start != spans[size_t(b)].start)
                return spans[size_t(a)].start < spans[size_t(b)].start;
            return a > b;
        });
        int next = low;
        for (int i : order) {
            out[size_t(i)] = next - spans[size_t(i)].start;
            next += spans[size_t(i)].length + gap;
        }
        break;
    }
    case 5: {
        // Moves the whole group by one amount so it is centred in the client: client 200, low 10
        // and high 110 give 40.
        const int shift = (client - (high - low)) / 2 - low;
        std::fill(out.begin(), out.end(), shift);
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace

std::vector<QPoint> moves(const std::vector<QRect>& bounds, Horizontal horizontal,
                          Vertical vertical, const QSize& client)
{
    std::vector<Span> xs;
    std::vector<Span> ys;
    for (const QRect& r : bounds) {
        xs.push_back({r.x(), r.width()});
        ys.push_back({r.y(), r.height()});
    }
    const std::vector<int> dx = axisMoves(xs, horizontal, client.width());
    const std::vector<int> dy = axisMoves(ys, vertical, client.height());
    std::vector<QPoint> out;
    for (size_t i = 0; i < bounds.size(); ++i)
        out.emplace_back(dx[i], dy[i]);
    return out;
}

} // namespace alignment

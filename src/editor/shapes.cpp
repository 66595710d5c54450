#include "editor/shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace lampgrid {

namespace {

void set(CellMask& mask, int row, int col) {
    if (onGrid({row, col})) mask.set(static_cast<std::size_t>(cellOfPoint({row, col})));
}

}  // namespace

CellMask segmentCells(GridPoint a, GridPoint b) {
    // Bresenham's error term over both directions at once: a step along
    // either axis is taken whenever it brings the error closer to zero.
    CellMask mask;
    const int dx = std::abs(b.col - a.col), sx = a.col < b.col ? 1 : -1;
    const int dy = -std::abs(b.row - a.row), sy = a.row < b.row ? 1 : -1;
    int err = dx + dy;
    GridPoint p = a;
    for (;;) {
        set(mask, p.row, p.col);
        if (p == b) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.col += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.row += sy;
        }
    }
    return mask;
}

CellMask rectangleCells(GridPoint a, GridPoint b, bool filled) {
    const int top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
    const int left = std::min(a.col, b.col), right = std::max(a.col, b.col);
    CellMask mask;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (filled || r == top || r == bottom || c == left || c == right) set(mask, r, c);
    return mask;
}

CellMask ellipseCells(GridPoint a, GridPoint b) {
    int x0 = std::min(a.col, b.col), x1 = std::max(a.col, b.col);
    int y0 = std::min(a.row, b.row), y1 = std::max(a.row, b.row);
    if (x1 - x0 < 2 || y1 - y0 < 2) return rectangleCells(a, b, true);

    // The midpoint ellipse over the rectangle's own extent, so that even
    // widths and heights come out symmetric too: one quadrant is walked
    // and mirrored into the other three. The error terms are those of the
    // implicit equation scaled to stay integral.
    CellMask mask;
    const std::int64_t w = x1 - x0, h = y1 - y0, hOdd = h & 1;
    std::int64_t dx = 4 * (1 - w) * h * h;
    std::int64_t dy = 4 * (hOdd + 1) * w * w;
    std::int64_t err = dx + dy + hOdd * w * w;
    const std::int64_t stepX = 8 * h * h, stepY = 8 * w * w;
    y0 += static_cast<int>((h + 1) / 2);
    y1 = y0 - static_cast<int>(hOdd);
    do {
        set(mask, y0, x1);
        set(mask, y0, x0);
        set(mask, y1, x0);
        set(mask, y1, x1);
        const std::int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            err += dy += stepY;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            err += dx += stepX;
        }
    } while (x0 <= x1);
    // A flat ellipse leaves the walk before it reaches the tips: they are
    // finished as short vertical runs.
    while (y0 - y1 <= h) {
        set(mask, y0, x0 - 1);
        set(mask, y0++, x1 + 1);
        set(mask, y1, x0 - 1);
        set(mask, y1--, x1 + 1);
    }
    return mask;
}

CellMask regionCells(const CellMask& lit, GridPoint start) {
    CellMask region;
    if (!onGrid(start)) return region;
    const bool state = lit.test(static_cast<std::size_t>(cellOfPoint(start)));
    std::array<int, kCells> pending{};
    int count = 0;
    pending[count++] = cellOfPoint(start);
    region.set(static_cast<std::size_t>(cellOfPoint(start)));
    while (count > 0) {
        const GridPoint p = pointOfCell(pending[--count]);
        const GridPoint next[] = {{p.row - 1, p.col}, {p.row + 1, p.col}, {p.row, p.col - 1}, {p.row, p.col + 1}};
        for (GridPoint n : next) {
            if (!onGrid(n)) continue;
            const auto at = static_cast<std::size_t>(cellOfPoint(n));
            if (region.test(at) || lit.test(at) != state) continue;
            region.set(at);
            pending[count++] = cellOfPoint(n);
        }
    }
    return region;
}

}  // namespace lampgrid

// The cells the drawing tools set, as pure geometry on the 16 × 16 grid:
// segments, rectangles, inscribed ellipses, 4-connected regions and text in
// a small 1-bit font. Cells are addressed by row and column, 0 to 15 each,
// row 0 at the top.
#pragma once

#include <array>
#include <bitset>
#include <string_view>

#include "grid/grid.h"

namespace lampgrid {

struct GridPoint {
    int row = 0;
    int col = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

inline constexpr GridPoint pointOfCell(int cell) { return {cell / kSide, cell % kSide}; }
inline constexpr int cellOfPoint(GridPoint p) { return kSide * p.row + p.col; }
inline constexpr bool onGrid(GridPoint p) { return p.row >= 0 && p.row < kSide && p.col >= 0 && p.col < kSide; }

// A set of cells, bit c for cell c = 16 × row + column.
using CellMask = std::bitset<kCells>;

// The cells of the straight segment from `a` to `b`, both ends included:
// one cell on every line across its longer direction, the nearest to the
// exact line (a tie goes to the side of `b`). Both points on the grid.
CellMask segmentCells(GridPoint a, GridPoint b);

// The outline, or every cell, of the rectangle with corners `a` and `b`.
CellMask rectangleCells(GridPoint a, GridPoint b, bool filled);

// The outline of the ellipse inscribed in the rectangle with corners `a`
// and `b`: closed and 8-connected, symmetric about both axes of the
// rectangle and touching each of its four sides. A rectangle one or two
// cells thin has no room inside: its ellipse is the whole rectangle.
CellMask ellipseCells(GridPoint a, GridPoint b);

// The 4-connected region of the cells that share the state of `start` in
// `lit`, `start` included.
CellMask regionCells(const CellMask& lit, GridPoint start);

// The text font: 3 × 5 cells a glyph, 4 columns from one glyph to the next.
inline constexpr int kTextGlyphWidth = 3;
inline constexpr int kTextGlyphHeight = 5;
inline constexpr int kTextAdvance = kTextGlyphWidth + 1;

// The rows of the glyph of `c` ('#' lit): printable ASCII has glyphs of its
// own, any other character the glyph of '?'.
const std::array<std::string_view, kTextGlyphHeight>& textGlyph(char32_t c);

// The lit cells of `utf8` drawn in the text font with the top left of its
// first glyph at `topLeft`, which may lie anywhere: what falls beyond the
// grid's edges is cut off. Each character of the text (bytes that are no
// UTF-8 count one each) takes one glyph.
CellMask textCells(std::string_view utf8, GridPoint topLeft);

}  // namespace lampgrid

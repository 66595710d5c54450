// The eight geometric picture tools as pure mappings of the 16 × 16 picture.
#pragma once

#include <array>
#include <cstdint>

#include "grid/grid.h"

namespace lampgrid {

enum class GeometricTool : std::uint8_t {
    VerticalFlip,    // left and right change places
    HorizontalFlip,  // top and bottom change places
    Up,
    Down,
    Left,
    Right,
    RotateLeft,      // quarter turn counter-clockwise
    RotateRight,     // quarter turn clockwise
};

inline constexpr int kGeometricToolCount = 8;

// A picture of the matrix, one byte per cell (16 × row + column); 1 is lit.
using FramePicture = std::array<std::uint8_t, kCells>;

// The cell whose old state the cell `destination` takes under `tool`.
int sourceCell(GeometricTool tool, int destination);

// The picture after `tool`: cell d becomes 1 where source cell of d is 1
// in `before`, and 0 everywhere else.
FramePicture transformed(GeometricTool tool, const FramePicture& before);

}  // namespace lampgrid

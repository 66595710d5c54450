#include "editor/transforms.h"

#include <cstddef>

namespace lampgrid {

namespace {

// Every tool is an affine map of (row, column) modulo 16, so one table of
// coefficients describes them all and one routine drives them:
//   source row    = (rowFromRow · r + rowFromCol · c + rowOffset) mod 16
//   source column = (colFromRow · r + colFromCol · c + colOffset) mod 16
// A flip's 15 − c is −c + 15, which stays in 0..15 without wrapping.
struct Mapping {
    int rowFromRow, rowFromCol, rowOffset;
    int colFromRow, colFromCol, colOffset;
};

constexpr std::array<Mapping, kGeometricToolCount> kMappings = {{
    /* VerticalFlip   (r, 15 − c)       */ {1, 0, 0, 0, -1, 15},
    /* HorizontalFlip (15 − r, c)       */ {-1, 0, 15, 0, 1, 0},
    /* Up             ((r + 1) mod 16, c) */ {1, 0, 1, 0, 1, 0},
    /* Down           ((r + 15) mod 16, c) */ {1, 0, 15, 0, 1, 0},
    /* Left           (r, (c + 1) mod 16) */ {1, 0, 0, 0, 1, 1},
    /* Right          (r, (c + 15) mod 16) */ {1, 0, 0, 0, 1, 15},
    /* RotateLeft     (c, 15 − r)       */ {0, 1, 0, -1, 0, 15},
    /* RotateRight    (15 − c, r)       */ {0, -1, 15, 1, 0, 0},
}};

constexpr int mod16(int v) { return ((v % 16) + 16) % 16; }

}  // namespace

int sourceCell(GeometricTool tool, int destination) {
    const Mapping& m = kMappings[static_cast<std::size_t>(tool)];
    const int r = destination / 16;
    const int c = destination % 16;
    const int sr = mod16(m.rowFromRow * r + m.rowFromCol * c + m.rowOffset);
    const int sc = mod16(m.colFromRow * r + m.colFromCol * c + m.colOffset);
    return 16 * sr + sc;
}

FramePicture transformed(GeometricTool tool, const FramePicture& before) {
    FramePicture after{};
    for (int d = 0; d < kCells; ++d)
        after[static_cast<std::size_t>(d)] = before[static_cast<std::size_t>(sourceCell(tool, d))] == 1 ? 1 : 0;
    return after;
}

}  // namespace lampgrid

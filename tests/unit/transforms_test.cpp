#include <gtest/gtest.h>

#include <set>

#include "editor/transforms.h"

namespace lampgrid {
namespace {

constexpr GeometricTool kAllTools[] = {
    GeometricTool::VerticalFlip, GeometricTool::HorizontalFlip, GeometricTool::Up,
    GeometricTool::Down,         GeometricTool::Left,           GeometricTool::Right,
    GeometricTool::RotateLeft,   GeometricTool::RotateRight,
};

FramePicture singleCell(int row, int col) {
    FramePicture p{};
    p[static_cast<std::size_t>(16 * row + col)] = 1;
    return p;
}

// A picture with no symmetry a faulty mapping could hide behind: every
// row and column has its own pattern.
FramePicture lopsided() {
    FramePicture p{};
    for (int c = 0; c < 256; ++c) p[static_cast<std::size_t>(c)] = ((c * 7 + c / 16 * 3) % 5 < 2) ? 1 : 0;
    p[1] = 1;
    p[16] = 0;
    return p;
}

FramePicture repeat(GeometricTool tool, int times, FramePicture p) {
    for (int i = 0; i < times; ++i) p = transformed(tool, p);
    return p;
}

TEST(GeometricTools, EveryToolLosesNoCellAndChangesALopsidedPicture) {
    for (GeometricTool tool : kAllTools) {
        std::set<int> sources;
        for (int d = 0; d < 256; ++d) {
            const int s = sourceCell(tool, d);
            ASSERT_GE(s, 0);
            ASSERT_LT(s, 256);
            sources.insert(s);
        }
        EXPECT_EQ(sources.size(), 256u) << "tool " << static_cast<int>(tool);
        EXPECT_NE(transformed(tool, lopsided()), lopsided()) << "tool " << static_cast<int>(tool);
    }
}

struct Period {
    GeometricTool tool;
    int times;
};

TEST(GeometricTools, RepeatingGivesTheStartBackExactlyAtItsPeriod) {
    const Period periods[] = {
        {GeometricTool::VerticalFlip, 2}, {GeometricTool::HorizontalFlip, 2},
        {GeometricTool::Up, 16},          {GeometricTool::Down, 16},
        {GeometricTool::Left, 16},        {GeometricTool::Right, 16},
        {GeometricTool::RotateLeft, 4},   {GeometricTool::RotateRight, 4},
    };
    const FramePicture start = lopsided();
    for (const Period& p : periods) {
        EXPECT_EQ(repeat(p.tool, p.times, start), start) << "tool " << static_cast<int>(p.tool);
        // No shorter run of the same tool comes back: a period of 16 that
        // is really 8 would be a shift by two.
        for (int n = 1; n < p.times; ++n)
            EXPECT_NE(repeat(p.tool, n, start), start) << "tool " << static_cast<int>(p.tool) << " × " << n;
    }
}

TEST(GeometricTools, OppositeToolsUndoEachOther) {
    const FramePicture start = lopsided();
    const std::pair<GeometricTool, GeometricTool> pairs[] = {
        {GeometricTool::RotateLeft, GeometricTool::RotateRight},
        {GeometricTool::RotateRight, GeometricTool::RotateLeft},
        {GeometricTool::Up, GeometricTool::Down},
        {GeometricTool::Left, GeometricTool::Right},
    };
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(transformed(b, transformed(a, start)), start) << static_cast<int>(a);
}

struct Move {
    GeometricTool tool;
    int fromRow, fromCol;
    int toRow, toCol;
};

TEST(GeometricTools, SingleCellLandsWhereEachToolSends) {
    const Move moves[] = {
        {GeometricTool::Up, 0, 5, 15, 5},
        {GeometricTool::Down, 0, 5, 1, 5},
        {GeometricTool::Left, 0, 5, 0, 4},
        {GeometricTool::Right, 0, 5, 0, 6},
        {GeometricTool::VerticalFlip, 0, 5, 0, 10},
        {GeometricTool::HorizontalFlip, 0, 5, 15, 5},
        {GeometricTool::RotateLeft, 0, 5, 10, 0},
        {GeometricTool::RotateRight, 0, 5, 5, 15},
        // The shifts wrap around at every edge.
        {GeometricTool::Left, 7, 0, 7, 15},
        {GeometricTool::Right, 7, 15, 7, 0},
        {GeometricTool::Down, 15, 3, 0, 3},
        // The corners turn the right way.
        {GeometricTool::RotateLeft, 0, 15, 0, 0},
        {GeometricTool::RotateRight, 0, 0, 0, 15},
        {GeometricTool::RotateRight, 15, 15, 15, 0},
    };
    for (const Move& m : moves)
        EXPECT_EQ(transformed(m.tool, singleCell(m.fromRow, m.fromCol)), singleCell(m.toRow, m.toCol))
            << "tool " << static_cast<int>(m.tool) << " from (" << m.fromRow << ", " << m.fromCol << ")";
}

TEST(GeometricTools, OnlyTheValueOneCountsAsLit) {
    FramePicture p{};
    p[0] = 2;
    p[1] = 255;
    p[2] = 1;
    const FramePicture after = transformed(GeometricTool::VerticalFlip, p);
    FramePicture expected{};
    expected[13] = 1;
    EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace lampgrid

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/shapes.h"

namespace lampgrid {
namespace {

// A picture drawn with '#' for a cell in the set, with its top left at (row, col).
CellMask drawn(const std::vector<std::string>& rows, int row = 0, int col = 0) {
    CellMask m;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '#') m.set(static_cast<std::size_t>(cellOfPoint({row + static_cast<int>(r), col + static_cast<int>(c)})));
    return m;
}

std::string picture(const CellMask& m) {
    std::string s;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) s += m.test(static_cast<std::size_t>(cellOfPoint({r, c}))) ? '#' : '.';
        s += '\n';
    }
    return s;
}

bool has(const CellMask& m, int r, int c) { return onGrid({r, c}) && m.test(static_cast<std::size_t>(cellOfPoint({r, c}))); }

// Cells of `m` reachable from `start` through neighbours (8 or 4 of them) that are in `m`.
CellMask reachable(const CellMask& m, GridPoint start, bool eight) {
    CellMask seen;
    if (!has(m, start.row, start.col)) return seen;
    std::vector<GridPoint> todo{start};
    seen.set(static_cast<std::size_t>(cellOfPoint(start)));
    while (!todo.empty()) {
        const GridPoint p = todo.back();
        todo.pop_back();
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if ((dr == 0 && dc == 0) || (!eight && dr != 0 && dc != 0)) continue;
                const GridPoint n{p.row + dr, p.col + dc};
                if (!has(m, n.row, n.col) || seen.test(static_cast<std::size_t>(cellOfPoint(n)))) continue;
                seen.set(static_cast<std::size_t>(cellOfPoint(n)));
                todo.push_back(n);
            }
    }
    return seen;
}

GridPoint firstCell(const CellMask& m) {
    for (int c = 0; c < kCells; ++c)
        if (m.test(static_cast<std::size_t>(c))) return pointOfCell(c);
    return {-1, -1};
}

TEST(Segment, IsTheNearestCellOnEveryLineAcrossItsLongerDirection) {
    // Every pair of cells of the grid, against the exact line: along the
    // longer direction step t, the other coordinate is the start's plus
    // t × short / long rounded to the nearest, halves towards the end.
    for (int a = 0; a < kCells; ++a) {
        for (int b = 0; b < kCells; ++b) {
            const GridPoint p = pointOfCell(a), q = pointOfCell(b);
            const int dr = q.row - p.row, dc = q.col - p.col;
            const int longer = std::max(std::abs(dr), std::abs(dc));
            CellMask expected;
            for (int t = 0; t <= longer; ++t) {
                auto along = [&](int d) {
                    if (longer == 0) return 0;
                    const int n = 2 * t * std::abs(d) + longer;  // (t·|d|/longer + 1/2) · 2·longer
                    return (d < 0 ? -1 : 1) * (n / (2 * longer));
                };
                expected.set(static_cast<std::size_t>(cellOfPoint({p.row + along(dr), p.col + along(dc)})));
            }
            const CellMask got = segmentCells(p, q);
            ASSERT_EQ(got, expected) << "from " << a << " to " << b << "\n" << picture(got);
            ASSERT_EQ(static_cast<int>(got.count()), longer + 1);
        }
    }
}

TEST(Segment, ExamplesDrawnByHand) {
    EXPECT_EQ(segmentCells({3, 3}, {3, 3}), drawn({"#"}, 3, 3));
    EXPECT_EQ(segmentCells({0, 0}, {0, 15}), drawn({"################"}));
    EXPECT_EQ(segmentCells({15, 0}, {0, 15}), drawn({"...............#", "..............#.", ".............#..",
                                                     "............#...", "...........#....", "..........#.....",
                                                     ".........#......", "........#.......", ".......#........",
                                                     "......#.........", ".....#..........", "....#...........",
                                                     "...#............", "..#.............", ".#..............",
                                                     "#..............."}));
    EXPECT_EQ(segmentCells({1, 1}, {3, 7}), drawn({"##.....", "..###..", ".....##"}, 1, 1));
}

TEST(Rectangle, OutlineAndFilledInEitherCornerOrder) {
    const CellMask outline = drawn({"#####", "#...#", "#...#", "#####"}, 2, 3);
    const CellMask filled = drawn({"#####", "#####", "#####", "#####"}, 2, 3);
    const GridPoint corners[][2] = {{{2, 3}, {5, 7}}, {{5, 7}, {2, 3}}, {{2, 7}, {5, 3}}, {{5, 3}, {2, 7}}};
    for (const auto& c : corners) {
        EXPECT_EQ(rectangleCells(c[0], c[1], false), outline);
        EXPECT_EQ(rectangleCells(c[0], c[1], true), filled);
    }
    EXPECT_EQ(rectangleCells({4, 4}, {4, 9}, false), drawn({"######"}, 4, 4));
    EXPECT_EQ(rectangleCells({0, 0}, {15, 15}, false).count(), 60u);
    EXPECT_EQ(rectangleCells({0, 0}, {15, 15}, true).count(), 256u);
}

TEST(Ellipse, EveryRectangleGivesAClosedSymmetricOutlineTouchingItsSides) {
    for (int a = 0; a < kCells; ++a) {
        for (int b = a; b < kCells; ++b) {
            const GridPoint p = pointOfCell(a), q = pointOfCell(b);
            const int top = std::min(p.row, q.row), bottom = std::max(p.row, q.row);
            const int left = std::min(p.col, q.col), right = std::max(p.col, q.col);
            const CellMask e = ellipseCells(p, q);
            const std::string where = "rows " + std::to_string(top) + ".." + std::to_string(bottom) + " columns " +
                                      std::to_string(left) + ".." + std::to_string(right) + "\n" + picture(e);
            ASSERT_EQ(e, ellipseCells(q, p)) << where;
            ASSERT_EQ(e, ellipseCells({p.row, q.col}, {q.row, p.col})) << where;
            bool touches[4] = {};
            for (int r = 0; r < kSide; ++r) {
                for (int c = 0; c < kSide; ++c) {
                    if (!has(e, r, c)) continue;
                    ASSERT_TRUE(r >= top && r <= bottom && c >= left && c <= right) << where;
                    ASSERT_TRUE(has(e, top + bottom - r, c) && has(e, r, left + right - c)) << where;
                    touches[0] |= r == top;
                    touches[1] |= r == bottom;
                    touches[2] |= c == left;
                    touches[3] |= c == right;
                }
            }
            ASSERT_TRUE(touches[0] && touches[1] && touches[2] && touches[3]) << where;
            ASSERT_EQ(reachable(e, firstCell(e), true), e) << "not 8-connected: " << where;
            if (bottom - top >= 2 && right - left >= 2) {
                // Closed: the centre lies off the outline and no 4-connected
                // way from it leads out of the rectangle.
                const GridPoint centre{(top + bottom) / 2, (left + right) / 2};
                ASSERT_FALSE(has(e, centre.row, centre.col)) << where;
                const CellMask inside = reachable(~e, centre, false);
                for (int r = 0; r < kSide; ++r)
                    for (int c = 0; c < kSide; ++c)
                        if (has(inside, r, c)) {
                            ASSERT_TRUE(r > top && r < bottom && c > left && c < right) << where;
                        }
            }
        }
    }
}

TEST(Ellipse, ExamplesDrawnByHand) {
    EXPECT_EQ(ellipseCells({5, 5}, {5, 5}), drawn({"#"}, 5, 5));
    EXPECT_EQ(ellipseCells({2, 2}, {3, 3}), drawn({"##", "##"}, 2, 2));
    EXPECT_EQ(ellipseCells({0, 4}, {0, 9}), drawn({"######"}, 0, 4));
    EXPECT_EQ(ellipseCells({3, 8}, {10, 8}), drawn({"#", "#", "#", "#", "#", "#", "#", "#"}, 3, 8));
    EXPECT_EQ(ellipseCells({0, 0}, {2, 2}), drawn({".#.", "#.#", ".#."}));
    EXPECT_EQ(ellipseCells({0, 0}, {4, 4}), drawn({".###.", "#...#", "#...#", "#...#", ".###."}));
}

TEST(Region, FollowsTheFourNeighboursOfTheSameStateThroughAMaze) {
    const CellMask walls = drawn({
        "################",
        "#.....#........#",
        "#.###.#.######.#",
        "#.#...#.#....#.#",
        "#.#.###.#.##.#.#",
        "#.#.....#.#..#.#",
        "#.#######.#.##.#",
        "#.........#....#",
        "###########.####",
        "#..........#...#",
        "#.########.#.#.#",
        "#.#......#...#.#",
        "#.#.####.#####.#",
        "#...#..#.......#",
        "#####..#########",
        "#....#.#.......#",
    });
    // Row 8's gap at column 11 is no way through diagonally: (9, 11) is a wall.
    const CellMask upper = drawn({
        "................",
        ".#####.########.",
        ".#...#.#......#.",
        ".#.###.#.####.#.",
        ".#.#...#.#..#.#.",
        ".#.#####.#.##.#.",
        ".#.......#.#..#.",
        ".#########.####.",
        "...........#....",
    });
    const CellMask lower = drawn({
        ".##########.###.",
        ".#........#.#.#.",
        ".#.######.###.#.",
        ".#.#....#.....#.",
        ".###....#######.",
    }, 9);
    const CellMask got = regionCells(walls, {1, 1});
    EXPECT_EQ(got, upper) << picture(got);
    EXPECT_EQ(regionCells(walls, {7, 9}), upper);
    EXPECT_EQ(regionCells(walls, {9, 1}), lower) << picture(regionCells(walls, {9, 1}));
    // A lit start takes the lit cells: the outer wall with what touches it.
    const CellMask wall = regionCells(walls, {0, 0});
    EXPECT_EQ(wall & ~walls, CellMask{});
    EXPECT_EQ(wall & drawn({"################"}), drawn({"################"}));
    // Wall pieces of the lower part that touch no other wall but diagonally.
    EXPECT_FALSE(wall.test(cellOfPoint({9, 11})));
    EXPECT_FALSE(wall.test(cellOfPoint({10, 5})));
    EXPECT_EQ(regionCells(walls, {10, 11}), drawn({"#", "#"}, 9, 11));
    // Four cells shut in at the bottom left.
    EXPECT_EQ(regionCells(walls, {15, 3}), drawn({".####"}, 15));
    EXPECT_EQ(regionCells(CellMask{}, {8, 8}).count(), 256u);
}

TEST(Text, GlyphsStandWithTheirTopLeftAtThePointAndAreCutAtTheEdges) {
    EXPECT_EQ(textCells("A", {0, 0}), drawn({".#.", "#.#", "###", "#.#", "#.#"}));
    EXPECT_EQ(textCells("HI", {2, 3}), drawn({"#.#.###", "#.#..#.", "###..#.", "#.#..#.", "#.#.###"}, 2, 3));
    // Four glyphs fit across; the fifth starts at column 16 and is not drawn.
    EXPECT_EQ(textCells("LLLLL", {0, 0}), textCells("LLLL", {0, 0}));
    EXPECT_EQ(textCells("H", {13, 14}), drawn({"#.", "#.", "##"}, 13, 14));
    EXPECT_EQ(textCells("H", {-2, -1}), drawn({"##", ".#", ".#"}));
    EXPECT_EQ(textCells("H", {16, 0}).count(), 0u);
    EXPECT_EQ(textCells("", {0, 0}).count(), 0u);
    // A character beyond ASCII is one glyph, '?', however many bytes it takes.
    EXPECT_EQ(textCells("\xC3\xA9!", {0, 0}), textCells("?!", {0, 0}));
    EXPECT_EQ(textCells("\xE2\x82\xAC", {0, 0}), textCells("?", {0, 0}));
    EXPECT_EQ(textCells("\xFF", {0, 0}), textCells("?", {0, 0}));
    EXPECT_EQ(textCells("\t", {0, 0}), textCells("?", {0, 0}));
}

TEST(Text, EveryPrintableCharacterHasAGlyphOfItsOwn) {
    std::vector<std::string> seen;
    for (char32_t c = U' '; c <= U'~'; ++c) {
        const auto& g = textGlyph(c);
        std::string rows;
        for (std::string_view row : g) {
            ASSERT_EQ(row.size(), static_cast<std::size_t>(kTextGlyphWidth)) << static_cast<char>(c);
            for (char x : row) ASSERT_TRUE(x == '#' || x == '.') << static_cast<char>(c);
            rows += row;
        }
        EXPECT_EQ(rows == std::string(15, '.'), c == U' ') << static_cast<char>(c);
        for (const std::string& other : seen) EXPECT_NE(rows, other) << static_cast<char>(c) << " repeats a glyph";
        seen.push_back(rows);
    }
}

}  // namespace
}  // namespace lampgrid

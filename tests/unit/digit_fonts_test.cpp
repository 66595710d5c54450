#include <gtest/gtest.h>

#include <array>

#include "shows/digit_fonts.h"

namespace lampgrid {
namespace {

// Cells a tick never writes: rows 0, 8, 9 and 15; the gaps between the large
// digits; everything beside the two small ones.
bool outsideTheBoxes(int cell) {
    const int row = cell / 16, column = cell % 16;
    if (row == 0 || row == 8 || row == 9 || row == 15) return true;
    if (row <= 7) return column == 3 || column == 7 || column == 8 || column == 12;
    return column <= 3 || column == 7 || column == 8 || column >= 12;
}

TEST(DigitalTime, WritesOnlyTheSixBoxes) {
    for (const char* text : {"00:00:00", "12:34:56", "23:59:59", "18:07:48"}) {
        std::array<bool, kCells> fromDark{};
        std::array<bool, kCells> fromLit{};
        fromLit.fill(true);
        drawDigitalTime(fromDark, text);
        drawDigitalTime(fromLit, text);
        int written = 0;
        for (int c = 0; c < kCells; ++c) {
            const bool kept = fromDark[c] != fromLit[c];
            EXPECT_EQ(kept, outsideTheBoxes(c)) << text << " cell " << c;
            written += kept ? 0 : 1;
        }
        EXPECT_EQ(written, 114) << text;
    }
}

TEST(DigitalTime, TheOnesDifferInWhereTheFlagIs) {
    std::array<bool, kCells> cells{};
    drawDigit(cells, DigitFont::Large, 1, 0);
    EXPECT_TRUE(cells[32]);   // third row, left
    EXPECT_FALSE(cells[16]);
    drawDigit(cells, DigitFont::Small, 1, 0);
    EXPECT_TRUE(cells[16]);   // second row, left
    EXPECT_FALSE(cells[32]);
}

}  // namespace
}  // namespace lampgrid

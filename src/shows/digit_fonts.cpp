#include "shows/digit_fonts.h"

namespace lampgrid {

// clang-format off
const std::array<LargeGlyph, 10> LargeDigits{{
    {"###", "#.#", "#.#", "#.#", "#.#", "#.#", "###"},  // 0
    {".#.", ".#.", "##.", ".#.", ".#.", ".#.", "###"},  // 1
    {"###", "..#", "..#", "###", "#..", "#..", "###"},  // 2
    {"###", "..#", "..#", "###", "..#", "..#", "###"},  // 3
    {"#.#", "#.#", "#.#", "###", "..#", "..#", "..#"},  // 4
    {"###", "#..", "#..", "###", "..#", "..#", "###"},  // 5
    {"###", "#..", "#..", "###", "#.#", "#.#", "###"},  // 6
    {"###", "..#", "..#", ".#.", "#..", "#..", "#.."},  // 7
    {"###", "#.#", "#.#", "###", "#.#", "#.#", "###"},  // 8
    {"###", "#.#", "#.#", "###", "..#", "..#", "###"},  // 9
}};

const std::array<SmallGlyph, 10> SmallDigits{{
    {"###", "#.#", "#.#", "#.#", "###"},  // 0
    {".#.", "##.", ".#.", ".#.", "###"},  // 1
    {"###", "..#", "###", "#..", "###"},  // 2
    {"###", "..#", "###", "..#", "###"},  // 3
    {"#.#", "#.#", "###", "..#", "..#"},  // 4
    {"###", "#..", "###", "..#", "###"},  // 5
    {"###", "#..", "###", "#.#", "###"},  // 6
    {"###", "..#", ".#.", "#..", "#.."},  // 7
    {"###", "#.#", "###", "#.#", "###"},  // 8
    {"###", "#.#", "###", "..#", "###"},  // 9
}};
// clang-format on

namespace {

template <std::size_t Rows>
void drawGlyph(std::array<bool, kCells>& cells, const std::array<std::string_view, Rows>& glyph, int topLeft) {
    for (std::size_t i = 0; i < Rows; ++i)
        for (int j = 0; j < kGlyphWidth; ++j)
            cells[static_cast<std::size_t>(topLeft + 16 * static_cast<int>(i) + j)] = glyph[i][j] == '#';
}

}  // namespace

void drawDigit(std::array<bool, kCells>& cells, DigitFont font, int digit, int topLeft) {
    const auto d = static_cast<std::size_t>(digit);
    if (font == DigitFont::Large)
        drawGlyph(cells, LargeDigits[d], topLeft);
    else
        drawGlyph(cells, SmallDigits[d], topLeft);
}

void drawDigitalTime(std::array<bool, kCells>& cells, std::string_view timeText) {
    for (const DigitPlace& place : kDigitPlaces)
        drawDigit(cells, place.font, timeText[static_cast<std::size_t>(place.character)] - '0', place.topLeft);
}

}  // namespace lampgrid

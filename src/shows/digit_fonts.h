// The two digit fonts of the digital clock and the six places it draws them
// in. Glyphs are kept as the rows a person would draw them, '#' lit and '.'
// dark, so the data can be checked against a picture by eye.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "grid/grid.h"

namespace lampgrid {

inline constexpr int kGlyphWidth = 3;
inline constexpr int kLargeDigitRows = 7;
inline constexpr int kSmallDigitRows = 5;

using LargeGlyph = std::array<std::string_view, kLargeDigitRows>;
using SmallGlyph = std::array<std::string_view, kSmallDigitRows>;

extern const std::array<LargeGlyph, 10> LargeDigits;
extern const std::array<SmallGlyph, 10> SmallDigits;

enum class DigitFont : std::uint8_t { Large, Small };

// One place of the clock face: which character of the "HH:MM:SS" text it
// shows (counted from 0), in which font, and the grid cell of its top-left
// corner.
struct DigitPlace {
    int character;
    DigitFont font;
    int topLeft;
};

// In the order a tick draws them: seconds first, tens of hours last.
inline constexpr std::array<DigitPlace, 6> kDigitPlaces{{
    {7, DigitFont::Small, 169},  // units of seconds
    {6, DigitFont::Small, 164},  // tens of seconds
    {4, DigitFont::Large, 29},   // units of minutes
    {3, DigitFont::Large, 25},   // tens of minutes
    {1, DigitFont::Large, 20},   // units of hours
    {0, DigitFont::Large, 16},   // tens of hours
}};

// Sets every cell of the box at `topLeft` from the glyph of `digit` (0..9),
// row by row from the top, left to right.
void drawDigit(std::array<bool, kCells>& cells, DigitFont font, int digit, int topLeft);

// Draws the six places from an "HH:MM:SS" text; cells outside the boxes are
// left as they are.
void drawDigitalTime(std::array<bool, kCells>& cells, std::string_view timeText);

}  // namespace lampgrid

// The board's picture as a panel's pixels: where each cell of the 16 × 16
// picture sits in the panel's wiring, and the bytes of a frame in pixel order.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "grid/grid.h"
#include "outputs/output_url.h"

namespace lampgrid::outputs {

// One bit per LED, bit (row * 16 + column), row 0 the top: a scan of the board.
using ScanPicture = std::bitset<kCells>;

inline constexpr int kRgbBytes = 3 * kCells;

// The panel's pixel (0 to 255) that shows cell `cell` (16 × row + column).
int pixelIndex(int cell, const Mapping& mapping);

// Three bytes, R G B, per pixel in the panel's order: the on colour for a lit
// cell, the off colour for a dark one.
std::array<std::uint8_t, kRgbBytes> rgbFrame(const ScanPicture& picture, const Mapping& mapping);

// One byte per pixel in the panel's order, for single-colour controllers: the
// brightest component of the on or off colour (so 255 and 0 by default).
std::array<std::uint8_t, kCells> levelFrame(const ScanPicture& picture, const Mapping& mapping);

// One bit per pixel in the panel's order, pixel p in bit p % 8 of byte p / 8.
// With the default mapping: row by row from the top, the left half of each
// row first, bit 0 the leftmost column.
std::array<std::uint8_t, kCells / 8> bitFrame(const ScanPicture& picture, const Mapping& mapping);

}  // namespace lampgrid::outputs

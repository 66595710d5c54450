// The board's picture as a panel's pixels: where each cell of the 16 × 16
// picture sits in the panel's wiring, and the bytes of a frame in pixel order.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

#include "grid/grid.h"
#include "outputs/output_url.h"

namespace lampgrid::outputs {

// One bit per LED, bit (row * 16 + column), row 0 the top: a scan of the board.
using ScanPicture = std::bitset<kCells>;

inline constexpr int kRgbBytes = 3 * kCells;

// The panel's pixel (0 to 255) that shows cell `cell` (16 × row + column).
int pixelIndex(int cell, const Mapping& mapping);

// pixelIndex() of every cell, for those that map many frames.
std::array<std::uint16_t, kCells> pixelTable(const Mapping& mapping);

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

// The way back, for pictures that come from a panel's channels: the cell of
// each pixel is the one pixelIndex() sends it to. With RGB (three channels a
// pixel) a cell is lit when the brightest of its three is at least
// `threshold`; with one channel a pixel, when that one is. `channels` holds
// the panel's channels from its first pixel on; pixels beyond its end are dark.
ScanPicture pictureFromRgb(std::span<const std::uint8_t> channels, const Mapping& mapping, int threshold);
ScanPicture pictureFromLevels(std::span<const std::uint8_t> channels, const Mapping& mapping, int threshold);
// The cells themselves (1 lit, 0 dark) from the 768 channels of an RGB
// panel, by a table of pixelTable().
void cellsFromRgb(const std::uint8_t* channels, const std::array<std::uint16_t, kCells>& table, int threshold,
                  std::uint8_t* cells);

}  // namespace lampgrid::outputs

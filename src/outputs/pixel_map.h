// The board's picture as a panel's pixels: where each cell of the 16 × 16
// picture sits in the panel's wiring, the bytes of a frame in pixel order,
// and where those bytes go in DMX universes.
#pragma once

#include <bitset>
#include <cstdint>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "grid/grid.h"
#include "outputs/output_url.h"

namespace lampgrid::outputs {

// One bit per LED, bit (row * 16 + column), row 0 the top: a scan of the board.
using ScanPicture = std::bitset<kCells>;

inline constexpr int kRgbBytes = 3 * kCells;

// How many pixels the panel has: those of the mapping's region.
int pixelCount(const Mapping& mapping);

// The panel's pixel (0 to pixelCount - 1) that shows cell `cell` (16 × row +
// column), or -1 when the cell lies outside the mapping's region. The wiring
// runs within the region, from the region's start corner.
int pixelIndex(int cell, const Mapping& mapping);
// The other way: the cell that pixel `pixel` shows, or -1 when the panel has
// no such pixel.
int cellOfPixel(int pixel, const Mapping& mapping);

// pixelIndex() of every cell, for those that map many frames.
std::array<std::int16_t, kCells> pixelTable(const Mapping& mapping);

// Three bytes, R G B, per pixel in the panel's order: the on colour for a lit
// cell, the off colour for a dark one.
std::vector<std::uint8_t> rgbFrame(const ScanPicture& picture, const Mapping& mapping);

// One byte per pixel in the panel's order, for single-colour controllers: the
// brightest component of the on or off colour (so 255 and 0 by default).
std::vector<std::uint8_t> levelFrame(const ScanPicture& picture, const Mapping& mapping);

// One bit per pixel in the panel's order, pixel p in bit p % 8 of byte p / 8.
// With the default mapping: row by row from the top, the left half of each
// row first, bit 0 the leftmost column.
std::vector<std::uint8_t> bitFrame(const ScanPicture& picture, const Mapping& mapping);

// A region as the text "X,Y,W,H" gives it, when it lies within the picture
// and is at least one cell.
std::optional<Region> parseRegion(std::string_view text);

// One universe's share of a frame's channel bytes: bytes [from, from + count)
// of the frame go to channels `channel` to `channel + count - 1` of the
// universe `universe` places after the output's first one.
struct DmxSlice {
    int universe = 0;
    int channel = 1;
    int from = 0;
    int count = 0;
    bool operator==(const DmxSlice&) const = default;
};

// How `bytes` bytes, `perPixel` to a pixel, fill universes of 512 channels
// from channel `firstChannel` (1 to 512) of the first: as many whole pixels
// as fit, then on from channel 1 of the next universe. A pixel is never split
// between two universes, so an RGB universe carries at most 170 (510
// channels). Empty when not even one pixel fits in the first universe.
std::vector<DmxSlice> dmxSlices(int bytes, int perPixel, int firstChannel);
// The slices of an E1.31 or Art-Net output's frames.
std::vector<DmxSlice> dmxSlices(const OutputSpec& spec);

// The universes an E1.31 or Art-Net output uses: with the defaults, RGB takes
// two (510 and 258 channels), one channel per LED one.
int universesOf(const OutputSpec& spec);

// The way back, for pictures that come from a panel's channels: the cell of
// each pixel is the one pixelIndex() sends it to. With RGB (three channels a
// pixel) a cell is lit when the brightest of its three is at least
// `threshold`; with one channel a pixel, when that one is. `channels` holds
// the panel's channels from its first pixel on; pixels beyond its end are dark.
ScanPicture pictureFromRgb(std::span<const std::uint8_t> channels, const Mapping& mapping, int threshold);
ScanPicture pictureFromLevels(std::span<const std::uint8_t> channels, const Mapping& mapping, int threshold);
// The cells themselves (1 lit, 0 dark) from the channels of an RGB panel
// (3 × pixelCount), by a table of pixelTable(); cells outside its region are dark.
void cellsFromRgb(const std::uint8_t* channels, const std::array<std::int16_t, kCells>& table, int threshold,
                  std::uint8_t* cells);

}  // namespace lampgrid::outputs

// Frames as a C array for microcontroller code: 32 bytes a frame, with the
// frame count and period as defines. Written piece by piece so that a long
// animation never needs its whole text in memory. Standard library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/convert_options.h"

namespace lampgrid {

// A frame's 256 cells (value 1 lit) as 32 bytes: with ByteOrder::Rows each
// row from the top as its left byte (columns 0..7), then its right byte;
// with ByteOrder::Columns each column from the left as its top byte (rows
// 0..7), then its bottom byte. LsbFirst puts the leftmost or topmost cell of
// a byte in bit 0, MsbFirst in bit 7.
std::array<std::uint8_t, 32> packFrame(const std::uint8_t* cells, ByteOrder order, BitOrder bitOrder);

// The period of a frame at `fps`, rounded halves to even: in milliseconds,
// and in the hundredths of a second a GIF counts (at least 1).
int frameMilliseconds(double fps);
int gifDelayCentiseconds(double fps);
// A frame's own duration in milliseconds as a GIF's delay, rounded halves
// to even (at least 1).
int gifDelayOfDuration(int ms);

struct CArrayLayout {
    std::string name;   // a C identifier
    bool header = true; // .h: with an include guard
    ByteOrder order = ByteOrder::Rows;
    BitOrder bitOrder = BitOrder::LsbFirst;
    int frameMs = 303;
    // Each frame's time when the frames show for different times: then
    // NAME_FRAME_MS is an array of them instead of one define.
    std::vector<int> frameTimes;
};

// The most bytes cArrayFrame writes.
inline constexpr std::size_t kCArrayFrameBytes = 256;

// The text before the first frame, for an array of `frames` frames.
std::string cArrayOpening(const CArrayLayout& layout, std::int64_t frames);
// Writes the initializer of frame `index` (from 0) to `out`, which has room
// for kCArrayFrameBytes; the number of bytes written.
std::size_t cArrayFrame(const std::uint8_t* cells, std::int64_t index, const CArrayLayout& layout, char* out);
// The text after the last frame.
std::string cArrayClosing(const CArrayLayout& layout);

}  // namespace lampgrid

// A picture as plain data: what picture files decode to and what an export writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lampgrid {

// The most a picture may take decoded, at 4 bytes a pixel. A picture file is
// read whole before it is decoded, and no more than this is read either: a
// larger file holds a larger picture, or is no picture.
inline constexpr std::uint64_t kPictureMaxBytes = std::uint64_t{64} << 20;

// An RGB picture: width × height pixels, row by row from the top, each 0xRRGGBB.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Frames made from picture files: 256 cells a frame, and each frame's own
// duration in milliseconds (0 for none), one per frame.
struct PictureFrames {
    std::vector<std::uint8_t> cells;
    std::vector<std::uint16_t> durations;
};

}  // namespace lampgrid

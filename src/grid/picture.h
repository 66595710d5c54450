// A picture as plain data: what picture files decode to and what an export writes.
#pragma once

#include <cstdint>
#include <vector>

namespace lampgrid {

// An RGB picture: width × height pixels, row by row from the top, each 0xRRGGBB.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace lampgrid

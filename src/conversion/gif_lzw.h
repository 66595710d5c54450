// The LZW compression of a GIF image's pixels, done here rather than by
// giflib's encoder: it is nearly all the cost of writing a GIF, and a table
// lookup a pixel in place of giflib's hashing writes the LED style 1.5 to 2
// times as fast. giflib still writes the file around it; the codes are the
// ones giflib would choose (widths grow, and the table starts afresh, at the
// same points). Standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lampgrid {

class GifLzwEncoder {
public:
    // Pixels are indices below 2^minCodeSize, 2 to 8 (GIF's code size byte).
    explicit GifLzwEncoder(int minCodeSize);

    // One image: begin(), its pixels in rows, then finish(), which appends
    // the image data to `out` as sub-blocks, each its length (1 to 255)
    // then its bytes, without the code size byte and the closing empty block.
    void begin();
    void add(const std::uint8_t* pixels, std::size_t count);
    void finish(std::vector<std::uint8_t>& out);

private:
    void putCode(std::uint32_t code);
    void clearTable();

    int minCodeSize_;
    std::uint32_t symbols_;
    std::uint32_t clearCode_;
    std::uint32_t endCode_;
    std::uint32_t nextCode_ = 0;
    int width_ = 0;
    std::int32_t prefix_ = -1;
    // The code of prefix + symbol at [prefix × symbols + symbol], valid only
    // while its upper bits hold the current generation: a new table is one
    // increment, not a clear of a megabyte.
    std::vector<std::uint32_t> table_;
    std::uint32_t generation_ = 0;
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    std::vector<std::uint8_t> data_;   // the packed codes of the current image
};

}  // namespace lampgrid

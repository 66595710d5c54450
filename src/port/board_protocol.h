// The bytes the LED board understands, as pure functions of a frame.
#pragma once

#include <cstdint>

namespace lampgrid {

struct RowBytes {
    std::uint8_t left = 0;   // columns 0..7, bit j for column j
    std::uint8_t right = 0;  // columns 8..15, bit j for column 8 + j
};

// Column bytes of one row of 16 store cells; only the value 1 is lit.
inline RowBytes rowBytes(const std::uint8_t* row) {
    RowBytes b;
    for (int j = 0; j < 8; ++j) {
        if (row[j] == 1) b.left = static_cast<std::uint8_t>(b.left | (1u << j));
        if (row[8 + j] == 1) b.right = static_cast<std::uint8_t>(b.right | (1u << j));
    }
    return b;
}

}  // namespace lampgrid

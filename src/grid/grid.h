// The vocabulary of the grid that every level shares: the size of the matrix,
// how frames lie in the store, and the limits the window keeps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lampgrid {

// The matrix is 16 × 16 cells, numbered row by row from the top left.
inline constexpr int kSide = 16;
inline constexpr int kCells = kSide * kSide;

// The store holds frame 1, 2 … one after another, kCells values each.
inline constexpr std::size_t frameOffset(std::int32_t frame) {
    return static_cast<std::size_t>(frame - 1) * kCells;
}

// "Add image" stops offering itself at this many frames.
inline constexpr std::int32_t kMaxAddedFrames = 50;

// A playlist has room for this many entries.
inline constexpr int kPlayListSlots = 1001;

// The sound input is recorded at this rate, mono.
inline constexpr int kSampleRate = 11050;

// Number of FFT magnitudes the data call delivers (a 512-sample FFT).
inline constexpr int kFftBins = 256;

}  // namespace lampgrid

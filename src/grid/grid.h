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

// The room to keep for a store of `cells` cells, so that the frames added
// to it one by one go into room already there rather than copying the whole
// store each time it is full: a large loaded animation would otherwise be
// copied, and for a moment held twice, by the first "Add image". Room that
// is never written costs address space only, not memory.
inline constexpr std::size_t storeCapacityFor(std::size_t cells) {
    constexpr std::size_t kMinSpareCells = std::size_t{64} * kCells;
    const std::size_t spare = cells / 16 > kMinSpareCells ? cells / 16 : kMinSpareCells;
    return cells + spare;
}

// The most frames the store may hold: the largest animation a file may
// bring (beyond it a file is refused rather than let one allocation take
// the machine down), and what the frame commands may grow it to.
inline constexpr std::int32_t kMaxStoreFrames = std::int32_t{1} << 22;

// A frame's own duration, in whole milliseconds (0: none, it plays for the
// window's interval).
inline constexpr int kMinFrameDuration = 10;
inline constexpr int kMaxFrameDuration = 60000;

// "Add image" stops offering itself at this many frames.
inline constexpr std::int32_t kMaxAddedFrames = 50;

// A playlist has room for this many entries.
inline constexpr int kPlayListSlots = 1001;

// The timers of the "Network" show and of sound sync out, beside the
// window's own timers 2 to 6.
inline constexpr int kNetworkTimer = 7;
inline constexpr int kSoundSyncTimer = 8;
// The platform's timer of the automatic save of changed work, beside them.
inline constexpr int kAutosaveTimer = 9;

// The sound input is recorded at this rate, mono.
inline constexpr int kSampleRate = 11050;

// Number of FFT magnitudes the data call delivers (a 512-sample FFT).
inline constexpr int kFftBins = 256;

}  // namespace lampgrid

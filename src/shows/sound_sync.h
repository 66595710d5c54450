// The spectrum as sound sync packets carry it between devices, both ways:
// the 16 band levels the spectrum show draws, scaled to 0..254 (a level of
// 85, above the top row's 80, is 254), the input level, the loudest
// frequency and a beat. Pure: the packets' bytes are src/inputs'.
#pragma once

#include <array>
#include <cstdint>

#include "inputs/input_packets.h"
#include "shows/live_spec.h"

namespace lampgrid {

// A packet at most this often, in milliseconds.
inline constexpr int kSoundSyncMs = 20;
// Without a packet for this long the spectrum falls as in silence.
inline constexpr std::int64_t kSoundSyncSilenceNs = 1'000'000'000;

// A band level and its fftResult value.
std::uint8_t syncValueOfLevel(int level);
std::int16_t levelOfSyncValue(std::uint8_t value);

// What a sender keeps from one packet to the next.
struct SoundSyncState {
    float smoothed = 0;       // sampleSmth
    float bassAverage = 0;    // the lowest band's running mean, for the beat
};

// The packet for the magnitudes of one FFT of the sound input (bins 0..255,
// 11050 samples a second, 512 samples: bin k is k × 11050 / 512 Hz).
inputs::SoundSync soundSyncOf(const float* magnitudes, SoundSyncState& state);

}  // namespace lampgrid

// Playback speed: the intervals the speed buttons step through and the rate
// text of the "Speed" panel. Standard library only.
#pragma once

#include <string>

namespace lampgrid {

// The slowest and the fastest playback period, in milliseconds.
inline constexpr int kSlowestInterval = 2672;
inline constexpr int kFastestInterval = 40;

// One click of "Reduce speed" or "Enlarge speed" multiplies or divides the
// period by this, in double precision.
inline constexpr double kSpeedFactor = 1.2;

// The period after "Reduce speed" and "Enlarge speed", before the button
// holds it inside the range.
int slowerInterval(int intervalMs);
int fasterInterval(int intervalMs);

// Frames per second of a period, cut (not rounded) to one decimal, with a
// decimal comma and no ",0": 301 gives "3,3 Hz", 100 gives "10 Hz".
// intervalMs must be positive.
std::string rateText(int intervalMs);

}  // namespace lampgrid

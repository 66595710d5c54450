// The fixed cell tables of the analog clock face and the time text both
// clocks read their digits from.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "grid/time_of_day.h"

namespace lampgrid {

// The time of day as "HH:MM:SS", each number with its leading zero.
std::string timeText(const TimeOfDay& time);

// The hub, the eight inner hour marks and the four edge marks.
extern const std::array<std::uint8_t, 28> DialCells;

// The outermost ring clockwise from the top-left corner; the dot of second s
// stands on entry (s + 7) mod 60.
extern const std::array<std::uint8_t, 60> SecondRing;

// An edge-mark pair goes dark for the four seconds in which the dot stands
// on it or on the ring cell either side of it, so the dot can be seen
// passing a mark that is otherwise always lit.
struct EdgeMark {
    std::array<std::uint8_t, 2> cells;
    int firstDarkSecond;  // the window runs for four seconds from here, wrapping at 60
    bool darkAt(int second) const { return (second - firstDarkSecond + 60) % 60 < 4; }
};

// In the order a tick sets them: top, left, right, bottom.
extern const std::array<EdgeMark, 4> EdgeMarks;

inline int secondDot(int second) { return SecondRing[static_cast<std::size_t>((second + 7) % 60)]; }

// A hand at one position: up to six cells, from next to the hub outwards.
struct HandCells {
    std::uint8_t count = 0;
    std::array<std::uint8_t, 6> cells{};
    std::span<const std::uint8_t> view() const { return {cells.data(), count}; }
};

extern const std::array<HandCells, 60> MinuteHand;
extern const std::array<HandCells, 36> HourHand;

// The hour position 0..35 for a time of day: three to the hour, the hour's
// first third running to minute 20 and its second to minute 40.
int hourPosition(int hour, int minute);

}  // namespace lampgrid

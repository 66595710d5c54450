#include "shows/clock_tables.h"

#include <initializer_list>

namespace lampgrid {

namespace {

void putTwoDigits(std::string& text, int value) {
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

constexpr std::array<std::uint8_t, 60> makeSecondRing() {
    std::array<std::uint8_t, 60> ring{};
    std::size_t i = 0;
    for (int c = 0; c <= 15; ++c) ring[i++] = static_cast<std::uint8_t>(c);                // row 0, left to right
    for (int r = 1; r <= 15; ++r) ring[i++] = static_cast<std::uint8_t>(16 * r + 15);       // column 15, downwards
    for (int c = 14; c >= 0; --c) ring[i++] = static_cast<std::uint8_t>(240 + c);           // row 15, right to left
    for (int r = 14; r >= 1; --r) ring[i++] = static_cast<std::uint8_t>(16 * r);            // column 0, upwards
    return ring;
}

constexpr HandCells hand(std::initializer_list<int> cells) {
    HandCells h;
    for (int c : cells) h.cells[h.count++] = static_cast<std::uint8_t>(c);
    return h;
}

// The first quarter hour is drawn by hand; the other three are the same
// cells turned clockwise about the centre of the grid, so the hand keeps one
// shape all the way round.
constexpr std::array<HandCells, 60> makeMinuteHand() {
    std::array<HandCells, 60> m{};
    m[0] = hand({23, 39, 55, 71, 87, 103});
    m[1] = hand({24, 40, 56, 72, 88, 104});
    m[2] = hand({25, 41, 57, 72, 88, 104});
    m[3] = hand({26, 41, 57, 73, 89, 104});
    m[4] = hand({42, 58, 73, 89, 104});
    m[5] = hand({43, 58, 74, 89, 105});
    m[6] = hand({44, 59, 74, 89, 105});
    m[7] = hand({44, 59, 75, 90, 105});
    m[8] = hand({45, 60, 75, 90, 105});
    m[9] = hand({61, 75, 76, 90, 105});
    m[10] = hand({61, 76, 91, 105, 106});
    m[11] = hand({77, 91, 92, 105, 106});
    m[12] = hand({92, 93, 106, 107, 121});
    m[13] = hand({94, 106, 107, 108, 109, 121});
    m[14] = hand({108, 109, 110, 121, 122, 123});
    for (std::size_t minute = 15; minute < 60; ++minute) {
        const HandCells& from = m[minute - 15];
        HandCells& to = m[minute];
        to.count = from.count;
        for (std::size_t i = 0; i < from.count; ++i) {
            const int row = from.cells[i] / 16;
            const int column = from.cells[i] % 16;
            to.cells[i] = static_cast<std::uint8_t>(16 * column + (15 - row));
        }
    }
    return m;
}

}  // namespace

std::string timeText(const TimeOfDay& time) {
    std::string text;
    text.reserve(8);
    putTwoDigits(text, time.hour);
    text += ':';
    putTwoDigits(text, time.minute);
    text += ':';
    putTwoDigits(text, time.second);
    return text;
}

const std::array<std::uint8_t, 28> DialCells{
    119, 120, 135, 136,                                      // hub
    19,  20,  27,  28,                                       // inner marks, row 1
    49,  65,  177, 193,                                      // column 1
    62,  78,  190, 206,                                      // column 14
    227, 228, 235, 236,                                      // row 14
    7,   8,   112, 128, 127, 143, 247, 248,                  // edge marks: top, left, right, bottom
};

const std::array<std::uint8_t, 60> SecondRing = makeSecondRing();

const std::array<EdgeMark, 4> EdgeMarks{{
    {{7, 8}, 59},
    {{112, 128}, 44},
    {{127, 143}, 14},
    {{247, 248}, 29},
}};

const std::array<HandCells, 60> MinuteHand = makeMinuteHand();

const std::array<HandCells, 36> HourHand{
    hand({40, 56, 72, 88, 104}),      hand({41, 57, 73, 88, 104}),      hand({58, 73, 89, 104}),
    hand({59, 74, 89, 105}),          hand({60, 75, 90, 105}),          hand({76, 90, 91, 105}),
    hand({91, 92, 105, 106}),         hand({107, 108, 109, 121, 122}),  hand({121, 122, 123, 124, 125}),
    hand({137, 138, 139, 140, 141}),  hand({137, 138, 155, 156, 157}),  hand({137, 154, 155, 172}),
    hand({153, 154, 171, 188}),       hand({153, 170, 187, 204}),       hand({153, 169, 186, 203}),
    hand({152, 169, 185, 202}),       hand({152, 168, 185, 201, 217}),  hand({152, 168, 184, 200, 216}),
    hand({151, 167, 183, 199, 215}),  hand({151, 167, 182, 198, 214}),  hand({150, 166, 181, 197}),
    hand({150, 165, 181, 196}),       hand({150, 165, 180, 195}),       hand({149, 150, 164, 179}),
    hand({134, 148, 149, 163}),       hand({133, 134, 146, 147, 148}),  hand({130, 131, 132, 133, 134}),
    hand({114, 115, 116, 117, 118}),  hand({98, 99, 100, 117, 118}),    hand({83, 84, 101, 102}),
    hand({67, 84, 85, 102}),          hand({51, 68, 85, 102}),          hand({52, 69, 85, 102}),
    hand({53, 69, 86, 102}),          hand({38, 54, 70, 87, 103}),      hand({39, 55, 71, 87, 103}),
};

int hourPosition(int hour, int minute) {
    const int third = minute <= 20 ? 0 : minute <= 40 ? 1 : 2;
    return 3 * (hour % 12) + third;
}

}  // namespace lampgrid

#include "app/form1.h"
#include "shows/clock_tables.h"
#include "shows/digit_fonts.h"

namespace lampgrid {

namespace {

void setCells(std::array<bool, kCells>& grid, std::span<const std::uint8_t> cells, bool lit) {
    for (std::uint8_t c : cells) grid[c] = lit;
}

// "HH:MM" from the time text of the tick.
std::string hoursAndMinutes(const std::string& text) { return text.substr(0, 5); }

}  // namespace

// The clocks start on a dark grid.
void Form1::Command29_Click() {
    setAllCells(false);
    startShow(4);
}

void Form1::Command30_Click() {
    setAllCells(false);
    startShow(5);
}

void Form1::Timer4_Timer() {
    // One reading serves the whole tick, so the picture and the label never
    // disagree across a second boundary.
    const std::string text = timeText(platform.clock.localTime());
    drawDigitalTime(controls.cell, text);
    controls.label2.text = hoursAndMinutes(text);
    Zapmat();
    if (MatrixOff == 1) setAllCells(false);
}

void Form1::Timer5_Timer() {
    const std::string text = timeText(platform.clock.localTime());
    const int s = 10 * (text[6] - '0') + (text[7] - '0');
    const int m = 10 * (text[3] - '0') + (text[4] - '0');
    const int h = 10 * (text[0] - '0') + (text[1] - '0');
    const int p = hourPosition(h, m);
    auto& grid = controls.cell;

    setCells(grid, DialCells, true);
    for (const EdgeMark& mark : EdgeMarks) setCells(grid, mark.cells, !mark.darkAt(s));

    // The clock remembers nothing: the previous positions follow from the
    // present time. A tick that was skipped leaves its cells lit.
    grid[static_cast<std::size_t>(secondDot((s + 59) % 60))] = false;
    setCells(grid, MinuteHand[static_cast<std::size_t>((m + 59) % 60)].view(), false);
    setCells(grid, HourHand[static_cast<std::size_t>((p + 35) % 36)].view(), false);

    grid[static_cast<std::size_t>(secondDot(s))] = true;
    setCells(grid, MinuteHand[static_cast<std::size_t>(m)].view(), true);
    setCells(grid, HourHand[static_cast<std::size_t>(p)].view(), true);

    controls.label2.text = hoursAndMinutes(text);
    Zapmat();
    if (MatrixOff == 1) setAllCells(false);
}

}  // namespace lampgrid

// What the LED board itself holds and shows, worked out from the bytes the
// program writes to the port: its two column latches, its row selector, how
// long each LED has been lit, and the picture of each complete scan. It
// knows the board's wiring only, never how the program drives it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "grid/grid.h"

namespace lampgrid {

class BoardModel {
public:
    // How many changes of the lit rows the model remembers for brightness():
    // at the refresh loop's five a row that is well over a second, and
    // changes at one instant take a single place.
    static constexpr std::size_t kHistory = 8192;

    BoardModel();

    // One write to the port, at time `ns` (monotonic, non-decreasing; an
    // earlier time is taken as the latest one seen). Addresses other than
    // the two registers are ignored.
    void write(std::uint32_t address, std::uint8_t value, std::int64_t ns);

    // Each LED's lit time over [nowNs - windowNs, nowNs], in ns. Time older
    // than the history reaches counts as dark.
    void litNs(std::int64_t windowNs, std::int64_t nowNs, std::array<std::int64_t, kCells>& out) const;
    // Each LED's lit time over [nowNs - windowNs, nowNs] as a fraction of
    // windowNs/16, capped at 1: a steadily scanned lit LED reads 1.
    void brightness(std::int64_t windowNs, std::int64_t nowNs, std::array<float, kCells>& out) const;

    // The picture of the last complete scan; bit (row * 16 + column), row 0
    // the top. A scan completes when the selector steps from the top row to
    // the bottom one; each row holds every LED lit for any time while it
    // was selected (not one lit only between two writes of one instant).
    const std::bitset<kCells>& lastScan() const { return lastScan_; }
    std::uint64_t scanCount() const { return scanCount_; }

    // The board's state now, for tests and for showing it.
    // When what the board shows last changed.
    std::int64_t latestChangeNs() const { return history_[newest_].ns; }
    int selectedRow() const { return row_; }
    std::uint8_t leftLatch() const { return left_; }
    std::uint8_t rightLatch() const { return right_; }

private:
    // From `ns` on, `row` shows `left` and `right` (until the next change).
    struct Change {
        std::int64_t ns;
        std::uint8_t row;
        std::uint8_t left;
        std::uint8_t right;
    };
    void record(std::int64_t ns);
    void markLit();

    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;  // the four lines the board sees
    std::uint8_t left_ = 0;
    std::uint8_t right_ = 0;
    int row_ = 15;              // no row step since power-up: (15 - 0) mod 16
    std::int64_t latestNs_ = 0;

    std::array<Change, kHistory> history_{};
    std::size_t newest_ = 0;    // index of the latest change
    std::size_t count_ = 0;     // changes held (at most kHistory)

    std::array<std::uint16_t, kSide> scan_{};  // the scan under way: bit c for column c
    std::bitset<kCells> lastScan_;
    std::uint64_t scanCount_ = 0;
};

}  // namespace lampgrid

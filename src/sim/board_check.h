// The check lampgrid-sim runs on every complete scan of the board when
// asked to (see docs/simulator.md).
#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>

#include "app/form1.h"
#include "platform/board/board_tap.h"

namespace lampgrid::sim {

// The board's own picture of each scan must be the frame the refresh loop
// scanned: values 1 lit, all else dark. A scan during which the frame
// changed shows rows of both, so only scans over an unchanged frame count;
// the frame is looked at on every port write, so a change undone within the
// scan still leaves that scan out.
class BoardCheck final : public BoardObserver {
public:
    // Each difference goes to `errors`, both pictures side by side.
    BoardCheck(const Form1& form, std::ostream& errors) : form_(form), errors_(errors) {}

    void scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) override;
    void boardWritten(std::int64_t ns) override;

    std::uint64_t checked() const { return checked_; }
    std::uint64_t failures() const { return failures_; }

private:
    // The current frame as the board should show it.
    std::bitset<kCells> frame() const;

    const Form1& form_;
    std::ostream& errors_;
    bool seen_ = false;     // a scan has completed before: the next one is whole
    bool changed_ = false;  // the frame changed since the last complete scan
    std::bitset<kCells> before_;
    std::uint64_t checked_ = 0;
    std::uint64_t failures_ = 0;
};

}  // namespace lampgrid::sim

// The one place every port write of the program passes on its way to the
// port, on both platforms: each write goes on unchanged, then into the model
// of the board, so the board can be shown, checked and sent elsewhere
// whether or not a hardware port is there.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "grid/grid.h"
#include "platform/platform.h"
#include "port/board_model.h"

namespace lampgrid {

// Told of every complete scan, on the thread that wrote to the port, right
// after the write that completed it. It must not write to the tap.
struct BoardObserver {
    virtual ~BoardObserver() = default;
    virtual void scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) = 0;
    // The same scan, with whether the refresh loop wrote all of its rows
    // from one picture (PortIo::scanWritten; true when it did not say). The
    // tap calls this one; by default it goes on to scanCompleted(), so only
    // observers that must never pass on a mixed scan look at `onePicture`.
    virtual void completedScan(const std::bitset<kCells>& picture, std::int64_t ns, bool onePicture) {
        (void)onePicture;
        scanCompleted(picture, ns);
    }
    // The refresh loop has ended ("LPT off"), at time `ns`.
    virtual void refreshStopped(std::int64_t /*ns*/) {}
    // Every write, after the model has taken it: the board may look different.
    virtual void boardWritten(std::int64_t ns) { (void)ns; }
};

class BoardTap final : public PortIo {
public:
    // `downstream` gets every write; `clock` gives the time of each.
    BoardTap(PortIo& downstream, Clock& clock);

    void write(std::uint32_t address, std::uint8_t value) override;
    void writeSequence(std::span<const PortWrite> writes) override;
    void scanWritten(bool onePicture) override;
    void refreshStopped() override;
    void outputSwitchedOn() override;

    // Observers are told in the order they were added; each must outlive
    // the tap or be removed first.
    void addObserver(BoardObserver* observer);
    void removeObserver(BoardObserver* observer);

    const BoardModel& model() const { return model_; }
    Clock& clock() { return clock_; }

    // The bundle `platform` with every port write passing through this tap.
    Platform wrap(const Platform& platform);

private:
    // The model takes a write that has gone down; observers hear of it.
    void take(std::uint32_t address, std::uint8_t value, std::int64_t ns);

    PortIo& downstream_;
    Clock& clock_;
    BoardModel model_;
    std::vector<BoardObserver*> observers_;
    // What the refresh said of the scan the board completes next: the board
    // completes a scan only when the next one begins.
    std::optional<bool> onePicture_;
};

}  // namespace lampgrid

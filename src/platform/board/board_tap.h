// The one place every port write of the program passes on its way to the
// port, on both platforms: each write goes on unchanged, then into the model
// of the board, so the board can be shown, checked and sent elsewhere
// whether or not a hardware port is there.
#pragma once

#include <bitset>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "grid/grid.h"
#include "platform/platform.h"
#include "port/board_model.h"

namespace lampgrid {

// Told of every complete scan, in the order of the writes: right after the
// write that completed it when the tap's own thread wrote it; at the next
// catchUp() on the tap's thread when another thread did (the board's refresh
// on a thread of its own). It must not write to the tap.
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

// Writes may come from more than one thread; the observers are told on the
// thread that made the tap, the window's.
class BoardTap final : public PortIo {
public:
    // `downstream` gets every write; `clock` gives the time of each.
    BoardTap(PortIo& downstream, Clock& clock);

    void write(std::uint32_t address, std::uint8_t value) override;
    void writeSequence(std::span<const PortWrite> writes) override;
    void scanWritten(bool onePicture) override;
    void refreshStopped() override;
    void outputSwitchedOn() override;
    // Tells the observers, in order, what other threads' writes did since.
    // Of a run of scans not told yet only the latest few are kept, and of
    // writes that completed nothing only the latest.
    void catchUp() override;

    // Observers are told in the order they were added; each must outlive
    // the tap or be removed first. On the tap's thread.
    void addObserver(BoardObserver* observer);
    void removeObserver(BoardObserver* observer);

    // The model, for a tap written by its own thread alone (the simulator).
    const BoardModel& model() const { return model_; }
    // The model as it stands, from any thread: `read(model)` runs while no
    // write can change it.
    template <typename Read>
    decltype(auto) readModel(Read&& read) const {
        std::lock_guard<std::mutex> hold(mutex_);
        return read(model_);
    }
    Clock& clock() { return clock_; }

    // The bundle `platform` with every port write passing through this tap.
    Platform wrap(const Platform& platform);

    // Scans of other threads kept for the observers at most, until catchUp().
    static constexpr std::size_t kHeldScans = 4;

private:
    // What the observers are to hear of one write, or of the refresh's end.
    struct Told {
        enum class Kind { Written, Stopped } kind = Kind::Written;
        std::int64_t ns = 0;
        bool completed = false;
        bool onePicture = true;
        std::bitset<kCells> picture;
    };
    // The model takes a write that has gone down; the observers' news of it
    // is queued. Under the lock.
    void take(std::uint32_t address, std::uint8_t value, std::int64_t ns);
    void queue(Told told);
    // On the tap's thread: tells what is queued, without the lock.
    void tell();

    PortIo& downstream_;
    Clock& clock_;
    const std::thread::id home_;
    mutable std::mutex mutex_;
    BoardModel model_;
    std::vector<Told> told_;
    std::size_t heldScans_ = 0;
    std::vector<BoardObserver*> observers_;
    // What the refresh said of the scan the board completes next: the board
    // completes a scan only when the next one begins.
    std::optional<bool> onePicture_;
};

}  // namespace lampgrid

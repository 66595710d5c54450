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

// Writes may come from more than one thread. Each goes down at once, in
// order; the model takes them, and the observers hear of them, on the thread
// that made the tap (the window's): at once for that thread's own writes, at
// the next catchUp() for another's (the board's refresh on a thread of its
// own), which therefore never waits for the model or an observer.
class BoardTap final : public PortIo {
public:
    // `downstream` gets every write; `clock` gives the time of each.
    BoardTap(PortIo& downstream, Clock& clock);

    void write(std::uint32_t address, std::uint8_t value) override;
    void writeSequence(std::span<const PortWrite> writes) override;
    void scanWritten(bool onePicture) override;
    void refreshStopped() override;
    void outputSwitchedOn() override;
    // On the tap's thread: the model takes what other threads wrote since,
    // and the observers are told, in order. Of a run of scans not told yet
    // only the latest kHeldScans are told, and of writes that completed
    // nothing only the latest. Elsewhere it does nothing.
    void catchUp() override;

    // Observers are told in the order they were added; each must outlive
    // the tap or be removed first. On the tap's thread.
    void addObserver(BoardObserver* observer);
    void removeObserver(BoardObserver* observer);

    // The model, for a tap written by its own thread alone (the simulator).
    const BoardModel& model() const { return model_; }
    // The model with every write so far taken, on the tap's thread:
    // `read(model)` gets it after catchUp().
    template <typename Read>
    decltype(auto) readModel(Read&& read) {
        catchUp();
        return read(static_cast<const BoardModel&>(model_));
    }
    Clock& clock() { return clock_; }

    // The bundle `platform` with every port write passing through this tap.
    Platform wrap(const Platform& platform);

    // Scans of other threads told at most at one catchUp().
    static constexpr std::size_t kHeldScans = 4;
    // Writes of other threads kept for the model at most until catchUp(),
    // some four seconds of the refresh: beyond them the oldest half is let
    // go, and the model finds the board again at the next row.
    static constexpr std::size_t kHeldWrites = std::size_t{1} << 16;

private:
    // One write that went down, or what the refresh said, in order.
    struct Sent {
        enum class Kind : std::uint8_t { Write, ScanWritten, Stopped } kind = Kind::Write;
        std::uint8_t value = 0;
        bool onePicture = true;
        std::uint32_t address = 0;
        std::int64_t ns = 0;
    };
    // What the observers are to hear of one write, or of the refresh's end.
    struct Told {
        enum class Kind { Written, Stopped } kind = Kind::Written;
        std::int64_t ns = 0;
        bool completed = false;
        bool onePicture = true;
        std::bitset<kCells> picture;
    };
    // Under the lock: what went down joins the backlog.
    void keep(const Sent& sent);
    // On the tap's thread, from here on: the model takes the backlog, and
    // the observers' news of it is queued, then told.
    void take(const Sent& sent);
    void queue(Told told);
    void tell();

    PortIo& downstream_;
    Clock& clock_;
    const std::thread::id home_;
    std::mutex mutex_;  // the order of the writes, and the backlog
    std::vector<Sent> backlog_;

    BoardModel model_;
    std::vector<Told> told_;
    std::size_t heldScans_ = 0;
    bool telling_ = false;
    std::vector<BoardObserver*> observers_;
    // What the refresh said of the scan the board completes next: the board
    // completes a scan only when the next one begins.
    std::optional<bool> onePicture_;
};

}  // namespace lampgrid

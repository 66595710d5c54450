#include "platform/board/board_tap.h"

#include <algorithm>

namespace lampgrid {

BoardTap::BoardTap(PortIo& downstream, Clock& clock) : downstream_(downstream), clock_(clock) {}

void BoardTap::write(std::uint32_t address, std::uint8_t value) {
    downstream_.write(address, value);
    take(address, value, clock_.monotonicNs());
}

// The sequence goes down whole, so that the port can keep it together; its
// writes follow one another within microseconds and share one time.
void BoardTap::writeSequence(std::span<const PortWrite> writes) {
    downstream_.writeSequence(writes);
    const std::int64_t ns = clock_.monotonicNs();
    for (const PortWrite& w : writes) take(w.address, w.value, ns);
}

void BoardTap::take(std::uint32_t address, std::uint8_t value, std::int64_t ns) {
    const std::uint64_t before = model_.scanCount();
    model_.write(address, value, ns);
    const bool completed = model_.scanCount() != before;
    const bool onePicture = !completed || onePicture_.value_or(true);
    if (completed) onePicture_.reset();
    for (BoardObserver* o : observers_) {
        if (completed) o->completedScan(model_.lastScan(), ns, onePicture);
        o->boardWritten(ns);
    }
}

void BoardTap::scanWritten(bool onePicture) {
    downstream_.scanWritten(onePicture);
    onePicture_ = onePicture;
}

// The port below may have been given up after a failure and wants to know
// when it is worth trying again.
void BoardTap::outputSwitchedOn() { downstream_.outputSwitchedOn(); }

void BoardTap::refreshStopped() {
    downstream_.refreshStopped();
    const std::int64_t ns = clock_.monotonicNs();
    for (BoardObserver* o : observers_) o->refreshStopped(ns);
}

void BoardTap::addObserver(BoardObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void BoardTap::removeObserver(BoardObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

Platform BoardTap::wrap(const Platform& p) {
    return p.with(static_cast<PortIo&>(*this));
}

}  // namespace lampgrid

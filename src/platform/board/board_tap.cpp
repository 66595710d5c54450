#include "platform/board/board_tap.h"

#include <algorithm>

namespace lampgrid {

BoardTap::BoardTap(PortIo& downstream, Clock& clock)
    : downstream_(downstream), clock_(clock), home_(std::this_thread::get_id()) {}

void BoardTap::write(std::uint32_t address, std::uint8_t value) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        downstream_.write(address, value);
        take(address, value, clock_.monotonicNs());
    }
    tell();
}

// The sequence goes down whole, so that the port can keep it together; its
// writes follow one another within microseconds and share one time.
void BoardTap::writeSequence(std::span<const PortWrite> writes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        downstream_.writeSequence(writes);
        const std::int64_t ns = clock_.monotonicNs();
        for (const PortWrite& w : writes) take(w.address, w.value, ns);
    }
    tell();
}

void BoardTap::take(std::uint32_t address, std::uint8_t value, std::int64_t ns) {
    const std::uint64_t before = model_.scanCount();
    model_.write(address, value, ns);
    Told told;
    told.ns = ns;
    told.completed = model_.scanCount() != before;
    if (told.completed) {
        told.onePicture = onePicture_.value_or(true);
        told.picture = model_.lastScan();
        onePicture_.reset();
    }
    queue(told);
}

void BoardTap::queue(Told told) {
    // A write that completed nothing only says the board may look different:
    // one such after another is one.
    if (!told.completed && told.kind == Told::Kind::Written && !told_.empty()) {
        Told& last = told_.back();
        if (last.kind == Told::Kind::Written && !last.completed) {
            last.ns = told.ns;
            return;
        }
    }
    if (told.completed && ++heldScans_ > kHeldScans) {
        // The window's thread is held up: the oldest scan is past news.
        const auto oldest = std::find_if(told_.begin(), told_.end(), [](const Told& t) { return t.completed; });
        if (oldest != told_.end()) {
            oldest->completed = false;
            --heldScans_;
        }
    }
    told_.push_back(told);
}

void BoardTap::tell() {
    if (std::this_thread::get_id() != home_) return;
    std::vector<Told> now;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (told_.empty()) {
                // The queue keeps its room for the next write.
                if (told_.capacity() < now.capacity()) told_.swap(now);
                return;
            }
            now.swap(told_);
            heldScans_ = 0;
        }
        for (const Told& t : now)
            for (BoardObserver* o : observers_) {
                if (t.kind == Told::Kind::Stopped) {
                    o->refreshStopped(t.ns);
                    continue;
                }
                if (t.completed) o->completedScan(t.picture, t.ns, t.onePicture);
                o->boardWritten(t.ns);
            }
        now.clear();
    }
}

void BoardTap::catchUp() { tell(); }

void BoardTap::scanWritten(bool onePicture) {
    std::lock_guard<std::mutex> hold(mutex_);
    downstream_.scanWritten(onePicture);
    onePicture_ = onePicture;
}

// The port below may have been given up after a failure and wants to know
// when it is worth trying again.
void BoardTap::outputSwitchedOn() { downstream_.outputSwitchedOn(); }

void BoardTap::refreshStopped() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        downstream_.refreshStopped();
        Told told;
        told.kind = Told::Kind::Stopped;
        told.ns = clock_.monotonicNs();
        queue(told);
    }
    tell();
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

#include "platform/board/board_tap.h"

#include <algorithm>

namespace lampgrid {

BoardTap::BoardTap(PortIo& downstream, Clock& clock)
    : downstream_(downstream), clock_(clock), home_(std::this_thread::get_id()) {}

void BoardTap::write(std::uint32_t address, std::uint8_t value) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        downstream_.write(address, value);
        keep({Sent::Kind::Write, value, true, address, clock_.monotonicNs()});
    }
    catchUp();
}

// The sequence goes down whole, so that the port can keep it together; its
// writes follow one another within microseconds and share one time.
void BoardTap::writeSequence(std::span<const PortWrite> writes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        downstream_.writeSequence(writes);
        const std::int64_t ns = clock_.monotonicNs();
        for (const PortWrite& w : writes) keep({Sent::Kind::Write, w.value, true, w.address, ns});
    }
    catchUp();
}

void BoardTap::scanWritten(bool onePicture) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        downstream_.scanWritten(onePicture);
        keep({Sent::Kind::ScanWritten, 0, onePicture, 0, 0});
    }
    catchUp();
}

void BoardTap::refreshStopped() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        downstream_.refreshStopped();
        keep({Sent::Kind::Stopped, 0, true, 0, clock_.monotonicNs()});
    }
    catchUp();
}

// The port below may have been given up after a failure and wants to know
// when it is worth trying again.
void BoardTap::outputSwitchedOn() { downstream_.outputSwitchedOn(); }

void BoardTap::keep(const Sent& sent) {
    if (backlog_.size() >= kHeldWrites)
        backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<std::ptrdiff_t>(kHeldWrites / 2));
    backlog_.push_back(sent);
}

void BoardTap::catchUp() {
    if (std::this_thread::get_id() != home_) return;
    std::vector<Sent> batch;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        batch.swap(backlog_);
    }
    for (const Sent& s : batch) take(s);
    {
        // The backlog keeps its room for the next writes.
        std::lock_guard<std::mutex> hold(mutex_);
        batch.clear();
        if (backlog_.empty() && backlog_.capacity() < batch.capacity()) backlog_.swap(batch);
    }
    tell();
}

void BoardTap::take(const Sent& sent) {
    if (sent.kind == Sent::Kind::ScanWritten) {
        onePicture_ = sent.onePicture;
        return;
    }
    Told told;
    told.ns = sent.ns;
    if (sent.kind == Sent::Kind::Stopped) {
        told.kind = Told::Kind::Stopped;
        queue(told);
        return;
    }
    const std::uint64_t before = model_.scanCount();
    model_.write(sent.address, sent.value, sent.ns);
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
        // The window's thread was held up: the oldest scan is past news.
        const auto oldest = std::find_if(told_.begin(), told_.end(), [](const Told& t) { return t.completed; });
        if (oldest != told_.end()) {
            oldest->completed = false;
            --heldScans_;
        }
    }
    told_.push_back(told);
}

// Observers may switch the refresh off, which catches up again: that only
// queues, and what it queued is told here, after what came before it.
void BoardTap::tell() {
    if (telling_) return;
    telling_ = true;
    std::vector<Told> now;
    while (!told_.empty()) {
        now.swap(told_);
        heldScans_ = 0;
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
        if (told_.empty() && told_.capacity() < now.capacity()) told_.swap(now);
    }
    telling_ = false;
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

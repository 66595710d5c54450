/*
 * Turns datagram payloads from several input streams into a bounded queue of pictures and one
 * latest sound. A stream is addressed by its position in the order of adding; deliver() feeds it a
 * payload, and a finished picture waits until takePictures() empties the queue. One mutex guards
 * the streams, the queue and the sound, while a separate flag keeps wake-ups to one per emptying
 * of the queue.
 */
#include "platform/inputs/network_receivers.h"

namespace lampgrid::inputs {

NetworkReceivers::NetworkReceivers(std::function<void()> wake) : wake_(std::move(wake)) {}

bool NetworkReceivers::add(const std::string& url, std::string& error) {
    ParsedInput parsed = parseInputUrl(url);
    if (!parsed.spec) {
        error = parsed.error;
        return false;
    }
    std::lock_guard lock(mutex_);
    streams_.emplace_back(std::move(*parsed.spec));
    // Grows in step with streams_, so one index serves both lists.
    retired_.push_back(false);
    return true;
}

std::size_t NetworkReceivers::size() const {
    std::lock_guard lock(mutex_);
    return streams_.size();
}

// Only marks the stream: erasing it would shift the indices of those after it. An index out of
// range is ignored.
void NetworkReceivers::retire(std::size_t index) {
    std::lock_guard lock(mutex_);
    if (index < retired_.size()) retired_[index] = true;
}

std::vector<InputSpec> NetworkReceivers::specs() const {
    std::lock_guard lock(mutex_);
    std::vector<InputSpec> out;
    for (const InputStream& s : streams_) out.push_back(s.spec());
    return out;
}

// The caller must hold mutex_. When kMostWaiting pictures wait already, the oldest makes room, so
// a slow reader loses old pictures rather than new ones.
void NetworkReceivers::queue(const outputs::ScanPicture& picture, std::int64_t ns) {
    ReceivedPicture p;
    for (int c = 0; c < kCells; ++c) p.cells[static_cast<std::size_t>(c)] = picture.test(static_cast<std::size_t>(c)) ? 1 : 0;
    p.ns = ns;
    if (waiting_.size() >= kMostWaiting) waiting_.pop_front();
    waiting_.push_back(p);
}

// True when the payload completed a picture or a sound; false for an unknown or retired index too.
bool NetworkReceivers::deliver(std::size_t index, std::span<const std::uint8_t> payload, std::int64_t ns,
                               const std::string& from) {
    bool ready = false;
    {
        std::lock_guard lock(mutex_);
        if (index >= streams_.size() || retired_[index]) return false;
        InputStream& s = streams_[index];
        switch (s.feed(payload, ns, from)) {
        case InputStream::Fed::Picture:
            queue(s.picture(), ns);
            ready = true;
            break;
        case InputStream::Fed::Sound: {
            ReceivedSound sound;
            sound.bands = s.sound().fftResult;
            sound.level = s.sound().sampleSmth;
            sound.peak = s.sound().samplePeak != 0;
            sound.ns = ns;
            sound_ = sound;
            return true;  // the spectrum looks at it at its own step
        }
        default: break;
        }
    }
    // Called after the lock is released, so that wake_ may itself call takePictures(). If three
    // pictures arrive before that call, only the first wakes.
    if (ready && wake_ && !woken_.exchange(true)) wake_();
    return ready;
}

std::size_t NetworkReceivers::pictureInputs() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t i = 0; i < streams_.size(); ++i) n += !retired_[i] && streams_[i].spec().kind != Kind::WledAudio;
    return n;
}

std::vector<ReceivedPicture> NetworkReceivers::takePictures() {
    std::lock_guard lock(mutex_);
    // Reset before the queue is emptied, under the same lock, so a picture queued afterwards wakes
    // again.
    woken_ = false;
    std::vector<ReceivedPicture> out(waiting_.begin(), waiting_.end());
    waiting_.clear();
    return out;
}

// Pictures queued here do not call wake_; the result tells the caller that some are waiting.
bool NetworkReceivers::expire(std::int64_t ns) {
    std::lock_guard lock(mutex_);
    bool any = false;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        InputStream& s = streams_[i];
        if (retired_[i] || s.spec().kind == Kind::WledAudio || !s.expire(ns)) continue;
        queue(s.picture(), ns);
        any = true;
    }
    return any;
}

std::string NetworkReceivers::describe(std::int64_t ns) {
    std::lock_guard lock(mutex_);
    std::string line;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        if (retired_[i] || streams_[i].spec().kind == Kind::WledAudio) continue;
        line += (line.empty() ? "" : " | ") + streams_[i].describe(ns);
    }
    return line;
}

bool NetworkReceivers::soundInput() const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < streams_.size(); ++i)
        if (!retired_[i] && streams_[i].spec().kind == Kind::WledAudio) return true;
    return false;
}

std::optional<ReceivedSound> NetworkReceivers::latestSound() {
    std::lock_guard lock(mutex_);
    // The sound stays in place, so repeated calls return the same one until another arrives; its
    // ns tells its age.
    return sound_;
}

std::string NetworkReceivers::describeSound(std::int64_t ns) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < streams_.size(); ++i)
        if (!retired_[i] && streams_[i].spec().kind == Kind::WledAudio) return streams_[i].describe(ns);
    return {};
}

// Retired streams still count, so retiring one does not lower the total.
std::uint64_t NetworkReceivers::taken() const {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    for (const InputStream& s : streams_) n += s.taken();
    return n;
}

std::uint64_t NetworkReceivers::dropped() const {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    for (const InputStream& s : streams_) n += s.dropped();
    return n;
}

}  // namespace lampgrid::inputs

/*
 * Sends queued frames one at a time on a QThread, which also makes, opens and uses the transport.
 * hand() puts a frame in queue_ and wakes run(), which takes it out, sends its packets without
 * holding mutex_ and then signals idle_, on which drain() waits. Failures and notes come back
 * through strings guarded by mutex_, each with an atomic flag, until takeFailure() or takeNote()
 * fetches them. No frame leaves before start() or startInBackground() has run, and drain() has to
 * come before destruction if waiting frames matter.
 */
#include "platform/outputs/packet_sender.h"

#include <QThread>

#include <algorithm>
#include <utility>

namespace lampgrid::outputs {

PacketSender::PacketSender(MakeTransport make, std::size_t maxPending)
    : make_(std::move(make)), maxPending_(maxPending) {}

PacketSender::~PacketSender() {
    {
        // What drain() did not send in its time is given up, so that a
        // stalled device cannot hold the program's end.
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_) thread_->wait();
}

std::string PacketSender::start() {
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    // A QThread, not a std::thread: Qt's sockets and serial ports want an
    // event dispatcher in the thread that uses them, and QThread gives one.
    thread_.reset(QThread::create([this, &opened] { run(&opened); }));
    thread_->start();
    const std::string why = result.get();
    if (!why.empty()) thread_->wait();
    return why;
}

void PacketSender::startInBackground() {
    thread_.reset(QThread::create([this] { run(nullptr); }));
    thread_->start();
}

void PacketSender::run(std::promise<std::string>* opened) {
    std::unique_ptr<Transport> transport = make_();
    if (const std::string why = transport->open(); !why.empty()) {
        std::lock_guard lock(mutex_);
        dead_ = true;
        ended_ = true;
        queue_.clear();
        // start() gets the reason through the promise; with no caller waiting, it is left for
        // takeFailure() instead, so it is told once either way.
        if (opened) {
            opened->set_value(why);
        } else {
            failure_ = why;
            failed_ = true;
        }
        idle_.notify_all();
        return;
    }
    if (opened) opened->set_value({});
    for (;;) {
        Frame frame;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [this] { return stop_ || !queue_.empty(); };
            if (!transport->wantsPoll()) {
                wake_.wait(lock, ready);
            } else if (!wake_.wait_for(lock, kPollInterval, ready)) {
                // takeNoteOf() locks mutex_ itself, so keeping the lock here would deadlock;
                // without it, hand() can also queue a frame while poll() works.
                lock.unlock();
                transport->poll();
                takeNoteOf(*transport);
                continue;
            }
            if (queue_.empty()) return;  // stopping, and everything went
            frame = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock as the pop, or drain() could find the queue empty and report
            // everything sent while this frame is still in flight.
            busy_ = true;
        }
        std::string why;
        // The first packet that fails ends its frame: the rest are skipped and sent_ does not
        // count it.
        for (const Packet& p : frame.packets) {
            why = transport->send(p);
            if (!why.empty()) break;
        }
        takeNoteOf(*transport);
        std::lock_guard lock(mutex_);
        busy_ = false;
        if (why.empty()) {
            ++sent_;
            inFailureRun_ = false;
        } else {
            // One message for a run of failures; a success ends the run.
            if (!inFailureRun_) {
                // Sends that fail, fail, succeed and fail again give two messages, for the first
                // and the fourth.
                inFailureRun_ = true;
                failure_ = why;
                failed_ = true;
            }
            if (transport->failureIsFinal()) {
                dead_ = true;
                ended_ = true;
                queue_.clear();
            }
        }
        idle_.notify_all();
        if (dead_) return;
    }
}

void PacketSender::hand(std::vector<Packet> packets, bool mustGo) {
    if (packets.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (dead_ || stop_) return;
        if (maxPending_ != 0) {
            // Newer pictures make older ones worthless: drop the oldest that may go.
            while (queue_.size() >= maxPending_) {
                // With a limit of 2 and a switch-off and picture A waiting, picture B pushes out A
                // and the switch-off stays. If every waiting frame must go, nothing is dropped and
                // the queue grows past the limit.
                auto victim = std::find_if(queue_.begin(), queue_.end(), [](const Frame& f) { return !f.mustGo; });
                if (victim == queue_.end()) break;
                queue_.erase(victim);
                ++dropped_;
            }
        }
        queue_.push_back(Frame{std::move(packets), mustGo});
    }
    wake_.notify_one();
}

void PacketSender::takeNoteOf(Transport& transport) {
    std::string note = transport.takeNote();
    if (note.empty()) return;
    std::lock_guard lock(mutex_);
    note_ = note_.empty() ? std::move(note) : note_ + "; " + note;
    noted_ = true;
}

std::string PacketSender::takeNote() {
    // Reading the flag first spares the caller the lock while there is nothing to fetch.
    if (!noted_.load()) return {};
    std::lock_guard lock(mutex_);
    noted_ = false;
    return std::exchange(note_, std::string());
}

std::string PacketSender::takeFailure() {
    if (!failed_.load()) return {};
    std::lock_guard lock(mutex_);
    failed_ = false;
    return std::exchange(failure_, std::string());
}

bool PacketSender::drain(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // A dead transport also ends the wait with true, since its queue was cleared; false means the
    // deadline came first.
    return idle_.wait_until(lock, deadline, [this] { return dead_ || (queue_.empty() && !busy_); });
}

}  // namespace lampgrid::outputs

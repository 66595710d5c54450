// Ships one output's packets from a thread of its own, so that neither the
// refresh loop nor any other handler ever waits on the network or a device.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outputs/output_stream.h"

class QThread;

namespace lampgrid::outputs {

// Where the packets go. Made, opened and used on the sender's thread only.
class Transport {
public:
    virtual ~Transport() = default;
    // Empty when it is open, else why not (one line for the user).
    virtual std::string open() = 0;
    // Empty when the packet went, else why not.
    virtual std::string send(const Packet& packet) = 0;
    // Whether a failure to send ends the output (a device that went away)
    // rather than passing (a network that may come back).
    virtual bool failureIsFinal() const = 0;
    // Whether the transport has work of its own between packets (a question
    // waiting for its answer): then poll() is called about every
    // kPollInterval while no packet comes.
    virtual bool wantsPoll() const { return false; }
    virtual void poll() {}
    // What the transport found out that the user should hear of, once; empty
    // when nothing.
    virtual std::string takeNote() { return {}; }
};

inline constexpr std::chrono::milliseconds kPollInterval{50};

class PacketSender {
public:
    using MakeTransport = std::function<std::unique_ptr<Transport>()>;

    // `maxPending`: how many frames may wait; when more come, the oldest
    // that may be dropped is (0: no limit, for the simulator's exact record).
    PacketSender(MakeTransport make, std::size_t maxPending);
    // Ends the thread once the frame in flight has gone; what still waits
    // is dropped (drain() first to send it).
    ~PacketSender();
    PacketSender(const PacketSender&) = delete;
    PacketSender& operator=(const PacketSender&) = delete;

    // Starts the thread and opens the transport there; empty when it is open,
    // else why not (the sender then takes nothing).
    std::string start();
    // The same without waiting: a failure to open comes by takeFailure(),
    // and the sender has ended() then.
    void startInBackground();
    // Whether the transport failed for good (or never opened).
    bool ended() const { return ended_.load(); }

    // Queues a frame's packets and returns at once. A frame that `mustGo`
    // (a switch-off) is never dropped for a later one.
    void hand(std::vector<Packet> packets, bool mustGo = false);

    // A failure seen on the thread since the last call, once; empty if none.
    std::string takeFailure();
    // What the transport had to say since the last call, once; empty if nothing.
    std::string takeNote();
    // Waits until everything handed has been sent, at most until `deadline`.
    // True when nothing is left.
    bool drain(std::chrono::steady_clock::time_point deadline);

    std::uint64_t sentFrames() const { return sent_.load(); }
    std::uint64_t droppedFrames() const { return dropped_.load(); }

private:
    struct Frame {
        std::vector<Packet> packets;
        bool mustGo = false;
    };
    void run(std::promise<std::string>* opened);
    void takeNoteOf(Transport& transport);

    MakeTransport make_;
    const std::size_t maxPending_;
    std::unique_ptr<QThread> thread_;

    std::mutex mutex_;
    std::condition_variable wake_;     // the thread: work or stop
    std::condition_variable idle_;     // drain(): nothing in flight
    std::deque<Frame> queue_;
    bool busy_ = false;                // a frame is being sent
    bool stop_ = false;
    bool dead_ = false;                // the transport failed for good
    bool inFailureRun_ = false;       // no message until a send succeeds again
    std::string failure_;             // the message not yet taken
    std::atomic<bool> failed_{false};
    std::string note_;                // the transport's note not yet taken
    std::atomic<bool> noted_{false};
    std::atomic<bool> ended_{false};

    std::atomic<std::uint64_t> sent_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace lampgrid::outputs

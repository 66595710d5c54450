// Real-time scheduling for the thread that runs the board's refresh loop,
// while the output is on. On a machine with every core busy an ordinary
// thread waits its turn for milliseconds after its sleep ends, and the rows
// flicker; a real-time thread is woken at once. It is asked for the way
// desktop sound servers ask: directly where the limits allow it
// (RLIMIT_RTPRIO, or root), else from RealtimeKit on the system bus.
//
// A real-time thread that never sleeps would starve the machine, so
// RLIMIT_RTTIME bounds the CPU time it may take without sleeping. The row
// waits sleep every millisecond; what runs longer is a handler nested in a
// wait (a Load of a big file is a second of CPU). When the soft limit is hit
// the kernel's SIGXCPU hands the thread back to ordinary scheduling, so the
// handler finishes as any program's work would, and the next wait takes
// real time back. A thread still real-time at the hard limit is killed by
// the kernel: that is the runaway the limit exists for.
#pragma once

#include <functional>
#include <string>

namespace lampgrid {

class RealtimeScheduling {
public:
    // The priority asked for: RealtimeKit grants up to 20 by default; the
    // sound servers take 5 to 20.
    static constexpr int kPriority = 10;
    // CPU time without sleeping that ends real-time (soft) or the program
    // (hard); RealtimeKit refuses a hard limit above 200 ms.
    static constexpr long kSoftLimitUs = 100'000;
    static constexpr long kHardLimitUs = 200'000;

    enum class Grant { None, Direct, RealtimeKit };

    explicit RealtimeScheduling(std::function<void(const std::string&)> report);
    ~RealtimeScheduling();
    RealtimeScheduling(const RealtimeScheduling&) = delete;
    RealtimeScheduling& operator=(const RealtimeScheduling&) = delete;

    // The output is switched on (the calling thread runs the refresh loop)
    // or off.
    void want(bool on);
    // In every wait: takes real time back once the kernel's limit has taken
    // it away.
    void keep() {
        if (wanted_ && lost()) regain();
    }
    bool held() const { return wanted_ && grant_ != Grant::None && !lost(); }
    Grant grant() const { return grant_; }

private:
    static bool lost();
    void regain();
    Grant acquire();
    void release();

    std::function<void(const std::string&)> report_;
    bool wanted_ = false;
    bool reported_ = false;
    Grant grant_ = Grant::None;
    // RealtimeKit limits how often it may be asked; after a refusal it is
    // not asked again during this stretch of output.
    bool kitRefused_ = false;
};

}  // namespace lampgrid

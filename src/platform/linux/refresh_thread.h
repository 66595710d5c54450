// The board's refresh on a thread of its own. The window's thread may be held
// for seconds (a file dialog, a message box, a long Load): the scans go on
// meanwhile, from the picture the window's thread published last, with the
// same row waits, the same real-time scheduling and, below the port, the same
// watchdog as the window's own loop has.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

class QObject;

namespace lampgrid {

class RefreshThread final : public BoardRefresh {
public:
    using Report = std::function<void(const std::string&)>;

    // `report` is told, once, when real-time scheduling cannot be had.
    explicit RefreshThread(Report report);
    ~RefreshThread() override;
    RefreshThread(const RefreshThread&) = delete;
    RefreshThread& operator=(const RefreshThread&) = delete;

    // On the window's thread, which must have Qt's event loop. The picture
    // is published before every event that thread handles, and before it
    // sleeps: whatever a handler changed is on the board from the next scan
    // on, and a frame half written is never published.
    void start(PortIo& port, std::function<ScanRows()> picture) override;
    void stop() override;

    // Asked before every row: true once the port takes no writes any more
    // (the program is ending), and the scans then end without another word.
    void setHalted(std::function<bool()> halted) { halted_ = std::move(halted); }

    bool running() const { return thread_.joinable(); }
    // Scans written whole since the start.
    std::uint64_t scans() const { return scans_.load(std::memory_order_relaxed); }

private:
    void publish();
    void run();
    void handOver();

    Report report_;
    std::function<bool()> halted_;
    // The window's thread's: where it hears of the scans, and how it
    // publishes before its events.
    std::unique_ptr<QObject> context_;
    PortIo* port_ = nullptr;
    std::function<ScanRows()> picture_;
    ScanRows published_{};

    std::mutex latestMutex_;
    ScanRows latest_{};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> handOverPosted_{false};
    std::atomic<std::uint64_t> scans_{0};
    std::thread thread_;
};

}  // namespace lampgrid

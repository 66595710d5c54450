// The LED board's port through the kernel's parallel-port driver (ppdev).
// Only the data register (888) and the control register (890) are reached;
// nothing needs root, only read-write access to the device node.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "port/board_protocol.h"

namespace lampgrid {

// The system calls the port is made of, so that a test can stand in for the
// kernel and watch exactly what reaches it.
class PpdevDevice {
public:
    virtual ~PpdevDevice() = default;
    // A descriptor, or -1 with errno set, like open(2).
    virtual int open(const char* path) = 0;
    // Like ioctl(2): 0 on success, -1 with errno set.
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void close(int fd) = 0;
    // The one line said when the port cannot be used (portUnavailableMessage
    // for the kernel's driver).
    virtual std::string unavailableMessage(const std::string& path, const std::string& step, int error) const;
    // Whether releasing and closing are system calls alone, safe in a signal
    // handler, so that the way out of the program may hand the port back.
    // Where not, it stays held (and dark) until the process has ended.
    virtual bool closesFromASignal() const { return true; }
};

// The real calls.
PpdevDevice& systemPpdevDevice();

// The device node to open: LAMPGRID_PORT when set, else /dev/parport0.
std::string ppdevPath();

// The lines a control byte drives through ppdev. The board listens to the
// four output lines (strobe, autofeed, init, select) only. ppdev would take
// bit 5 as a request to turn the data lines round to input, which the board
// never wants and which floods the kernel log, so the upper bits never go
// down: 247 becomes 7 and 251 becomes 11.
constexpr std::uint8_t ppdevControlLines(std::uint8_t value) { return static_cast<std::uint8_t>(value & 0x0F); }

// The one line said when the port cannot be used: device, reason, fix.
std::string portUnavailableMessage(const std::string& path, const std::string& step, int error);
// The one line said when a port that worked fails: what failed, and what
// the port does about it.
std::string portWriteFailedMessage(const std::string& path, int error);

// What the port has put on the board, in memory shared with the board's
// supervisor (board_supervisor.h), which watches it from its own process: a
// row lit for longer than a limit while no write comes (the window's process
// dying, or held up altogether) is darkened from there.
struct SharedBoardState {
    std::atomic<std::int64_t> litSinceNs{0};  // when the lit row went up
    std::atomic<std::uint32_t> lit{0};
    std::atomic<std::uint32_t> rows{0};        // rows lit so far: the supervisor's futex word
    std::atomic<std::uint32_t> watcherAsleep{0};
    // Set by the window when the descriptor it was handed is no parallel port
    // in its process (a stand-in for one that does not carry over exec): it
    // opens the port itself, and the supervisor leaves the port alone.
    std::atomic<std::uint32_t> standAside{0};
};

// A lock that a signal handler may try: one atomic flag, nothing else. The
// port holds it for one write, or one row's few writes, at a time, so a thread
// that finds it taken yields a little, then sleeps in short steps, which lets
// a holder of lower real-time priority on the same core finish.
class PortLock {
public:
    void lock();
    bool try_lock() { return !held_.test_and_set(std::memory_order_acquire); }
    void unlock() { held_.clear(std::memory_order_release); }

private:
    std::atomic_flag held_ = ATOMIC_FLAG_INIT;
};

class PpdevPort final : public PortIo {
public:
    using Report = std::function<void(const std::string& line)>;

    // How long one row may stay lit before the watchdog darkens the board.
    // The refresh loop lights the next row every 1 ms while it runs; the
    // board's LEDs take their multiplexed current for a few milliseconds,
    // not for as long as a dialog stays open.
    static constexpr std::int64_t kRowLimitNs = 4'000'000;
    // How often a port whose writes failed is tried again.
    static constexpr std::int64_t kRetryNs = 1'000'000'000;

    // The device is opened and claimed at the first write, not before:
    // claiming makes the kernel set the control lines to its own idea of a
    // resting state, which the board would take as a command, so that
    // happens only when the program's own bytes follow at once. When the
    // port cannot be had, `report` is told once and every write goes nowhere
    // until outputSwitchedOn(). With `watchdog`, a thread of the port's own
    // clears the column registers whenever one row has been lit for longer
    // than kRowLimitNs, whatever the writing thread is doing meanwhile.
    PpdevPort(PpdevDevice& device, std::string path, Report report, bool watchdog = false);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    // Takes over a descriptor of the port that is open and claimed already
    // (by the board's supervisor, which keeps the claim): the first write
    // uses it rather than opening the device. Before the first write.
    void adoptClaimed(int fd);
    // Keeps `shared` up to date with what the board shows, for the
    // supervisor. Before the first write.
    void shareState(SharedBoardState* shared) { shared_ = shared; }

    // Opens and claims the port now, unless that was tried already.
    bool open();
    bool isOpen() const { return fd_.load() >= 0; }
    const std::string& path() const { return path_; }
    // Whether the column registers may hold a lit row.
    bool lit() const { return lit_.load(); }

    // Addresses other than the two registers are ignored. Safe to call
    // while the watchdog runs; from one thread at a time.
    void write(std::uint32_t address, std::uint8_t value) override;
    // Under one hold of the lock: the watchdog never writes among them.
    void writeSequence(std::span<const PortWrite> writes) override;

    // A port given up, or never had, is opened again at the next write.
    // After a failed write that happens by itself: the first write a
    // kRetryNs after the failure tries the port again.
    void outputSwitchedOn() override;

    // Clears both column registers at once (kColumnClearFromAnyState) from
    // wherever the program is: any thread, a signal handler, an allocation
    // that failed. Waits a bounded time for a write in progress; nothing
    // is reported and nothing allocated.
    void darken();
    // The same on the way out of the program, after which no write reaches
    // the board any more and the port is released and closed.
    void darkenForGood();
    // Whether that has happened.
    bool ended() const { return ended_.load(); }
    // Darkens the board for as long as the process stops (a stop signal):
    // no write reaches it until resume(), whichever thread makes it. Safe in
    // a signal handler, as darken() is.
    void suspend();
    void resume() { suspended_.store(false); }

    // How often a write has had to wake the watchdog from its sleep over a
    // dark board.
    std::uint64_t writerWakes() const { return writerWakes_.load(std::memory_order_relaxed); }

    // Called once, right after the port has been opened for the first time.
    void setOnFirstOpen(std::function<void()> hook) { onFirstOpen_ = std::move(hook); }

    // The clock the retries are timed by; CLOCK_MONOTONIC unless a test
    // puts in its own.
    void setClock(std::int64_t (*clock)()) { clock_ = clock; }

private:
    bool openLocked(std::string& failure);
    void writeLocked(std::uint32_t address, std::uint8_t value, std::string& failure);
    void giveUpLocked(const char* step, int error, std::string& failure);
    void writeFailedLocked(int error, std::string& failure);
    bool retryDueLocked();
    void setLit(bool lit);
    void setLitSince(std::int64_t ns);
    void closeLocked();
    bool darkenLocked();
    bool lockWithin(std::int64_t ns);
    void startWatchdog();
    void watch();

    PpdevDevice& device_;
    std::string path_;
    Report report_;
    std::function<void()> onFirstOpen_;
    const bool watchdogWanted_;

    // Held around every write and every open or close of the device.
    PortLock lock_;
    std::atomic<int> fd_{-1};
    bool tried_ = false;
    bool claimed_ = false;
    int adoptedFd_ = -1;  // the supervisor's claimed descriptor, not used yet
    bool adopted_ = false;  // fd_ is that descriptor: closed, never released
    // Since a write failed: nothing is written before retryAtNs_, and the
    // port's failures are not said again until a write works.
    bool failing_ = false;
    bool inFailure_ = false;
    bool sayAgain_ = false;  // the output was switched on again: the next failure is said
    std::int64_t retryAtNs_ = 0;
    std::int64_t (*clock_)() = nullptr;
    std::string recovered_;  // said at the end of the write that found the port working again
    bool everOpened_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<bool> suspended_{false};
    ColumnLatches latches_;
    // A failure the watchdog met, said at the next write of the program.
    bool unsaidFailure_ = false;
    std::string failureText_;
    // The failure last said to the user.
    std::string saidFailure_;

    // What the watchdog reads without the lock.
    std::atomic<bool> lit_{false};
    std::atomic<std::int64_t> litSinceNs_{0};  // when the lit row went up
    SharedBoardState* shared_ = nullptr;

    std::thread watchdog_;
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    std::atomic<bool> watchdogAsleep_{false};
    std::atomic<std::uint64_t> writerWakes_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace lampgrid

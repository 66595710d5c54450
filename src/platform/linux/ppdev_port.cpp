#include "platform/linux/ppdev_port.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/linux/realtime.h"

namespace lampgrid {

namespace {

class SystemPpdevDevice final : public PpdevDevice {
public:
    int open(const char* path) override { return ::open(path, O_RDWR | O_CLOEXEC); }
    int ioctl(int fd, unsigned long request, void* arg) override {
        int r;
        do r = ::ioctl(fd, request, arg);
        while (r < 0 && errno == EINTR);
        return r;
    }
    void close(int fd) override { ::close(fd); }
};

}  // namespace

std::string PpdevDevice::unavailableMessage(const std::string& path, const std::string& step, int error) const {
    return portUnavailableMessage(path, step, error);
}

PpdevDevice& systemPpdevDevice() {
    static SystemPpdevDevice device;
    return device;
}

std::string ppdevPath() {
    const char* named = std::getenv("LAMPGRID_PORT");
    return named && *named ? named : "/dev/parport0";
}

std::string portUnavailableMessage(const std::string& path, const std::string& step, int error) {
    std::string line = "lampgrid: the LED board's port " + path + " cannot be " + step + " (" +
                       std::strerror(error) + "); running without the board. To reach it, load the driver " +
                       "(sudo modprobe ppdev) and be a member of the group lp (sudo adduser $USER lp, then log in again)";
    if (error == EBUSY) line += "; if the printer driver holds the port, unload it (sudo modprobe -r lp)";
    return line + ".";
}

std::string portWriteFailedMessage(const std::string& path, int error) {
    return "lampgrid: a write to the LED board's port " + path + " failed (" + std::strerror(error) +
           "); the board was told to go dark, and the port is tried again every second.";
}

void PortLock::lock() {
    for (int tries = 0; !try_lock(); ++tries) {
        if (tries < 16) {
            sched_yield();
            continue;
        }
        const timespec step{0, 20'000};
        nanosleep(&step, nullptr);
    }
}

namespace {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

timespec timespecOf(std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// How long the ways out wait for a write in progress before they write
// anyway: a write holds the lock for one system call, a row's sequence for a
// few, so only a thread that was stopped inside one (or this very thread,
// interrupted by a signal in the middle of one) keeps it longer.
constexpr std::int64_t kDarkenWaitNs = 20'000'000;

}  // namespace

PpdevPort::PpdevPort(PpdevDevice& device, std::string path, Report report, bool watchdog)
    : device_(device), path_(std::move(path)), report_(std::move(report)), watchdogWanted_(watchdog) {}

PpdevPort::~PpdevPort() {
    if (watchdog_.joinable()) {
        stopping_.store(true);
        {
            std::lock_guard<std::mutex> sleeping(sleepMutex_);
            wake_.notify_one();
        }
        watchdog_.join();
    }
    std::lock_guard<PortLock> hold(lock_);
    closeLocked();
}

bool PpdevPort::open() {
    std::string failure;
    bool opened;
    {
        std::lock_guard<PortLock> hold(lock_);
        opened = openLocked(failure);
    }
    if (!failure.empty() && report_) report_(failure);
    return opened;
}

void PpdevPort::setLit(bool lit) {
    lit_.store(lit);
    if (shared_) shared_->lit.store(lit ? 1u : 0u, std::memory_order_release);
}

void PpdevPort::setLitSince(std::int64_t ns) {
    litSinceNs_.store(ns, std::memory_order_relaxed);
    if (!shared_) return;
    shared_->litSinceNs.store(ns, std::memory_order_release);
    shared_->rows.fetch_add(1, std::memory_order_release);
    // The supervisor sleeps only once the board has stayed dark a while.
    if (shared_->watcherAsleep.load(std::memory_order_acquire))
        syscall(SYS_futex, &shared_->rows, FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

void PpdevPort::adoptClaimed(int fd) {
    std::lock_guard<PortLock> hold(lock_);
    adoptedFd_ = fd;
}

bool PpdevPort::openLocked(std::string& failure) {
    if (tried_ || ended_.load()) return fd_.load() >= 0;
    tried_ = true;
    if (adoptedFd_ >= 0) {
        // Open and claimed by the supervisor, which keeps the claim.
        fd_.store(adoptedFd_);
        adoptedFd_ = -1;
        adopted_ = true;
    } else {
        const int fd = device_.open(path_.c_str());
        if (fd < 0) {
            giveUpLocked("opened", errno, failure);
            return false;
        }
        fd_.store(fd);
        // Exclusive, so that no printer driver drives the lines between our writes.
        if (device_.ioctl(fd, PPEXCL, nullptr) < 0 || device_.ioctl(fd, PPCLAIM, nullptr) < 0) {
            giveUpLocked("claimed", errno, failure);
            return false;
        }
        claimed_ = true;
        int forward = 0;
        if (device_.ioctl(fd, PPDATADIR, &forward) < 0) {
            giveUpLocked("set to output", errno, failure);
            return false;
        }
    }
    saidFailure_.clear();
    // Whatever the board held before is not known.
    latches_ = ColumnLatches{};
    setLit(latches_.lit());
    setLitSince(nowNs());
    if (!everOpened_) {
        everOpened_ = true;
        if (watchdogWanted_) startWatchdog();
        if (onFirstOpen_) onFirstOpen_();
    }
    return true;
}

void PpdevPort::write(std::uint32_t address, std::uint8_t value) {
    const PortWrite one{address, value};
    writeSequence(std::span<const PortWrite>(&one, 1));
}

void PpdevPort::writeSequence(std::span<const PortWrite> writes) {
    std::string watchdogFailure;  // met on the watchdog's thread, not said yet
    std::string failure;          // this sequence's own, which ends it
    bool woke = false;
    {
        std::lock_guard<PortLock> hold(lock_);
        if (unsaidFailure_) {
            unsaidFailure_ = false;
            watchdogFailure = failureText_;
        }
        const bool wasLit = lit_.load(std::memory_order_relaxed);
        for (const PortWrite& w : writes) {
            if (w.address != kDataRegister && w.address != kControlRegister) continue;
            if (failing_ && !retryDueLocked()) break;
            if (ended_.load() || suspended_.load() || (fd_.load() < 0 && !openLocked(failure)))
                break;  // nothing reaches the board
            writeLocked(w.address, w.value, failure);
            if (failing_ || !failure.empty()) break;
        }
        woke = !wasLit && lit_.load(std::memory_order_relaxed);
        if (!recovered_.empty()) failure.swap(recovered_);
    }
    // A watchdog that sleeps because the board was dark must watch again.
    if (woke && watchdogAsleep_.load()) {
        std::lock_guard<std::mutex> sleeping(sleepMutex_);
        wake_.notify_one();
        writerWakes_.fetch_add(1, std::memory_order_relaxed);
    }
    if (report_) {
        if (!watchdogFailure.empty()) report_(watchdogFailure);
        if (!failure.empty()) report_(failure);
    }
}

void PpdevPort::writeLocked(std::uint32_t address, std::uint8_t value, std::string& failure) {
    const int fd = fd_.load();
    int r;
    if (address == kDataRegister) {
        unsigned char data = value;
        r = device_.ioctl(fd, PPWDATA, &data);
    } else {
        unsigned char lines = ppdevControlLines(value);
        r = device_.ioctl(fd, PPWCONTROL, &lines);
    }
    if (r < 0) {
        writeFailedLocked(errno, failure);
        return;
    }
    if (inFailure_) {
        inFailure_ = false;
        recovered_ = "lampgrid: the LED board's port " + path_ + " works again.";
    }
    const int left = latches_.left(), right = latches_.right();
    latches_.apply(address, value);
    // Only a write that puts another row on the board starts the watch
    // again (a few of a row's writes): the rest leave the lit row as it
    // was, and reading the clock costs more than the write's bookkeeping.
    const bool lit = latches_.lit();
    if (lit && (latches_.left() != left || latches_.right() != right))
        setLitSince(nowNs());
    if (lit != lit_.load(std::memory_order_relaxed)) setLit(lit);
}

void PpdevPort::giveUpLocked(const char* step, int error, std::string& failure) {
    closeLocked();
    // Opened again after a failed write, and failed again: tried once more
    // a second later, said only when the output was switched on meanwhile.
    if (inFailure_) {
        failing_ = true;
        retryAtNs_ = (clock_ ? clock_() : nowNs()) + kRetryNs;
    }
    if (!inFailure_ || sayAgain_) {
        failure = device_.unavailableMessage(path_, step, error);
        // The user hears of a cause once, not at every try, until the port
        // has worked in between.
        if (failure == saidFailure_) failure.clear();
        else saidFailure_ = failure;
    }
    sayAgain_ = false;
}

void PpdevPort::writeFailedLocked(int error, std::string& failure) {
    // What the board shows now is not known: the clear sequence is tried
    // at once, in case the failure let some writes through.
    if (const int fd = fd_.load(); fd >= 0) {
        for (const PortWrite& w : kColumnClearFromAnyState) {
            unsigned char byte = w.address == kDataRegister ? w.value : ppdevControlLines(w.value);
            if (device_.ioctl(fd, w.address == kDataRegister ? PPWDATA : PPWCONTROL, &byte) < 0) break;
        }
    }
    // The supervisor's descriptor is kept, since its claim stands: it is
    // written again. A port of our own is closed and opened again.
    if (!adopted_) closeLocked();
    latches_ = ColumnLatches{};
    setLit(false);
    if (!inFailure_ || sayAgain_) failure = portWriteFailedMessage(path_, error);
    inFailure_ = true;
    sayAgain_ = false;
    failing_ = true;
    retryAtNs_ = (clock_ ? clock_() : nowNs()) + kRetryNs;
}

bool PpdevPort::retryDueLocked() {
    if ((clock_ ? clock_() : nowNs()) < retryAtNs_) return false;
    failing_ = false;
    if (fd_.load() < 0) tried_ = false;
    return true;
}

void PpdevPort::closeLocked() {
    const int fd = fd_.load();
    setLit(false);
    if (fd < 0) return;
    if (claimed_) device_.ioctl(fd, PPRELEASE, nullptr);
    device_.close(fd);
    fd_.store(-1);
    claimed_ = false;
    adopted_ = false;
}

void PpdevPort::outputSwitchedOn() {
    std::lock_guard<PortLock> hold(lock_);
    if (fd_.load() < 0) tried_ = false;
    // Tried at once, and a failure is said again.
    failing_ = false;
    sayAgain_ = true;
}

bool PpdevPort::lockWithin(std::int64_t ns) {
    const std::int64_t deadline = nowNs() + ns;
    while (!lock_.try_lock()) {
        if (nowNs() >= deadline) return false;
        const timespec step = timespecOf(50'000);
        nanosleep(&step, nullptr);
    }
    return true;
}

bool PpdevPort::darkenLocked() {
    const int fd = fd_.load();
    if (fd < 0) return false;
    for (const PortWrite& w : kColumnClearFromAnyState) {
        unsigned char byte = w.address == kDataRegister ? w.value : ppdevControlLines(w.value);
        if (device_.ioctl(fd, w.address == kDataRegister ? PPWDATA : PPWCONTROL, &byte) < 0) return false;
        latches_.apply(w.address, w.value);
    }
    setLit(latches_.lit());
    return true;
}

void PpdevPort::darken() {
    if (ended_.load()) return;
    const bool held = lockWithin(kDarkenWaitNs);
    if (!ended_.load()) darkenLocked();
    if (held) lock_.unlock();
}

void PpdevPort::suspend() {
    suspended_.store(true);
    darken();
}

void PpdevPort::darkenForGood() {
    if (ended_.exchange(true)) return;
    // Without the lock (another thread stopped inside a write) the bytes go
    // out all the same: a write of theirs may fall among ours, but the
    // board is left lit for certain if ours do not go out at all. The
    // device is closed only when no one else can be using it.
    const bool held = lockWithin(kDarkenWaitNs);
    darkenLocked();
    if (held) {
        if (device_.closesFromASignal()) closeLocked();
        lock_.unlock();
    }
}

void PpdevPort::startWatchdog() {
    watchdog_ = std::thread([this] { watch(); });
    // The watchdog must wake on time also when the machine is busy; only
    // a privileged user gets a real-time thread, which is all the better.
    // Above the refresh thread's own real-time priority, so that a long
    // handler on that thread cannot keep it from a core.
    sched_param param{};
    param.sched_priority = std::min(RealtimeScheduling::kPriority + 1, sched_get_priority_max(SCHED_FIFO));
    pthread_setschedparam(watchdog_.native_handle(), SCHED_FIFO, &param);
}

void PpdevPort::watch() {
    // Blocks every signal: the program's handlers run on its own threads.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    // The board goes dark for a moment between two rows' writes and at the
    // start of every scan. Waking a sleeping watchdog costs the writer a
    // system call and the other core's wake-up, in the middle of a row: so
    // a board found dark is first watched for one more limit on the clock,
    // and the watchdog sleeps until a write wakes it only once the board
    // has stayed dark all that time. A row lit meanwhile is still darkened
    // at most a limit after it went up, as the grace ends no later.
    std::int64_t darkFromNs = -1, litSinceAtDark = 0;
    while (!stopping_.load() && !ended_.load()) {
        const std::int64_t since = litSinceNs_.load(std::memory_order_relaxed);
        const std::int64_t now = nowNs();
        if (!lit_.load()) {
            if (darkFromNs < 0 || since != litSinceAtDark) {
                darkFromNs = now;
                litSinceAtDark = since;
            }
            if (now - darkFromNs < kRowLimitNs) {
                const timespec until = timespecOf(darkFromNs + kRowLimitNs);
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
                continue;
            }
            darkFromNs = -1;
            watchdogAsleep_.store(true);
            {
                std::unique_lock<std::mutex> sleeping(sleepMutex_);
                wake_.wait(sleeping, [this] { return lit_.load() || stopping_.load(); });
            }
            watchdogAsleep_.store(false);
            continue;
        }
        darkFromNs = -1;
        if (now - since <= kRowLimitNs) {
            const timespec until = timespecOf(since + kRowLimitNs + 1);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
            continue;
        }
        // The row has overstayed. A write in progress holds the lock, and
        // may be the next row's; so the time is read again under the lock.
        // A row's writes are never cut, since those that light it follow
        // each other far closer than the limit.
        if (!lock_.try_lock()) {
            const timespec step = timespecOf(100'000);
            nanosleep(&step, nullptr);
            continue;
        }
        if (!ended_.load() && lit_.load() && nowNs() - litSinceNs_.load(std::memory_order_relaxed) > kRowLimitNs &&
            !darkenLocked() && fd_.load() >= 0) {
            const int error = errno;
            std::string failure;
            writeFailedLocked(error, failure);
            if (!failure.empty()) {
                failureText_ = failure;
                unsaidFailure_ = true;
            }
        }
        lock_.unlock();
    }
}

}  // namespace lampgrid

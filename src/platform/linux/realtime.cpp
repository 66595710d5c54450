#include "platform/linux/realtime.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <atomic>
#include <cerrno>
#include <algorithm>

namespace lampgrid {

namespace {

// The thread that holds real time, for the signal handler; 0 for none.
std::atomic<pid_t> g_holder{0};
std::atomic<bool> g_lost{false};

pid_t currentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool setPolicy(pid_t tid, int policy, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(tid, policy, &param) == 0;
}

// The soft limit of RLIMIT_RTTIME has been reached: the holder has run
// without sleeping for that long. It goes back to ordinary scheduling here,
// whichever thread the signal was delivered to.
extern "C" void onCpuLimit(int) {
    const int saved = errno;
    const pid_t tid = g_holder.load();
    if (tid != 0) {
        sched_param param{};
        sched_setscheduler(tid, SCHED_OTHER, &param);
        g_lost.store(true);
    }
    errno = saved;
}

bool limitRunTime() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    rlimit want{};
    want.rlim_max = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > RealtimeScheduling::kHardLimitUs
                        ? RealtimeScheduling::kHardLimitUs
                        : limit.rlim_max;
    want.rlim_cur = std::min<rlim_t>(RealtimeScheduling::kSoftLimitUs, want.rlim_max);
    if (setrlimit(RLIMIT_RTTIME, &want) != 0) return false;
    struct sigaction action {};
    action.sa_handler = onCpuLimit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGXCPU, &action, nullptr) == 0;
}

bool askRealtimeKit(pid_t tid) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    // A plain call with its own time-out: an interface object would first
    // ask the service to describe itself, without one, inside a row's wait.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("/org/freedesktop/RealtimeKit1"),
        QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("MakeThreadRealtime"));
    call << static_cast<qulonglong>(tid) << static_cast<uint>(RealtimeScheduling::kPriority);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

RealtimeScheduling::RealtimeScheduling(std::function<void(const std::string&)> report)
    : report_(std::move(report)) {}

RealtimeScheduling::~RealtimeScheduling() {
    if (wanted_) want(false);
}

bool RealtimeScheduling::lost() { return g_lost.load(std::memory_order_relaxed); }

void RealtimeScheduling::want(bool on) {
    if (on == wanted_) return;
    wanted_ = on;
    if (on) {
        kitRefused_ = false;
        grant_ = acquire();
        if (grant_ == Grant::None && !reported_) {
            reported_ = true;
            if (report_)
                report_("lampgrid: real-time scheduling not granted; the board is refreshed with ordinary scheduling");
        }
    } else {
        release();
    }
}

RealtimeScheduling::Grant RealtimeScheduling::acquire() {
    // Without the limit in place no real time is taken: a runaway loop
    // would have nothing to stop it.
    if (!limitRunTime()) return Grant::None;
    const pid_t tid = currentTid();
    g_holder.store(tid);
    g_lost.store(false);
    if (setPolicy(0, SCHED_FIFO | SCHED_RESET_ON_FORK, kPriority)) return Grant::Direct;
    if (!kitRefused_ && askRealtimeKit(tid)) return Grant::RealtimeKit;
    kitRefused_ = true;
    g_holder.store(0);
    return Grant::None;
}

void RealtimeScheduling::regain() {
    g_lost.store(false);
    const pid_t tid = currentTid();
    // The kernel moved the soft limit a second up when it signalled; back
    // to where it was, or the next overrun would meet the hard limit first.
    if (!limitRunTime()) grant_ = Grant::None;
    if (grant_ == Grant::Direct && setPolicy(0, SCHED_FIFO | SCHED_RESET_ON_FORK, kPriority)) return;
    if (grant_ == Grant::RealtimeKit && !kitRefused_ && askRealtimeKit(tid)) return;
    kitRefused_ = true;
    grant_ = Grant::None;
    g_holder.store(0);
}

void RealtimeScheduling::release() {
    g_holder.store(0);
    if (grant_ != Grant::None) setPolicy(0, SCHED_OTHER, 0);
    grant_ = Grant::None;
    g_lost.store(false);
}

}  // namespace lampgrid

#include "platform/linux/board_supervisor.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/linux/ppdev_port.h"
#include "platform/linux/realtime.h"
#include "port/board_protocol.h"

namespace lampgrid {

namespace {

constexpr const char* kClaimedPortVariable = "LAMPGRID_CLAIMED_PORT";
constexpr const char* kBoardStateVariable = "LAMPGRID_BOARD_STATE";

// A row still lit this long after it went up, with no write since, is the
// supervisor's to darken: a little longer than the window's own watchdog
// takes, which does it in the normal way of things.
constexpr std::int64_t kRowLimitNs = PpdevPort::kRowLimitNs + 500'000;
// How long it sleeps over a dark board at most before it looks again.
constexpr std::int64_t kDarkSleepNs = 1'000'000'000;

int g_port = -1;
pid_t g_child = -1;
bool g_supervised = false;
SharedBoardState* g_state = nullptr;

int ppdevCall(int fd, unsigned long request, void* arg) {
    int r;
    do r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// The board's way out: nothing is known of the last writes. System calls
// only, so that a signal handler may make them.
void clearBoard() {
    if (g_state && g_state->standAside.load()) return;
    if (g_port < 0) return;
    for (const PortWrite& w : kColumnClearFromAnyState) {
        unsigned char byte = w.address == kDataRegister ? w.value : ppdevControlLines(w.value);
        ppdevCall(g_port, w.address == kDataRegister ? PPWDATA : PPWCONTROL, &byte);
    }
}

[[noreturn]] void endAs(int status) {
    clearBoard();
    if (g_port >= 0 && !(g_state && g_state->standAside.load())) {
        ppdevCall(g_port, PPRELEASE, nullptr);
        ::close(g_port);
        g_port = -1;
    }
    if (WIFEXITED(status)) {
        // Stood aside, it ends without the exit handlers a library loaded
        // into it may run: a stand-in for the port keeps its record of the
        // window's writes as the window left it, not written over by ours.
        if (g_state && g_state->standAside.load()) syscall(SYS_exit_group, WEXITSTATUS(status));
        _exit(WEXITSTATUS(status));
    }
    // Killed: by the same signal, without a core of the supervisor's own.
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// An end asked of the supervisor by another process (a session ending, kill)
// is the window's to carry out: it keeps what the user has not saved. The
// terminal sends its own to the whole group, the window included.
void onEndRequest(int sig, siginfo_t* info, void*) {
    const int saved = errno;
    if (info->si_code <= 0 && info->si_pid != g_child && g_child > 0) kill(g_child, sig);
    errno = saved;
}

// Any other end of the supervisor darkens the board first; the window then
// hears of it through its parent-death signal.
void onFatal(int sig) {
    clearBoard();
    signal(sig, SIG_DFL);
    raise(sig);
}

void takeSignals() {
    struct sigaction end {};
    end.sa_sigaction = onEndRequest;
    sigemptyset(&end.sa_mask);
    end.sa_flags = SA_SIGINFO | SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(sig, &end, nullptr);

    struct sigaction fatal {};
    fatal.sa_handler = onFatal;
    sigfillset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESTART;
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU, SIGIO, SIGSYS, SIGTRAP, SIGSTKFLT,
                    SIGPWR, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(sig, &fatal, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &fatal, nullptr);

    // It never reads the terminal nor writes to a pipe.
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) signal(sig, SIG_IGN);
}

// Whether a shell's job control looks after this process: it has a
// controlling terminal, whose session runs its process group.
bool underJobControl() {
    const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    const pid_t foreground = tcgetpgrp(tty);
    ::close(tty);
    return foreground > 0 && getsid(0) == getsid(foreground);
}

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Sleeps until `ns` with SIGCHLD let through, which ends it early.
void sleepUntil(std::int64_t ns, const sigset_t& unblocked) {
    const std::int64_t left = std::max<std::int64_t>(ns - nowNs(), 0);
    const timespec rel{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ppoll(nullptr, 0, &rel, &unblocked);
}

// Takes what the child's state has become: `stopped` while it is stopped.
void reap(bool& stopped) {
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(g_child, &status, WNOHANG | WUNTRACED | WCONTINUED);
        if (r == 0) return;
        if (r < 0) {
            if (errno == EINTR) continue;
            endAs(W_EXITCODE(1, 0));
        }
        // Stopped: dark until it goes on, and then its own rows light the
        // board again. A stop from the terminal stops the supervisor too, so
        // that the shell sees the job stopped; its SIGCONT goes to both.
        if (WIFSTOPPED(status)) {
            clearBoard();
            stopped = true;
            const int sig = WSTOPSIG(status);
            if ((sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) && underJobControl()) raise(SIGSTOP);
            continue;
        }
        if (WIFCONTINUED(status)) {
            stopped = false;
            continue;
        }
        endAs(status);
    }
}

volatile sig_atomic_t g_childChanged = 1;

void onChild(int) { g_childChanged = 1; }

[[noreturn]] void supervise() {
    // SIGCHLD wakes every sleep below; it is blocked but in them, so none
    // comes between a look at the child and the sleep that follows.
    struct sigaction child {};
    child.sa_handler = onChild;
    sigemptyset(&child.sa_mask);
    child.sa_flags = 0;
    sigaction(SIGCHLD, &child, nullptr);
    sigset_t blockChild, unblocked;
    sigemptyset(&blockChild);
    sigaddset(&blockChild, SIGCHLD);
    sigprocmask(SIG_BLOCK, &blockChild, &unblocked);
    sigdelset(&unblocked, SIGCHLD);

    bool stopped = false;
    std::int64_t clearedFor = -1;  // the lit row the supervisor has darkened
    std::uint32_t lastRows = 0;
    std::int64_t quietFrom = -1;   // since when no row has gone up
    for (;;) {
        // Looked at only when SIGCHLD has said that there is something to see.
        if (g_childChanged) {
            g_childChanged = 0;
            reap(stopped);
        }
        if (stopped || !g_state) {
            // Nothing to watch until the child goes on or ends.
            sigsuspend(&unblocked);
            continue;
        }
        const std::int64_t now = nowNs();
        const std::int64_t since = g_state->litSinceNs.load(std::memory_order_acquire);
        const std::uint32_t rows = g_state->rows.load(std::memory_order_acquire);
        if (g_state->lit.load(std::memory_order_acquire) != 0 && since != clearedFor) {
            quietFrom = -1;
            if (now - since > kRowLimitNs) {
                clearBoard();
                clearedFor = since;
                continue;
            }
            sleepUntil(since + kRowLimitNs + 1, unblocked);
            continue;
        }
        // Dark (or lit by a row already darkened here): watched one limit
        // longer, as the board goes dark between every two rows; then asleep
        // until the next row goes up.
        if (rows != lastRows || quietFrom < 0) {
            lastRows = rows;
            quietFrom = now;
        }
        if (now - quietFrom < kRowLimitNs) {
            sleepUntil(quietFrom + kRowLimitNs, unblocked);
        } else {
            // A SIGCHLD in the meantime waits for the end of this sleep:
            // the board is dark.
            sigprocmask(SIG_SETMASK, &unblocked, nullptr);
            g_state->watcherAsleep.store(1, std::memory_order_seq_cst);
            if (!g_childChanged && g_state->rows.load(std::memory_order_seq_cst) == lastRows) {
                const timespec timeout{kDarkSleepNs / 1'000'000'000, 0};
                syscall(SYS_futex, &g_state->rows, FUTEX_WAIT, lastRows, &timeout, nullptr, 0);
            }
            g_state->watcherAsleep.store(0, std::memory_order_relaxed);
            quietFrom = -1;
            sigprocmask(SIG_BLOCK, &blockChild, nullptr);
        }
    }
}

}  // namespace

int superviseBoard(const std::string& path, char** argv) {
    // The window's process, started again by its supervisor: the port is
    // the descriptor it was handed.
    if (const char* handed = std::getenv(kClaimedPortVariable)) {
        if (const char* state = std::getenv(kBoardStateVariable)) {
            char* end = nullptr;
            const long fd = std::strtol(state, &end, 10);
            if (end && *end == '\0' && fd >= 0) {
                void* m = mmap(nullptr, sizeof(SharedBoardState), PROT_READ | PROT_WRITE, MAP_SHARED,
                               static_cast<int>(fd), 0);
                if (m != MAP_FAILED) g_state = static_cast<SharedBoardState*>(m);
                ::close(static_cast<int>(fd));
            }
            unsetenv(kBoardStateVariable);
        }
        char* end = nullptr;
        const long fd = std::strtol(handed, &end, 10);
        unsetenv(kClaimedPortVariable);
        if (end && *end == '\0' && fd >= 0 && fcntl(static_cast<int>(fd), F_GETFD) >= 0) {
            fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
            // A descriptor that is no parallel port here stands for one only
            // in the supervisor's process (a logging stand-in for the port,
            // whose descriptors do not carry over exec): the window opens
            // the port itself, and the supervisor stands aside.
            int forward = 0;
            if (ppdevCall(static_cast<int>(fd), PPDATADIR, &forward) < 0 && errno == ENOTTY) {
                if (g_state) g_state->standAside.store(1);
                g_state = nullptr;
                ::close(static_cast<int>(fd));
                return -1;
            }
            g_supervised = true;
            return static_cast<int>(fd);
        }
        return -1;
    }

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || !argv || !argv[0]) return -1;
    self[length] = '\0';

    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    int forward = 0;
    if (ppdevCall(fd, PPEXCL, nullptr) < 0 || ppdevCall(fd, PPCLAIM, nullptr) < 0) {
        ::close(fd);
        return -1;
    }
    if (ppdevCall(fd, PPDATADIR, &forward) < 0) {
        ppdevCall(fd, PPRELEASE, nullptr);
        ::close(fd);
        return -1;
    }
    g_port = fd;
    // What the window's port shows, for the supervisor to watch; without it
    // the supervisor still darkens the board when the child stops or ends.
    const int stateFd = memfd_create("lampgrid-board", MFD_CLOEXEC);
    if (stateFd >= 0 && ftruncate(stateFd, sizeof(SharedBoardState)) == 0) {
        void* m = mmap(nullptr, sizeof(SharedBoardState), PROT_READ | PROT_WRITE, MAP_SHARED, stateFd, 0);
        if (m != MAP_FAILED) g_state = new (m) SharedBoardState;
    }
    // Claiming set the lines to the kernel's idea of rest; whatever the board
    // made of that, it is dark until the program's start sequence.
    clearBoard();

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        ppdevCall(fd, PPRELEASE, nullptr);
        ::close(fd);
        g_port = -1;
        return -1;
    }
    if (child == 0) {
        // A supervisor gone (killed itself) asks the window to end, which
        // darkens the board and keeps unsaved work.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) raise(SIGTERM);
        // The program again, from the start, with the claimed port open.
        char number[16];
        const int n = std::snprintf(number, sizeof number, "%d", fd);
        if (n > 0) {
            fcntl(fd, F_SETFD, 0);
            setenv(kClaimedPortVariable, number, 1);
            char state[16];
            if (g_state && std::snprintf(state, sizeof state, "%d", stateFd) > 0) {
                fcntl(stateFd, F_SETFD, 0);
                setenv(kBoardStateVariable, state, 1);
            }
            execv(self, argv);
        }
        _exit(127);
    }
    g_child = child;
    if (stateFd >= 0) ::close(stateFd);
    // Woken on time when the machine is busy, where the system grants it:
    // it sleeps in waitpid all the time but the moment it matters.
    sched_param param{};
    param.sched_priority = std::min(RealtimeScheduling::kPriority + 1, sched_get_priority_max(SCHED_FIFO));
    sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
    takeSignals();
    supervise();
}

bool boardSupervised() { return g_supervised; }

SharedBoardState* supervisedBoardState() { return g_supervised ? g_state : nullptr; }

}  // namespace lampgrid

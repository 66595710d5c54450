#include "platform/linux/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>
#include <utility>

#include "platform/linux/ppdev_port.h"

namespace lampgrid::termination {

namespace {

std::atomic<PpdevPort*> board{nullptr};
alignas(16) char alternateStack[64 * 1024];
std::atomic<int> pendingSignal{0};
int wakePipe[2] = {-1, -1};
QPointer<QSocketNotifier> notifier;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction previousCrashAction[64];

std::terminate_handler previousTerminate = nullptr;
QtMessageHandler previousMessageHandler = nullptr;

// The program is ending: darken the board, and no write after this one
// reaches it.
void clearBoard() {
    if (PpdevPort* port = board.load()) port->darkenForGood();
}

void onExit() { clearBoard(); }

// Memory has run out: whatever comes of it, a lit row must not stay lit
// while the program gives up or unwinds. The refresh lights the next row
// again when the program carries on.
void onOutOfMemory() {
    if (PpdevPort* port = board.load()) port->darken();
    throw std::bad_alloc();
}

// A stop from the terminal leaves the process asleep with its last row lit:
// darken it, then stop as the default action would. The refresh lights the
// next row again after SIGCONT.
void onStop(int sig) {
    const int saved = errno;
    if (PpdevPort* port = board.load()) port->darken();
    struct sigaction ours {};
    sigaction(sig, nullptr, &ours);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    // Running again.
    sigaction(sig, &ours, nullptr);
    errno = saved;
}

void onEndSignal(int sig) {
    const int saved = errno;
    if (pendingSignal.exchange(sig) != 0) {
        // The event loop has not come round since the first one: it may
        // never, so end from here.
        clearBoard();
        _exit(128 + sig);
    }
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

void onCrashSignal(int sig, siginfo_t* info, void*) {
    clearBoard();
    // Hand the signal on to whoever had it before (the default action, a
    // core dump, or a sanitizer's report). A fault of the processor comes
    // back by itself when the instruction runs again; a signal that was
    // sent (abort() included) is sent again.
    sigaction(sig, &previousCrashAction[sig], nullptr);
    if (info->si_code <= 0) raise(sig);
}

void onTerminate() {
    clearBoard();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) clearBoard();
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

std::function<void()> endHandler;

void onWake() {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakePipe[0], &byte, 1);
    const int sig = pendingSignal.load();
    const int status = 128 + (sig ? sig : SIGTERM);
    clearBoard();
    if (endHandler) {
        // The window's way out writes the work to disk, which may hang.
        std::thread([status] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kEndSignalLimitMs));
            endNow(status);
        }).detach();
        endHandler();
    }
    endNow(status);
}

void installOnce() {
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) < 0) {
        wakePipe[0] = wakePipe[1] = -1;
    } else {
        struct sigaction end {};
        end.sa_handler = onEndSignal;
        sigemptyset(&end.sa_mask);
        end.sa_flags = SA_RESTART;
        for (int sig : kEndSignals) sigaction(sig, &end, nullptr);
    }

    // A stack overflow can only be handled on a stack of its own.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t own{};
        own.ss_sp = alternateStack;
        own.ss_size = sizeof alternateStack;
        sigaltstack(&own, nullptr);
    }

    struct sigaction crash {};
    crash.sa_sigaction = onCrashSignal;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int sig : kCrashSignals) sigaction(sig, &crash, &previousCrashAction[sig]);

    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);

    previousTerminate = std::set_terminate(onTerminate);
    previousMessageHandler = qInstallMessageHandler(onMessage);
    std::set_new_handler(onOutOfMemory);
}

}  // namespace

void setBoard(PpdevPort* port) { board.store(port); }

void clearColumns(PortIo& port) { clearColumnRegisters(port); }

void armExitHandlers() {
    static const bool armed = (std::atexit(onExit), std::at_quick_exit(onExit), true);
    (void)armed;
}

void install() {
    static const bool installed = (installOnce(), true);
    (void)installed;
    // The notifier belongs to the application object; a test that makes a
    // new one gets a new notifier.
    if (!notifier && wakePipe[0] >= 0 && QCoreApplication::instance()) {
        notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier.data(), &QSocketNotifier::activated, onWake);
    }
}

void setEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

int endStatus(int status) {
    const int sig = pendingSignal.load();
    return sig != 0 && status == 0 ? 128 + sig : status;
}

void endNow(int status) {
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace lampgrid::termination

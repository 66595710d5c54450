#include "platform/linux/termination.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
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
#include <functional>
#include <utility>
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

// The other signals whose default action ends the process (the real-time
// signals too, added at run time): each darkens the board for good, lets the
// outputs say goodbye when the window's thread comes round in time, and then
// ends the process as the signal's default action would. Only those that
// nothing else in the program has taken already.
constexpr int kFatalSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU,
                                 SIGIO,   SIGSYS,  SIGTRAP, SIGSTKFLT, SIGPWR};
// The signals whose default action stops the process.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// How long a fatal signal waits for the window's thread to send the outputs'
// switch-off frames before it ends the process anyway.
constexpr long kFatalGraceNs = 100'000'000;
int fatalPipe[2] = {-1, -1};
QPointer<QSocketNotifier> fatalNotifier;
sem_t fatalPosted;
std::atomic<int> fatalSignal{0};
std::atomic<bool> fatalPipeReady{false};
std::function<void()> beforeEnd;

std::terminate_handler previousTerminate = nullptr;
QtMessageHandler previousMessageHandler = nullptr;

// The program is ending: darken the board, and no write after this one
// reaches it.
void clearBoard() {
    if (PpdevPort* port = board.load()) port->darkenForGood();
}

std::function<void()> exitHandler;
std::thread::id exitHandlerThread;

void onExit() {
    clearBoard();
    if (exitHandler && std::this_thread::get_id() == exitHandlerThread) std::exchange(exitHandler, nullptr)();
}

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
    // Suspended, not only darkened: a refresh on another thread would light
    // the next row before the stop takes every thread.
    PpdevPort* port = board.load();
    if (port) port->suspend();
    struct sigaction ours {};
    sigaction(sig, nullptr, &ours);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    // Running again.
    if (port) port->resume();
    sigaction(sig, &ours, nullptr);
    errno = saved;
}

// Ends the process by `sig` as its default action would, from any thread.
[[noreturn]] void endBySignal(int sig) {
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // A signal whose default action only stops or ignores: not in the table.
    _exit(128 + sig);
}

void onFatalSignal(int sig) {
    clearBoard();
    // The first one is handed to the window's thread, which sends the
    // outputs' switch-off frames; a second, or one without anyone to hand it
    // to, ends the process here.
    int none = 0;
    if (!fatalPipeReady.load() || !fatalSignal.compare_exchange_strong(none, sig)) endBySignal(sig);
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(fatalPipe[1], &byte, 1);
    sem_post(&fatalPosted);
}

// Ends the process when the window's thread has not done so in time after
// a fatal signal (held up in a long handler, say).
[[noreturn]] void fatalTimeout() {
    while (sem_wait(&fatalPosted) != 0) {
    }
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += kFatalGraceNs;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1'000'000'000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    endBySignal(fatalSignal.load());
}

void onFatalWake() {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(fatalPipe[0], &byte, 1);
    if (beforeEnd) beforeEnd();
    endBySignal(fatalSignal.load());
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
    // The outputs' switch-off frames go first; then the window's way out,
    // which writes the work to disk and may hang.
    if (beforeEnd) beforeEnd();
    if (endHandler) {
        std::thread([status] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kEndSignalLimitMs));
            endNow(status);
        }).detach();
        endHandler();
    }
    endNow(status);
}

bool defaultAction(int sig) {
    struct sigaction current {};
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

void installFatalSignals() {
    if (sem_init(&fatalPosted, 0, 0) == 0 && ::pipe2(fatalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        // Every signal blocked, so that none of the program's handlers runs
        // on this thread.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        pthread_t thread;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&attributes, 64 * 1024);
        if (pthread_create(&thread, &attributes, [](void*) -> void* { fatalTimeout(); }, nullptr) != 0) {
            ::close(fatalPipe[0]);
            ::close(fatalPipe[1]);
            fatalPipe[0] = fatalPipe[1] = -1;
        }
        pthread_attr_destroy(&attributes);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    sigfillset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESTART;
    auto take = [&fatal](int sig) {
        if (defaultAction(sig)) sigaction(sig, &fatal, nullptr);
    };
    for (int sig : kFatalSignals) take(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig);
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
    for (int sig : kStopSignals) sigaction(sig, &stop, nullptr);

    // A reader that went away makes a write fail with EPIPE, which the
    // writer reports; it does not end the program.
    signal(SIGPIPE, SIG_IGN);

    installFatalSignals();

    previousTerminate = std::set_terminate(onTerminate);
    previousMessageHandler = qInstallMessageHandler(onMessage);
    std::set_new_handler(onOutOfMemory);
}

}  // namespace

void setBoard(PpdevPort* port) { board.store(port); }

void setBeforeEnd(std::function<void()> hook) { beforeEnd = std::move(hook); }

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
    if (!fatalNotifier && fatalPipe[0] >= 0 && QCoreApplication::instance()) {
        fatalNotifier = new QSocketNotifier(fatalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(fatalNotifier.data(), &QSocketNotifier::activated, onFatalWake);
        fatalPipeReady.store(true);
    }
}

void setEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

void setExitHandler(std::function<void()> handler) {
    exitHandler = std::move(handler);
    exitHandlerThread = std::this_thread::get_id();
}

int endStatus(int status) {
    const int sig = pendingSignal.load();
    return sig != 0 && status == 0 ? 128 + sig : status;
}

void endNow(int status) {
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace lampgrid::termination

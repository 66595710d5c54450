// Whatever ends the program clears the board's column registers first. Each
// case ends a child process (gtest's death tests) whose stand-in port prints
// what reaches it on standard error.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "run_events.h"

namespace lampgrid {
namespace {

// Writes each port write to standard error straight away, with nothing but
// system calls, so that it can be watched from a signal handler.
class PrintingPpdev final : public PpdevDevice {
public:
    int open(const char*) override { return 7; }
    int ioctl(int, unsigned long request, void* arg) override {
        const char* name = request == PPWDATA ? "D" : request == PPWCONTROL ? "C" : nullptr;
        if (!name) return 0;
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%s%d ", name, *static_cast<unsigned char*>(arg));
        [[maybe_unused]] const ssize_t w = ::write(2, text, static_cast<std::size_t>(n));
        return 0;
    }
    void close(int) override {}
};

// The writes that clear both column registers on the way out, as printed:
// the data register's 0 comes before either latch opens.
const char* const kCleared = "D0 C2 C3 C1 C3 ";

struct Board {
    PrintingPpdev device;
    LinuxPlatform platform{[this] {
        LinuxPlatform::Options o;
        o.device = &device;
        o.portPath = "/dev/test-port";
        o.lockPath = "/nonexistent-folder/lampgrid.lock";
        // Only the ways out write here; the watchdog has tests of its own.
        o.rowWatchdog = false;
        return o;
    }()};
    Board() {
        // A row is lit, as in the middle of a scan.
        platform.write(888, 0xFF);
        platform.write(890, 2);
        std::fputs("| ", stderr);
        std::fflush(stderr);
    }
};

class Termination : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Termination, EndSignalsClearTheColumnsThenEndWithTheSignalsStatus) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                Board board;
                raise(sig);
                runEventsFor(5000);
                std::fputs("still running", stderr);
                std::exit(0);
            },
            ::testing::ExitedWithCode(128 + sig), std::string("\\| ") + kCleared + "$")
            << "signal " << sig;
    }
}

TEST_F(Termination, ASecondEndSignalEndsTheProgramEvenWhenNoEventsAreProcessed) {
    EXPECT_EXIT(
        {
            Board board;
            raise(SIGTERM);
            raise(SIGINT);
            std::fputs("still running", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), std::string("\\| ") + kCleared + "$");
}

TEST_F(Termination, ACrashClearsTheColumnsBeforeTheProcessDies) {
    EXPECT_DEATH(
        {
            Board board;
            // A real fault of the processor, not one the compiler can see.
            void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        },
        std::string("\\| ") + kCleared);
    EXPECT_DEATH(
        {
            Board board;
            std::abort();
        },
        std::string("\\| ") + kCleared);
    EXPECT_DEATH(
        {
            Board board;
            std::terminate();
        },
        std::string("\\| ") + kCleared);
    EXPECT_DEATH(
        {
            Board board;
            qFatal("given up");
        },
        std::string("\\| ") + kCleared);
}

TEST_F(Termination, ExitFromAnywhereClearsTheColumnsAndNothingIsWrittenAfter) {
    // Qt ends the program with exit(1) when the display goes away.
    EXPECT_EXIT(
        {
            Board board;
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), std::string("\\| ") + kCleared + "$");
    EXPECT_EXIT(
        {
            Board board;
            std::quick_exit(3);
        },
        ::testing::ExitedWithCode(3), std::string("\\| ") + kCleared + "$");
    // Another thread's exit, while the window's thread goes on writing rows.
    EXPECT_EXIT(
        {
            Board board;
            std::thread([] { std::exit(4); }).detach();
            for (;;) {
                board.platform.write(888, 0xFF);
                board.platform.write(890, 2);
                board.platform.write(890, 3);
            }
        },
        ::testing::ExitedWithCode(4), std::string(" ") + kCleared + "$");
}

TEST_F(Termination, RunningOutOfMemoryClearsTheColumns) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's operator new ends the process itself rather than throw std::bad_alloc";
#endif
    // Uncaught, std::bad_alloc ends in std::terminate: the failed
    // allocation darkens the board, and the way out once more.
    EXPECT_DEATH(
        {
            Board board;
            []() noexcept {
                std::vector<char> huge;
                huge.reserve(std::size_t{1} << 62);
            }();
        },
        std::string("\\| ") + kCleared + kCleared + "terminate");
    // Caught, the program goes on: the board was darkened when the
    // allocation failed, and the next row lights it again.
    EXPECT_EXIT(
        {
            Board board;
            try {
                std::vector<char> huge;
                huge.reserve(std::size_t{1} << 62);
            } catch (const std::bad_alloc&) {
                std::fputs("caught ", stderr);
            }
            board.platform.write(888, 0x0F);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), std::string("\\| ") + kCleared + "caught D15 $");
}

TEST_F(Termination, AStopFromTheTerminalDarkensTheBoardAndCarriesOnWhenContinued) {
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        EXPECT_EXIT(
            {
                Board board;
                // A process group of its own, whose parent is in another group
                // of the session: the kernel ignores stops from the terminal in
                // an orphaned group, as this one would be under a CI runner.
                setpgid(0, 0);
                // Continued by a child of its own, once it has stopped. The
                // child lets go of the output pipe, so that the test never waits
                // for it, and gives up after five seconds.
                const pid_t self = getpid();
                if (fork() == 0) {
                    close(STDOUT_FILENO);
                    close(STDERR_FILENO);
                    for (int tries = 0; tries < 5000; ++tries) {
                        char state = 0;
                        FILE* stat = std::fopen(("/proc/" + std::to_string(self) + "/stat").c_str(), "r");
                        if (stat) {
                            [[maybe_unused]] const int n = std::fscanf(stat, "%*d %*s %c", &state);
                            std::fclose(stat);
                        }
                        if (state == 'T') break;
                        usleep(1000);
                    }
                    kill(self, SIGCONT);
                    _exit(0);
                }
                raise(sig);
                std::fputs("continued ", stderr);
                board.platform.write(888, 0x0F);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("\\| ") + kCleared + "continued D15 $")
            << strsignal(sig);
    }
}

// Every other signal whose default action ends the process: the board goes
// dark first, then the process ends by that signal, as it would have.
TEST_F(Termination, EveryOtherSignalThatEndsTheProcessDarkensTheBoardFirst) {
    std::vector<int> ending = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU,
                                SIGIO,   SIGSYS,  SIGTRAP, SIGSTKFLT, SIGPWR};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ending.push_back(sig);
    // Those whose default action dumps core leave none behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    for (int sig : ending) {
        EXPECT_EXIT(
            {
                // The death test starts its child with SIGPROF ignored, and
                // a signal the program was started ignoring is left so.
                signal(sig, SIG_DFL);
                Board board;
                raise(sig);
                runEventsFor(5000);
                std::fputs("still running", stderr);
                std::exit(0);
            },
            ::testing::KilledBySignal(sig), std::string("\\| ") + kCleared + "$")
            << "signal " << sig << " (" << strsignal(sig) << ")";
    }
}

// The outputs' switch-off frames go out on the window's thread after the
// board went dark; a thread held up does not keep the process alive.
TEST_F(Termination, ASignalLetsTheOutputsSayGoodbyeThenEnds) {
    EXPECT_EXIT(
        {
            Board board;
            board.platform.setBeforeEnd([] { std::fputs("goodbye ", stderr); });
            raise(SIGUSR1);
            runEventsFor(5000);
            std::fputs("still running", stderr);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGUSR1), std::string("\\| ") + kCleared + "goodbye $");
    EXPECT_EXIT(
        {
            Board board;
            board.platform.setBeforeEnd([] { std::fputs("goodbye ", stderr); });
            raise(SIGTERM);
            runEventsFor(5000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), std::string("\\| ") + kCleared + "goodbye $");
    EXPECT_EXIT(
        {
            Board board;
            board.platform.setBeforeEnd([] { std::fputs("goodbye ", stderr); });
            raise(SIGUSR2);
            // The window's thread never comes round.
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::fputs("still running", stderr);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGUSR2), std::string("\\| ") + kCleared + "$");
}

// A reader that has gone away is an error of the write, not the end.
TEST_F(Termination, AClosedPipeIsAFailedWrite) {
    EXPECT_EXIT(
        {
            Board board;
            int fds[2];
            if (pipe(fds) != 0) std::_Exit(3);
            close(fds[0]);
            const ssize_t n = ::write(fds[1], "x", 1);
            std::fprintf(stderr, "write %zd %s", n, n < 0 && errno == EPIPE ? "EPIPE" : "");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), std::string("\\| write -1 EPIPE$"));
}

TEST_F(Termination, EndingTheProgramDoesNotTouchThePort) {
    EXPECT_EXIT(
        {
            Board board;
            QTimer::singleShot(0, [] { std::fputs("an event ran", stderr); });
            board.platform.endProgram();
        },
        ::testing::ExitedWithCode(0), "\\| $");
}

// Start-up that gives up after its message box ends with status 1, so a
// launcher can tell; the board is left alone as on every other end.
TEST_F(Termination, StartUpGivingUpEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            Board board;
            board.platform.endProgram(1);
        },
        ::testing::ExitedWithCode(1), "\\| $");
}

}  // namespace
}  // namespace lampgrid

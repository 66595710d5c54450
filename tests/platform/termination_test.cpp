// Whatever ends the program clears the board's column registers first. Each
// case ends a child process (gtest's death tests) whose stand-in port prints
// what reaches it on standard error.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>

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

// The six writes that clear both column registers, as printed.
const char* const kCleared = "C2 D0 C3 C1 D0 C3 ";

struct Board {
    PrintingPpdev device;
    LinuxPlatform platform{[this] {
        LinuxPlatform::Options o;
        o.device = &device;
        o.portPath = "/dev/test-port";
        o.lockPath = "/nonexistent-folder/lampgrid.lock";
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

// Every way out of the whole program, taken by a child started with the
// output on (lampgrid_exit_child) whose port is the logging stand-in of the
// ppdev driver: the last writes that reach the port clear both column
// registers, and nothing comes after them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/ppdev_port.h"
#include "port/board_protocol.h"

extern char** environ;

namespace lampgrid {
namespace {

struct Logged {
    std::int64_t ns;
    std::uint32_t address;
    int value;
};

// The data and control writes of the stand-in's log, in order.
std::vector<Logged> readLog(const std::string& path) {
    std::vector<Logged> writes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::int64_t ns = 0;
        std::string kind;
        int value = 0;
        if (!(fields >> ns >> kind)) continue;
        if (kind == "D" && fields >> value) writes.push_back({ns, kDataRegister, value});
        if (kind == "C" && fields >> value) writes.push_back({ns, kControlRegister, value});
    }
    return writes;
}

std::string lastWrites(const std::vector<Logged>& writes, std::size_t count) {
    std::string text;
    for (std::size_t i = writes.size() > count ? writes.size() - count : 0; i < writes.size(); ++i)
        text += (writes[i].address == kDataRegister ? "D" : "C") + std::to_string(writes[i].value) + " ";
    return text;
}

// AddressSanitizer's operator new reports a failed allocation and ends the
// process itself rather than throw std::bad_alloc.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOperatorNewNeverThrows = true;
#else
constexpr bool kOperatorNewNeverThrows = false;
#endif

// The ways out of our own, and the window's close button.
const char* const kWayOut = "D0 C2 C3 C1 C3 ";
const char* const kNulreg = "C2 D0 C3 C1 D0 C3 ";

class Child {
public:
    Child() : log_(dir_.filePath("port0.log").toStdString()), port_(dir_.filePath("port0").toStdString()) {
        std::ofstream(port_).flush();
    }

    // Starts the child, ending it by `way`; `extra` adds to its environment.
    pid_t start(const std::string& way, std::vector<std::string> extra = {}) {
        std::vector<std::string> env;
        const auto replaced = [](const std::string& var) {
            for (const char* name : {"LD_PRELOAD=", "ASAN_OPTIONS=", "QT_QPA_PLATFORM=", "DISPLAY=", "XDG_STATE_HOME="})
                if (var.rfind(name, 0) == 0) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!replaced(*e)) env.push_back(*e);
        env.push_back(std::string("LD_PRELOAD=") + LAMPGRID_FAKEPPDEV);
        env.push_back("FAKE_PPDEV_PATH=" + port_);
        env.push_back("FAKE_PPDEV_LOG=" + log_);
        env.push_back("LAMPGRID_PORT=" + port_);
        // The stand-in comes before the sanitizers' runtime, and an
        // allocation too large for it fails as std::bad_alloc.
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0:allocator_may_return_null=1");
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& var : env) envp.push_back(var.data());
        envp.push_back(nullptr);
        std::string program = LAMPGRID_EXIT_CHILD, lock = dir_.filePath("lock").toStdString();
        char* argv[] = {program.data(), const_cast<char*>(way.c_str()), lock.data(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
        pid_ = pid;
        return pid;
    }

    // The wait status, or -1 when it did not end within 30 s.
    int wait() {
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        return -1;
    }

    std::vector<Logged> writes() const { return readLog(log_); }

private:
    QTemporaryDir dir_;
    std::string log_, port_;
    pid_t pid_ = -1;
};

// The board as the log leaves it, and whether a lit row was ever on it.
struct BoardSeen {
    bool everLit = false;
    bool litAtEnd = true;
};

BoardSeen replay(const std::vector<Logged>& writes) {
    ColumnLatches latches;
    BoardSeen seen;
    for (const Logged& w : writes) {
        latches.apply(w.address, static_cast<std::uint8_t>(w.value));
        if (latches.left() == 0xFF && latches.right() == 0xFF) seen.everLit = true;
    }
    seen.litAtEnd = latches.lit();
    return seen;
}

std::string statusText(int status) {
    if (status == -1) return "still running after 30 s";
    if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// SIGTERM and SIGHUP (a logout) darken the board first, as before, then end
// through the window's own way out, which keeps the changed work.
TEST(ExitPaths, EndSignalsKeepTheWorkAfterTheBoardIsDark) {
    for (const auto& [way, sig] : {std::pair{"kept-sigterm", SIGTERM}, std::pair{"kept-sighup", SIGHUP}}) {
        QTemporaryDir state;
        Child child;
        ASSERT_GT(child.start(way, {"QT_QPA_PLATFORM=offscreen", "XDG_STATE_HOME=" + state.path().toStdString()}), 0);
        const int status = child.wait();
        EXPECT_EQ(statusText(status), "exited " + std::to_string(128 + sig)) << way;
        const std::vector<Logged> writes = child.writes();
        EXPECT_EQ(lastWrites(writes, 5), kWayOut) << way;
        EXPECT_FALSE(replay(writes).litAtEnd) << way;
        const QStringList kept = QDir(state.filePath(QStringLiteral("lampgrid/unsaved")))
                                     .entryList({QStringLiteral("*.led")}, QDir::Files);
        EXPECT_EQ(kept.size(), 1) << way;
    }
}

// Under its supervisor, with a logging stand-in for the port whose
// descriptors do not carry over exec (the one the program is measured with
// from outside): the window opens the port itself, the supervisor stands
// aside, and the log holds the window's writes to its own shut-down.
TEST(ExitPaths, ASupervisedWindowOnAStandInPortWritesThroughItsOwn) {
    QTemporaryDir state;
    Child child;
    ASSERT_GT(child.start("close", {"QT_QPA_PLATFORM=offscreen", "LAMPGRID_SUPERVISED=1",
                                    "XDG_STATE_HOME=" + state.path().toStdString()}),
              0);
    EXPECT_EQ(statusText(child.wait()), "exited 0");
    const std::vector<Logged> writes = child.writes();
    EXPECT_TRUE(replay(writes).everLit) << "the refresh reached the log";
    EXPECT_EQ(lastWrites(writes, 6), kNulreg);
}

TEST(ExitPaths, EveryWayOutOfTheProgramLeavesTheBoardDarkAndWritesNothingAfter) {
    struct Case {
        const char* way;
        std::string status;
        const char* last;
    };
    const Case cases[] = {
        {"exit", "exited 1", kWayOut},
        {"quick_exit", "exited 1", kWayOut},
        {"terminate", std::string("killed by ") + strsignal(SIGABRT), kWayOut},
        {"abort", std::string("killed by ") + strsignal(SIGABRT), kWayOut},
        {"sigterm", "exited 143", kWayOut},
        {"sigint", "exited 130", kWayOut},
        {"segv", std::string("killed by ") + strsignal(SIGSEGV), kWayOut},
        {"bad_alloc", std::string("killed by ") + strsignal(SIGABRT), kWayOut},
        {"bad_alloc_noexcept", std::string("killed by ") + strsignal(SIGABRT), kWayOut},
        // The close button: the window's own shut-down, byte for byte.
        {"close", "exited 0", kNulreg},
    };
    for (const Case& c : cases) {
        if (kOperatorNewNeverThrows && std::string(c.way).rfind("bad_alloc", 0) == 0) continue;
        Child child;
        ASSERT_GT(child.start(c.way, {"QT_QPA_PLATFORM=offscreen"}), 0);
        const int status = child.wait();
        const std::vector<Logged> writes = child.writes();
        const BoardSeen seen = replay(writes);
        // A sanitizer may report a crash and end the process its own way.
        if (c.status.rfind("killed", 0) != 0 || !WIFEXITED(status)) {
            EXPECT_EQ(statusText(status), c.status) << c.way;
        }
        EXPECT_TRUE(seen.everLit) << c.way << ": the output was not on";
        const std::string last = c.last;
        EXPECT_EQ(lastWrites(writes, static_cast<std::size_t>(std::count(last.begin(), last.end(), ' '))), last)
            << c.way;
        EXPECT_FALSE(seen.litAtEnd) << c.way;
    }
}

// The refresh runs on a thread of its own: while the window's thread is
// held, by a handler that blocks for 200 ms or a message box open for
// 300 ms, the rows go on being lit one after another.
TEST(ExitPaths, WhileTheWindowIsHeldTheBoardGoesOnScanning) {
    for (const char* way : {"stall", "modal"}) {
        Child child;
        ASSERT_GT(child.start(way, {"QT_QPA_PLATFORM=offscreen"}), 0);
        EXPECT_EQ(statusText(child.wait()), "exited 0") << way;
        const std::vector<Logged> writes = child.writes();
        ASSERT_GT(writes.size(), 1000u) << way << ": the refresh did not run";
        std::int64_t longest = 0;
        std::size_t rows = 0;
        for (std::size_t i = 1; i < writes.size(); ++i) {
            longest = std::max(longest, writes[i].ns - writes[i - 1].ns);
            rows += writes[i].address == kControlRegister && writes[i].value == ppdevControlLines(kControlRowStep) ? 1 : 0;
        }
        // Some 1 ms per row; a busy machine may hold the thread up a little.
        EXPECT_LT(longest, 50'000'000) << way << ": no write for " << longest / 1000 << " us";
        const std::int64_t span = writes.back().ns - writes.front().ns;
        EXPECT_GT(rows, static_cast<std::size_t>(span / 1'000'000 / 2)) << way << ": " << rows << " rows in "
                                                                       << span / 1'000'000 << " ms";
        RecordProperty(std::string(way) + "_longest_gap_us", static_cast<int>(longest / 1000));
        EXPECT_TRUE(replay(writes).everLit) << way;
        EXPECT_FALSE(replay(writes).litAtEnd) << way;
        EXPECT_EQ(lastWrites(writes, 6), kNulreg) << way;
    }
}

// A display server of our own, for the one way out that Qt takes itself.
class PrivateDisplay {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        std::string program = "/usr/bin/Xvfb";
        char* argv[] = {program.data(), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), const_cast<char*>("-screen"),
                        const_cast<char*>("0"), const_cast<char*>("800x600x24"), nullptr};
        const int r = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (r != 0) {
            close(fds[0]);
            pid_ = -1;
            return false;
        }
        char number[16] = {};
        const ssize_t n = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        if (n <= 0) return false;
        display_ = ":" + std::string(number, static_cast<std::size_t>(n));
        while (!display_.empty() && display_.back() == '\n') display_.pop_back();
        return true;
    }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~PrivateDisplay() { kill(); }
    const std::string& name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(ExitPaths, TheDisplayGoingAwayLeavesTheBoardDark) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh)";
    // The second time with changed work, which the way out keeps.
    for (const char* way : {"display", "kept-display"}) {
        PrivateDisplay display;
        ASSERT_TRUE(display.start());
        QTemporaryDir state;
        Child child;
        ASSERT_GT(child.start(way, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(),
                                    "XDG_STATE_HOME=" + state.path().toStdString()}),
                  0);
        // Long enough for the window to be up and the refresh to run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        display.kill();
        const int status = child.wait();
        EXPECT_EQ(statusText(status), "exited 1") << "Qt ends the program with exit(1)";
        const std::vector<Logged> writes = child.writes();
        EXPECT_TRUE(replay(writes).everLit) << "the output was not on";
        EXPECT_EQ(lastWrites(writes, 5), kWayOut) << way;
        EXPECT_FALSE(replay(writes).litAtEnd) << way;
        const QStringList kept = QDir(state.filePath(QStringLiteral("lampgrid/unsaved")))
                                     .entryList({QStringLiteral("*.led")}, QDir::Files);
        EXPECT_EQ(kept.size(), std::string(way) == "kept-display" ? 1 : 0) << way;
    }
}

}  // namespace
}  // namespace lampgrid

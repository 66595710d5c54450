// Whatever happens to the window's process, the board is not left lit: the
// program as it starts (lampgrid_exit_child under the board's supervisor,
// its port the logging stand-in whose log survives SIGKILL and is shared by
// both processes) is stopped, killed or ended by a signal from outside, and
// the log, decoded as the board would, shows no row lit longer than 5 ms.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "port/board_protocol.h"

extern char** environ;

namespace lampgrid {
namespace {

struct Record {
    std::uint64_t ns;
    std::int32_t kind;
    std::int32_t value;
};

constexpr std::int64_t kLitLimitNs = 5'000'000;

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The board as the log leaves it: how long a row was lit at a stretch at
// most, of the stretches that ended from `fromNs` on (a row still lit counts
// until `untilNs`), and whether one is lit now.
struct Decoded {
    std::size_t writes = 0;
    bool everLit = false;
    bool litAtEnd = false;
    std::int64_t longestLitNs = 0;
    std::int64_t longestAtNs = 0;
};

Decoded decode(const std::vector<Record>& records, std::int64_t untilNs, std::int64_t fromNs = 0) {
    ColumnLatches latches;
    Decoded d;
    std::int64_t since = -1;
    auto close = [&](std::int64_t at) {
        if (since >= 0 && at >= fromNs && at - since > d.longestLitNs) {
            d.longestLitNs = at - since;
            d.longestAtNs = since;
        }
    };
    for (const Record& r : records) {
        if (r.kind != 'D' && r.kind != 'C') continue;
        ++d.writes;
        const int left = latches.left(), right = latches.right();
        latches.apply(r.kind == 'D' ? kDataRegister : kControlRegister, static_cast<std::uint8_t>(r.value));
        const std::int64_t at = static_cast<std::int64_t>(r.ns);
        if (latches.left() == left && latches.right() == right) continue;
        close(at);
        since = latches.lit() ? at : -1;
        // The program's frame is fully lit.
        if (latches.left() == 0xFF && latches.right() == 0xFF) d.everLit = true;
    }
    close(untilNs);
    d.litAtEnd = latches.lit();
    return d;
}

class SupervisedProgram {
public:
    SupervisedProgram()
        : live_(dir_.filePath("port.live").toStdString()), port_(dir_.filePath("port0").toStdString()) {
        std::ofstream(port_).flush();
    }
    ~SupervisedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            if (window_ > 0) ::kill(window_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string var = *e;
            bool replaced = false;
            for (const char* name : {"LD_PRELOAD=", "ASAN_OPTIONS=", "QT_QPA_PLATFORM=", "DISPLAY="})
                replaced = replaced || var.rfind(name, 0) == 0;
            if (!replaced) env.push_back(var);
        }
        env.push_back(std::string("LD_PRELOAD=") + LAMPGRID_FAKEPPDEV_LIVE);
        env.push_back("FAKE_PPDEV_PATH=" + port_);
        env.push_back("FAKE_PPDEV_LOG=" + dir_.filePath("port0.log").toStdString());
        env.push_back("FAKE_PPDEV_LIVE=" + live_);
        env.push_back("FAKE_PPDEV_MAXREC=2000000");
        env.push_back("LAMPGRID_PORT=" + port_);
        env.push_back("FAKE_PPDEV_FAILFILE=" + failFile());
        env.push_back("LAMPGRID_SUPERVISED=1");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& var : env) envp.push_back(var.data());
        envp.push_back(nullptr);
        std::string program = LAMPGRID_EXIT_CHILD, way = "run", lock = dir_.filePath("lock").toStdString();
        char* argv[] = {program.data(), way.data(), lock.data(), nullptr};
        // In a process group of its own, whose parent (this test) is in
        // another group of the same session: the kernel then stops it at
        // SIGTTIN as it would under a shell's job control, where in a group
        // without such a parent (an orphaned one, as a test run from a
        // service may be) it discards the terminal's stop signals.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int spawned = posix_spawn(&pid_, program.c_str(), nullptr, &attributes, argv, envp.data());
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) return false;
        // The window is the supervisor's one child; the refresh has begun
        // once a row of its frame has been lit.
        // A few scans on, the window is up and the refresh steady.
        const auto running = [this] {
            const Decoded d = decode(records(), nowNs());
            return d.everLit && d.writes > 2000;
        };
        for (int i = 0; i < 1000 && (window_ <= 0 || !running()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (window_ <= 0) window_ = childOf(pid_);
        }
        return window_ > 0 && running();
    }

    pid_t supervisor() const { return pid_; }
    // While this file exists, every request to the port fails with EIO.
    std::string failFile() const { return dir_.filePath("fail").toStdString(); }
    pid_t window() const { return window_; }

    std::vector<Record> records() const {
        std::vector<Record> out;
        const int fd = ::open(live_.c_str(), O_RDONLY);
        if (fd < 0) return out;
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_size < 8) {
            ::close(fd);
            return out;
        }
        void* m = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (m == MAP_FAILED) return out;
        const std::uint64_t count = __atomic_load_n(static_cast<std::uint64_t*>(m), __ATOMIC_ACQUIRE);
        const std::size_t room = (static_cast<std::size_t>(st.st_size) - 8) / sizeof(Record);
        const auto* recs = reinterpret_cast<const Record*>(static_cast<const char*>(m) + 8);
        out.assign(recs, recs + std::min<std::size_t>(count, room));
        munmap(m, static_cast<std::size_t>(st.st_size));
        return out;
    }

    // The supervisor's wait status, or -1 when it did not end within 10 s.
    int wait() {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // The state letter of the window's process in /proc ('T' when stopped).
    char windowState() const {
        char state = 0;
        if (FILE* stat = std::fopen(("/proc/" + std::to_string(window_) + "/stat").c_str(), "r")) {
            [[maybe_unused]] const int n = std::fscanf(stat, "%*d %*s %c", &state);
            std::fclose(stat);
        }
        return state;
    }

private:
    static pid_t childOf(pid_t parent) {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
        pid_t child = -1;
        children >> child;
        return child;
    }

    QTemporaryDir dir_;
    std::string live_, port_;
    pid_t pid_ = -1;
    pid_t window_ = -1;
};

std::string describe(const Decoded& d, std::int64_t sentNs) {
    return std::to_string(d.writes) + " writes, longest lit " + std::to_string(d.longestLitNs / 1000) +
           " us, from " + std::to_string((d.longestAtNs - sentNs) / 1000) + " us after the signal was sent";
}

// What no process catches for itself, and the terminal's stop: the
// supervisor darkens the board at once.
TEST(BoardSupervisor, AWindowKilledOrStoppedFromOutsideNeverLeavesARowLit) {
    struct Case {
        const char* name;
        int sig;
        bool stops;
    };
    const Case cases[] = {
        {"SIGKILL", SIGKILL, false},
        {"SIGSTOP", SIGSTOP, true},
        {"SIGTTIN", SIGTTIN, true},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            SupervisedProgram program;
            ASSERT_TRUE(program.start()) << c.name << ": the refresh never lit the board";
            const std::int64_t sentNs = nowNs();
            ::kill(program.window(), c.sig);
            if (c.stops) {
                for (int i = 0; i < 200 && program.windowState() != 'T'; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                EXPECT_EQ(program.windowState(), 'T') << c.name;
                // Stopped a while: the board stays dark all that time...
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const Decoded stopped = decode(program.records(), nowNs(), sentNs);
                EXPECT_FALSE(stopped.litAtEnd) << c.name;
                EXPECT_LE(stopped.longestLitNs, kLitLimitNs) << c.name << ": " << describe(stopped, sentNs);
                RecordProperty(std::string(c.name) + "_longest_lit_us", static_cast<int>(stopped.longestLitNs / 1000));
                // ...and lit again once it goes on.
                const std::size_t before = stopped.writes;
                ::kill(program.window(), SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const Decoded resumed = decode(program.records(), nowNs());
                EXPECT_GT(resumed.writes, before + 100) << c.name << ": the refresh did not go on";
                // An end asked of the supervisor is the window's to carry out.
                ::kill(program.supervisor(), SIGTERM);
            }
            const int status = program.wait();
            ASSERT_NE(status, -1) << c.name << ": the supervisor did not end";
            if (!c.stops) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    << c.name << ": the supervisor ends as the window did";
            }
            const Decoded end = decode(program.records(), nowNs(), sentNs);
            EXPECT_FALSE(end.litAtEnd) << c.name;
            // After a stop the refresh went on, with its own watchdog: what
            // the stop did was looked at above.
            if (!c.stops) {
                EXPECT_LE(end.longestLitNs, kLitLimitNs) << c.name << ": " << describe(end, sentNs);
                RecordProperty(std::string(c.name) + "_longest_lit_us", static_cast<int>(end.longestLitNs / 1000));
            }
        }
    }
}

// Every signal that ends the window's process, sent from outside: dark at
// the end, and no row lit longer than a row's limit on the way.
TEST(BoardSupervisor, EverySignalThatEndsTheWindowLeavesTheBoardDark) {
    std::vector<int> ending = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM, SIGVTALRM, SIGPROF,
                               SIGXFSZ, SIGIO,  SIGSYS, SIGTRAP, SIGSTKFLT, SIGPWR, SIGPIPE, SIGRTMIN, SIGRTMAX};
    // Those whose default action dumps core leave none behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    for (int sig : ending) {
        SupervisedProgram program;
        ASSERT_TRUE(program.start()) << strsignal(sig) << ": the refresh never lit the board";
        std::int64_t sentNs = nowNs();
        ::kill(program.window(), sig);
        // A closed pipe ends nothing: the window goes on until asked to end.
        if (sig == SIGPIPE) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_NE(program.windowState(), 0) << "ended by SIGPIPE";
            sentNs = nowNs();
            ::kill(program.supervisor(), SIGTERM);
        }
        ASSERT_NE(program.wait(), -1) << strsignal(sig) << ": the program did not end";
        const Decoded end = decode(program.records(), nowNs(), sentNs);
        EXPECT_TRUE(end.everLit) << strsignal(sig);
        EXPECT_FALSE(end.litAtEnd) << strsignal(sig);
        EXPECT_LE(end.longestLitNs, kLitLimitNs) << strsignal(sig) << ": " << describe(end, sentNs);
    }
}

// The supervisor's own end, however it comes, ends the window too, and the
// board is left dark.
TEST(BoardSupervisor, TheSupervisorsOwnEndLeavesTheBoardDark) {
    for (int sig : {SIGKILL, SIGUSR1, SIGTERM}) {
        SupervisedProgram program;
        ASSERT_TRUE(program.start()) << strsignal(sig);
        const pid_t window = program.window();
        ::kill(program.supervisor(), sig);
        program.wait();
        // The window hears of it (its parent-death signal, or the end passed on).
        bool ended = false;
        for (int i = 0; i < 500 && !ended; ++i) {
            ended = ::kill(window, 0) != 0 || program.windowState() == 'Z';
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << strsignal(sig) << ": the window goes on without its supervisor";
        const Decoded end = decode(program.records(), nowNs());
        EXPECT_TRUE(end.everLit) << strsignal(sig);
        EXPECT_FALSE(end.litAtEnd) << strsignal(sig);
    }
}

// A port whose writes start failing: the clear sequence is tried at once,
// then nothing for a second, then the port is tried again, once a second,
// and the refresh lights the board again when it works.
TEST(BoardSupervisor, APortWhoseWritesFailIsTriedAgainEverySecond) {
    SupervisedProgram program;
    ASSERT_TRUE(program.start());
    std::ofstream(program.failFile()).flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    std::remove(program.failFile().c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::vector<Record> records = program.records();
    ::kill(program.supervisor(), SIGTERM);
    ASSERT_NE(program.wait(), -1);

    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].kind == 'f') failed.push_back(i);
    ASSERT_GE(failed.size(), 2u) << "no write failed";
    // The first failure, then the clear sequence tried straight after it
    // (its first write, the data register's 0, fails too).
    const Record& first = records[failed[0]];
    const Record& clear = records[failed[1]];
    EXPECT_EQ(clear.value, 0) << "the data register's 0";
    EXPECT_LT(clear.ns - first.ns, 1'000'000u);
    // Tried again by itself about once a second: a failure (or the one
    // write that found it mended) some 1, 2 s after the first.
    std::vector<std::uint64_t> attempts;
    for (std::size_t k = 2; k < failed.size(); ++k) {
        const std::uint64_t at = records[failed[k]].ns;
        if (attempts.empty() || at - attempts.back() > 500'000'000) attempts.push_back(at);
    }
    ASSERT_GE(attempts.size(), 1u);
    EXPECT_NEAR(static_cast<double>(attempts[0] - first.ns) / 1e9, 1.0, 0.2);
    for (std::size_t k = 1; k < attempts.size(); ++k)
        EXPECT_NEAR(static_cast<double>(attempts[k] - attempts[k - 1]) / 1e9, 1.0, 0.2);
    // Working again: the refresh's rows after the last failure.
    std::size_t litAfter = 0;
    ColumnLatches latches;
    for (std::size_t i = failed.back() + 1; i < records.size(); ++i) {
        if (records[i].kind != 'D' && records[i].kind != 'C') continue;
        latches.apply(records[i].kind == 'D' ? kDataRegister : kControlRegister,
                      static_cast<std::uint8_t>(records[i].value));
        if (latches.left() == 0xFF && latches.right() == 0xFF) ++litAfter;
    }
    EXPECT_GT(litAfter, 100u) << "the board was not lit again";
}

// A receiver of E1.31 on the loopback, with the time each packet came.
class E131Receiver {
public:
    E131Receiver() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t length = sizeof at;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(at.sin_port);
    }
    ~E131Receiver() { ::close(fd_); }
    int port() const { return port_; }

    struct Packet {
        std::int64_t ns;
        std::vector<std::uint8_t> bytes;
        // From the standard's layout: the framing layer's options at 112,
        // the property values (start code, then the channels) from 125.
        bool terminated() const { return bytes.size() > 112 && (bytes[112] & 0x40) != 0; }
        bool dark() const {
            if (bytes.size() <= 126) return false;
            for (std::size_t i = 126; i < bytes.size(); ++i)
                if (bytes[i] != 0) return false;
            return true;
        }
    };

    // Every packet that comes within `ms`.
    std::vector<Packet> receive(int ms) {
        std::vector<Packet> packets;
        const std::int64_t until = nowNs() + static_cast<std::int64_t>(ms) * 1'000'000;
        for (;;) {
            const std::int64_t left = until - nowNs();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) continue;
            std::uint8_t buffer[1500];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) packets.push_back({nowNs(), std::vector<std::uint8_t>(buffer, buffer + n)});
        }
        return packets;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A signal that ends the window lets its outputs go dark and say that the
// stream has ended, within 50 ms, before the process ends.
TEST(BoardSupervisor, ASignalEndsTheOutputsStreamsWithinFiftyMilliseconds) {
    for (int sig : {SIGUSR1, SIGTERM, SIGRTMIN}) {
        E131Receiver receiver;
        SupervisedProgram program;
        ASSERT_TRUE(program.start({"LAMPGRID_TEST_OUTPUT=e131://127.0.0.1:" + std::to_string(receiver.port())}));
        const std::vector<E131Receiver::Packet> before = receiver.receive(200);
        ASSERT_FALSE(before.empty()) << strsignal(sig) << ": nothing was sent";
        EXPECT_FALSE(before.back().dark()) << strsignal(sig) << ": the frame is fully lit";
        const std::int64_t sentNs = nowNs();
        ::kill(program.window(), sig);
        const std::vector<E131Receiver::Packet> after = receiver.receive(400);
        ASSERT_NE(program.wait(), -1);
        std::int64_t darkNs = -1, terminatedNs = -1;
        for (const E131Receiver::Packet& p : after) {
            if (p.dark() && darkNs < 0) darkNs = p.ns - sentNs;
            if (p.terminated() && terminatedNs < 0) terminatedNs = p.ns - sentNs;
        }
        ASSERT_GE(darkNs, 0) << strsignal(sig) << ": no dark frame";
        ASSERT_GE(terminatedNs, 0) << strsignal(sig) << ": no stream-terminated packet";
        EXPECT_LE(darkNs, 50'000'000) << strsignal(sig);
        EXPECT_LE(terminatedNs, 50'000'000) << strsignal(sig);
        RecordProperty(std::string("terminated_after_us_") + std::to_string(sig), static_cast<int>(terminatedNs / 1000));
    }
}

}  // namespace
}  // namespace lampgrid

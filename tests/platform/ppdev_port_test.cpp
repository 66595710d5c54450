#include <gtest/gtest.h>
#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <linux/ppdev.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "platform/board/board_tap.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/ppdev_port.h"
#include "platform/linux/qt_event_loop.h"
#include "port/board_protocol.h"
#include "run_events.h"

namespace lampgrid {
namespace {

// Stands in for the kernel: records every call, fails where told to.
class FakePpdev final : public PpdevDevice {
public:
    struct Call {
        std::string what;  // "open", "close" or the ioctl's name
        int value = -1;    // the byte or int passed, where there is one
        bool operator==(const Call&) const = default;
    };

    int openError = 0;
    unsigned long failingRequest = 0;
    int failingError = 0;
    std::vector<Call> calls;

    int open(const char* path) override {
        calls.push_back({std::string("open ") + path});
        if (openError) {
            errno = openError;
            return -1;
        }
        return 7;
    }
    int ioctl(int fd, unsigned long request, void* arg) override {
        EXPECT_EQ(fd, 7);
        Call c{name(request)};
        if (request == PPWDATA || request == PPWCONTROL) c.value = *static_cast<unsigned char*>(arg);
        if (request == PPDATADIR) c.value = *static_cast<int*>(arg);
        calls.push_back(c);
        if (request == failingRequest) {
            errno = failingError;
            return -1;
        }
        return 0;
    }
    void close(int fd) override {
        EXPECT_EQ(fd, 7);
        calls.push_back({"close"});
    }

    static std::string name(unsigned long request) {
        switch (request) {
        case PPEXCL: return "PPEXCL";
        case PPCLAIM: return "PPCLAIM";
        case PPRELEASE: return "PPRELEASE";
        case PPDATADIR: return "PPDATADIR";
        case PPWDATA: return "PPWDATA";
        case PPWCONTROL: return "PPWCONTROL";
        default: return "ioctl " + std::to_string(request);
        }
    }
};

using Calls = std::vector<FakePpdev::Call>;
const Calls kOpening = {{"open /dev/test-port"}, {"PPEXCL"}, {"PPCLAIM"}, {"PPDATADIR", 0}};

Calls withOpening(const Calls& rest) {
    Calls all = kOpening;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

struct PortUnderTest {
    FakePpdev device;
    std::vector<std::string> reports;
    PpdevPort port{device, "/dev/test-port", [this](const std::string& line) { reports.push_back(line); }};
};

TEST(PpdevPort, ClaimsThePortExclusivelyAtTheFirstWriteNotBefore) {
    PortUnderTest t;
    EXPECT_TRUE(t.device.calls.empty());
    t.port.write(kDataRegister, 0x5A);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 0x5A}}));
    EXPECT_TRUE(t.port.isOpen());
    EXPECT_TRUE(t.reports.empty());
}

TEST(PpdevPort, WritesDataBytesAsTheyAreAndControlBytesAsTheirFourOutputLines) {
    struct Case {
        std::uint32_t address;
        std::uint8_t value;
        const char* request;
        int lines;
    };
    // Every control value the board protocol uses, and data bytes of every bit.
    const Case cases[] = {
        {890, 0, "PPWCONTROL", 0},   {890, 1, "PPWCONTROL", 1},   {890, 2, "PPWCONTROL", 2},
        {890, 3, "PPWCONTROL", 3},   {890, 247, "PPWCONTROL", 7}, {890, 251, "PPWCONTROL", 11},
        {890, 0x20, "PPWCONTROL", 0}, {888, 0, "PPWDATA", 0},     {888, 1, "PPWDATA", 1},
        {888, 128, "PPWDATA", 128},  {888, 255, "PPWDATA", 255}, {888, 0xA5, "PPWDATA", 0xA5},
    };
    PortUnderTest t;
    Calls expected;
    for (const Case& c : cases) {
        t.port.write(c.address, c.value);
        expected.push_back({c.request, c.lines});
    }
    EXPECT_EQ(t.device.calls, withOpening(expected));
}

TEST(PpdevPort, IgnoresOtherAddressesWithoutEvenOpening) {
    PortUnderTest t;
    for (std::uint32_t address : {0u, 887u, 889u, 891u, 0x278u, 0x3BCu}) t.port.write(address, 3);
    EXPECT_TRUE(t.device.calls.empty());
    t.port.write(890, 3);
    t.port.write(889, 3);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWCONTROL", 3}}));
}

TEST(PpdevPort, WithoutTheDeviceSaysSoOnceAndWritesGoNowhere) {
    struct Case {
        int error;
        const char* reason;
    };
    for (const Case c : {Case{ENOENT, "No such file or directory"}, Case{EACCES, "Permission denied"}}) {
        PortUnderTest t;
        t.device.openError = c.error;
        for (int i = 0; i < 50; ++i) t.port.write(890, 3);
        EXPECT_EQ(t.device.calls, (Calls{{"open /dev/test-port"}}));
        EXPECT_FALSE(t.port.isOpen());
        ASSERT_EQ(t.reports.size(), 1u);
        const std::string& line = t.reports[0];
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_NE(line.find("/dev/test-port"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("modprobe ppdev"), std::string::npos) << line;
        EXPECT_NE(line.find("group lp"), std::string::npos) << line;
    }
}

TEST(PpdevPort, APortHeldElsewhereIsClosedAgainAndNamed) {
    PortUnderTest t;
    t.device.failingRequest = PPCLAIM;
    t.device.failingError = EBUSY;
    t.port.write(888, 1);
    t.port.write(888, 2);
    EXPECT_EQ(t.device.calls, (Calls{{"open /dev/test-port"}, {"PPEXCL"}, {"PPCLAIM"}, {"close"}}));
    ASSERT_EQ(t.reports.size(), 1u);
    EXPECT_NE(t.reports[0].find("Device or resource busy"), std::string::npos) << t.reports[0];
    EXPECT_NE(t.reports[0].find("modprobe -r lp"), std::string::npos) << t.reports[0];
}

TEST(PpdevPort, AFailedWriteGivesThePortUpWithOneLineThatSaysWhatFailed) {
    PortUnderTest t;
    t.device.failingRequest = PPWCONTROL;
    t.device.failingError = ENODEV;
    t.port.write(888, 9);
    t.port.write(890, 3);
    t.port.write(888, 9);
    t.port.write(890, 3);
    // The clear sequence is tried at once, as far as it goes.
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 9}, {"PPWCONTROL", 3}, {"PPWDATA", 0}, {"PPWCONTROL", 2},
                                           {"PPRELEASE"}, {"close"}}));
    ASSERT_EQ(t.reports.size(), 1u);
    EXPECT_NE(t.reports[0].find("a write to the LED board's port /dev/test-port failed (No such device)"),
              std::string::npos)
        << t.reports[0];
    EXPECT_NE(t.reports[0].find("tried again every second"), std::string::npos) << t.reports[0];
    EXPECT_EQ(t.reports[0].find("modprobe"), std::string::npos) << "not the start-up advice: " << t.reports[0];
}

TEST(PpdevPort, AGivenUpPortIsTriedAgainWhenTheOutputIsSwitchedOnWithOneLinePerFailure) {
    PortUnderTest t;
    t.device.failingRequest = PPWDATA;
    t.device.failingError = ENODEV;  // unplugged
    for (int i = 0; i < 20; ++i) t.port.write(888, 1);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 1}, {"PPWDATA", 0}, {"PPRELEASE"}, {"close"}}));
    EXPECT_EQ(t.reports.size(), 1u);

    // Still unplugged at the next "LPT on": tried once more, said once more.
    t.device.calls.clear();
    t.port.outputSwitchedOn();
    for (int i = 0; i < 20; ++i) t.port.write(888, 2);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 2}, {"PPWDATA", 0}, {"PPRELEASE"}, {"close"}}));
    EXPECT_EQ(t.reports.size(), 2u);

    // Plugged in again.
    t.device.calls.clear();
    t.device.failingRequest = 0;
    t.port.outputSwitchedOn();
    t.port.write(888, 3);
    t.port.write(890, 3);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 3}, {"PPWCONTROL", 3}}));
    ASSERT_EQ(t.reports.size(), 3u);
    EXPECT_NE(t.reports[2].find("works again"), std::string::npos) << t.reports[2];

    // While the port works, switching the output on again changes nothing.
    t.device.calls.clear();
    t.port.outputSwitchedOn();
    t.port.write(888, 4);
    EXPECT_EQ(t.device.calls, (Calls{{"PPWDATA", 4}}));
    EXPECT_EQ(t.reports.size(), 3u);
}

std::atomic<std::int64_t> g_fakeNowNs{0};
std::int64_t fakeNow() { return g_fakeNowNs.load(); }

TEST(PpdevPort, AfterAFailedWriteThePortIsTriedAgainEverySecondByItself) {
    PortUnderTest t;
    g_fakeNowNs = 0;
    t.port.setClock(fakeNow);
    t.device.failingRequest = PPWDATA;
    t.device.failingError = EIO;
    t.port.write(888, 1);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 1}, {"PPWDATA", 0}, {"PPRELEASE"}, {"close"}}));
    ASSERT_EQ(t.reports.size(), 1u);

    // Within the second nothing is tried.
    t.device.calls.clear();
    g_fakeNowNs = 999'000'000;
    for (int i = 0; i < 20; ++i) t.port.write(888, 2);
    EXPECT_TRUE(t.device.calls.empty());

    // A second on: opened again; failing still, it is not said again.
    g_fakeNowNs = 1'000'000'000;
    for (int i = 0; i < 20; ++i) t.port.write(888, 3);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 3}, {"PPWDATA", 0}, {"PPRELEASE"}, {"close"}}));
    EXPECT_EQ(t.reports.size(), 1u);

    // Mended: the next second's write reaches the board, and that is said.
    t.device.calls.clear();
    t.device.failingRequest = 0;
    g_fakeNowNs = 1'500'000'000;
    t.port.write(888, 4);
    EXPECT_TRUE(t.device.calls.empty());
    g_fakeNowNs = 2'000'000'000;
    t.port.write(888, 5);
    t.port.write(890, 3);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 5}, {"PPWCONTROL", 3}}));
    ASSERT_EQ(t.reports.size(), 2u);
    EXPECT_NE(t.reports[1].find("works again"), std::string::npos) << t.reports[1];
}

// The supervisor's claimed descriptor: written as it is, kept after a
// failure (the supervisor's claim stands), closed but never released.
TEST(PpdevPort, AClaimedDescriptorIsWrittenAsItIsAndNeverReleased) {
    g_fakeNowNs = 0;
    FakePpdev device;
    std::vector<std::string> reports;
    {
        PpdevPort port(device, "/dev/test-port", [&reports](const std::string& line) { reports.push_back(line); });
        port.setClock(fakeNow);
        port.adoptClaimed(7);
        port.write(888, 1);
        EXPECT_EQ(device.calls, (Calls{{"PPWDATA", 1}}));
        device.failingRequest = PPWCONTROL;
        device.failingError = EIO;
        port.write(890, 3);
        port.write(890, 3);
        EXPECT_EQ(device.calls, (Calls{{"PPWDATA", 1}, {"PPWCONTROL", 3}, {"PPWDATA", 0}, {"PPWCONTROL", 2}}));
        EXPECT_EQ(reports.size(), 1u);
        // A second later the same descriptor is written again.
        device.failingRequest = 0;
        g_fakeNowNs = 1'000'000'000;
        device.calls.clear();
        port.write(890, 3);
        EXPECT_EQ(device.calls, (Calls{{"PPWCONTROL", 3}}));
        EXPECT_EQ(reports.size(), 2u);
        device.calls.clear();
    }
    EXPECT_EQ(device.calls, (Calls{{"close"}}));
}

TEST(PpdevPort, APortThatCannotBeOpenedIsSaidOncePerCauseNotAtEveryLptOn) {
    PortUnderTest t;
    t.device.openError = EACCES;
    for (int i = 0; i < 5; ++i) {
        t.port.outputSwitchedOn();
        t.port.write(890, 3);
    }
    ASSERT_EQ(t.reports.size(), 1u);
    // Another cause is news.
    t.device.openError = ENOENT;
    t.port.outputSwitchedOn();
    t.port.write(890, 3);
    t.port.outputSwitchedOn();
    t.port.write(890, 3);
    ASSERT_EQ(t.reports.size(), 2u);
    EXPECT_NE(t.reports[1].find("No such file or directory"), std::string::npos) << t.reports[1];
    // And so is the first again.
    t.device.openError = EACCES;
    t.port.outputSwitchedOn();
    t.port.write(890, 3);
    EXPECT_EQ(t.reports.size(), 3u);
}

TEST(PpdevPort, APortThatCouldNotBeOpenedIsTriedAgainWhenTheOutputIsSwitchedOn) {
    PortUnderTest t;
    t.device.openError = EACCES;
    t.port.write(890, 3);
    t.port.write(890, 3);
    EXPECT_EQ(t.reports.size(), 1u);
    t.device.openError = 0;  // the user was added to the group lp
    t.port.outputSwitchedOn();
    t.port.write(890, 3);
    EXPECT_EQ(t.device.calls, (Calls{{"open /dev/test-port"}, kOpening[0], kOpening[1], kOpening[2], kOpening[3],
                                     {"PPWCONTROL", 3}}));
    EXPECT_EQ(t.reports.size(), 1u);
}

TEST(ColumnLatches, FollowTheDataWhileTheirControlBitIsClear) {
    ColumnLatches latches;
    EXPECT_TRUE(latches.lit()) << "nothing is known before the program's own writes";
    for (const PortWrite& w : kColumnClear) latches.apply(w.address, w.value);
    EXPECT_FALSE(latches.lit());
    latches.apply(kDataRegister, 0x80);
    EXPECT_FALSE(latches.lit()) << "both latches hold at control 3";
    latches.apply(kControlRegister, kControlLatchRight);
    EXPECT_EQ(latches.right(), 0x80);
    EXPECT_EQ(latches.left(), 0);
    latches.apply(kControlRegister, kControlIdle);
    latches.apply(kDataRegister, 0);
    EXPECT_TRUE(latches.lit()) << "the data register's 0 after the row leaves it lit";
    latches.apply(kControlRegister, kControlLow);  // both follow
    EXPECT_FALSE(latches.lit());
    latches.apply(kControlRegister, kControlRowStep);
    latches.apply(kDataRegister, 0xFF);
    latches.apply(kControlRegister, kControlLatchLeft);
    EXPECT_EQ(latches.left(), 0xFF);
    for (const PortWrite& w : kColumnClearFromAnyState) latches.apply(w.address, w.value);
    EXPECT_FALSE(latches.lit());
    latches.apply(kDataRegister, 0xFF);
    EXPECT_FALSE(latches.lit()) << "the way-out clear leaves both latches holding";
}

// ---- the watchdog ----

// Takes every write and notes when it came and from which thread; safe to
// call from the watchdog's thread and read from the test's.
class TimedPpdev final : public PpdevDevice {
public:
    struct Write {
        std::int64_t ns;
        bool data;
        int value;
        bool fromWriter;  // from the thread that made the device
    };

    int open(const char*) override { return 7; }
    int ioctl(int, unsigned long request, void* arg) override {
        if (request != PPWDATA && request != PPWCONTROL) return 0;
        std::chrono::milliseconds stall{0};
        int result = 0;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            writes_.push_back({monotonicNow(), request == PPWDATA, *static_cast<unsigned char*>(arg),
                               std::this_thread::get_id() == writer_});
            if (writes_.size() - 1 == stallAfter_) stall = stall_;
            if (request == PPWDATA && failData_) result = (errno = EIO, -1);
        }
        // The writer held up by the machine right after this write.
        if (stall.count() > 0) std::this_thread::sleep_for(stall);
        return result;
    }
    void stallAfter(std::size_t write, std::chrono::milliseconds how_long) {
        std::lock_guard<std::mutex> hold(mutex_);
        stallAfter_ = write;
        stall_ = how_long;
    }
    void close(int) override {}

    std::vector<Write> writes() {
        std::lock_guard<std::mutex> hold(mutex_);
        return writes_;
    }
    void failDataWrites() {
        std::lock_guard<std::mutex> hold(mutex_);
        failData_ = true;
    }

private:
    std::mutex mutex_;
    std::vector<Write> writes_;
    bool failData_ = false;
    std::size_t stallAfter_ = static_cast<std::size_t>(-1);
    std::chrono::milliseconds stall_{0};
    const std::thread::id writer_ = std::this_thread::get_id();
};

// One row of the refresh loop, lit and left lit.
void writeRow(PortIo& port, std::uint8_t left, std::uint8_t right) {
    clearColumnRegisters(port);
    port.write(kControlRegister, kControlRowStep);
    port.write(kControlRegister, kControlIdle);
    port.write(kDataRegister, left);
    port.write(kControlRegister, kControlLatchLeft);
    port.write(kControlRegister, kControlIdle);
    port.write(kDataRegister, right);
    port.write(kControlRegister, kControlLatchRight);
    port.write(kControlRegister, kControlIdle);
}

// The watchdog's writes, each as "D0" / "C2", and how long after the
// writer's last write before them the first came.
struct WatchdogWrites {
    std::string text;
    std::int64_t delayNs = -1;
};

WatchdogWrites watchdogWritesAfter(const std::vector<TimedPpdev::Write>& writes, std::size_t from) {
    WatchdogWrites w;
    for (std::size_t i = from; i < writes.size(); ++i) {
        if (writes[i].fromWriter) continue;
        if (w.delayNs < 0) w.delayNs = writes[i].ns - writes[i - 1].ns;
        w.text += (writes[i].data ? "D" : "C") + std::to_string(writes[i].value) + " ";
    }
    return w;
}

// The watchdog's clear of a row left lit after `rowEnd`: once, whole, after
// the limit and not long after it. Its delay is added to `delays` and kept
// in `best` when shorter.
void expectOneClearInTime(TimedPpdev& device, std::size_t rowEnd, std::int64_t& best, std::string& delays) {
    const WatchdogWrites w = watchdogWritesAfter(device.writes(), rowEnd);
    EXPECT_EQ(w.text, "D0 C2 C3 C1 C3 ") << "once, and nothing more while the board is dark";
    EXPECT_GT(w.delayNs, PpdevPort::kRowLimitNs);
    EXPECT_LT(w.delayNs, 25'000'000);
    best = std::min(best, w.delayNs);
    delays += std::to_string(w.delayNs / 1000) + " us ";
}

TEST(RowWatchdog, ARowLeftLitWhileTheWriterBlocksIsDarkenedWithinFiveMilliseconds) {
    TimedPpdev device;
    PpdevPort port(device, "/dev/test-port", nullptr, true);
    // Three times over: a modal dialog, a long handler, and the writer does
    // not come back for 200 ms. The watchdog's thread wakes on time unless
    // the machine is too busy to run it, so the 5 ms must hold at least
    // once; every time, the row must not have stayed lit for long.
    std::int64_t best = INT64_MAX;
    std::string delays;
    for (int block = 0; block < 3; ++block) {
        writeRow(port, 0x81, static_cast<std::uint8_t>(block + 1));
        const std::size_t rowEnd = device.writes().size();
        ASSERT_TRUE(port.lit());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        expectOneClearInTime(device, rowEnd, best, delays);
        EXPECT_FALSE(port.lit());
    }
    EXPECT_LT(best, 5'000'000) << "the rows stayed lit " << delays;
    RecordProperty("watchdog_delays", delays);
}

TEST(RowWatchdog, TheNextRowAfterTheWatchdogGoesOutWholeAndIsWatchedAgain) {
    // A writer the machine holds up for longer than the limit in the middle
    // of its row is rightly cut short, so on a busy machine the row may
    // take a few tries to go out whole; a watchdog that cut in on every row
    // would fail them all.
    std::string tries;
    for (int attempt = 0; attempt < 5; ++attempt) {
        TimedPpdev device;
        PpdevPort port(device, "/dev/test-port", nullptr, true);
        writeRow(port, 0xFF, 0xFF);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const std::size_t before = device.writes().size();
        ASSERT_FALSE(port.lit());
        writeRow(port, 0x01, 0x00);
        const bool litAfter = port.lit();
        const std::vector<TimedPpdev::Write> after = device.writes();
        ASSERT_GE(after.size(), before + 14);
        bool whole = litAfter;
        for (std::size_t i = before; i < before + 14; ++i) whole = whole && after[i].fromWriter;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const std::string cleared = watchdogWritesAfter(device.writes(), before + 14).text;
        if (whole && cleared == "D0 C2 C3 C1 C3 ") return;
        tries += (whole ? "whole, then " : "cut, then ") + cleared + "; ";
    }
    ADD_FAILURE() << "the row never went out whole and was cleared after: " << tries;
}

// A row written as one sequence, as the refresh loop writes it, goes out
// whole even when its writer is held up in the middle with the row lit: the
// watchdog waits for the sequence, then darkens the row that overstayed.
TEST(RowWatchdog, ARowsSequenceIsNeverCutEvenWhenItsWriterIsHeldUp) {
    TimedPpdev device;
    PpdevPort port(device, "/dev/test-port", nullptr, true);
    port.writeSequence(rowWrites({0xFF, 0xFF}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_FALSE(port.lit());
    const std::size_t first = device.writes().size();
    // After the left byte is latched (the sequence's tenth write) the row is lit.
    device.stallAfter(first + 9, std::chrono::milliseconds(8));
    port.writeSequence(rowWrites({0x01, 0x80}));
    const std::vector<TimedPpdev::Write> after = device.writes();
    ASSERT_GE(after.size(), first + 14);
    for (std::size_t i = first; i < first + 14; ++i) EXPECT_TRUE(after[i].fromWriter) << "write " << i - first;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(watchdogWritesAfter(device.writes(), first + 14).text, "D0 C2 C3 C1 C3 ");
}

TEST(RowWatchdog, NeverWritesAmongARowsWritesNorBeforeTheRowHasOverstayed) {
    // A refresh of rows 1 ms apart, with some longer stalls among them as a
    // busy machine makes: whatever the watchdog writes comes only after a
    // row has been lit for the limit, and between rows.
    TimedPpdev device;
    PpdevPort port(device, "/dev/test-port", nullptr, true);
    constexpr int kWritesPerRow = 15;  // the row's fourteen, then the data register's 0
    for (int row = 0; row < 300; ++row) {
        writeRow(port, static_cast<std::uint8_t>(row), 0xFF);
        std::this_thread::sleep_for(std::chrono::microseconds(row % 50 == 49 ? 8000 : 1000));
        port.write(kDataRegister, 0);
    }
    const std::vector<TimedPpdev::Write> writes = device.writes();
    ColumnLatches latches;
    std::int64_t litSince = 0;
    int watchdogWrites = 0, writerWrites = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const TimedPpdev::Write& w = writes[i];
        if (w.fromWriter) {
            ++writerWrites;
        } else {
            ++watchdogWrites;
            if (writes[i - 1].fromWriter) {
                EXPECT_GT(w.ns - litSince, PpdevPort::kRowLimitNs) << "write " << i;
                // Inside a row's writes only when the machine held the
                // writer up there for most of the limit.
                const int intoRow = writerWrites % kWritesPerRow;
                const bool writerHeldUp = w.ns - writes[i - 1].ns > PpdevPort::kRowLimitNs / 2;
                EXPECT_TRUE(intoRow == 0 || intoRow == 14 || writerHeldUp)
                    << "write " << i << " is " << intoRow << " into a row";
            }
        }
        const int left = latches.left(), right = latches.right();
        latches.apply(w.data ? kDataRegister : kControlRegister, static_cast<std::uint8_t>(w.value));
        if (latches.lit() && (latches.left() != left || latches.right() != right)) litSince = w.ns;
    }
    // At least the six stalls of 8 ms were darkened.
    EXPECT_GE(watchdogWrites, 6 * 5);
    EXPECT_EQ(watchdogWrites % 5, 0) << "clears go out whole";
}

TEST(RowWatchdog, WritesThatLightNoOtherRowDoNotKeepTheRowLit) {
    // A writer that goes on writing the data register, as the refresh loop
    // does after each row, but never lights the next row.
    TimedPpdev device;
    PpdevPort port(device, "/dev/test-port", nullptr, true);
    writeRow(port, 0x3C, 0x3C);
    const std::int64_t lit = device.writes().back().ns;
    const std::size_t rowEnd = device.writes().size();
    for (int i = 0; i < 40; ++i) {
        port.write(kDataRegister, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<TimedPpdev::Write> writes = device.writes();
    std::int64_t cleared = 0;
    for (std::size_t i = rowEnd; i < writes.size() && cleared == 0; ++i)
        if (!writes[i].fromWriter) cleared = writes[i].ns;
    ASSERT_NE(cleared, 0) << "the row stayed lit";
    EXPECT_GT(cleared - lit, PpdevPort::kRowLimitNs);
    EXPECT_LT(cleared - lit, 25'000'000);
    EXPECT_FALSE(port.lit());
}

TEST(RowWatchdog, SleepsWhileTheBoardIsDark) {
    TimedPpdev device;
    PpdevPort port(device, "/dev/test-port", nullptr, true);
    for (const PortWrite& w : kColumnClear) port.write(w.address, w.value);
    port.write(kDataRegister, 0x55);  // held by neither latch
    ASSERT_FALSE(port.lit());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(watchdogWritesAfter(device.writes(), 0).text, "");
}

// The watchdog that has just found the board dark waits out one limit before
// it sleeps for good; a row lit in that time must still come down in time.
TEST(RowWatchdog, ARowLitJustAfterTheBoardWentDarkIsDarkenedInTime) {
    TimedPpdev device;
    PpdevPort port(device, "/dev/test-port", nullptr, true);
    std::int64_t best = INT64_MAX;
    std::string delays;
    for (int i = 0; i < 3; ++i) {
        writeRow(port, 0x18, 0x18);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const PortWrite& w : kColumnClear) port.write(w.address, w.value);
        ASSERT_FALSE(port.lit());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        writeRow(port, 0x24, static_cast<std::uint8_t>(i + 1));
        const std::size_t rowEnd = device.writes().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        expectOneClearInTime(device, rowEnd, best, delays);
    }
    EXPECT_LT(best, 5'000'000) << "the rows stayed lit " << delays;
}

// A refresh goes dark between its rows; the writer must not have to wake the
// watchdog each time it lights the next one, a system call and another
// core's wake-up in the middle of the row's timing.
TEST(RowWatchdog, ABoardDarkOnlyBetweenRowsNeverMakesTheWriterWakeIt) {
    TimedPpdev device;
    PpdevPort port(device, "/dev/test-port", nullptr, true);
    // Far longer dark spells than the refresh has, and of changing lengths,
    // so that the watchdog finds the board dark on many of its rounds.
    unsigned seed = 12345;
    for (int row = 0; row < 150; ++row) {
        seed = seed * 1103515245u + 12345u;
        const int darkUs = 100 + static_cast<int>((seed >> 16) % 801);
        writeRow(port, 0x42, 0x24);
        std::this_thread::sleep_for(std::chrono::microseconds(1000 - darkUs));
        for (const PortWrite& w : kColumnClear) port.write(w.address, w.value);
        std::this_thread::sleep_for(std::chrono::microseconds(darkUs));
    }
    // A writer the machine holds up for longer than the limit while the
    // board is dark may find the watchdog asleep once in a while (more
    // often while the whole suite runs beside it); without the grace it
    // would be a wake-up every few rows, dozens in these 150.
    EXPECT_LE(port.writerWakes(), 10u);
    // Still awake to a row left lit.
    writeRow(port, 0x81, 0x81);
    const std::size_t rowEnd = device.writes().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(watchdogWritesAfter(device.writes(), rowEnd).text, "D0 C2 C3 C1 C3 ");
}

TEST(RowWatchdog, AFailureOfItsOwnWriteIsSaidOnceByTheWritersNextWrite) {
    TimedPpdev device;
    std::vector<std::string> reports;
    PpdevPort port(device, "/dev/test-port", [&](const std::string& line) { reports.push_back(line); }, true);
    writeRow(port, 0xFF, 0xFF);
    device.failDataWrites();  // unplugged while the row is lit
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(reports.empty()) << "not from the watchdog's thread";
    EXPECT_FALSE(port.isOpen());
    for (int i = 0; i < 10; ++i) port.write(kControlRegister, kControlIdle);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Input/output error"), std::string::npos) << reports[0];
}

TEST(PpdevPort, ReleasesAndClosesWhenDestroyed) {
    FakePpdev device;
    {
        PpdevPort port(device, "/dev/test-port", nullptr);
        port.write(888, 0);
    }
    EXPECT_EQ(device.calls, withOpening({{"PPWDATA", 0}, {"PPRELEASE"}, {"close"}}));
}

TEST(PpdevPath, IsParport0UnlessNamed) {
    unsetenv("LAMPGRID_PORT");
    EXPECT_EQ(ppdevPath(), "/dev/parport0");
    setenv("LAMPGRID_PORT", "/dev/parport1", 1);
    EXPECT_EQ(ppdevPath(), "/dev/parport1");
    unsetenv("LAMPGRID_PORT");
}

// The real platform on the stand-in for the kernel, its calls compared one
// by one: no watchdog writes among them.
LinuxPlatform::Options standInOptions(FakePpdev& device) {
    LinuxPlatform::Options options;
    options.device = &device;
    options.portPath = "/dev/test-port";
    options.lockPath = "/nonexistent-folder/lampgrid.lock";
    options.rowWatchdog = false;
    return options;
}

TEST(LinuxPlatform, ClearColumnsWritesTheSixBytesThatEmptyBothColumnRegisters) {
    FakePpdev device;
    LinuxPlatform::Options options = standInOptions(device);
    LinuxPlatform platform(options);
    platform.clearColumns();
    EXPECT_EQ(device.calls, withOpening({{"PPWCONTROL", 2},
                                         {"PPWDATA", 0},
                                         {"PPWCONTROL", 3},
                                         {"PPWCONTROL", 1},
                                         {"PPWDATA", 0},
                                         {"PPWCONTROL", 3}}));
    // The window's own writes go the same way.
    device.calls.clear();
    Platform p = platform.platform();
    p.port.write(890, 251);
    p.port.write(888, 0x81);
    EXPECT_EQ(device.calls, (Calls{{"PPWCONTROL", 11}, {"PPWDATA", 0x81}}));
}

TEST(LinuxPlatform, APortGivenUpComesBackAtTheNextLptOn) {
    FakePpdev device;
    std::vector<std::string> reports;
    LinuxPlatform::Options options = standInOptions(device);
    options.report = [&](const std::string& line) { reports.push_back(line); };
    LinuxPlatform linux(options);
    Platform platform = linux.platform();
    Form1 form(platform);
    // "LPT on", then "LPT off" a little later.
    const auto runOutputFor = [&form](int milliseconds) {
        form.Command19_Click();
        runEventsFor(milliseconds);
        form.Command19_Click();
    };
    const auto count = [&device](const std::string& what) {
        return std::count_if(device.calls.begin(), device.calls.end(),
                             [&](const FakePpdev::Call& c) { return c.what == what; });
    };

    device.failingRequest = PPWCONTROL;
    device.failingError = ENODEV;
    runOutputFor(30);
    EXPECT_EQ(count("open /dev/test-port"), 1);
    EXPECT_EQ(count("PPWCONTROL"), 2) << "given up at the first failure, after the clear sequence was tried";
    EXPECT_EQ(reports.size(), 1u);

    device.failingRequest = 0;
    runOutputFor(30);
    EXPECT_EQ(count("open /dev/test-port"), 2);
    EXPECT_GT(count("PPWCONTROL"), 100) << "the refresh reaches the board again";
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("works again"), std::string::npos) << reports[1];
    EXPECT_EQ(device.calls.back(), (FakePpdev::Call{"PPWCONTROL", 3}));
}

}  // namespace
}  // namespace lampgrid

namespace lampgrid {
namespace {

// "LPT on" on the real platform scans on a thread of its own: a change the
// window's thread makes is on the board from the next scan, each scan is
// one picture whole, and the observers hear of the scans and of the end on
// the window's thread.
struct ScansSeen final : BoardObserver {
    std::thread::id thread = std::this_thread::get_id();
    bool elsewhere = false;
    std::vector<std::size_t> litCells;
    int stopped = 0;
    void scanCompleted(const std::bitset<kCells>& picture, std::int64_t) override {
        elsewhere = elsewhere || std::this_thread::get_id() != thread;
        litCells.push_back(picture.count());
    }
    void refreshStopped(std::int64_t) override { ++stopped; }
};

TEST(LinuxPlatform, TheRefreshThreadScansWhatTheWindowsThreadPublishes) {
    FakePpdev device;
    LinuxPlatform::Options options = standInOptions(device);
    LinuxPlatform linux(options);
    BoardTap tap(linux, linux);
    Platform platform = tap.wrap(linux.platform());
    Form1 form(platform);
    ScansSeen seen;
    tap.addObserver(&seen);
    // The board's row selector put on the top row, as start-up does: the
    // model's scans are then the refresh's.
    tap.write(kControlRegister, kControlStartPulse);
    tap.write(kControlRegister, kControlLow);
    for (int i = 0; i < 15; ++i) {
        tap.write(kControlRegister, kControlRowStep);
        tap.write(kControlRegister, kControlLow);
    }

    form.Command19_Click();
    ASSERT_EQ(form.LptOn, 1);
    EXPECT_TRUE(linux.refresh().running()) << "the click returns while the thread scans";
    runEventsFor(60);
    // A handler lights the whole frame and then holds the window's thread.
    QTimer::singleShot(0, [&form] {
        form.Frames.assign(form.Frames.size(), 1);
        form.Chitmat();
    });
    QTimer::singleShot(1, [] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); });
    runEventsFor(150);
    const std::uint64_t scans = linux.refresh().scans();
    form.Command19_Click();
    EXPECT_FALSE(linux.refresh().running());

    EXPECT_GT(scans, 8u) << "some 14 scans in 210 ms, the 80 ms held included";
    EXPECT_FALSE(seen.elsewhere);
    EXPECT_EQ(seen.stopped, 1);
    ASSERT_FALSE(seen.litCells.empty());
    EXPECT_EQ(seen.litCells.front(), 0u);
    EXPECT_EQ(seen.litCells.back(), static_cast<std::size_t>(kCells));
    std::string order;
    for (std::size_t lit : seen.litCells) order += std::to_string(lit) + " ";
    for (std::size_t lit : seen.litCells) EXPECT_TRUE(lit == 0 || lit == kCells) << order << ": two pictures in one scan";
    // The end: the column registers cleared, nothing after.
    ASSERT_GE(device.calls.size(), 6u);
    const std::vector<FakePpdev::Call> last(device.calls.end() - 6, device.calls.end());
    EXPECT_EQ(last, (std::vector<FakePpdev::Call>{{"PPWCONTROL", 2}, {"PPWDATA", 0}, {"PPWCONTROL", 3},
                                                   {"PPWCONTROL", 1}, {"PPWDATA", 0}, {"PPWCONTROL", 3}}));
}

}  // namespace
}  // namespace lampgrid

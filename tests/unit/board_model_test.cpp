#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_tap.h"
#include "port/board_model.h"
#include "port/board_protocol.h"
#include "platform/sim/sim_platform.h"
#include "sim/board_check.h"
#include "sim/script_runner.h"

namespace lampgrid {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// A stream of port writes with their times, written out byte by byte as the
// board's wiring describes them: 888 is the data register, 890 the control
// register.
struct Stream {
    BoardModel model;
    std::int64_t now = 0;

    void c(int v) { model.write(890, static_cast<std::uint8_t>(v), now); }
    void d(int v) { model.write(888, static_cast<std::uint8_t>(v), now); }
    void wait(std::int64_t ns) { now += ns; }

    // Start pulse, then fifteen row steps: the selector ends on the top row.
    void startSequence() {
        c(247); wait(500'000); c(0);
        for (int i = 0; i < 15; ++i) { c(251); wait(50'000); c(0); wait(50'000); }
    }
    // Both column latches to 0.
    void clearColumns() { c(2); d(0); c(3); c(1); d(0); c(3); }
    // One row: clear, step, latch both halves, lit for `litNs`.
    void row(int left, int right, std::int64_t litNs = kMs) {
        clearColumns();
        c(251); c(3);
        d(left); c(2); c(3);
        d(right); c(1); c(3);
        wait(litNs);
        d(0);
    }
    // Sixteen rows, bottom row first, from `cells` (bit row * 16 + column).
    void scan(const std::bitset<kCells>& cells) {
        for (int k = 0; k < 16; ++k) {
            const int r = 15 - k;
            int left = 0, right = 0;
            for (int j = 0; j < 8; ++j) {
                if (cells[static_cast<std::size_t>(r * 16 + j)]) left |= 1 << j;
                if (cells[static_cast<std::size_t>(r * 16 + 8 + j)]) right |= 1 << j;
            }
            row(left, right);
        }
    }
    std::array<float, kCells> light(std::int64_t window = 16 * kMs) const {
        std::array<float, kCells> b{};
        model.brightness(window, now, b);
        return b;
    }
};

std::bitset<kCells> cellsOf(std::initializer_list<int> cells) {
    std::bitset<kCells> b;
    for (int c : cells) b.set(static_cast<std::size_t>(c));
    return b;
}

std::string lit(const std::bitset<kCells>& b) {
    std::string s;
    for (std::size_t k = 0; k < kCells; ++k)
        if (b[k]) s += std::to_string(k) + " ";
    return s;
}

std::string bright(const std::array<float, kCells>& b) {
    std::string s;
    for (std::size_t k = 0; k < kCells; ++k)
        if (b[k] != 0.0f) s += std::to_string(k) + "=" + std::to_string(b[k]) + " ";
    return s;
}

// Each case: the bytes after the start sequence, then what the last complete
// scan holds and which LEDs are lit over the last 16 ms, and how much.
struct Case {
    const char* name;
    void (*run)(Stream&);
    std::uint64_t scans;         // complete scans counted
    std::bitset<kCells> picture;  // lastScan()
    std::vector<std::pair<int, float>> light;  // every LED not dark
};

TEST(BoardModel, ByteStreams) {
    const Case cases[] = {
        {"four corners: one scan, then the next scan's first step",
         [](Stream& s) { s.scan(cellsOf({0, 15, 240, 255})); s.c(251); },
         2, cellsOf({0, 15, 240, 255}), {{0, 1.f}, {15, 1.f}, {240, 1.f}, {255, 1.f}}},
        {"a scan without the next step is not complete yet",
         [](Stream& s) { s.scan(cellsOf({0, 255})); },
         1, {}, {{0, 1.f}, {255, 1.f}}},
        {"left byte bit j is column j, right byte bit j column 8 + j",
         [](Stream& s) { s.row(0x81, 0x81); s.wait(15 * kMs); },
         1, {}, {{240, 1.f}, {247, 1.f}, {248, 1.f}, {255, 1.f}}},
        {"a row cut short by a column clear still shows in the scan",
         [](Stream& s) {
             s.row(0x01, 0, 400'000);
             s.clearColumns();  // in the middle of the row's millisecond
             s.wait(600'000);
             for (int k = 1; k < 16; ++k) s.row(0, 0);
             s.c(251);
         },
         2, cellsOf({240}), {{240, 0.4f}}},
        {"after a column clear between scans the board stays dark",
         [](Stream& s) { s.scan(cellsOf({0, 17})); s.c(251); s.clearColumns(); s.wait(20 * kMs); },
         2, cellsOf({0, 17}), {}},
        {"data written while control is 3 does not latch",
         [](Stream& s) {
             s.clearColumns(); s.c(251); s.c(3);
             s.d(255); s.wait(kMs); s.d(0x0F); s.wait(kMs);
         },
         1, {}, {}},
        {"control 0 lets both latches follow the data",
         [](Stream& s) { s.clearColumns(); s.c(251); s.c(0); s.d(0x01); s.wait(kMs / 2); s.c(3); s.d(0); s.wait(kMs / 2); },
         1, {}, {{240, 1.f}, {248, 1.f}}},
        {"half a row's time reads half",
         [](Stream& s) { s.row(0x02, 0, kMs / 2); s.clearColumns(); s.wait(kMs); },
         1, {}, {{241, 0.5f}}},
        {"only the low four control bits count: 7 and 11 do what 247 and 251 do",
         [](Stream& s) {
             s.c(7); s.c(0);
             for (int i = 0; i < 15; ++i) { s.c(11); s.c(0); }
             s.row(0x01, 0);  // the step after fifteen selects the bottom row
         },
         1, {}, {{240, 1.f}}},
        {"a step needs the line to fall first: 251 twice is one step",
         [](Stream& s) { s.clearColumns(); s.c(251); s.c(251); s.d(0x01); s.c(250); s.c(251); s.wait(kMs); },
         1, {}, {{240, 1.f}}},
        {"sixteen steps after the start pulse wrap to the bottom row, seventeen to the one above",
         [](Stream& s) {
             s.row(0, 0);  // the 16th step: bottom row, and the scan of the start sequence is complete
             s.c(251); s.c(2); s.d(0x01); s.c(3); s.wait(kMs);  // the 17th: row 14
         },
         1, {}, {{224, 1.f}}},
        {"a start pulse in the middle of a scan goes back to the bottom row",
         [](Stream& s) {
             s.row(0, 0); s.row(0, 0); s.row(0, 0);  // rows 15, 14, 13
             s.c(247); s.c(3); s.d(0x04); s.c(2); s.c(3); s.wait(kMs);  // lights row 15
         },
         1, {}, {{242, 1.f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Stream s;
        s.startSequence();
        EXPECT_EQ(s.model.selectedRow(), 0);
        k.run(s);
        EXPECT_EQ(s.model.scanCount(), k.scans);
        EXPECT_EQ(lit(s.model.lastScan()), lit(k.picture));
        std::array<float, kCells> want{};
        for (auto [cell, v] : k.light) want[static_cast<std::size_t>(cell)] = v;
        const std::array<float, kCells> got = s.light();
        for (std::size_t c = 0; c < kCells; ++c) EXPECT_NEAR(got[c], want[c], 1e-6) << "LED " << c << ": " << bright(got);
    }
}

TEST(BoardModel, TheStartSequenceEndsOnTheTopRowAndDark) {
    Stream s;
    EXPECT_EQ(s.model.selectedRow(), 15);  // no step since power-up
    s.startSequence();
    EXPECT_EQ(s.model.selectedRow(), 0);
    EXPECT_EQ(s.model.scanCount(), 0u);
    EXPECT_EQ(s.model.leftLatch(), 0);
    EXPECT_EQ(s.model.rightLatch(), 0);
}

TEST(BoardModel, EveryTopToBottomStepCompletesAScan) {
    Stream s;
    s.startSequence();
    for (int n = 1; n <= 3; ++n) {
        s.scan(cellsOf({static_cast<int>(n)}));
        EXPECT_EQ(s.model.scanCount(), static_cast<std::uint64_t>(n));  // the first step of this scan completed the last
    }
    s.c(251);
    EXPECT_EQ(lit(s.model.lastScan()), lit(cellsOf({3})));
}

TEST(BoardModel, BrightnessLooksOnlyAtTheWindow) {
    Stream s;
    s.startSequence();
    s.scan(cellsOf({0}));  // row 0 is the last one scanned, lit for the last ms
    const std::array<float, kCells> last2 = s.light(2 * kMs);   // 1 ms of a 2 ms window: 8 × 1/16
    EXPECT_FLOAT_EQ(last2[0], 1.0f);                            // capped
    const std::array<float, kCells> last32 = s.light(32 * kMs);  // 1 ms of 2 ms a row
    EXPECT_FLOAT_EQ(last32[0], 0.5f);
    std::array<float, kCells> before{};
    s.model.brightness(kMs, s.now - kMs, before);  // the ms before row 0 was lit
    EXPECT_FLOAT_EQ(before[0], 0.0f);
    std::array<std::int64_t, kCells> ns{};
    s.model.litNs(16 * kMs, s.now, ns);
    EXPECT_EQ(ns[0], kMs);
    s.model.litNs(0, s.now, ns);
    EXPECT_EQ(ns[0], 0);
}

TEST(BoardModel, ALongHistoryForgetsOnlyTheOldestTime) {
    Stream s;
    s.startSequence();
    // Far more changes than the model keeps, each at its own time.
    for (std::size_t i = 0; i < 3 * BoardModel::kHistory; ++i) {
        s.c(2); s.d(i % 2 ? 0x01 : 0); s.c(3);
        s.wait(1000);
    }
    // Every change of the last 16 µs is still known: half of that time lit.
    std::array<std::int64_t, kCells> ns{};
    s.model.litNs(16'000, s.now, ns);
    EXPECT_EQ(ns[0], 8'000);  // row 0 is selected
    s.model.litNs(1'000'000'000, s.now, ns);
    EXPECT_LE(ns[0], static_cast<std::int64_t>(BoardModel::kHistory) * 1000);
}

TEST(BoardModel, OtherAddressesAndEarlierTimesAreSafe) {
    Stream s;
    s.startSequence();
    s.model.write(889, 0x00, s.now);  // the status register: nothing on the board
    s.model.write(0, 0xFF, s.now);
    EXPECT_EQ(s.model.selectedRow(), 0);
    s.row(0xFF, 0xFF);
    s.model.write(888, 0, s.now - 5 * kMs);  // taken as now
    EXPECT_EQ(s.model.leftLatch(), 0xFF);
}

struct CountingPort : PortIo {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;
    int switchedOn = 0;
    int stopped = 0;
    std::vector<std::size_t> sequences;
    void write(std::uint32_t a, std::uint8_t v) override { writes.emplace_back(a, v); }
    void writeSequence(std::span<const PortWrite> ws) override {
        sequences.push_back(ws.size());
        PortIo::writeSequence(ws);
    }
    void outputSwitchedOn() override { ++switchedOn; }
    void refreshStopped() override { ++stopped; }
};
struct FixedClock : Clock {
    std::int64_t ns = 0;
    std::int64_t monotonicNs() override { return ns; }
    TimeOfDay localTime() override { return {}; }
};
struct Recorder : BoardObserver {
    std::vector<std::pair<std::string, std::int64_t>> scans;
    void scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) override { scans.emplace_back(lit(picture), ns); }
};

TEST(BoardTap, ForwardsEveryWriteUnchangedAndTellsOfEachScan) {
    CountingPort port;
    FixedClock clock;
    BoardTap tap(port, clock);
    Recorder a, b;
    tap.addObserver(&a);
    tap.addObserver(&b);
    tap.addObserver(&a);  // once is enough
    // A step with the selector on the bottom row (power-up): row 14, no scan.
    tap.write(890, 251);
    tap.write(890, 2);
    tap.write(888, 0x01);
    tap.write(890, 3);
    for (int k = 0; k < 14; ++k) { clock.ns += 1000; tap.write(890, 251); tap.write(890, 3); }
    tap.write(888, 0x77);  // held: no latch follows
    tap.write(889, 9);
    EXPECT_TRUE(a.scans.empty());
    clock.ns = 5'000'000;
    tap.write(890, 251);  // top to bottom
    ASSERT_EQ(port.writes.size(), 35u);
    EXPECT_EQ(port.writes[0], (std::pair<std::uint32_t, std::uint8_t>(890, 251)));
    EXPECT_EQ(port.writes[33], (std::pair<std::uint32_t, std::uint8_t>(889, 9)));
    ASSERT_EQ(a.scans.size(), 1u);
    EXPECT_EQ(a.scans[0].first, lit(cellsOf({224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16, 0})));
    EXPECT_EQ(a.scans[0].second, 5'000'000);
    EXPECT_EQ(b.scans, a.scans);
    tap.removeObserver(&a);
    for (int k = 0; k < 16; ++k) { tap.write(890, 3); tap.write(890, 251); }
    EXPECT_EQ(a.scans.size(), 1u);
    EXPECT_EQ(b.scans.size(), 2u);
    EXPECT_EQ(tap.model().scanCount(), 2u);
}

// A row's writes reach the port below as the one sequence they were written
// as, so that the port can keep them together, and the model takes each.
TEST(BoardTap, PassesARowsSequenceDownWholeAndTakesEveryWrite) {
    CountingPort port;
    FixedClock clock;
    BoardTap tap(port, clock);
    const auto row = rowWrites({0x01, 0x80});
    tap.writeSequence(row);
    EXPECT_EQ(port.sequences, (std::vector<std::size_t>{row.size()}));
    ASSERT_EQ(port.writes.size(), row.size());
    for (std::size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(port.writes[i], (std::pair<std::uint32_t, std::uint8_t>(row[i].address, row[i].value))) << i;
    // Power-up selects the bottom row; the row step selects the one above it.
    EXPECT_EQ(tap.model().selectedRow(), 14);
    EXPECT_EQ(tap.model().leftLatch(), 0x01);
    EXPECT_EQ(tap.model().rightLatch(), 0x80);
}

// What the refresh loop tells the port reaches the port below the tap: a
// port given up after a failure tries again when the output is switched on.
TEST(BoardTap, PassesTheOutputsSwitchingOnToThePortBelow) {
    CountingPort port;
    FixedClock clock;
    BoardTap tap(port, clock);
    PortIo& seen = tap;
    seen.outputSwitchedOn();
    seen.refreshStopped();
    seen.outputSwitchedOn();
    EXPECT_EQ(port.switchedOn, 2);
    EXPECT_EQ(port.stopped, 1);
    EXPECT_TRUE(port.writes.empty());
}

// The board's refresh may write from a thread of its own: the observers hear
// of its writes on the tap's thread, at catchUp(), in the order they were
// made, and a window's thread held up hears of the latest few scans only.
struct EventRecorder : BoardObserver {
    std::vector<std::string> heard;
    void scanCompleted(const std::bitset<kCells>&, std::int64_t ns) override {
        heard.push_back("scan " + std::to_string(ns));
    }
    void refreshStopped(std::int64_t ns) override { heard.push_back("stopped " + std::to_string(ns)); }
    void boardWritten(std::int64_t) override {
        if (heard.empty() || heard.back() != "written") heard.push_back("written");
    }
};

TEST(BoardTap, AnotherThreadsWritesAreToldOnTheTapsThreadInOrder) {
    CountingPort port;
    FixedClock clock;
    BoardTap tap(port, clock);
    EventRecorder recorder;
    tap.addObserver(&recorder);
    // Each scan is the selector stepped round once; the refresh then ends.
    const auto scans = [&](int count) {
        for (int s = 0; s < count; ++s) {
            clock.ns += 1'000'000;
            for (int k = 0; k < 16; ++k) tap.writeSequence(std::array<PortWrite, 2>{{{890, 251}, {890, 3}}});
        }
        tap.refreshStopped();
    };
    std::thread(scans, 3).join();
    EXPECT_TRUE(recorder.heard.empty()) << "told on the writing thread";
    EXPECT_EQ(port.writes.size(), 3u * 32u) << "the writes themselves go down at once";
    tap.catchUp();
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"written", "scan 1000000", "written", "scan 2000000",
                                                         "written", "scan 3000000", "written", "stopped 3000000"}));

    recorder.heard.clear();
    std::thread(scans, 10).join();
    tap.catchUp();
    std::vector<std::string> told;
    for (const std::string& h : recorder.heard)
        if (h != "written") told.push_back(h);
    EXPECT_EQ(told, (std::vector<std::string>{"scan 10000000", "scan 11000000", "scan 12000000", "scan 13000000",
                                              "stopped 13000000"}));
    ASSERT_EQ(BoardTap::kHeldScans, 4u);

    // Its own thread's writes are told at once, as ever.
    recorder.heard.clear();
    scans(1);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"written", "scan 14000000", "written", "stopped 14000000"}));
}

// Clearing the columns while a row is lit lets the left latch follow the data
// register, which still holds the right byte, for the moment between two of
// its writes. Writes of one instant light nothing in between; spread over
// time (single writes microseconds apart) they do, as the board would.
TEST(BoardModel, AStateOfNoTimeLightsNothing) {
    for (const std::int64_t gap : {std::int64_t{0}, std::int64_t{2'000}}) {
        Stream s;
        s.startSequence();
        // The bottom row, columns 9 and 11, and in the middle of its
        // millisecond a handler's column clear.
        s.clearColumns();
        s.c(251); s.c(3);
        s.d(0x00); s.c(2); s.c(3);
        s.d(0x0a); s.c(1); s.c(3);
        s.wait(300'000);
        s.c(2); s.wait(gap); s.d(0); s.c(3); s.c(1); s.d(0); s.c(3);
        s.wait(700'000);
        s.d(0);
        for (int k = 0; k < 16; ++k) s.row(0, 0);
        const std::bitset<kCells> expected = gap == 0 ? cellsOf({249, 251}) : cellsOf({241, 243, 249, 251});
        EXPECT_EQ(lit(s.model.lastScan()), lit(expected)) << gap;
    }
}

// The refresh loop's word on whether a scan's rows all came from one picture
// goes to the port below, and with the scan the board completes next to
// every observer; a scan nobody spoke of counts as one picture.
struct WholeRecorder : BoardObserver {
    std::vector<bool> onePicture;
    int plain = 0;
    void scanCompleted(const std::bitset<kCells>&, std::int64_t) override { ++plain; }
    void completedScan(const std::bitset<kCells>&, std::int64_t, bool whole) override { onePicture.push_back(whole); }
};
struct ScanWordPort : CountingPort {
    std::vector<bool> words;
    void scanWritten(bool onePicture) override { words.push_back(onePicture); }
};

TEST(BoardTap, TellsWhetherAScanWasOnePicture) {
    ScanWordPort port;
    FixedClock clock;
    BoardTap tap(port, clock);
    WholeRecorder whole;
    Recorder plain;
    tap.addObserver(&whole);
    tap.addObserver(&plain);
    const auto scan = [&](std::optional<bool> word) {
        for (int k = 0; k < 16; ++k) {
            clock.ns += kMs;
            tap.writeSequence(rowWrites({}));
        }
        if (word) tap.scanWritten(*word);
    };
    // The start sequence leaves the selector on the top row.
    tap.write(890, 247);
    tap.write(890, 0);
    for (int k = 0; k < 15; ++k) { tap.write(890, 251); tap.write(890, 0); }
    scan(true);   // completes nothing until the next scan's first step
    scan(false);
    scan(std::nullopt);
    scan(true);
    clock.ns += kMs;
    tap.writeSequence(rowWrites({}));
    EXPECT_EQ(port.words, (std::vector<bool>{true, false, true}));
    // The first is the start sequence's, which nobody spoke of.
    EXPECT_EQ(whole.onePicture, (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(plain.scans.size(), 5u);  // the others hear of every scan
}

// The refresh loop says of each scan whether the rows it wrote are the
// picture the store holds as it writes the last one: a blink at 25 Hz
// changes the frame in the middle of many scans.
TEST(BoardTap, TheRefreshSaysWhichScansMixTwoPictures) {
    struct Scans : BoardObserver {
        std::vector<std::pair<std::bitset<kCells>, bool>> all;
        void scanCompleted(const std::bitset<kCells>&, std::int64_t) override {}
        void completedScan(const std::bitset<kCells>& p, std::int64_t, bool whole) override { all.emplace_back(p, whole); }
    } scans;
    std::ostringstream out;
    // Frame 1 all lit, frame 2 dark, 40 ms each.
    sim::ScriptRunner runner({"start", "click Command25", "click Command12", "click Command4", "click Command19",
                              "click Command33", "wait 4000", "click Command33", "click Command19", "wait 40"},
                             ".", out);
    runner.boardTap().addObserver(&scans);
    EXPECT_EQ(runner.run(), 0);
    std::bitset<kCells> all;
    all.set();
    ASSERT_GE(scans.all.size(), 200u);
    int mixed = 0;
    for (std::size_t i = 1; i < scans.all.size(); ++i) {
        const auto& [picture, whole] = scans.all[i];
        EXPECT_EQ(whole, picture.none() || picture.all()) << i << ": " << lit(picture);
        mixed += whole ? 0 : 1;
    }
    // About one scan in three is caught by a change.
    EXPECT_GE(mixed, 30);
}

}  // namespace
}  // namespace lampgrid

namespace lampgrid::sim {
namespace {

// The check the golden scripts run: it must compare scans, not only pass.
TEST(BoardCheck, ComparesTheScansOfAnUnchangedFrame) {
    std::ostringstream out, errors;
    ScriptRunner runner({"start", "poke 1 0 1", "poke 1 255 1", "poke 1 17 2", "click Command19", "wait 100",
                         "poke 1 3 1", "wait 50", "close"},
                        ".", out);
    runner.checkBoard(errors);
    EXPECT_EQ(runner.run(), 0);
    // Scans over about 148 ms, 16 ms each; the ones cut by the start, the
    // poke and the close are left out.
    EXPECT_GE(runner.boardScansChecked(), 6u);
    EXPECT_EQ(runner.boardScanFailures(), 0u);
    EXPECT_EQ(errors.str(), "");
}

// A dot lit only while the scan passed its row and taken away again: the
// frame is the same before and after, but the scan is left out.
TEST(BoardCheck, LeavesOutAScanDuringWhichTheFrameChangedAndChangedBack) {
    std::ostringstream out, errors;
    ScriptRunner runner({"start", "click Command19", "wait 18", "poke 1 0 1", "wait 13.5", "poke 1 0 0", "wait 20",
                         "close"},
                        ".", out);
    runner.checkBoard(errors);
    EXPECT_EQ(runner.run(), 0);
    EXPECT_EQ(runner.boardScanFailures(), 0u);
    EXPECT_EQ(errors.str(), "");
    EXPECT_GE(runner.boardScansChecked(), 1u);  // the scan after it counts again
}

// The check itself, told of scans directly.
TEST(BoardCheck, ReportsAPictureThatIsNotTheFrame) {
    std::ostringstream printed, errors;
    SimPlatform sim{[&printed](const std::string& line) { printed << line << '\n'; }};
    Platform bundle = sim.platform();
    Form1 form{bundle};
    form.Frames.assign(kCells, 0);
    form.CurFrame = 1;
    form.FrameCount = 1;
    form.Frames[0] = 1;
    form.Frames[17] = 2;  // dark on the board
    BoardCheck check(form, errors);
    std::bitset<kCells> frame;
    frame.set(0);

    check.scanCompleted(std::bitset<kCells>{}, 1);  // the first scan may be a part one: not checked
    EXPECT_EQ(check.checked(), 0u);
    check.boardWritten(2);
    check.scanCompleted(frame, 3);
    EXPECT_EQ(check.checked(), 1u);
    EXPECT_EQ(check.failures(), 0u);

    std::bitset<kCells> wrong = frame;
    wrong.set(17);
    check.scanCompleted(wrong, 4);
    EXPECT_EQ(check.failures(), 1u);
    EXPECT_EQ(errors.str().rfind("board check failed: the scan completed at 4 ns", 0), 0u) << errors.str();
    EXPECT_NE(errors.str().find("\n#...............  #...............\n.#..............  ................\n"),
              std::string::npos)
        << errors.str();

    // A change seen on a write leaves that scan out, even when undone.
    form.Frames[5] = 1;
    check.boardWritten(5);
    form.Frames[5] = 0;
    check.scanCompleted(wrong, 6);
    EXPECT_EQ(check.checked(), 2u);
    // A frame outside the store is all dark.
    form.CurFrame = 2;
    check.scanCompleted(std::bitset<kCells>{}, 7);
    check.scanCompleted(std::bitset<kCells>{}, 8);
    EXPECT_EQ(check.checked(), 3u);
    EXPECT_EQ(check.failures(), 1u);
}

}  // namespace
}  // namespace lampgrid::sim

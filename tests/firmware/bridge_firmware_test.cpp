// The bridge's own firmware, its ELF run as an ATmega328P at 16 MHz in
// simavr: frames, garbage and silences into its UART, its twelve lines read
// back as the port's register writes and fed to the board's model.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bridge_frames.h"
#include "bridge_sim.h"
#include "port/board_model.h"
#include "port/board_protocol.h"

namespace lampgrid::bridge_test {
namespace {

// What the lines showed the board, worked out by the board's model.
struct Seen {
    struct Scan {
        std::uint64_t cycle;
        Picture picture;
    };
    std::vector<Scan> scans;
    std::vector<std::uint64_t> rowSteps;  // the rising edges of the row step line
    std::uint64_t longestLit = 0;         // cycles one row stayed lit without a break
    std::uint64_t longestLitFrom = 0;
    std::optional<std::uint64_t> lastLit; // the last cycle anything was lit
    bool litAtEnd = false;
};

Seen watch(const std::vector<LineWrite>& writes, std::uint64_t endCycle) {
    Seen seen;
    BoardModel board;
    std::uint64_t scans = 0;
    std::uint8_t control = 0;
    bool lit = false;
    int litRow = -1;
    std::uint64_t litSince = 0;
    auto endLit = [&](std::uint64_t at) {
        if (at - litSince > seen.longestLit) {
            seen.longestLit = at - litSince;
            seen.longestLitFrom = litSince;
        }
        seen.lastLit = at;
    };
    for (const LineWrite& w : writes) {
        board.write(w.address, w.value, static_cast<std::int64_t>(w.cycle));
        if (w.address == kControlRegister) {
            if ((w.value & 8) && !(control & 8)) seen.rowSteps.push_back(w.cycle);
            control = w.value;
        }
        if (board.scanCount() != scans) {
            scans = board.scanCount();
            seen.scans.push_back({w.cycle, board.lastScan()});
        }
        const bool nowLit = board.leftLatch() != 0 || board.rightLatch() != 0;
        if (lit && (!nowLit || board.selectedRow() != litRow)) endLit(w.cycle);
        if (nowLit && (!lit || board.selectedRow() != litRow)) {
            litSince = w.cycle;
            litRow = board.selectedRow();
        }
        lit = nowLit;
    }
    if (lit) endLit(endCycle);
    seen.litAtEnd = lit;
    return seen;
}

// The program's writes with those that change no line left out: what the
// lines of a port show of them.
std::vector<PortWrite> visible(const std::vector<PortWrite>& writes, std::uint8_t data, std::uint8_t control) {
    std::vector<PortWrite> out;
    for (const PortWrite& w : writes) {
        std::uint8_t& held = w.address == kDataRegister ? data : control;
        const std::uint8_t value = w.address == kDataRegister ? w.value : static_cast<std::uint8_t>(w.value & 0x0F);
        if (value == held) continue;
        held = value;
        out.push_back({w.address, value});
    }
    return out;
}

// The refresh's writes for one scan of `p`, as src/port makes them.
std::vector<PortWrite> programScan(const Picture& p) {
    std::vector<PortWrite> w(kColumnClear.begin(), kColumnClear.end());
    for (int r = 0; r < 16; ++r) {
        std::uint8_t cellsOfRow[16];
        for (int c = 0; c < 16; ++c) cellsOfRow[c] = p[static_cast<std::size_t>(16 * (15 - r) + c)] ? 1 : 0;
        const auto row = rowWrites(rowBytes(cellsOfRow));
        w.insert(w.end(), row.begin(), row.end());
        w.push_back({kDataRegister, 0});
    }
    return w;
}

class BridgeFirmware : public ::testing::Test {
protected:
    void SetUp() override {
        sim_.emplace(LAMPGRID_BRIDGE_ELF);
        ASSERT_TRUE(sim_->ok()) << sim_->error();
    }
    void TearDown() override {
        if (sim_ && sim_->ok() && !sim_->lineFaults().empty()) ADD_FAILURE() << sim_->lineFaults().front();
    }
    BridgeSim& sim() { return *sim_; }
    Seen seen() { return watch(sim().writes(), sim().now()); }

    // The scans completed after `from`.
    static std::vector<std::uint64_t> rowStepsAfter(const Seen& s, std::uint64_t from) {
        std::vector<std::uint64_t> out;
        for (std::uint64_t c : s.rowSteps)
            if (c > from) out.push_back(c);
        return out;
    }
    // Every row step after `from` comes 16000 cycles after the one before.
    static void expectMillisecondRows(const Seen& s, std::uint64_t from, std::size_t atLeast) {
        const auto steps = rowStepsAfter(s, from);
        ASSERT_GE(steps.size(), atLeast);
        for (std::size_t i = 1; i < steps.size(); ++i)
            ASSERT_EQ(steps[i] - steps[i - 1], 16000u) << "row step " << i << " at cycle " << steps[i];
    }

    static std::vector<Picture> scansAfter(const Seen& s, std::uint64_t from) {
        std::vector<Picture> out;
        for (const auto& scan : s.scans)
            if (scan.cycle > from) out.push_back(scan.picture);
        return out;
    }

    std::optional<BridgeSim> sim_;
};

TEST_F(BridgeFirmware, PowersUpWithTheStartSequenceAndStaysDarkWithoutAPicture) {
    sim().runUntil(40 * kMs);
    const auto& w = sim().writes();
    ASSERT_GE(w.size(), 36u);
    std::vector<std::uint8_t> start;
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(w[i].address, kControlRegister) << i;
        start.push_back(w[i].value);
    }
    // 247, 0, fifteen times 251, 0: the four lines carry the low four bits.
    std::vector<std::uint8_t> expected{kControlStartPulse & 0x0F, 0};
    for (int i = 0; i < 15; ++i) expected.insert(expected.end(), {kControlRowStep & 0x0F, 0});
    EXPECT_EQ(start, expected);
    // 0.5 ms of start pulse, 50 µs each half of a row step, to about the
    // microsecond a port write takes.
    EXPECT_NEAR(static_cast<double>(w[1].cycle - w[0].cycle), 8000.0, 20.0);
    // The first row step follows the pulse's end at once, as in the program.
    EXPECT_LT(w[2].cycle - w[1].cycle, 40u);
    for (std::size_t i = 2; i + 1 < 32; ++i) EXPECT_NEAR(static_cast<double>(w[i + 1].cycle - w[i].cycle), 810.0, 12.0) << i;
    // Then the column registers cleared: what its six writes show on the lines.
    const auto clear = visible({kColumnClear.begin(), kColumnClear.end()}, 0, 0);
    ASSERT_EQ(w.size(), 32 + clear.size());
    for (std::size_t i = 0; i < clear.size(); ++i) {
        EXPECT_EQ(w[32 + i].address, clear[i].address);
        EXPECT_EQ(w[32 + i].value, clear[i].value);
    }
    const Seen s = seen();
    EXPECT_FALSE(s.lastLit.has_value());
}

TEST_F(BridgeFirmware, ScansEveryPictureWholeWithTheProgramsWritesEveryMillisecond) {
    const Picture a = pattern(1), b = pattern(2);
    sim().runUntil(10 * kMs);
    const std::size_t before = sim().writes().size();
    sim().send(pictureFrame(a));
    sim().drain();
    const std::uint64_t aIn = sim().lastByteCycle();
    sim().runFor(100 * kMs);

    // The first two scans' writes are the refresh's, as far as the lines show them.
    std::vector<PortWrite> two = programScan(a);
    const std::vector<PortWrite> second = programScan(a);
    two.insert(two.end(), second.begin(), second.end());
    const auto expected = visible(two, 0, kControlIdle);
    const auto& w = sim().writes();
    ASSERT_GE(w.size(), before + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(w[before + i].address, expected[i].address) << "write " << i;
        ASSERT_EQ(w[before + i].value, expected[i].value) << "write " << i;
    }

    sim().send(pictureFrame(b));
    sim().drain();
    const std::uint64_t bIn = sim().lastByteCycle();
    sim().runFor(100 * kMs);
    const Seen s = seen();

    // Every scan is one picture whole: the first picture until the second
    // has come, the second from the scan after.
    const auto scans = scansAfter(s, aIn + 17 * kMs);
    ASSERT_GE(scans.size(), 10u);
    std::size_t firstB = 0;
    while (firstB < scans.size() && scans[firstB] == a) ++firstB;
    ASSERT_LT(firstB, scans.size());
    for (std::size_t i = firstB; i < scans.size(); ++i) EXPECT_EQ(scans[i], b) << "scan " << i;
    for (const auto& scan : s.scans)
        if (scan.cycle > bIn + 33 * kMs) {
            EXPECT_EQ(scan.picture, b);
        }

    // A row step every 16000 cycles to the cycle, and no row lit longer than its millisecond.
    expectMillisecondRows(s, aIn, 150);
    EXPECT_LE(s.longestLit, 16000u) << "from cycle " << s.longestLitFrom;
}

TEST_F(BridgeFirmware, DamagedFramesShowNothingAndTheNextGoodOneShowsAtOnce) {
    const Picture a = pattern(3), f = pattern(9);
    sim().runUntil(10 * kMs);
    sim().send(pictureFrame(a));
    sim().drain();
    sim().runFor(40 * kMs);
    const std::uint64_t damageFrom = sim().now();

    Bytes damage{0x00, 0xC0, 0x13, 0xDB, 0x42, 0xC0, 0xFF, 0xDB};           // garbage, markers, a bad escape
    const Bytes badCheck = pictureFrame(pattern(4), false);
    Bytes lost = pictureFrame(pattern(5));
    lost.erase(lost.begin() + 10);                                          // one byte lost on the line
    Bytes extra = pictureFrame(pattern(6));
    extra.insert(extra.begin() + 20, 0x55);                                 // one byte too many
    Bytes badEscape = pictureFrame(pattern(7));
    badEscape.insert(badEscape.begin() + 5, {0xDB, 0x01});                 // an escape of nothing
    Bytes unknown = frame({'Q', 1, 2, 3});                                  // a type the bridge does not know
    Bytes shortPicture = frame({'P', 1, 2, 3});                             // a picture of 3 bytes
    for (const Bytes* part : std::initializer_list<const Bytes*>{&badCheck, &lost, &extra, &badEscape, &unknown, &shortPicture})
        damage.insert(damage.end(), part->begin(), part->end());
    sim().send(damage);
    sim().drain();
    sim().runFor(60 * kMs);
    const std::uint64_t fFrom = sim().now();
    for (const Picture& p : scansAfter(seen(), damageFrom)) ASSERT_EQ(p, a);

    // A good frame right behind a damaged one (no marker between them but its own).
    Bytes tail = pictureFrame(pattern(8));
    tail.resize(tail.size() - 3);
    const Bytes good = pictureFrame(f);
    tail.insert(tail.end(), good.begin(), good.end());
    sim().send(tail);
    sim().drain();
    const std::uint64_t fIn = sim().lastByteCycle();
    sim().runFor(60 * kMs);
    const Seen s = seen();
    for (const auto& scan : s.scans) {
        if (scan.cycle <= fFrom) continue;
        EXPECT_TRUE(scan.picture == a || scan.picture == f);
        if (scan.cycle > fIn + 33 * kMs) {
            EXPECT_EQ(scan.picture, f);
        }
    }
    expectMillisecondRows(s, 10 * kMs, 150);
}

TEST_F(BridgeFirmware, GoesDarkTwoAndAHalfSecondsAfterTheLastFrameOrKeepAlive) {
    const Picture a = pattern(11), b = pattern(12);
    sim().runUntil(10 * kMs);
    sim().send(pictureFrame(a));
    sim().drain();
    // Keep-alives each second hold the picture up.
    for (int i = 0; i < 4; ++i) {
        sim().runFor(1000 * kMs);
        sim().send(keepAliveFrame());
        sim().drain();
    }
    const std::uint64_t last = sim().lastByteCycle();
    sim().runUntil(last + 2499 * kMs);
    Seen s = seen();
    ASSERT_TRUE(s.lastLit.has_value());
    EXPECT_TRUE(s.litAtEnd || *s.lastLit + 2 * kMs > sim().now());
    for (const auto& scan : s.scans)
        if (scan.cycle > 30 * kMs) {
            ASSERT_EQ(scan.picture, a);
        }

    sim().runUntil(last + 3000 * kMs);
    s = seen();
    EXPECT_FALSE(s.litAtEnd);
    EXPECT_GE(*s.lastLit, last + 2500 * kMs);
    EXPECT_LE(*s.lastLit, last + 2502 * kMs);
    // The scan under way ends dark and the board stops.
    ASSERT_FALSE(s.rowSteps.empty());
    EXPECT_LE(s.rowSteps.back(), last + 2518 * kMs);
    EXPECT_LE(s.longestLit, 16000u);

    // A keep-alive does not bring the old picture back; a picture does,
    // with the rows in their places.
    sim().send(keepAliveFrame());
    sim().drain();
    sim().runFor(200 * kMs);
    EXPECT_FALSE(seen().lastLit > last + 2502 * kMs);
    sim().send(pictureFrame(b));
    sim().drain();
    const std::uint64_t bIn = sim().lastByteCycle();
    sim().runFor(100 * kMs);
    s = seen();
    const auto scans = scansAfter(s, bIn + 17 * kMs);
    ASSERT_GE(scans.size(), 4u);
    for (const Picture& p : scans) EXPECT_EQ(p, b);
}

TEST_F(BridgeFirmware, AnswersTheVersionRequest) {
    sim().runUntil(10 * kMs);
    sim().send(versionRequest());
    sim().drain();
    sim().runFor(5 * kMs);
    // 'v', protocol 1, firmware 1.0, its check.
    EXPECT_EQ(sim().output(), frame({'v', 1, 1, 0}));
    // The check as the document's check value gives it.
    const Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc8(check), 0xF4);
}

TEST_F(BridgeFirmware, AFloodOfBytesNeitherShowsNorDisturbsTheScan) {
    const Picture a = pattern(21), b = pattern(22);
    sim().runUntil(10 * kMs);
    sim().send(pictureFrame(a));
    sim().drain();
    sim().runFor(20 * kMs);
    const std::uint64_t floodFrom = sim().now();
    Bytes flood;
    std::uint32_t x = 7;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        flood.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    sim().send(flood);
    sim().send(pictureFrame(b));
    sim().drain();
    const std::uint64_t bIn = sim().lastByteCycle();
    sim().runFor(60 * kMs);
    const Seen s = seen();
    for (const auto& scan : s.scans) {
        if (scan.cycle <= floodFrom) continue;
        EXPECT_TRUE(scan.picture == a || scan.picture == b);
        if (scan.cycle > bIn + 33 * kMs) {
            EXPECT_EQ(scan.picture, b);
        }
    }
    expectMillisecondRows(s, floodFrom - 20 * kMs, 70);
    EXPECT_LE(s.longestLit, 16000u);
}

}  // namespace
}  // namespace lampgrid::bridge_test

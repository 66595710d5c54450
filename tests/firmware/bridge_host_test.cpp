// The program's bridge output end to end: the serial output writes into a
// pseudo-terminal, whose other side feeds the simulated bridge's UART (and
// takes its answers back), run in step with the clock; the bridge's lines
// read back into the board's model show what the refresh scanned.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <string>
#include <vector>

#include "bridge_frames.h"
#include "bridge_sim.h"
#include "platform/outputs/board_outputs.h"
#include "port/board_model.h"
#include "pseudo_terminal.h"

namespace lampgrid::bridge_test {
namespace {

using Clock = std::chrono::steady_clock;

struct ScanSeen {
    std::uint64_t cycle;
    Picture picture;
};

std::vector<ScanSeen> scansOf(const std::vector<LineWrite>& writes) {
    std::vector<ScanSeen> scans;
    BoardModel board;
    std::uint64_t count = 0;
    for (const LineWrite& w : writes) {
        board.write(w.address, w.value, static_cast<std::int64_t>(w.cycle));
        if (board.scanCount() != count) {
            count = board.scanCount();
            scans.push_back({w.cycle, board.lastScan()});
        }
    }
    return scans;
}

TEST(BridgeEndToEnd, TheBoardShowsWhatTheRefreshScansAndGoesDarkWhenTheProgramIsGone) {
    BridgeSim sim(LAMPGRID_BRIDGE_ELF);
    ASSERT_TRUE(sim.ok()) << sim.error();
    test::PseudoTerminal pty;
    ASSERT_FALSE(pty.name.empty());
    sim.onOutput = [&pty](std::uint8_t b) { pty.write({b}); };
    // The bridge has started and listens before the program opens its port.
    sim.runUntil(20 * kMs);

    std::vector<std::string> reports;
    outputs::BoardOutputs outputs({outputs::simulatorCid(), 4, [&](const std::string& m) { reports.push_back(m); }});
    ASSERT_TRUE(outputs.add("serial://" + pty.name + "?protocol=bridge"));

    const Picture a = pattern(31), b = pattern(32);
    // The refresh's times are the simulation's: A scanned for a second, then
    // B for a second, then "LPT off". The bytes cross the pseudo-terminal
    // between two simulated milliseconds.
    const std::uint64_t simStart = sim.now();
    const auto simNs = [&] { return static_cast<std::int64_t>((sim.now() - simStart) * 1'000'000'000 / kHz); };
    const std::uint64_t bFrom = simStart + 1000 * kMs, offFrom = simStart + 2000 * kMs;
    std::int64_t nextScanNs = 0;
    bool stopped = false;
    while (sim.now() < simStart + 3000 * kMs) {
        const std::int64_t ns = simNs();
        if (ns >= nextScanNs && sim.now() < offFrom) {
            outputs.scanCompleted(sim.now() < bFrom ? a : b, ns);
            nextScanNs += 16'000'000;
        }
        if (sim.now() >= offFrom && !stopped) {
            outputs.refreshStopped(ns);
            stopped = true;
        }
        outputs.checkFailures();
        sim.send(pty.readSome(0));
        sim.runFor(kMs);
    }
    outputs.finish(Clock::now() + std::chrono::seconds(2));
    outputs.checkFailures();
    ASSERT_TRUE(sim.error().empty()) << sim.error();

    ASSERT_EQ(reports.size(), 1u) << (reports.empty() ? "" : reports.back());
    EXPECT_NE(reports[0].find("bridge on " + pty.name + ": LAMPGRID bridge, firmware 1.0, protocol 1"), std::string::npos)
        << reports[0];

    // A from the scan after its first frame, B a little after the refresh
    // changed to it, dark after "LPT off".
    const auto scans = scansOf(sim.writes());
    std::size_t seenA = 0, seenB = 0, seenDark = 0;
    for (const ScanSeen& s : scans) {
        if (s.picture.none()) {
            if (s.cycle > offFrom + 100 * kMs) ++seenDark;
            continue;
        }
        if (s.cycle < bFrom) {
            EXPECT_EQ(s.picture, a);
            ++seenA;
        } else if (s.cycle > bFrom + 100 * kMs && s.cycle < offFrom) {
            EXPECT_EQ(s.picture, b);
            ++seenB;
        } else {
            EXPECT_TRUE(s.picture == a || s.picture == b);
        }
    }
    EXPECT_GT(seenA, 40u);
    EXPECT_GT(seenB, 40u);
    EXPECT_GT(seenDark, 40u);
    for (const ScanSeen& s : scans) EXPECT_TRUE(s.cycle <= offFrom + 100 * kMs || s.picture.none());

    // The program gone for good: 2.5 s after its last frame the bridge stops.
    const std::size_t writesBefore = sim.writes().size();
    sim.runFor(2600 * kMs);
    const std::uint64_t quietFrom = sim.now() - 50 * kMs;
    for (std::size_t i = writesBefore; i < sim.writes().size(); ++i) EXPECT_LT(sim.writes()[i].cycle, quietFrom);
}

}  // namespace
}  // namespace lampgrid::bridge_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

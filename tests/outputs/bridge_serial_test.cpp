// The bridge output through a pseudo-terminal, a stand-in bridge on the
// master side: the version asked and the answer said on the message line,
// or that none came; the pictures go out either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/outputs/board_outputs.h"
#include "pseudo_terminal.h"

namespace lampgrid::outputs {
namespace {

using test::contains;
using test::PseudoTerminal;
using Clock = std::chrono::steady_clock;

const std::vector<std::uint8_t> kVersionRequest{0xC0, 0x56, 0xA5, 0xC0};
const std::vector<std::uint8_t> kAnswer{0xC0, 0x76, 0x01, 0x01, 0x00, 0x38, 0xC0};

struct Exchange {
    std::vector<std::string> reports;
    std::vector<std::uint8_t> received;
};

// Adds the output and works the master side for `seconds`: answers the first
// version request when `answer`, and has the refresh complete a scan of the
// top-left LED every 16 ms.
Exchange exchange(bool answer, double seconds) {
    Exchange r;
    PseudoTerminal pty;
    EXPECT_FALSE(pty.name.empty());
    BoardOutputs outputs({simulatorCid(), 0, [&](const std::string& m) { r.reports.push_back(m); }});
    EXPECT_TRUE(outputs.add("serial://" + pty.name + "?protocol=bridge"));
    ScanPicture topLeft;
    topLeft.set(0);
    const auto start = Clock::now();
    bool answered = false;
    std::int64_t ns = 0;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        const auto got = pty.readSome(16);
        r.received.insert(r.received.end(), got.begin(), got.end());
        if (answer && !answered && contains(r.received, kVersionRequest)) {
            pty.write(kAnswer);
            answered = true;
        }
        outputs.scanCompleted(topLeft, ns);
        ns += 16'000'000;
        outputs.checkFailures();
    }
    outputs.finish(Clock::now() + std::chrono::seconds(5));
    outputs.checkFailures();
    const auto got = pty.readSome(100);
    r.received.insert(r.received.end(), got.begin(), got.end());
    return r;
}

std::vector<std::uint8_t> topLeftFrame() {
    std::vector<std::uint8_t> f{0xC0, 0x50, 0x01};
    f.insert(f.end(), 31, 0x00);
    f.insert(f.end(), {0xD6, 0xC0});
    return f;
}

TEST(BridgeSerialOutput, SaysWhichBridgeAnsweredAndSendsThePictures) {
    const Exchange r = exchange(true, 1.5);
    ASSERT_EQ(r.reports.size(), 1u) << (r.reports.empty() ? "" : r.reports.back());
    EXPECT_EQ(r.reports[0].rfind("bridge on /dev/pts/", 0), 0u) << r.reports[0];
    EXPECT_NE(r.reports[0].find(": LAMPGRID bridge, firmware 1.0, protocol 1"), std::string::npos) << r.reports[0];
    EXPECT_TRUE(contains(r.received, kVersionRequest));
    EXPECT_TRUE(contains(r.received, topLeftFrame()));
}

TEST(BridgeSerialOutput, SaysThatNoneAnsweredAndGoesOnAskingAQuarterSecondApart) {
    const Exchange r = exchange(false, 3.6);
    ASSERT_EQ(r.reports.size(), 1u) << (r.reports.empty() ? "" : r.reports.back());
    EXPECT_EQ(r.reports[0].rfind("no bridge answered on /dev/pts/", 0), 0u) << r.reports[0];
    // Asked about every quarter second for three seconds, then no more.
    std::size_t asked = 0;
    for (auto it = r.received.begin();
         (it = std::search(it, r.received.end(), kVersionRequest.begin(), kVersionRequest.end())) != r.received.end();
         ++it)
        ++asked;
    EXPECT_GE(asked, 10u);
    EXPECT_LE(asked, 14u);
    EXPECT_TRUE(contains(r.received, topLeftFrame()));
}

}  // namespace
}  // namespace lampgrid::outputs

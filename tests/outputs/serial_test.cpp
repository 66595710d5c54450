// The serial output through a pseudo-terminal: the real Qt Serial Port
// writer on the slave side, the test reading the master side.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/outputs/board_outputs.h"
#include "pseudo_terminal.h"

namespace lampgrid::outputs {
namespace {

using test::PseudoTerminal;

ScanPicture cells(std::initializer_list<int> lit) {
    ScanPicture p;
    for (int c : lit) p.set(static_cast<std::size_t>(c));
    return p;
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

using std::chrono::steady_clock;

TEST(SerialOutput, FramesOfEachProtocolArriveWhole) {
    struct Case {
        const char* protocol;
        std::vector<std::uint8_t> head;  // before the pixels
        std::size_t pixelBytes;
        std::vector<std::uint8_t> tail;
    } cases[] = {
        {"adalight", {'A', 'd', 'a', 0x00, 0xff, 0xaa}, 768, {}},
        {"tpm2", {0xc9, 0xda, 0x03, 0x00}, 768, {0x36}},
        {"mono", {}, 32, {}},
    };
    for (const Case& c : cases) {
        PseudoTerminal pty;
        ASSERT_FALSE(pty.name.empty());
        std::vector<std::string> reports;
        BoardOutputs outputs({simulatorCid(), 0, [&](const std::string& m) { reports.push_back(m); }});
        ASSERT_TRUE(outputs.add("serial://" + pty.name + "?baud=115200&protocol=" + c.protocol));
        outputs.scanCompleted(cells({0}), 0);            // the scan before the refresh: not sent
        outputs.scanCompleted(cells({0, 15}), 16'000'000);
        outputs.refreshStopped(20'000'000);
        outputs.finish(steady_clock::now() + std::chrono::seconds(10));
        const std::size_t frame = c.head.size() + c.pixelBytes + c.tail.size();
        const std::vector<std::uint8_t> got = pty.readExactly(2 * frame);
        ASSERT_EQ(got.size(), 2 * frame) << c.protocol;
        EXPECT_TRUE(pty.quiet()) << c.protocol;

        std::vector<std::uint8_t> lit(c.pixelBytes, 0), dark(c.pixelBytes, 0);
        if (c.pixelBytes == 768) {
            lit[0] = 0xff;           // pixel 0 red
            lit[15 * 3] = 0xff;      // pixel 15 red
        } else {
            lit[0] = 0x01;           // bit 0 of byte 0: column 0
            lit[1] = 0x80;           // bit 7 of byte 1: column 15
        }
        EXPECT_EQ(got, concat({c.head, lit, c.tail, c.head, dark, c.tail})) << c.protocol;
        EXPECT_TRUE(reports.empty()) << reports.front();
    }
}

TEST(SerialOutput, AMissingDeviceIsReportedAndStaysOff) {
    std::vector<std::string> reports;
    BoardOutputs outputs({simulatorCid(), 0, [&](const std::string& m) { reports.push_back(m); }});
    EXPECT_FALSE(outputs.add("serial:///dev/lampgrid-no-such-tty?protocol=mono"));
    EXPECT_EQ(outputs.active(), 0u);
    ASSERT_EQ(outputs.entries().size(), 1u);
    EXPECT_NE(outputs.entries()[0].error.find("cannot open"), std::string::npos);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("output \"serial:///dev/lampgrid-no-such-tty?protocol=mono\": cannot open"),
              std::string::npos)
        << reports[0];
    // Nothing to send to, and nothing breaks.
    outputs.scanCompleted(cells({1}), 0);
    outputs.scanCompleted(cells({1}), 20'000'000);
    outputs.refreshStopped(30'000'000);
}

// A device that goes away while frames flow: one message, that output stops,
// the caller never waits.
TEST(SerialOutput, ADeviceThatGoesAwayIsReportedOnce) {
    auto pty = std::make_unique<PseudoTerminal>();
    std::vector<std::string> reports;
    BoardOutputs outputs({simulatorCid(), 0, [&](const std::string& m) { reports.push_back(m); }});
    ASSERT_TRUE(outputs.add("serial://" + pty->name + "?protocol=mono"));
    outputs.scanCompleted(cells({1}), 0);
    outputs.scanCompleted(cells({1}), 20'000'000);
    outputs.finish(steady_clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(pty->readExactly(32).size(), 32u);
    pty.reset();  // the other end hangs up
    for (int i = 0; i < 50; ++i) {
        outputs.scanCompleted(cells({i % 2}), 40'000'000 + i * 20'000'000);
        outputs.finish(steady_clock::now() + std::chrono::seconds(10));
    }
    outputs.scanCompleted(cells({5}), 2'000'000'000);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("output \"serial://", 0), 0u) << reports[0];
}

}  // namespace
}  // namespace lampgrid::outputs

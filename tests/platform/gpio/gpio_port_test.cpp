// The board on GPIO lines, against the in-process stand-in for libgpiod:
// every level the lines take, in order, read back as a PC port's registers
// and fed to the board's model; the watchdog, the ways out and the reopening
// of the port shared with ppdev.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_gpiod.h"
#include "platform/linux/gpio_port.h"
#include "port/board_model.h"
#include "port/board_protocol.h"

namespace lampgrid {
namespace {

using fake_gpiod::Call;

const std::vector<unsigned> kDefaultLines{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};

// The levels of a set, read back as the two registers: data bits 0-7 on the
// first eight lines, then strobe, auto-feed and select-in inverted, init not.
struct Registers {
    std::uint8_t data = 0;
    std::uint8_t control = 0;
};

Registers registersOf(const std::vector<int>& levels) {
    Registers r;
    for (int i = 0; i < 8; ++i) r.data = static_cast<std::uint8_t>(r.data | ((levels[static_cast<std::size_t>(i)] & 1) << i));
    std::uint8_t lines = 0;
    for (int i = 0; i < 4; ++i) lines = static_cast<std::uint8_t>(lines | ((levels[static_cast<std::size_t>(8 + i)] & 1) << i));
    // 0x0B flips bits 0, 1 and 3 and leaves init, bit 2, as it is. With only select-in high the
    // four lines read 8, and 8 ^ 0x0B is 3, the idle control value.
    r.control = static_cast<std::uint8_t>(lines ^ 0x0B);
    return r;
}

// Feeds every set of the lines to the model, the data register's change
// before the control register's; each set must name all twelve lines in
// the port's order.
void feed(BoardModel& board, Registers& held, const std::vector<Call>& calls, const std::vector<unsigned>& lines) {
    std::int64_t ns = 0;
    for (const Call& c : calls) {
        if (c.what != "set") continue;
        // A failed ASSERT leaves only this function, not the test that called it; the caller's own
        // checks on the board still run.
        ASSERT_EQ(c.offsets, lines);
        ASSERT_EQ(c.values.size(), 12u);
        const Registers now = registersOf(c.values);
        // A register that kept its value is not written again, so `held` has to start at the
        // levels the lines were requested with and be handed on from one feed to the next.
        if (now.data != held.data) board.write(kDataRegister, now.data, ns);
        if (now.control != held.control) board.write(kControlRegister, now.control, ns);
        held = now;
        // The recorded calls carry no time, so the model is told that one microsecond passes per
        // set.
        ns += 1000;
    }
}

// Row r is lit at the columns that leave the same remainder as r when divided by 3: row 0 at 0, 3,
// 6, row 1 at 1, 4, 7. The slant makes a mirrored picture, or one shifted by a row or a column,
// differ from the right one.
std::bitset<kCells> pattern() {
    std::bitset<kCells> p;
    for (int c = 0; c < kCells; ++c)
        if ((c * 7 + c / 16) % 3 == 0) p.set(static_cast<std::size_t>(c));
    return p;
}

// The refresh's writes for one scan of `p`, as src/port makes them.
void scan(PpdevPort& port, const std::bitset<kCells>& p) {
    port.writeSequence(kColumnClear);
    for (int r = 0; r < 16; ++r) {
        std::uint8_t row[16];
        // The rows go out from the highest cells down: r = 0 sends cells 240-255 and r = 15 sends
        // cells 0-15.
        for (int c = 0; c < 16; ++c) row[c] = p[static_cast<std::size_t>(16 * (15 - r) + c)] ? 1 : 0;
        port.writeSequence(rowWrites(rowBytes(row)));
        port.write(kDataRegister, 0);
    }
}

// One start pulse and fifteen row steps, each followed by the low level: 2 + 15 * 2 = 32 writes,
// the 32 in the count that the scan test expects.
void startSequence(PpdevPort& port) {
    port.write(kControlRegister, kControlStartPulse);
    port.write(kControlRegister, kControlLow);
    for (int i = 0; i < 15; ++i) {
        port.write(kControlRegister, kControlRowStep);
        port.write(kControlRegister, kControlLow);
    }
}

class GpioPort : public ::testing::Test {
protected:
    void SetUp() override { fake_gpiod::reset(); }
    std::vector<std::string> reports;
    PpdevPort::Report report = [this](const std::string& line) { reports.push_back(line); };
};

TEST(GpioPortNames, DefaultsAndPinsAndWhatIsRefused) {
    ParsedGpioPort p = parseGpioPort("gpio:gpiochip0");
    ASSERT_TRUE(p.pins) << p.error;
    EXPECT_EQ(p.pins->chip, "gpiochip0");
    EXPECT_EQ(std::vector<unsigned>(p.pins->lines.begin(), p.pins->lines.end()), kDefaultLines);
    p = parseGpioPort("gpio:/dev/gpiochip4?pins=2,3,4,5,6,7,8,9,10,11,12,13");
    ASSERT_TRUE(p.pins) << p.error;
    EXPECT_EQ(p.pins->chip, "/dev/gpiochip4");
    EXPECT_EQ(p.pins->lines[0], 2u);
    EXPECT_EQ(p.pins->lines[11], 13u);
    // The lists meant to fail on a single pin have twelve entries, so that the count is not what
    // refuses them. An empty list is refused for its length, but an empty entry between two commas
    // is a bad pin.
    struct Case {
        const char* port;
        const char* reason;
    } refused[] = {
        {"gpio:", "no GPIO chip named"},
        {"gpio:?pins=1", "no GPIO chip named"},
        {"gpio:gpiochip0?pins=1,2,3", "twelve lines"},
        {"gpio:gpiochip0?pins=1,2,3,4,5,6,7,8,9,10,11,12,13", "twelve lines"},
        {"gpio:gpiochip0?pins=1,2,3,4,5,6,7,8,9,10,11,1", "pin 1 named twice"},
        {"gpio:gpiochip0?pins=1,2,x,4,5,6,7,8,9,10,11,12", "bad pin \"x\""},
        {"gpio:gpiochip0?pins=", "twelve lines"},
        {"gpio:gpiochip0?pins=1,2,,4,5,6,7,8,9,10,11,12", "bad pin \"\""},
        {"gpio:gpiochip0?lines=1", "unknown option \"lines\""},
    };
    for (const Case& c : refused) {
        p = parseGpioPort(c.port);
        EXPECT_FALSE(p.pins) << c.port;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.port << " gave: " << p.error;
    }
}

// Worked from the inversion: control 0 gives 0x0B on the four control lines, so strobe, auto-feed
// and select-in are high and init is low. The row step is the value that leaves all four low.
TEST(GpioPortNames, TheConnectorsLevels) {
    struct Case {
        std::uint8_t data, control;
        std::array<int, 12> levels;  // data 0-7, strobe, auto-feed, init, select-in
    } cases[] = {
        {0x00, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1}},
        {0x00, kControlIdle, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x00, kControlLatchLeft, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {0x00, kControlLatchRight, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
        {0x00, kControlStartPulse, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {0x00, kControlRowStep, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xA5, kControlIdle, {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(gpioLevels(c.data, c.control), c.levels) << int(c.data) << " " << int(c.control);
}

TEST_F(GpioPort, TheRefreshsScansReachTheBoardOnTheLines) {
    GpioPortDevice device;
    {
        // The inner block ends the port while the device lives on, so the release and the close
        // can be looked at by themselves afterwards.
        PpdevPort port(device, "gpio:gpiochip0", report);
        startSequence(port);
        const auto picture = pattern();
        scan(port, picture);
        scan(port, picture);
        port.writeSequence(kColumnClear);
        const std::vector<Call> calls = fake_gpiod::takeCalls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[0].what, "open gpiochip0");
        // Requested as outputs at data 0 and control 3: both column latches hold.
        EXPECT_EQ(calls[1].what, "request lampgrid");
        EXPECT_EQ(calls[1].offsets, kDefaultLines);
        EXPECT_EQ(calls[1].values, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        // One set of all twelve lines for every write, none for anything else.
        const std::size_t writes = 32 + 2 * (kColumnClear.size() + 16 * (rowWrites({}).size() + 1)) + kColumnClear.size();
        // The 2 are the open and the request; the line look-up between them is not recorded. The
        // writes are the start sequence's 32, two scans of a column clear and sixteen rows, each
        // row with its closing data 0, and the last clear. Equality also shows that a write which
        // changes no level still makes a set.
        EXPECT_EQ(calls.size(), 2 + writes);
        BoardModel board;
        // The same state as the request's levels above, data 0 and control 3, so the model misses
        // no first change.
        Registers held{0, kControlIdle};
        feed(board, held, calls, kDefaultLines);
        EXPECT_GE(board.scanCount(), 2u);
        EXPECT_EQ(board.lastScan(), picture);
        EXPECT_EQ(board.leftLatch(), 0);
        EXPECT_EQ(board.rightLatch(), 0);
    }
    // Destroyed: the lines released, the chip closed.
    const std::vector<Call> after = fake_gpiod::takeCalls();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].what, "release");
    EXPECT_EQ(after[1].what, "close gpiochip0");
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(GpioPort, OtherPinsAreRequestedInTheirOrder) {
    GpioPortDevice device;
    PpdevPort port(device, "gpio:gpiochip1?pins=2,3,4,5,6,7,8,9,10,11,12,13", report);
    port.write(kDataRegister, 0x81);
    const std::vector<Call> calls = fake_gpiod::takeCalls();
    ASSERT_EQ(calls.size(), 3u);
    const std::vector<unsigned> lines{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(calls[1].offsets, lines);
    EXPECT_EQ(calls[2].offsets, lines);
    EXPECT_EQ(calls[2].values, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(GpioPort, TheWatchdogDarkensARowLeftLit) {
    GpioPortDevice device;
    PpdevPort port(device, "gpio:gpiochip0", report, true);
    // The two outermost cells: cell 0 arrives as bit 0 of the left latch and cell 15 as bit 7 of
    // the right one, hence 1 and 0x80 below.
    std::uint8_t row[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    port.writeSequence(rowWrites(rowBytes(row)));
    const auto litAt = std::chrono::steady_clock::now();
    BoardModel board;
    Registers held{0, kControlIdle};
    feed(board, held, fake_gpiod::takeCalls(), kDefaultLines);
    EXPECT_EQ(board.leftLatch(), 1);
    EXPECT_EQ(board.rightLatch(), 0x80);
    // Dark again a limit later, without any write of ours.
    std::vector<Call> calls;
    // If nothing comes within two seconds the loop ends with `calls` empty; the model then keeps
    // its lit latches and the checks below fail instead of the test hanging.
    while (calls.empty() && std::chrono::steady_clock::now() < litAt + std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        calls = fake_gpiod::takeCalls();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - litAt, std::chrono::nanoseconds(PpdevPort::kRowLimitNs));
    feed(board, held, calls, kDefaultLines);
    EXPECT_EQ(board.leftLatch(), 0);
    EXPECT_EQ(board.rightLatch(), 0);
    EXPECT_FALSE(port.lit());
}

TEST_F(GpioPort, AMissingChipIsSaidOnceAndTriedAgainWhenTheOutputIsSwitchedOn) {
    GpioPortDevice device;
    PpdevPort port(device, "gpio:gpiochip7", report);
    // Staged after the port is made and still in time, because the chip is opened by the first
    // write and not by the constructor.
    fake_gpiod::state().openError = ENOENT;
    port.write(kControlRegister, kControlIdle);
    port.write(kControlRegister, kControlLatchLeft);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("port gpio:gpiochip7 cannot be opened (No such file or directory)"), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("group gpio"), std::string::npos) << reports[0];
    EXPECT_EQ(fake_gpiod::takeCalls().size(), 1u);  // one try only

    fake_gpiod::state().openError = 0;
    // Without this the port would stay silent, as the second write above did. It allows a new try,
    // which gives the three calls expected below: open, request and set.
    port.outputSwitchedOn();
    port.write(kDataRegister, 3);
    const auto calls = fake_gpiod::takeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].what, "set");
    EXPECT_EQ(reports.size(), 1u);

    // Lines another program holds: said, with where to look.
    GpioPortDevice other;
    // A second port on a device of its own, while the first is still open. Here the chip opens and
    // the request for its lines is what fails. `reports` is shared, so this port's line is the
    // second.
    PpdevPort busy(other, "gpio:gpiochip8", report);
    fake_gpiod::state().requestError = EBUSY;
    busy.write(kDataRegister, 1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("(Device or resource busy)"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("gpioinfo"), std::string::npos) << reports[1];
}

// The pin list is refused before libgpiod is called at all: no open is recorded, and the parser's
// reason stands where the system's error text would be.
TEST_F(GpioPort, ABadPinListIsSaidWithItsReason) {
    GpioPortDevice device;
    PpdevPort port(device, "gpio:gpiochip0?pins=1,2", report);
    port.write(kDataRegister, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot be opened (pins= takes twelve lines"), std::string::npos) << reports[0];
    EXPECT_TRUE(fake_gpiod::takeCalls().empty());
}

TEST_F(GpioPort, TheWayOutDarkensTheBoardAndHoldsTheLinesUntilTheEnd) {
    GpioPortDevice device;
    std::vector<Call> calls;
    {
        PpdevPort port(device, "gpio:gpiochip0", report);
        std::uint8_t row[16] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        port.writeSequence(rowWrites(rowBytes(row)));
        // From a signal handler too: nothing that frees memory, so the lines
        // stay requested, dark.
        port.darkenForGood();
        port.write(kDataRegister, 0xFF);  // nothing reaches the lines any more
        // Taken while the port still exists, so the list ends with the way out's last set, and the
        // release and close made by the destructor fall into the next take.
        calls = fake_gpiod::takeCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().what, "set");
    }
    BoardModel board;
    Registers held{0, kControlIdle};
    feed(board, held, calls, kDefaultLines);
    EXPECT_EQ(board.leftLatch(), 0);
    EXPECT_EQ(board.rightLatch(), 0);
    // The port's end lets them go.
    const std::vector<Call> after = fake_gpiod::takeCalls();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].what, "release");
    EXPECT_EQ(after[1].what, "close gpiochip0");
}

}  // namespace
}  // namespace lampgrid

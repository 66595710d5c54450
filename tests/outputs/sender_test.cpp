// The sender's queue: handing frames over never waits for the transport, a
// slow transport loses the oldest frames but never a switch-off, and what it
// sends keeps its order.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/outputs/packet_sender.h"

namespace lampgrid::outputs {
namespace {

// Sends nothing until the test opens the gate; records what it was given.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::vector<std::uint8_t> sent;  // the first byte of each packet
};

class GatedTransport final : public Transport {
public:
    explicit GatedTransport(Gate& g) : g_(g) {}
    std::string open() override { return {}; }
    std::string send(const Packet& p) override {
        std::unique_lock lock(g_.m);
        g_.cv.wait(lock, [this] { return g_.open; });
        g_.sent.push_back(p.bytes.at(0));
        return {};
    }
    bool failureIsFinal() const override { return false; }

private:
    Gate& g_;
};

std::vector<Packet> frame(std::uint8_t id) { return {Packet{Bytes{id}, 0}}; }

TEST(PacketSender, AStalledTransportDropsTheOldestFramesButNoSwitchOff) {
    Gate gate;
    PacketSender sender([&] { return std::make_unique<GatedTransport>(gate); }, 3);
    ASSERT_EQ(sender.start(), "");
    sender.hand(frame(1));
    // Frame 1 may be in flight; the rest queue behind the closed gate. None
    // of these calls may wait for the transport: the test would hang here.
    for (std::uint8_t i = 2; i <= 100; ++i) sender.hand(frame(i), i == 50);
    sender.hand(frame(101));
    {
        std::lock_guard lock(gate.m);
        gate.open = true;
    }
    gate.cv.notify_all();
    ASSERT_TRUE(sender.drain(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    std::lock_guard lock(gate.m);
    // Order kept; the switch-off (50) kept; the newest frames kept; at most
    // three waiting plus the one in flight.
    ASSERT_GE(gate.sent.size(), 3u);
    ASSERT_LE(gate.sent.size(), 4u);
    EXPECT_TRUE(std::is_sorted(gate.sent.begin(), gate.sent.end()));
    EXPECT_NE(std::find(gate.sent.begin(), gate.sent.end(), 50), gate.sent.end());
    EXPECT_EQ(gate.sent.back(), 101);
    EXPECT_EQ(sender.droppedFrames() + sender.sentFrames(), 101u);
}

TEST(PacketSender, WithoutALimitEveryFrameGoesInOrder) {
    Gate gate;
    gate.open = true;
    PacketSender sender([&] { return std::make_unique<GatedTransport>(gate); }, 0);
    ASSERT_EQ(sender.start(), "");
    for (int i = 0; i < 200; ++i) sender.hand(frame(static_cast<std::uint8_t>(i)));
    ASSERT_TRUE(sender.drain(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    std::lock_guard lock(gate.m);
    ASSERT_EQ(gate.sent.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(gate.sent[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace lampgrid::outputs

// Sound sync packets to the network (--output wled-audio://…), from a
// sender thread of their own, as the outputs' frames go.
#pragma once

#include <memory>
#include <string>

#include "platform/network.h"
#include "platform/outputs/packet_sender.h"

namespace lampgrid::outputs {

class SoundSyncOutput final : public SoundSyncSink {
public:
    // `maxPending`: as PacketSender's (0 keeps every packet, for the simulator).
    explicit SoundSyncOutput(std::size_t maxPending = 2);
    // Opens the output `url` names; false, with the reason, when it cannot.
    bool open(const std::string& url, std::string& error);
    void send(const std::vector<std::uint8_t>& packet) override;
    std::uint64_t sent() const { return sender_ ? sender_->sentFrames() : 0; }
    // Waits, at most until `deadline`, until every packet has gone.
    void finish(std::chrono::steady_clock::time_point deadline);

private:
    std::size_t maxPending_;
    std::unique_ptr<PacketSender> sender_;
};

}  // namespace lampgrid::outputs

/*
 * Sends each sound sync packet as a frame of its own through a PacketSender. open() must succeed
 * first; without a sender, send() and finish() do nothing.
 */
#include "platform/outputs/sound_sync_output.h"

#include "inputs/input_url.h"
#include "platform/outputs/transports.h"

namespace lampgrid::outputs {

SoundSyncOutput::SoundSyncOutput(std::size_t maxPending) : maxPending_(maxPending) {}

bool SoundSyncOutput::open(const std::string& url, std::string& error) {
    ParsedOutput parsed = inputs::parseSoundSyncOutputUrl(url);
    if (!parsed.spec) {
        error = parsed.error;
        return false;
    }
    const OutputSpec spec = *parsed.spec;
    // The spec is captured by value because the sender's thread calls this function to make the
    // transport.
    sender_ = std::make_unique<PacketSender>([spec] { return udpTransport(spec); }, maxPending_);
    if (std::string why = sender_->start(); !why.empty()) {
        error = "output \"" + url + "\": " + why;
        sender_.reset();
        return false;
    }
    return true;
}

void SoundSyncOutput::send(const std::vector<std::uint8_t>& packet) {
    if (!sender_) return;
    // Not marked as one that must go, so a newer packet may push it out while it waits.
    sender_->hand({Packet{packet, 0}});
}

void SoundSyncOutput::finish(std::chrono::steady_clock::time_point deadline) {
    if (sender_) sender_->drain(deadline);
}

}  // namespace lampgrid::outputs

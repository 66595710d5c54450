// One output's stream of frames: which completed scans go out (the pacing),
// and the packets each protocol makes of them, with their sequence numbers.
// Pure and single-threaded; the platform ships the packets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outputs/output_url.h"
#include "outputs/packets.h"
#include "outputs/pixel_map.h"

namespace lampgrid::outputs {

// When a completed scan's picture goes out: when it differs from the last
// one sent and at least 1/fps s has passed since that send (1/60 s unless
// told), or when it is the same and the keep-alive time has passed (a
// second unless told; receivers drop a silent stream after about 2.5 s; 0:
// never). Times are those of the scans, so virtual time in the simulator.
class FramePacer {
public:
    static constexpr std::int64_t kSecondNs = 1'000'000'000;
    static constexpr std::int64_t kKeepAliveNs = kSecondNs;

    FramePacer() = default;
    FramePacer(int fps, std::int64_t keepAliveNs) : fps_(fps), keepAliveNs_(keepAliveNs) {}

    // Whether the scan goes out; if so it is taken as sent at `ns`.
    bool scan(const ScanPicture& picture, std::int64_t ns);
    // The stream has ended: the next scan starts a new one and goes out.
    void reset() { sent_ = false; }

private:
    int fps_ = 60;
    std::int64_t keepAliveNs_ = kKeepAliveNs;
    bool sent_ = false;
    ScanPicture last_;
    std::int64_t lastNs_ = 0;
};

struct Packet {
    Bytes bytes;
    std::uint16_t universe = 0;  // E1.31: the universe whose group it goes to (for multicast)
};

class OutputStream {
public:
    OutputStream(OutputSpec spec, const Cid& cid);

    const OutputSpec& spec() const { return spec_; }

    // A completed scan at `ns`: the packets to send now, none when paced out.
    std::vector<Packet> scanCompleted(const ScanPicture& picture, std::int64_t ns);
    // The output was switched off: one dark frame, always, then for E1.31
    // three stream-terminated packets on each universe; the next scan starts
    // afresh.
    std::vector<Packet> switchedOff();
    // The packets of `picture` now, outside the pacing (a test pattern).
    std::vector<Packet> frame(const ScanPicture& picture);
    // E1.31: a universe discovery packet listing the universes sent, at the
    // first scan and every 10 s after; nothing for the other protocols.
    std::vector<Packet> discovery(std::int64_t ns);
    // The universes the output sends, in order.
    std::vector<std::uint16_t> universes() const;

private:
    void dmx(std::vector<Packet>& out, std::span<const std::uint8_t> channels, bool terminated);

    void sync(std::vector<Packet>& out);

    OutputSpec spec_;
    Mapping mapping_;                          // with brightness and gamma applied
    Cid cid_;
    FramePacer pacer_;
    std::uint8_t ddpSequence_ = 0;
    std::vector<DmxSlice> slices_;             // E1.31 and Art-Net: the universes' shares
    std::vector<std::uint8_t> sequence_;       // per universe, E1.31 and Art-Net
    std::uint8_t syncSequence_ = 0;
    bool discovered_ = false;
    std::int64_t lastDiscoveryNs_ = 0;
};

// The IPv4 multicast group of an E1.31 universe, 239.255.hi.lo, as a number
// in host order.
inline constexpr std::uint32_t e131MulticastGroup(std::uint16_t universe) {
    return (239u << 24) | (255u << 16) | universe;
}

}  // namespace lampgrid::outputs

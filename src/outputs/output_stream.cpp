#include "outputs/output_stream.h"

#include <algorithm>
#include <utility>

#include "outputs/bridge_frames.h"

namespace lampgrid::outputs {

bool FramePacer::scan(const ScanPicture& picture, std::int64_t ns) {
    bool send = !sent_;
    if (sent_) {
        const std::int64_t since = ns - lastNs_;
        // 1/60 s without rounding: 60 × since ≥ one second.
        send = picture != last_ ? since * 60 >= kSecondNs : since >= kKeepAliveNs;
    }
    if (send) {
        sent_ = true;
        last_ = picture;
        lastNs_ = ns;
    }
    return send;
}

int universesOf(const OutputSpec& spec) { return spec.oneChannel ? 1 : 2; }

OutputStream::OutputStream(OutputSpec spec, const Cid& cid) : spec_(std::move(spec)), cid_(cid) {}

std::vector<Packet> OutputStream::scanCompleted(const ScanPicture& picture, std::int64_t ns) {
    if (!pacer_.scan(picture, ns)) return {};
    return frame(picture);
}

std::vector<Packet> OutputStream::switchedOff() {
    pacer_.reset();
    std::vector<Packet> out = frame(ScanPicture{});
    if (spec_.protocol == Protocol::E131) {
        const auto dark = spec_.oneChannel ? std::vector<std::uint8_t>(kCells, 0) : std::vector<std::uint8_t>(kRgbBytes, 0);
        for (int i = 0; i < 3; ++i) dmx(out, dark, true);
    }
    return out;
}

std::vector<Packet> OutputStream::frame(const ScanPicture& picture) {
    std::vector<Packet> out;
    switch (spec_.protocol) {
    case Protocol::Ddp: {
        ddpSequence_ = static_cast<std::uint8_t>(ddpSequence_ % 15 + 1);
        const auto rgb = rgbFrame(picture, spec_.mapping);
        out.push_back(Packet{ddpPacket(ddpSequence_, rgb), 0});
        break;
    }
    case Protocol::E131:
    case Protocol::ArtNet:
        if (spec_.oneChannel) {
            const auto levels = levelFrame(picture, spec_.mapping);
            dmx(out, levels, false);
        } else {
            const auto rgb = rgbFrame(picture, spec_.mapping);
            dmx(out, rgb, false);
        }
        break;
    case Protocol::Serial:
        switch (spec_.framing) {
        case SerialFraming::Adalight: out.push_back(Packet{adalightFrame(rgbFrame(picture, spec_.mapping)), 0}); break;
        case SerialFraming::Tpm2: out.push_back(Packet{tpm2Frame(rgbFrame(picture, spec_.mapping)), 0}); break;
        case SerialFraming::Mono: {
            const auto bits = bitFrame(picture, spec_.mapping);
            out.push_back(Packet{Bytes(bits.begin(), bits.end()), 0});
            break;
        }
        case SerialFraming::Bridge: out.push_back(Packet{bridgePicture(bitFrame(picture, Mapping{})), 0}); break;
        }
        break;
    }
    return out;
}

// The channels split over the output's universes, 510 to a universe.
void OutputStream::dmx(std::vector<Packet>& out, std::span<const std::uint8_t> channels, bool terminated) {
    const int universes = universesOf(spec_);
    for (int u = 0; u < universes; ++u) {
        const std::size_t from = static_cast<std::size_t>(u) * kRgbChannelsPerUniverse;
        const std::size_t count = from >= channels.size() ? 0
                                                          : std::min<std::size_t>(channels.size() - from,
                                                                                  kRgbChannelsPerUniverse);
        const auto part = channels.subspan(from, count);
        const auto universe = static_cast<std::uint16_t>(spec_.universe + u);
        std::uint8_t& seq = sequence_[u];
        if (spec_.protocol == Protocol::E131) {
            out.push_back(Packet{e131Packet(cid_, universe, seq, terminated, part), universe});
            seq = static_cast<std::uint8_t>(seq + 1);
        } else {
            seq = static_cast<std::uint8_t>(seq % 255 + 1);
            out.push_back(Packet{artDmxPacket(universe, seq, part), universe});
        }
    }
}

}  // namespace lampgrid::outputs

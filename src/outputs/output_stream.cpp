#include "outputs/output_stream.h"

#include <algorithm>
#include <utility>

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

OutputStream::OutputStream(OutputSpec spec, const Cid& cid)
    : spec_(std::move(spec)), cid_(cid), slices_(dmxSlices(spec_)),
      sequence_(static_cast<std::size_t>(universesOf(spec_)), 0) {}

std::vector<Packet> OutputStream::scanCompleted(const ScanPicture& picture, std::int64_t ns) {
    if (!pacer_.scan(picture, ns)) return {};
    return frame(picture);
}

std::vector<Packet> OutputStream::switchedOff() {
    pacer_.reset();
    std::vector<Packet> out = frame(ScanPicture{});
    if (spec_.protocol == Protocol::E131) {
        const std::size_t pixels = static_cast<std::size_t>(pixelCount(spec_.mapping));
        const std::vector<std::uint8_t> dark(spec_.oneChannel ? pixels : 3 * pixels, 0);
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
        }
        break;
    }
    return out;
}

// The channels split over the output's universes: each universe's packet
// carries its channels from 1, those before the picture's first one dark.
void OutputStream::dmx(std::vector<Packet>& out, std::span<const std::uint8_t> channels, bool terminated) {
    std::vector<std::uint8_t> slots;
    for (const DmxSlice& slice : slices_) {
        slots.assign(static_cast<std::size_t>(slice.channel - 1), 0);
        const auto part = channels.subspan(std::min<std::size_t>(static_cast<std::size_t>(slice.from), channels.size()));
        slots.insert(slots.end(), part.begin(),
                     part.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(part.size(), static_cast<std::size_t>(slice.count))));
        const auto universe = static_cast<std::uint16_t>(spec_.universe + slice.universe);
        std::uint8_t& seq = sequence_[static_cast<std::size_t>(slice.universe)];
        if (spec_.protocol == Protocol::E131) {
            out.push_back(Packet{e131Packet(cid_, universe, seq, terminated, slots), universe});
            seq = static_cast<std::uint8_t>(seq + 1);
        } else {
            seq = static_cast<std::uint8_t>(seq % 255 + 1);
            out.push_back(Packet{artDmxPacket(universe, seq, slots), universe});
        }
    }
}

}  // namespace lampgrid::outputs

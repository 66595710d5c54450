#include "outputs/output_stream.h"

#include <algorithm>
#include <utility>

#include "outputs/bridge_frames.h"

namespace lampgrid::outputs {

bool FramePacer::scan(const ScanPicture& picture, std::int64_t ns) {
    bool send = !sent_;
    if (sent_) {
        const std::int64_t since = ns - lastNs_;
        // 1/fps s without rounding: fps × since ≥ one second.
        send = picture != last_ ? since * fps_ >= kSecondNs : keepAliveNs_ > 0 && since >= keepAliveNs_;
    }
    if (send) {
        sent_ = true;
        last_ = picture;
        lastNs_ = ns;
    }
    return send;
}

OutputStream::OutputStream(OutputSpec spec, const Cid& cid)
    : spec_(std::move(spec)), mapping_(spec_.mapping), cid_(cid),
      pacer_(spec_.fps, std::int64_t{spec_.keepaliveMs} * 1'000'000), slices_(dmxSlices(spec_)),
      sequence_(static_cast<std::size_t>(universesOf(spec_)), 0) {
    mapping_.on = adjustedColour(mapping_.on, spec_.brightness, spec_.gamma);
    mapping_.off = adjustedColour(mapping_.off, spec_.brightness, spec_.gamma);
}

std::vector<Packet> OutputStream::scanCompleted(const ScanPicture& picture, std::int64_t ns) {
    if (!pacer_.scan(picture, ns)) return {};
    return frame(picture);
}

std::vector<Packet> OutputStream::switchedOff() {
    pacer_.reset();
    std::vector<Packet> out = frame(ScanPicture{});
    if (spec_.protocol == Protocol::E131) {
        const std::size_t pixels = static_cast<std::size_t>(pixelCount(mapping_));
        const std::vector<std::uint8_t> dark(spec_.oneChannel ? pixels : 3 * pixels, 0);
        for (int i = 0; i < 3; ++i) dmx(out, dark, true);
    }
    return out;
}

std::vector<std::uint16_t> OutputStream::universes() const {
    std::vector<std::uint16_t> out;
    if (spec_.protocol != Protocol::E131 && spec_.protocol != Protocol::ArtNet) return out;
    for (int u = 0; u < universesOf(spec_); ++u) out.push_back(static_cast<std::uint16_t>(spec_.universe + u));
    return out;
}

std::vector<Packet> OutputStream::discovery(std::int64_t ns) {
    if (spec_.protocol != Protocol::E131) return {};
    if (discovered_ && ns - lastDiscoveryNs_ < kE131DiscoveryIntervalNs) return {};
    discovered_ = true;
    lastDiscoveryNs_ = ns;
    const std::vector<std::uint16_t> list = universes();
    return {Packet{e131DiscoveryPacket(cid_, spec_.sourceName, 0, 0, list), kE131DiscoveryUniverse}};
}

// After a frame's universes, the word that puts them on show together.
void OutputStream::sync(std::vector<Packet>& out) {
    if (!spec_.sync) return;
    if (spec_.protocol == Protocol::E131) {
        const auto universe = static_cast<std::uint16_t>(*spec_.sync);
        out.push_back(Packet{e131SyncPacket(cid_, syncSequence_, universe), universe});
        syncSequence_ = static_cast<std::uint8_t>(syncSequence_ + 1);
    } else if (spec_.protocol == Protocol::ArtNet) {
        out.push_back(Packet{artSyncPacket(), 0});
    }
}

std::vector<Packet> OutputStream::frame(const ScanPicture& picture) {
    std::vector<Packet> out;
    switch (spec_.protocol) {
    case Protocol::Ddp: {
        ddpSequence_ = static_cast<std::uint8_t>(ddpSequence_ % 15 + 1);
        const auto rgb = rgbFrame(picture, mapping_);
        out.push_back(Packet{ddpPacket(ddpSequence_, rgb), 0});
        break;
    }
    case Protocol::E131:
    case Protocol::ArtNet:
        if (spec_.oneChannel) {
            const auto levels = levelFrame(picture, mapping_);
            dmx(out, levels, false);
        } else {
            const auto rgb = rgbFrame(picture, mapping_);
            dmx(out, rgb, false);
        }
        sync(out);
        break;
    case Protocol::Serial:
        switch (spec_.framing) {
        case SerialFraming::Adalight: out.push_back(Packet{adalightFrame(rgbFrame(picture, mapping_)), 0}); break;
        case SerialFraming::Tpm2: out.push_back(Packet{tpm2Frame(rgbFrame(picture, mapping_)), 0}); break;
        case SerialFraming::Mono: {
            const auto bits = bitFrame(picture, mapping_);
            out.push_back(Packet{Bytes(bits.begin(), bits.end()), 0});
            break;
        }
        case SerialFraming::Bridge: {
            // The bridge takes the whole board's 32 bytes, in the board's own order.
            const auto bits = bitFrame(picture, Mapping{});
            std::array<std::uint8_t, 32> board{};
            std::copy_n(bits.begin(), std::min(bits.size(), board.size()), board.begin());
            out.push_back(Packet{bridgePicture(board), 0});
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
            const E131Source source{spec_.sourceName, static_cast<std::uint8_t>(spec_.priority),
                                    static_cast<std::uint16_t>(spec_.sync.value_or(0))};
            out.push_back(Packet{e131Packet(cid_, universe, seq, terminated, slots, source), universe});
            seq = static_cast<std::uint8_t>(seq + 1);
        } else {
            seq = static_cast<std::uint8_t>(seq % 255 + 1);
            out.push_back(Packet{artDmxPacket(universe, seq, slots), universe});
        }
    }
}

}  // namespace lampgrid::outputs

// One input's stream of packets becoming pictures: which packets count (a
// source's priority and sequence, the universes the panel takes), when a
// picture is complete, and when a source that fell silent leaves the board
// dark. Pure and single-threaded; times are the packets' arrivals, so
// virtual time in the simulator.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inputs/input_packets.h"
#include "inputs/input_url.h"
#include "outputs/output_stream.h"
#include "outputs/pixel_map.h"

namespace lampgrid::inputs {

// E1.31's network data loss time: a source silent for this long is gone.
inline constexpr std::int64_t kSourceLossNs = 2'500'000'000;

class InputStream {
public:
    explicit InputStream(InputSpec spec);

    const InputSpec& spec() const { return spec_; }

    enum class Fed { Dropped, Taken, Picture, Sound };
    // A payload that arrived at `ns` from `from` (an address, for messages).
    // Picture: a complete picture is ready (picture()); Sound: a sound sync
    // packet (sound()).
    Fed feed(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from = {});
    const outputs::ScanPicture& picture() const { return picture_; }
    const SoundSync& sound() const { return sound_; }
    // When the last packet that counted came; nothing before the first.
    std::optional<std::int64_t> lastTaken() const { return lastTaken_; }

    // True, once, when every source has been silent for kSourceLossNs: the
    // picture is then dark.
    bool expire(std::int64_t ns);

    // One line: what comes from where, at what rate, and what was dropped.
    std::string describe(std::int64_t ns) const;

    std::uint64_t taken() const { return taken_; }
    std::uint64_t dropped() const;
    std::uint64_t dropped(Fault fault) const { return faults_[static_cast<std::size_t>(fault)]; }
    std::uint64_t pictures() const { return pictures_; }

private:
    struct Source {
        std::string name;
        std::string from;
        int priority = 100;
        std::uint8_t sequence = 0;
        std::int64_t lastNs = 0;
    };
    Fed drop(Fault fault);
    Fed takeLevels(int universeIndex, std::span<const std::uint8_t> levels, std::int64_t ns);
    Fed feedE131(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from);
    Fed feedArtNet(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from);
    Fed feedDdp(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from);
    Fed completed(std::int64_t ns);
    void forgetSilent(std::int64_t ns);

    InputSpec spec_;
    int universes_ = 1;
    std::vector<std::uint8_t> channels_;   // the panel's channels, as the wiring lays them out
    std::vector<outputs::DmxSlice> slices_; // where each universe's channels go in channels_
    std::vector<bool> seen_;               // universes come since the last picture
    outputs::ScanPicture picture_;
    SoundSync sound_;
    std::optional<std::int64_t> lastTaken_;
    bool dark_ = true;
    // E1.31 sources by CID, per universe index.
    std::vector<std::map<Cid, Source>> sources_;
    // Art-Net and DDP: the sender last heard.
    Source last_;
    std::deque<std::int64_t> recent_;      // times of the pictures of the last second
    std::uint64_t taken_ = 0;
    std::uint64_t pictures_ = 0;
    std::array<std::uint64_t, kFaultKinds> faults_{};
};

}  // namespace lampgrid::inputs

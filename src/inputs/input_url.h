// What an input URL names: the protocol the board listens for, where, and
// how a panel's channels are read back into the 16 × 16 picture (the same
// wiring options as the outputs, so one panel description sends and reads).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "outputs/output_url.h"

namespace lampgrid::inputs {

enum class Kind { E131, ArtNet, Ddp, WledAudio };

// Sound sync's port and multicast group.
inline constexpr std::uint16_t kWledAudioPort = 11988;
inline constexpr std::uint32_t kWledAudioGroup = (239u << 24) | 1u;  // 239.0.0.1

struct InputSpec {
    Kind kind = Kind::E131;
    std::string url;            // as given, for messages
    std::string address;        // where to listen; empty: every interface
    std::uint16_t port = 0;
    int universe = 1;           // the first universe (E1.31, Art-Net)
    bool oneChannel = false;    // one channel per LED instead of RGB
    int threshold = 128;        // the brightest channel of a pixel that lights it
    outputs::Mapping mapping;   // the panel's wiring
    // The output that sends what this input reads (its universe, channels and wiring).
    outputs::OutputSpec wiring;
};

struct ParsedInput {
    std::optional<InputSpec> spec;
    std::string error;  // one line for the user
};

// e131://[ADDRESS][:PORT]/UNIVERSE, artnet://[ADDRESS][:PORT][/UNIVERSE],
// ddp://[ADDRESS][:PORT], wled-audio://[ADDRESS][:PORT], with the outputs'
// options and threshold=N.
ParsedInput parseInputUrl(std::string_view url);

// wled-audio://[HOST][:PORT] as an output: sound sync packets to HOST
// (default the group 239.0.0.1) and PORT (default 11988), as an output's
// OutputSpec for a plain UDP transport.
outputs::ParsedOutput parseSoundSyncOutputUrl(std::string_view url);
// Whether `url` names sound sync (wled-audio://).
bool isSoundSyncUrl(std::string_view url);

}  // namespace lampgrid::inputs

// What an output URL names: the protocol, where the frames go, and how the
// 16 × 16 picture is laid onto the panel's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lampgrid::outputs {

enum class Protocol { Ddp, E131, ArtNet, Serial };
enum class SerialFraming { Adalight, Tpm2, Mono, Bridge };

// How the panel is wired: the pixel its data starts at, whether its lines run
// along rows or columns, and whether every second line runs back.
enum class Layout { Rows, Serpentine };
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
enum class Order { Rows, Columns };

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The part of the 16 × 16 picture an output carries: columns x to x + w - 1,
// rows y to y + h - 1. The wiring starts at a corner of this part.
struct Region {
    int x = 0, y = 0, w = 16, h = 16;
    bool operator==(const Region&) const = default;
};

struct Mapping {
    Region region;
    Layout layout = Layout::Rows;
    Corner start = Corner::TopLeft;
    Order order = Order::Rows;
    Rgb on{0xff, 0x00, 0x00};
    Rgb off{0x00, 0x00, 0x00};
    bool operator==(const Mapping&) const = default;
};

inline constexpr std::uint16_t kDdpPort = 4048;
inline constexpr std::uint16_t kE131Port = 5568;
inline constexpr std::uint16_t kArtNetPort = 6454;
inline constexpr int kDefaultBaud = 115200;
// The host name that sends E1.31 to the universes' multicast groups.
inline constexpr std::string_view kMulticastHost = "multicast";
inline constexpr std::string_view kDefaultSourceName = "LAMPGRID";
inline constexpr std::size_t kMaxSourceNameBytes = 63;

struct OutputSpec {
    Protocol protocol = Protocol::Ddp;
    std::string url;           // as given, for messages
    // Network outputs.
    std::string host;          // a name or an address, without brackets
    std::uint16_t port = 0;
    int universe = 0;          // the first universe (E1.31 and Art-Net)
    bool oneChannel = false;   // one channel per LED instead of RGB
    int channel = 1;           // the picture's first channel in the first universe
    int priority = 100;        // E1.31: 0 to 200
    std::string sourceName{kDefaultSourceName};  // E1.31: at most 63 bytes of UTF-8
    // The universe whose synchronization packets make the output's universes
    // change at once (E1.31); for Art-Net an ArtSync follows each frame.
    std::optional<int> sync;
    int ttl = 1;               // for multicast
    std::string interface;     // the local interface's name or address; empty: as routed
    // Serial outputs.
    std::string device;
    int baud = kDefaultBaud;
    SerialFraming framing = SerialFraming::Adalight;

    // Every output.
    int fps = 60;              // changed pictures a second, at most
    int keepaliveMs = 1000;    // the same picture again after this long; 0: never
    int brightness = 100;      // percent, applied to the on and off colours
    double gamma = 1.0;        // 1.0 to 3.0, applied to the on and off colours

    Mapping mapping;
};

struct ParsedOutput {
    std::optional<OutputSpec> spec;
    std::string error;  // why there is none: one line for the user
};

ParsedOutput parseOutputUrl(std::string_view url);

// The colour an output sends for `colour`: each component c becomes
// 255 × (c / 255)^gamma × brightness / 100, to the nearest integer.
Rgb adjustedColour(Rgb colour, int brightness, double gamma);

// One line for the user when an Art-Net output's universes lie in two
// sub-nets (a node's ports share one), else empty.
std::string subnetWarning(const OutputSpec& spec);

}  // namespace lampgrid::outputs

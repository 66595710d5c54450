// The USB bridge's serial frames (docs/bridge-protocol.md): what the program
// sends it, and the reading of its version answer. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lampgrid::outputs {

inline constexpr int kBridgeProtocol = 1;

// CRC-8, polynomial 0x07, initial value 0, no reflection, no final XOR.
std::uint8_t bridgeCheck(std::span<const std::uint8_t> bytes);

// A frame: the marker 0xC0, the body (type, payload, check) with 0xC0 and 0xDB
// escaped as 0xDB 0xDC and 0xDB 0xDD, the marker.
std::vector<std::uint8_t> bridgeFrame(std::uint8_t type, std::span<const std::uint8_t> payload);

// A picture: 32 bytes, LED p (16 × row + column, row 0 the top) in bit p % 8
// of byte p / 8.
std::vector<std::uint8_t> bridgePicture(const std::array<std::uint8_t, 32>& bits);
std::vector<std::uint8_t> bridgeKeepAlive();
std::vector<std::uint8_t> bridgeVersionRequest();

struct BridgeVersion {
    int protocol = 0;
    int major = 0;
    int minor = 0;
    bool operator==(const BridgeVersion&) const = default;
};

// What the bridge says, read a byte at a time: the version answer once a
// whole one has come, whatever came before or around it.
class BridgeAnswerReader {
public:
    std::optional<BridgeVersion> take(std::uint8_t byte);

private:
    std::vector<std::uint8_t> body_;
    bool escaping_ = false;
    bool broken_ = true;  // until the first marker
};

// The line said when a bridge answered: which one, and whether this program
// speaks its protocol.
std::string bridgeFoundMessage(const std::string& device, const BridgeVersion& v);

}  // namespace lampgrid::outputs

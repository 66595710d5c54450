// The bytes each protocol puts on the wire for one frame. Pure: sequence
// numbers and universes are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lampgrid::outputs {

using Bytes = std::vector<std::uint8_t>;
using Cid = std::array<std::uint8_t, 16>;

// A DMX universe carries 512 channels; RGB pixels do not straddle two, so
// one takes 170 pixels, 510 channels.
inline constexpr int kDmxChannels = 512;
inline constexpr int kRgbChannelsPerUniverse = 510;

// DDP (3waylabs): a 10-byte header, version 1 with push, RGB 8 bits to the
// default output device, offset 0, then the pixels. `sequence` 1 to 15.
Bytes ddpPacket(std::uint8_t sequence, std::span<const std::uint8_t> rgb);

// What an E1.31 source says of itself in its data packets.
struct E131Source {
    std::string_view name = "LAMPGRID";   // at most 63 bytes, NUL-padded to 64
    std::uint8_t priority = 100;
    std::uint16_t syncUniverse = 0;        // 0: no synchronization
};

// E1.31 (ANSI E1.31-2018) data packet: root, framing and DMP layers, start
// code 0, then `channels` (at most 512). `terminated` sets Stream_Terminated.
Bytes e131Packet(const Cid& cid, std::uint16_t universe, std::uint8_t sequence, bool terminated,
                 std::span<const std::uint8_t> channels, const E131Source& source = {});

// E1.31 synchronization packet: the data held for `syncUniverse` goes on show.
Bytes e131SyncPacket(const Cid& cid, std::uint8_t sequence, std::uint16_t syncUniverse);

// E1.31 universe discovery: the universe whose group carries it, the time
// between two, and one page of the universes a source sends (at most 512,
// ascending).
inline constexpr std::uint16_t kE131DiscoveryUniverse = 64214;
inline constexpr std::int64_t kE131DiscoveryIntervalNs = 10'000'000'000;
inline constexpr std::size_t kE131UniversesPerPage = 512;
Bytes e131DiscoveryPacket(const Cid& cid, std::string_view name, std::uint8_t page, std::uint8_t lastPage,
                          std::span<const std::uint16_t> universes);

// Art-Net 4 ArtDmx to the 15-bit `portAddress`; `sequence` 1 to 255. An odd
// number of channels is padded with a 0, as the length must be even.
Bytes artDmxPacket(std::uint16_t portAddress, std::uint8_t sequence, std::span<const std::uint8_t> channels);

// Art-Net 4 ArtSync: the nodes put the ArtDmx data they hold on show.
Bytes artSyncPacket();

// Whether `packet` is an Art-Net ArtPoll (of any protocol revision from 14).
bool isArtPoll(std::span<const std::uint8_t> packet);

// What an ArtPollReply says of this node: up to four ports, all in one
// sub-net, each sending one universe onto the network.
struct ArtPollReplyNode {
    std::array<std::uint8_t, 4> ip{};          // this machine's address the poll came to
    std::string_view shortName;                // at most 17 bytes
    std::string_view longName;                 // at most 63 bytes
    std::uint16_t netAndSubnet = 0;            // bits 14-4 of the ports' Port-Address
    std::array<std::uint8_t, 4> universes{};   // bits 3-0 of each port's Port-Address
    std::uint8_t ports = 0;                    // 1 to 4
    std::uint8_t bindIndex = 1;                // 1, 2 … for a node that needs more replies
};
// Art-Net 4 ArtPollReply, 239 octets.
Bytes artPollReplyPacket(const ArtPollReplyNode& node);
// The replies that describe `portAddresses` (15-bit): one for each run of up
// to four in one sub-net, their bind indexes 1, 2 …
std::vector<Bytes> artPollReplies(std::array<std::uint8_t, 4> ip, std::string_view shortName,
                                  std::string_view longName, std::span<const std::uint16_t> portAddresses);

// Adalight: "Ada", the LED count less one (high, low), their XOR with 0x55,
// then R G B per LED.
Bytes adalightFrame(std::span<const std::uint8_t> rgb);

// TPM2 data frame: 0xC9 0xDA, payload length big-endian, payload, 0x36.
Bytes tpm2Frame(std::span<const std::uint8_t> payload);

}  // namespace lampgrid::outputs

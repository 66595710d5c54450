// The bytes each protocol puts on the wire for one frame. Pure: sequence
// numbers and universes are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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

// E1.31 (ANSI E1.31-2016) data packet: root, framing and DMP layers, source
// name "LAMPGRID", priority 100, no synchronisation, start code 0, then
// `channels` (at most 512). `terminated` sets Stream_Terminated.
Bytes e131Packet(const Cid& cid, std::uint16_t universe, std::uint8_t sequence, bool terminated,
                 std::span<const std::uint8_t> channels);

// Art-Net 4 ArtDmx to the 15-bit `portAddress`; `sequence` 1 to 255. An odd
// number of channels is padded with a 0, as the length must be even.
Bytes artDmxPacket(std::uint16_t portAddress, std::uint8_t sequence, std::span<const std::uint8_t> channels);

// Adalight: "Ada", the LED count less one (high, low), their XOR with 0x55,
// then R G B per LED.
Bytes adalightFrame(std::span<const std::uint8_t> rgb);

// TPM2 data frame: 0xC9 0xDA, payload length big-endian, payload, 0x36.
Bytes tpm2Frame(std::span<const std::uint8_t> payload);

}  // namespace lampgrid::outputs

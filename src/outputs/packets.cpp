#include "outputs/packets.h"

#include <algorithm>
#include <string_view>

namespace lampgrid::outputs {

namespace {

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xffff);
}

// Flags 0x7 in the top nibble, the PDU's length from `from` to the end below.
void flagsAndLength(Bytes& b, std::size_t at) {
    put16(b, at, 0x7000u | static_cast<std::uint32_t>(b.size() - at));
}

}  // namespace

Bytes ddpPacket(std::uint8_t sequence, std::span<const std::uint8_t> rgb) {
    Bytes b(10 + rgb.size());
    b[0] = 0x41;                      // version 1, push
    b[1] = static_cast<std::uint8_t>(sequence & 0x0f);
    b[2] = 0x0B;                      // RGB, 8 bits per channel
    b[3] = 0x01;                      // the default output device
    put32(b, 4, 0);                   // data offset
    put16(b, 8, static_cast<std::uint32_t>(rgb.size()));
    std::copy(rgb.begin(), rgb.end(), b.begin() + 10);
    return b;
}

Bytes e131Packet(const Cid& cid, std::uint16_t universe, std::uint8_t sequence, bool terminated,
                 std::span<const std::uint8_t> channels) {
    const std::size_t count = std::min<std::size_t>(channels.size(), kDmxChannels);
    Bytes b(126 + count, 0);
    // Root layer.
    put16(b, 0, 0x0010);              // preamble size
    put16(b, 2, 0x0000);              // post-amble size
    constexpr std::string_view id{"ASC-E1.17\0\0\0", 12};
    std::copy(id.begin(), id.end(), b.begin() + 4);
    flagsAndLength(b, 16);
    put32(b, 18, 0x00000004);         // VECTOR_ROOT_E131_DATA
    std::copy(cid.begin(), cid.end(), b.begin() + 22);
    // Framing layer.
    flagsAndLength(b, 38);
    put32(b, 40, 0x00000002);         // VECTOR_E131_DATA_PACKET
    constexpr std::string_view name{"LAMPGRID"};
    std::copy(name.begin(), name.end(), b.begin() + 44);  // NUL-padded to 64
    b[108] = 100;                     // priority
    put16(b, 109, 0);                 // no synchronisation universe
    b[111] = sequence;
    b[112] = terminated ? 0x40 : 0x00;
    put16(b, 113, universe);
    // DMP layer.
    flagsAndLength(b, 115);
    b[117] = 0x02;                    // VECTOR_DMP_SET_PROPERTY
    b[118] = 0xa1;                    // address and data type
    put16(b, 119, 0x0000);            // first property address
    put16(b, 121, 0x0001);            // address increment
    put16(b, 123, static_cast<std::uint32_t>(count + 1));
    b[125] = 0x00;                    // DMX start code
    std::copy(channels.begin(), channels.begin() + static_cast<std::ptrdiff_t>(count), b.begin() + 126);
    return b;
}

Bytes artDmxPacket(std::uint16_t portAddress, std::uint8_t sequence, std::span<const std::uint8_t> channels) {
    std::size_t count = std::min<std::size_t>(channels.size(), kDmxChannels);
    const std::size_t length = count + (count % 2);
    Bytes b(18 + std::max<std::size_t>(length, 2), 0);
    constexpr std::string_view id{"Art-Net\0", 8};
    std::copy(id.begin(), id.end(), b.begin());
    b[8] = 0x00;                      // OpDmx 0x5000, low byte first
    b[9] = 0x50;
    put16(b, 10, 14);                 // protocol version, high byte first
    b[12] = sequence;
    b[13] = 0;                        // physical input port
    b[14] = static_cast<std::uint8_t>(portAddress & 0xff);         // SubUni
    b[15] = static_cast<std::uint8_t>((portAddress >> 8) & 0x7f);  // Net
    put16(b, 16, static_cast<std::uint32_t>(b.size() - 18));
    std::copy(channels.begin(), channels.begin() + static_cast<std::ptrdiff_t>(count), b.begin() + 18);
    return b;
}

Bytes adalightFrame(std::span<const std::uint8_t> rgb) {
    const std::uint32_t last = static_cast<std::uint32_t>(rgb.size() / 3) - 1;
    const std::uint8_t hi = static_cast<std::uint8_t>(last >> 8);
    const std::uint8_t lo = static_cast<std::uint8_t>(last);
    Bytes b(6 + rgb.size());
    b[0] = 'A';
    b[1] = 'd';
    b[2] = 'a';
    b[3] = hi;
    b[4] = lo;
    b[5] = static_cast<std::uint8_t>(hi ^ lo ^ 0x55);
    std::copy(rgb.begin(), rgb.end(), b.begin() + 6);
    return b;
}

Bytes tpm2Frame(std::span<const std::uint8_t> payload) {
    Bytes b(5 + payload.size());
    b[0] = 0xC9;
    b[1] = 0xDA;
    put16(b, 2, static_cast<std::uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), b.begin() + 4);
    b.back() = 0x36;
    return b;
}

}  // namespace lampgrid::outputs

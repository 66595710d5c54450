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

// The root layer every E1.31 packet starts with, its length to the end of `b`.
void rootLayer(Bytes& b, const Cid& cid, std::uint32_t vector) {
    put16(b, 0, 0x0010);              // preamble size
    put16(b, 2, 0x0000);              // post-amble size
    constexpr std::string_view id{"ASC-E1.17\0\0\0", 12};
    std::copy(id.begin(), id.end(), b.begin() + 4);
    flagsAndLength(b, 16);
    put32(b, 18, vector);
    std::copy(cid.begin(), cid.end(), b.begin() + 22);
}

// A source name in its 64 octets, NUL-terminated.
void putName(Bytes& b, std::size_t at, std::string_view name) {
    const std::size_t n = std::min<std::size_t>(name.size(), 63);
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// `text` into a field of `size` octets, NUL-terminated.
void putText(Bytes& b, std::size_t at, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), b.begin() + static_cast<std::ptrdiff_t>(at));
}

constexpr std::string_view kArtNetId{"Art-Net\0", 8};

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
                 std::span<const std::uint8_t> channels, const E131Source& source) {
    const std::size_t count = std::min<std::size_t>(channels.size(), kDmxChannels);
    Bytes b(126 + count, 0);
    rootLayer(b, cid, 0x00000004);    // VECTOR_ROOT_E131_DATA
    // Framing layer.
    flagsAndLength(b, 38);
    put32(b, 40, 0x00000002);         // VECTOR_E131_DATA_PACKET
    putName(b, 44, source.name);
    b[108] = std::min<std::uint8_t>(source.priority, 200);
    put16(b, 109, source.syncUniverse);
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

Bytes e131SyncPacket(const Cid& cid, std::uint8_t sequence, std::uint16_t syncUniverse) {
    Bytes b(49, 0);
    rootLayer(b, cid, 0x00000008);    // VECTOR_ROOT_E131_EXTENDED
    flagsAndLength(b, 38);
    put32(b, 40, 0x00000001);         // VECTOR_E131_EXTENDED_SYNCHRONIZATION
    b[44] = sequence;
    put16(b, 45, syncUniverse);
    put16(b, 47, 0);                  // reserved
    return b;
}

Bytes e131DiscoveryPacket(const Cid& cid, std::string_view name, std::uint8_t page, std::uint8_t lastPage,
                          std::span<const std::uint16_t> universes) {
    const std::size_t count = std::min(universes.size(), kE131UniversesPerPage);
    Bytes b(120 + 2 * count, 0);
    rootLayer(b, cid, 0x00000008);    // VECTOR_ROOT_E131_EXTENDED
    flagsAndLength(b, 38);
    put32(b, 40, 0x00000002);         // VECTOR_E131_EXTENDED_DISCOVERY
    putName(b, 44, name);
    put32(b, 108, 0);                 // reserved
    flagsAndLength(b, 112);
    put32(b, 114, 0x00000001);        // VECTOR_UNIVERSE_DISCOVERY_UNIVERSE_LIST
    b[118] = page;
    b[119] = lastPage;
    for (std::size_t i = 0; i < count; ++i) put16(b, 120 + 2 * i, universes[i]);
    return b;
}

Bytes artSyncPacket() {
    Bytes b(14, 0);
    std::copy(kArtNetId.begin(), kArtNetId.end(), b.begin());
    b[8] = 0x00;                      // OpSync 0x5200, low byte first
    b[9] = 0x52;
    put16(b, 10, 14);                 // protocol version
    return b;                         // Aux1, Aux2: 0
}

bool isArtPoll(std::span<const std::uint8_t> p) {
    return p.size() >= 14 && std::equal(kArtNetId.begin(), kArtNetId.end(), p.begin()) && p[8] == 0x00 &&
           p[9] == 0x20 && (p[10] << 8 | p[11]) >= 14;
}

Bytes artPollReplyPacket(const ArtPollReplyNode& n) {
    Bytes b(239, 0);
    std::copy(kArtNetId.begin(), kArtNetId.end(), b.begin());
    b[8] = 0x00;                      // OpPollReply 0x2100, low byte first
    b[9] = 0x21;
    std::copy(n.ip.begin(), n.ip.end(), b.begin() + 10);
    b[14] = 0x36;                     // port 6454 (0x1936), low byte first
    b[15] = 0x19;
    put16(b, 16, 1);                  // firmware version
    b[18] = static_cast<std::uint8_t>((n.netAndSubnet >> 8) & 0x7f);  // NetSwitch
    b[19] = static_cast<std::uint8_t>((n.netAndSubnet >> 4) & 0x0f);  // SubSwitch
    put16(b, 20, 0x00ff);             // OEM code: unknown
    b[22] = 0;                        // no UBEA
    b[23] = 0;                        // Status1
    put16(b, 24, 0);                  // ESTA manufacturer code, low byte first
    putText(b, 26, 18, n.shortName);
    putText(b, 44, 64, n.longName);
    putText(b, 108, 64, "#0001 [0000] LAMPGRID sending");  // NodeReport: RcPowerOk
    const std::uint8_t ports = std::min<std::uint8_t>(n.ports, 4);
    put16(b, 172, ports);
    for (std::size_t i = 0; i < ports; ++i) {
        b[174 + i] = 0x40;            // PortTypes: sends onto the network, DMX512
        b[178 + i] = 0x80;            // GoodInput: data arriving
        b[186 + i] = n.universes[i] & 0x0f;  // SwIn
    }
    b[200] = 0x01;                    // Style: StController
    b[211] = n.bindIndex;
    b[212] = 0x08;                    // Status2: 15-bit Port-Addresses
    return b;
}

std::vector<Bytes> artPollReplies(std::array<std::uint8_t, 4> ip, std::string_view shortName,
                                  std::string_view longName, std::span<const std::uint16_t> portAddresses) {
    std::vector<Bytes> out;
    ArtPollReplyNode node{ip, shortName, longName};
    const auto flush = [&] {
        if (node.ports == 0) return;
        out.push_back(artPollReplyPacket(node));
        node.ports = 0;
        node.bindIndex = static_cast<std::uint8_t>(node.bindIndex + 1);
    };
    for (const std::uint16_t a : portAddresses) {
        const std::uint16_t group = a & 0x7ff0;
        if (node.ports == 4 || (node.ports > 0 && group != node.netAndSubnet)) flush();
        node.netAndSubnet = group;
        node.universes[node.ports++] = static_cast<std::uint8_t>(a & 0x0f);
    }
    flush();
    return out;
}

Bytes artDmxPacket(std::uint16_t portAddress, std::uint8_t sequence, std::span<const std::uint8_t> channels) {
    std::size_t count = std::min<std::size_t>(channels.size(), kDmxChannels);
    const std::size_t length = count + (count % 2);
    Bytes b(18 + std::max<std::size_t>(length, 2), 0);
    std::copy(kArtNetId.begin(), kArtNetId.end(), b.begin());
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

// The bridge's frames as docs/bridge-protocol.md gives them, written from the
// document for the tests, and the pictures they carry.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lampgrid::bridge_test {

using Bytes = std::vector<std::uint8_t>;
using Picture = std::bitset<256>;  // bit 16 × row + column, row 0 the top

// CRC-8, polynomial x^8 + x^2 + x + 1 (0x07), initial value 0, no reflection,
// no final XOR: bit by bit, as the document defines it.
inline std::uint8_t crc8(const Bytes& bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// 0xC0, the body with its check escaped (0xC0 as 0xDB 0xDC, 0xDB as
// 0xDB 0xDD), 0xC0.
inline Bytes frame(const Bytes& body, bool goodCheck = true) {
    Bytes whole = body;
    whole.push_back(static_cast<std::uint8_t>(crc8(body) ^ (goodCheck ? 0 : 0x5A)));
    Bytes out{0xC0};
    for (std::uint8_t b : whole) {
        if (b == 0xC0) out.insert(out.end(), {0xDB, 0xDC});
        else if (b == 0xDB) out.insert(out.end(), {0xDB, 0xDD});
        else out.push_back(b);
    }
    out.push_back(0xC0);
    return out;
}

// Byte k holds cells 8k to 8k + 7, bit j cell 8k + j.
inline Bytes pictureBytes(const Picture& p) {
    Bytes b(32, 0);
    for (int c = 0; c < 256; ++c)
        if (p[static_cast<std::size_t>(c)]) b[static_cast<std::size_t>(c / 8)] |= static_cast<std::uint8_t>(1u << (c % 8));
    return b;
}

inline Bytes pictureFrame(const Picture& p, bool goodCheck = true) {
    Bytes body{'P'};
    const Bytes bits = pictureBytes(p);
    body.insert(body.end(), bits.begin(), bits.end());
    return frame(body, goodCheck);
}

inline Bytes keepAliveFrame() { return frame({'K'}); }
inline Bytes versionRequest() { return frame({'V'}); }

inline Picture cells(std::initializer_list<int> lit) {
    Picture p;
    for (int c : lit) p.set(static_cast<std::size_t>(c));
    return p;
}

// A picture unlike the others of a test: cells chosen by `seed`, with bytes
// 0xC0 and 0xDB among them so that escaping is exercised.
inline Picture pattern(unsigned seed) {
    Picture p;
    std::uint32_t x = seed * 2654435761u + 1;
    for (int c = 0; c < 256; ++c) {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) & 1) p.set(static_cast<std::size_t>(c));
    }
    // Byte 3 = 0xC0 (cells 30, 31), byte 4 = 0xDB (cells 32, 33, 35, 36, 38, 39).
    for (int c = 24; c < 40; ++c) p.reset(static_cast<std::size_t>(c));
    for (int c : {30, 31, 32, 33, 35, 36, 38, 39}) p.set(static_cast<std::size_t>(c));
    return p;
}

}  // namespace lampgrid::bridge_test

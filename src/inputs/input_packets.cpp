#include "inputs/input_packets.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace lampgrid::inputs {

namespace {

std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

float leFloat(std::span<const std::uint8_t> b, std::size_t at) {
    const std::uint32_t bits = static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                               static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    return std::bit_cast<float>(bits);
}
void putLeFloat(std::vector<std::uint8_t>& b, std::size_t at, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// An ACN PDU's flags and length: the flags 0x7, the length from `at` to the end.
bool pduLength(std::span<const std::uint8_t> b, std::size_t at) {
    const std::uint32_t v = be16(b, at);
    return (v >> 12) == 0x7 && (v & 0x0FFF) == b.size() - at;
}

template <typename T>
std::optional<T> refuse(Fault& fault, Fault why) {
    fault = why;
    return std::nullopt;
}

constexpr std::size_t kE131Header = 126;  // up to and including the start code
constexpr std::size_t kArtHeader = 18;
constexpr std::size_t kDdpHeader = 10;
constexpr std::size_t kDdpMaxData = 1440;

}  // namespace

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::None: return "taken";
    case Fault::Short: return "short";
    case Fault::Oversize: return "oversize";
    case Fault::Malformed: return "malformed";
    case Fault::Vector: return "not data";
    case Fault::Universe: return "other universe";
    case Fault::Sequence: return "out of sequence";
    case Fault::Other: return "no levels";
    }
    return "?";
}

std::optional<E131Data> decodeE131(std::span<const std::uint8_t> b, Fault& fault) {
    fault = Fault::None;
    static constexpr std::string_view kId{"ASC-E1.17\0\0\0", 12};
    if (b.size() < 22) return refuse<E131Data>(fault, Fault::Short);
    if (be16(b, 0) != 0x0010 || be16(b, 2) != 0 || !std::equal(kId.begin(), kId.end(), b.begin() + 4))
        return refuse<E131Data>(fault, Fault::Vector);
    const std::uint32_t rootVector = be32(b, 18);
    if (rootVector != 0x00000004) return refuse<E131Data>(fault, rootVector == 0x00000008 ? Fault::Other : Fault::Vector);
    if (b.size() < kE131Header) return refuse<E131Data>(fault, Fault::Short);
    if (b.size() > kE131Header + 512) return refuse<E131Data>(fault, Fault::Oversize);
    if (be32(b, 40) != 0x00000002) return refuse<E131Data>(fault, Fault::Vector);
    if (b[117] != 0x02 || b[118] != 0xA1) return refuse<E131Data>(fault, Fault::Vector);
    if (!pduLength(b, 16) || !pduLength(b, 38) || !pduLength(b, 115) || be16(b, 119) != 0 || be16(b, 121) != 1 ||
        be16(b, 123) != b.size() - kE131Header + 1)
        return refuse<E131Data>(fault, Fault::Malformed);
    E131Data d;
    std::copy(b.begin() + 22, b.begin() + 38, d.cid.begin());
    const auto nameEnd = std::find(b.begin() + 44, b.begin() + 108, std::uint8_t{0});
    d.source.assign(b.begin() + 44, nameEnd);
    d.priority = b[108];
    if (d.priority > 200) return refuse<E131Data>(fault, Fault::Malformed);
    d.sequence = b[111];
    d.preview = (b[112] & 0x80) != 0;
    d.terminated = (b[112] & 0x40) != 0;
    d.universe = static_cast<std::uint16_t>(be16(b, 113));
    if (d.universe == 0 || d.universe > 63999) return refuse<E131Data>(fault, Fault::Malformed);
    if (b[125] != 0x00) return refuse<E131Data>(fault, Fault::Other);
    d.levels = b.subspan(kE131Header);
    return d;
}

bool e131OutOfSequence(std::uint8_t last, std::uint8_t now) {
    const auto diff = static_cast<std::int8_t>(static_cast<std::uint8_t>(now - last));
    return diff <= 0 && diff > -20;
}

std::optional<ArtDmx> decodeArtDmx(std::span<const std::uint8_t> b, Fault& fault) {
    fault = Fault::None;
    static constexpr std::string_view kId{"Art-Net\0", 8};
    if (b.size() < 10) return refuse<ArtDmx>(fault, Fault::Short);
    if (!std::equal(kId.begin(), kId.end(), b.begin())) return refuse<ArtDmx>(fault, Fault::Vector);
    const std::uint32_t opcode = static_cast<std::uint32_t>(b[8] | b[9] << 8);
    if (opcode != 0x5000) return refuse<ArtDmx>(fault, Fault::Other);
    if (b.size() < kArtHeader) return refuse<ArtDmx>(fault, Fault::Short);
    if (be16(b, 10) < 14) return refuse<ArtDmx>(fault, Fault::Malformed);
    const std::uint32_t length = be16(b, 16);
    if (length > 512) return refuse<ArtDmx>(fault, Fault::Oversize);
    if (length < 2 || length % 2 != 0) return refuse<ArtDmx>(fault, Fault::Malformed);
    if (b.size() < kArtHeader + length) return refuse<ArtDmx>(fault, Fault::Short);
    if (b.size() > kArtHeader + 512) return refuse<ArtDmx>(fault, Fault::Oversize);
    ArtDmx d;
    d.sequence = b[12];
    d.portAddress = static_cast<std::uint16_t>((b[15] & 0x7F) << 8 | b[14]);
    d.levels = b.subspan(kArtHeader, length);
    return d;
}

std::optional<Ddp> decodeDdp(std::span<const std::uint8_t> b, Fault& fault) {
    fault = Fault::None;
    if (b.size() < kDdpHeader) return refuse<Ddp>(fault, Fault::Short);
    const std::uint8_t flags = b[0];
    if ((flags >> 6) != 1) return refuse<Ddp>(fault, Fault::Vector);
    // Queries, replies and stored settings carry no pixels to show.
    if ((flags & 0x0E) != 0) return refuse<Ddp>(fault, Fault::Other);
    const std::size_t header = (flags & 0x10) != 0 ? kDdpHeader + 4 : kDdpHeader;
    if (b.size() < header) return refuse<Ddp>(fault, Fault::Short);
    Ddp d;
    d.push = (flags & 0x01) != 0;
    d.sequence = b[1] & 0x0F;
    d.type = b[2];
    d.destination = b[3];
    d.offset = be32(b, 4);
    const std::uint32_t length = be16(b, 8);
    if (d.destination != 1 && d.destination != 255) return refuse<Ddp>(fault, d.destination >= 246 ? Fault::Other : Fault::Universe);
    if (length > kDdpMaxData || b.size() > header + kDdpMaxData) return refuse<Ddp>(fault, Fault::Oversize);
    if (b.size() < header + length) return refuse<Ddp>(fault, Fault::Short);
    d.data = b.subspan(header, length);
    return d;
}

std::optional<SoundSync> decodeSoundSync(std::span<const std::uint8_t> b, Fault& fault) {
    fault = Fault::None;
    static constexpr std::string_view kHeader{"00002\0", 6};
    if (b.size() < kSoundSyncBytes) return refuse<SoundSync>(fault, Fault::Short);
    if (b.size() > kSoundSyncBytes) return refuse<SoundSync>(fault, Fault::Oversize);
    if (!std::equal(kHeader.begin(), kHeader.end(), b.begin())) return refuse<SoundSync>(fault, Fault::Vector);
    SoundSync s;
    s.sampleRaw = leFloat(b, 8);
    s.sampleSmth = leFloat(b, 12);
    s.samplePeak = b[16];
    std::copy(b.begin() + 18, b.begin() + 34, s.fftResult.begin());
    s.fftMagnitude = leFloat(b, 36);
    s.fftMajorPeak = leFloat(b, 40);
    return s;
}

std::vector<std::uint8_t> encodeSoundSync(const SoundSync& s) {
    std::vector<std::uint8_t> b(kSoundSyncBytes, 0);
    std::memcpy(b.data(), "00002", 5);
    putLeFloat(b, 8, s.sampleRaw);
    putLeFloat(b, 12, s.sampleSmth);
    b[16] = s.samplePeak;
    std::copy(s.fftResult.begin(), s.fftResult.end(), b.begin() + 18);
    putLeFloat(b, 36, s.fftMagnitude);
    putLeFloat(b, 40, s.fftMajorPeak);
    return b;
}

}  // namespace lampgrid::inputs

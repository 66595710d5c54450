// The packets the board takes in, decoded: E1.31 data packets, Art-Net
// ArtDmx, DDP and sound sync (version 2). Pure: each decoder reads one UDP
// payload and says what it carries or why it is refused; the data it hands
// back points into the payload.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lampgrid::inputs {

// Why a packet is not taken.
enum class Fault {
    None,
    Short,       // shorter than its header or than its lengths say
    Oversize,    // more data than the protocol carries
    Malformed,   // a length or a field that contradicts the packet
    Vector,      // not the protocol's data packet (another identifier, vector or opcode)
    Universe,    // a universe (or device) this input does not read
    Sequence,    // an E1.31 packet out of sequence
    Other,       // a packet of the protocol that carries no levels (discovery, polls, sync, other start codes)
};
inline constexpr int kFaultKinds = 8;
const char* faultName(Fault fault);

using Cid = std::array<std::uint8_t, 16>;

struct E131Data {
    Cid cid{};
    std::string source;      // UTF-8, without its NUL padding
    int priority = 100;      // 0 to 200
    std::uint8_t sequence = 0;
    bool preview = false;
    bool terminated = false;
    std::uint16_t universe = 0;
    std::span<const std::uint8_t> levels;  // after the start code, at most 512
};
// A data packet of ANSI E1.31-2016 with DMX start code 0.
std::optional<E131Data> decodeE131(std::span<const std::uint8_t> packet, Fault& fault);

// Whether an E1.31 packet from a source whose last was `last` comes out of
// order: as the standard says, when it is at most 19 behind (or the same).
bool e131OutOfSequence(std::uint8_t last, std::uint8_t now);

struct ArtDmx {
    std::uint8_t sequence = 0;
    std::uint16_t portAddress = 0;  // 15 bits: Net, Sub-Net, Universe
    std::span<const std::uint8_t> levels;
};
std::optional<ArtDmx> decodeArtDmx(std::span<const std::uint8_t> packet, Fault& fault);

struct Ddp {
    bool push = false;
    std::uint8_t sequence = 0;
    std::uint8_t type = 0;
    std::uint8_t destination = 1;
    std::uint32_t offset = 0;
    std::span<const std::uint8_t> data;
};
// Data for the default output device (1) or every device (255).
std::optional<Ddp> decodeDdp(std::span<const std::uint8_t> packet, Fault& fault);

// Sound sync, version 2: 44 bytes, little-endian.
struct SoundSync {
    float sampleRaw = 0;
    float sampleSmth = 0;
    std::uint8_t samplePeak = 0;
    std::array<std::uint8_t, 16> fftResult{};
    float fftMagnitude = 0;
    float fftMajorPeak = 0;
    bool operator==(const SoundSync&) const = default;
};
inline constexpr std::size_t kSoundSyncBytes = 44;
std::optional<SoundSync> decodeSoundSync(std::span<const std::uint8_t> packet, Fault& fault);
std::vector<std::uint8_t> encodeSoundSync(const SoundSync& sync);

}  // namespace lampgrid::inputs

/*
 * Builds the serial frames sent to the USB bridge and picks its version answer out of the incoming
 * bytes. Sending keeps no state: type and payload are joined, the check is computed over them, and
 * the result is escaped between two markers. Reading carries its state from byte to byte and
 * judges a frame only when a marker arrives, so after noise or a damaged frame it starts afresh at
 * the next marker.
 */
#include "outputs/bridge_frames.h"

namespace lampgrid::outputs {

namespace {

constexpr std::uint8_t kMark = 0xC0;
constexpr std::uint8_t kEscape = 0xDB;
constexpr std::uint8_t kEscapedMark = 0xDC;
constexpr std::uint8_t kEscapedEscape = 0xDD;
constexpr std::uint8_t kPicture = 'P';
constexpr std::uint8_t kKeepAlive = 'K';
constexpr std::uint8_t kVersionRequest = 'V';
constexpr std::uint8_t kVersionAnswer = 'v';

void putEscaped(std::vector<std::uint8_t>& out, std::uint8_t b) {
    if (b == kMark) {
        out.push_back(kEscape);
        out.push_back(kEscapedMark);
    } else if (b == kEscape) {
        out.push_back(kEscape);
        out.push_back(kEscapedEscape);
    } else {
        out.push_back(b);
    }
}

}  // namespace

// A single byte 0x01 shifts left seven times to 0x80; the eighth step drops the top bit and leaves
// 0x07. No bytes at all give 0.
std::uint8_t bridgeCheck(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::vector<std::uint8_t> bridgeFrame(std::uint8_t type, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> body;
    body.reserve(payload.size() + 1);
    body.push_back(type);
    body.insert(body.end(), payload.begin(), payload.end());
    // Taken over the plain bytes, before escaping, as the reader checks after unescaping.
    const std::uint8_t check = bridgeCheck(body);
    std::vector<std::uint8_t> out;
    // The worst case: each body byte and the check doubled, plus two markers. A picture's 33 body
    // bytes need at most 70.
    out.reserve(2 * body.size() + 4);
    out.push_back(kMark);
    for (std::uint8_t b : body) putEscaped(out, b);
    // The check can itself come out as 0xC0 or 0xDB, so it is escaped like the body.
    putEscaped(out, check);
    out.push_back(kMark);
    return out;
}

std::vector<std::uint8_t> bridgePicture(const std::array<std::uint8_t, 32>& bits) { return bridgeFrame(kPicture, bits); }

std::vector<std::uint8_t> bridgeKeepAlive() { return bridgeFrame(kKeepAlive, {}); }

std::vector<std::uint8_t> bridgeVersionRequest() { return bridgeFrame(kVersionRequest, {}); }

std::optional<BridgeVersion> BridgeAnswerReader::take(std::uint8_t byte) {
    if (byte == kMark) {
        std::optional<BridgeVersion> found;
        // Five unescaped bytes make an answer: type, protocol, major, minor, check. A marker
        // straight after an escape byte spoils it.
        if (!broken_ && !escaping_ && body_.size() == 5 && body_[0] == kVersionAnswer &&
            bridgeCheck(std::span<const std::uint8_t>(body_).first(4)) == body_[4])
            found = BridgeVersion{body_[1], body_[2], body_[3]};
        // This marker may also open the next frame, so the state restarts whether or not an answer
        // was found.
        body_.clear();
        escaping_ = false;
        broken_ = false;
        return found;
    }
    if (broken_) return std::nullopt;
    if (escaping_) {
        escaping_ = false;
        if (byte == kEscapedMark) byte = kMark;
        else if (byte == kEscapedEscape) byte = kEscape;
        else {
            broken_ = true;
            return std::nullopt;
        }
    } else if (byte == kEscape) {
        escaping_ = true;
        return std::nullopt;
    }
    // Bounds the memory a long run without markers can take; an answer needs only five bytes.
    if (body_.size() >= 8) {
        broken_ = true;
        return std::nullopt;
    }
    body_.push_back(byte);
    return std::nullopt;
}

std::string bridgeFoundMessage(const std::string& device, const BridgeVersion& v) {
    std::string line = "bridge on " + device + ": LAMPGRID bridge, firmware " + std::to_string(v.major) + "." +
                       std::to_string(v.minor) + ", protocol " + std::to_string(v.protocol);
    if (v.protocol != kBridgeProtocol)
        line += " (this program speaks protocol " + std::to_string(kBridgeProtocol) + "; the board may not show its pictures)";
    return line;
}

}  // namespace lampgrid::outputs

#include "conversion/fseq_layout.h"

#include <algorithm>
#include <numeric>

namespace lampgrid {

namespace {

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t le24(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | static_cast<std::uint32_t>(b[at + 2]) << 16;
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return le24(b, at) | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at) {
    return le32(b, at) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
}

void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool knownMagic(std::span<const std::uint8_t> b) {
    // Sequences of the earliest sequencers say FSEQ; every other one PSEQ.
    return b.size() >= 4 && (b[0] == 'P' || b[0] == 'F') && b[1] == 'S' && b[2] == 'E' && b[3] == 'Q';
}

ParsedFseq refuse(std::string why) { return {std::nullopt, std::move(why)}; }

// Variable headers from `at` to the end of `head`: a 16-bit length that
// counts its own four bytes, a two-letter code, the data. Padding (a length
// below four) ends them.
std::vector<FseqVariable> variablesOf(std::span<const std::uint8_t> head, std::size_t at) {
    std::vector<FseqVariable> out;
    while (at + 4 <= head.size()) {
        const std::size_t length = le16(head, at);
        if (length < 4 || at + length > head.size()) break;
        FseqVariable v;
        v.code = {static_cast<char>(head[at + 2]), static_cast<char>(head[at + 3])};
        v.data.assign(head.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      head.begin() + static_cast<std::ptrdiff_t>(at + length));
        out.push_back(std::move(v));
        at += length;
    }
    return out;
}

}  // namespace

std::optional<std::uint32_t> fseqDataOffset(std::span<const std::uint8_t> start) {
    if (start.size() < 6 || !knownMagic(start)) return std::nullopt;
    return le16(start, 4);
}

ParsedFseq parseFseqHeader(std::span<const std::uint8_t> head) {
    if (head.size() < kFseqV1FixedBytes || !knownMagic(head)) return refuse("is not an .fseq sequence");
    FseqHeader h;
    h.dataOffset = le16(head, 4);
    h.minor = head[6];
    h.major = head[7];
    const std::size_t variablesAt = le16(head, 8);
    h.channels = le32(head, 10);
    h.frames = le32(head, 14);
    h.stepMs = head[18];
    if (h.major != 1 && h.major != 2) {
        return refuse("is an .fseq sequence of version " + std::to_string(h.major) + "." + std::to_string(h.minor) +
                      "; versions 1 and 2 are read");
    }
    const std::size_t fixed = h.major == 1 ? kFseqV1FixedBytes : kFseqV2FixedBytes;
    if (head.size() < fixed || h.dataOffset < fixed) return refuse("is cut short in its header");
    if (head.size() < h.dataOffset) return refuse("is cut short in its header");
    std::size_t indexEnd = fixed;
    if (h.major == 2) {
        const std::uint8_t type = head[20] & 0x0F;
        if (type > 2) return refuse("uses an unknown compression (" + std::to_string(type) + ")");
        h.compression = static_cast<FseqCompression>(type);
        const std::size_t blocks = head[21] | static_cast<std::size_t>(head[20] & 0xF0) << 4;
        const std::size_t ranges = head[22];
        h.id = le64(head, 24);
        indexEnd = fixed + blocks * kFseqBlockEntryBytes + ranges * kFseqRangeEntryBytes;
        if (indexEnd > h.dataOffset) return refuse("has a block index or sparse ranges beyond its data offset");
        std::size_t at = fixed;
        for (std::size_t i = 0; i < blocks; ++i, at += kFseqBlockEntryBytes)
            h.blocks.push_back({le32(head, at), le32(head, at + 4)});
        for (std::size_t i = 0; i < ranges; ++i, at += kFseqRangeEntryBytes)
            h.ranges.push_back({le24(head, at), le24(head, at + 3)});
        if (h.compression == FseqCompression::None) h.blocks.clear();
        else if (h.blocks.empty()) return refuse("is compressed but has no blocks");
    }
    if (h.channels == 0) return refuse("has no channels");
    if (h.frames == 0) return refuse("has no frames");
    if (h.stepMs == 0) return refuse("has a step time of 0 ms");
    if (!h.ranges.empty()) {
        std::uint64_t total = 0;
        for (const FseqRange& r : h.ranges) total += r.count;
        if (total != h.channels) return refuse("has sparse ranges that do not add up to its channels");
    }
    if (variablesAt >= indexEnd && variablesAt <= h.dataOffset)
        h.variables = variablesOf(head.first(h.dataOffset), variablesAt);
    return {std::move(h), {}};
}

std::vector<std::uint8_t> buildFseqHeader(FseqHeader& h) {
    h.major = 2;
    h.minor = 0;
    std::size_t variablesAt = kFseqV2FixedBytes + h.blocks.size() * kFseqBlockEntryBytes +
                              h.ranges.size() * kFseqRangeEntryBytes;
    std::size_t end = variablesAt;
    for (const FseqVariable& v : h.variables) end += 4 + v.data.size();
    // Frames start on a 4-byte boundary, as players that map the file expect.
    end = (end + 3) / 4 * 4;
    h.dataOffset = static_cast<std::uint32_t>(end);
    std::vector<std::uint8_t> out;
    out.reserve(end);
    for (const char c : {'P', 'S', 'E', 'Q'}) out.push_back(static_cast<std::uint8_t>(c));
    put(out, h.dataOffset, 2);
    out.push_back(0);
    out.push_back(2);
    put(out, variablesAt, 2);
    put(out, h.channels, 4);
    put(out, h.frames, 4);
    out.push_back(static_cast<std::uint8_t>(h.stepMs));
    out.push_back(0);
    const std::size_t blocks = h.blocks.size();
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(h.compression) | ((blocks >> 4) & 0xF0)));
    out.push_back(static_cast<std::uint8_t>(blocks & 0xFF));
    out.push_back(static_cast<std::uint8_t>(h.ranges.size()));
    out.push_back(0);
    put(out, h.id, 8);
    for (const FseqBlock& b : h.blocks) {
        put(out, b.firstFrame, 4);
        put(out, b.bytes, 4);
    }
    for (const FseqRange& r : h.ranges) {
        put(out, r.start, 3);
        put(out, r.count, 3);
    }
    for (const FseqVariable& v : h.variables) {
        put(out, 4 + v.data.size(), 2);
        out.push_back(static_cast<std::uint8_t>(v.code[0]));
        out.push_back(static_cast<std::uint8_t>(v.code[1]));
        for (const std::uint8_t byte : v.data) out.push_back(byte);
    }
    out.resize(end, 0);
    return out;
}

std::optional<std::vector<FseqSpan>> fseqSpans(const FseqHeader& h, std::uint64_t fileSize, std::string& error) {
    const std::uint64_t frameBytes = h.channels;
    std::vector<FseqSpan> spans;
    if (h.compression == FseqCompression::None) {
        const std::uint64_t bytes = frameBytes * h.frames;
        if (h.dataOffset + bytes > fileSize) {
            error = "is cut short: " + std::to_string(h.frames) + " frames need " +
                    std::to_string(h.dataOffset + bytes) + " bytes";
            return std::nullopt;
        }
        spans.push_back({0, h.frames, h.dataOffset, bytes});
        return spans;
    }
    // Writers that reserve the index before they know the blocks leave the
    // entries they did not need empty.
    std::size_t used = h.blocks.size();
    while (used > 0 && h.blocks[used - 1].bytes == 0) --used;
    if (used == 0) {
        error = "has no compressed blocks";
        return std::nullopt;
    }
    std::uint64_t offset = h.dataOffset;
    for (std::size_t i = 0; i < used; ++i) {
        const FseqBlock& b = h.blocks[i];
        const std::uint32_t next = i + 1 < used ? h.blocks[i + 1].firstFrame : h.frames;
        if ((i == 0 && b.firstFrame != 0) || next <= b.firstFrame || next > h.frames) {
            error = "has a block index whose frames are out of order";
            return std::nullopt;
        }
        if (offset + b.bytes > fileSize) {
            error = "is cut short in block " + std::to_string(i + 1);
            return std::nullopt;
        }
        spans.push_back({b.firstFrame, next - b.firstFrame, offset, b.bytes});
        offset += b.bytes;
    }
    return spans;
}

std::optional<std::vector<FseqPiece>> fseqModelPieces(const FseqHeader& h, std::uint32_t first, std::uint32_t count) {
    std::vector<FseqPiece> pieces;
    const std::uint64_t end = std::uint64_t{first} + count;
    if (h.ranges.empty()) {
        if (end > h.channels) return std::nullopt;
        pieces.push_back({first, 0, count});
        return pieces;
    }
    std::uint64_t covered = 0;
    std::uint32_t inFrame = 0;
    for (const FseqRange& r : h.ranges) {
        const std::uint64_t from = std::max<std::uint64_t>(first, r.start);
        const std::uint64_t to = std::min<std::uint64_t>(end, std::uint64_t{r.start} + r.count);
        if (from < to) {
            pieces.push_back({static_cast<std::uint32_t>(inFrame + (from - r.start)),
                              static_cast<std::uint32_t>(from - first), static_cast<std::uint32_t>(to - from)});
            covered += to - from;
        }
        inFrame += r.count;
    }
    if (covered != count) return std::nullopt;  // overlapping ranges count twice, and are refused too
    return pieces;
}

std::optional<std::string> fseqVariableText(const FseqHeader& h, std::string_view code) {
    for (const FseqVariable& v : h.variables) {
        if (code.size() != 2 || v.code[0] != code[0] || v.code[1] != code[1]) continue;
        const auto nul = std::find(v.data.begin(), v.data.end(), std::uint8_t{0});
        return std::string(v.data.begin(), nul);
    }
    return std::nullopt;
}

FseqVariable fseqTextVariable(std::string_view code, std::string_view text) {
    FseqVariable v;
    v.code = {code.size() > 0 ? code[0] : ' ', code.size() > 1 ? code[1] : ' '};
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return v;
}

std::vector<std::uint32_t> fseqBlockStarts(std::uint32_t frames, std::uint32_t channels) {
    constexpr std::uint64_t kBlockBytes = std::uint64_t{1} << 18;
    constexpr std::uint64_t kMostBlocks = 255;
    std::uint64_t perBlock = std::max<std::uint64_t>(1, kBlockBytes / std::max<std::uint32_t>(channels, 1));
    perBlock = std::max(perBlock, (std::uint64_t{frames} + kMostBlocks - 1) / kMostBlocks);
    std::vector<std::uint32_t> starts;
    for (std::uint64_t f = 0; f < frames; f += perBlock) starts.push_back(static_cast<std::uint32_t>(f));
    return starts;
}

FseqStep fseqStepOf(int frameMs) {
    frameMs = std::max(frameMs, 1);
    const int repeats = (frameMs + kFseqMaxStepMs - 1) / kFseqMaxStepMs;
    // Halves to even, as every other rounding of a time.
    const int whole = frameMs / repeats, rest = frameMs % repeats;
    int step = whole;
    if (2 * rest > repeats || (2 * rest == repeats && whole % 2 == 1)) ++step;
    return {std::clamp(step, 1, kFseqMaxStepMs), static_cast<std::uint32_t>(repeats)};
}

FseqTiming fseqTimingOf(const std::vector<int>& frameMs) {
    FseqTiming t;
    if (frameMs.empty()) return t;
    int common = 0;
    for (int ms : frameMs) common = std::gcd(common, std::max(ms, 1));
    bool exact = false;
    if (common >= 10 && common <= kFseqMaxStepMs) {
        t.stepMs = common;
        exact = true;
    } else if (common > kFseqMaxStepMs) {
        // The largest divisor a step can be, when it is not too short.
        for (int d = kFseqMaxStepMs; d >= 10 && !exact; --d) {
            if (common % d == 0) {
                t.stepMs = d;
                exact = true;
            }
        }
        if (!exact) t.stepMs = fseqStepOf(common).stepMs;
    } else {
        t.stepMs = fseqStepOf(*std::min_element(frameMs.begin(), frameMs.end())).stepMs;
    }
    for (int ms : frameMs) {
        const int length = std::max(ms, 1);
        // Halves to even, as every other rounding of a time.
        const int whole = length / t.stepMs, rest = length % t.stepMs;
        int n = whole;
        if (2 * rest > t.stepMs || (2 * rest == t.stepMs && whole % 2 == 1)) ++n;
        t.repeats.push_back(static_cast<std::uint32_t>(std::max(n, 1)));
    }
    return t;
}

}  // namespace lampgrid

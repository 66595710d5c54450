// The layout of .fseq sequences, the files light-show sequencers and
// players exchange: the fixed header of version 1 and 2, the index of
// compressed blocks, the sparse ranges and the variable headers, as plain
// data. The channel data itself (raw or compressed) is the caller's.
// Standard library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lampgrid {

enum class FseqCompression : std::uint8_t { None = 0, Zstd = 1, Zlib = 2 };

inline constexpr std::size_t kFseqV1FixedBytes = 28;
inline constexpr std::size_t kFseqV2FixedBytes = 32;
inline constexpr std::size_t kFseqBlockEntryBytes = 8;
inline constexpr std::size_t kFseqRangeEntryBytes = 6;
// A step is one byte of milliseconds.
inline constexpr int kFseqMaxStepMs = 255;
// The block count is one byte plus the high nibble of the compression byte.
inline constexpr std::size_t kFseqMaxBlocks = 0xFFF;

// One compressed block: the frame it starts at and its length in the file.
struct FseqBlock {
    std::uint32_t firstFrame = 0;
    std::uint32_t bytes = 0;
    bool operator==(const FseqBlock&) const = default;
};

// Channels of the whole show that a frame of the file carries: the frame is
// its ranges' channels one range after another. Each number is 24 bits.
struct FseqRange {
    std::uint32_t start = 0;  // from 0
    std::uint32_t count = 0;
    bool operator==(const FseqRange&) const = default;
};

struct FseqVariable {
    std::array<char, 2> code{};
    std::vector<std::uint8_t> data;
    bool operator==(const FseqVariable&) const = default;
};

struct FseqHeader {
    int major = 2;
    int minor = 0;
    std::uint32_t dataOffset = 0;       // where the frames start
    std::uint32_t channels = 0;         // per frame, in the file
    std::uint32_t frames = 0;
    int stepMs = 50;
    FseqCompression compression = FseqCompression::None;
    std::vector<FseqBlock> blocks;      // empty when uncompressed
    std::vector<FseqRange> ranges;      // empty: the frame is channels 0 on
    std::uint64_t id = 0;
    std::vector<FseqVariable> variables;
};

// The bytes parseFseqHeader() needs: the start of the file up to its data
// offset, read from the first 6 bytes; nothing when they are no sequence's.
std::optional<std::uint32_t> fseqDataOffset(std::span<const std::uint8_t> start);

struct ParsedFseq {
    std::optional<FseqHeader> header;
    std::string error;  // why there is none, for the user
};

// `head` is the file from its start to (at least) its data offset.
ParsedFseq parseFseqHeader(std::span<const std::uint8_t> head);

// A version 2 header with its block index, ranges and variable headers, up
// to the first frame. Sets `header.dataOffset` (and major / minor to 2.0).
// Blocks beyond 255 go into the compression byte's high nibble.
std::vector<std::uint8_t> buildFseqHeader(FseqHeader& header);

// A frame's place in the file: where a block starts and which frames it holds.
struct FseqSpan {
    std::uint32_t firstFrame = 0;
    std::uint32_t frames = 0;
    std::uint64_t offset = 0;  // in the file
    std::uint64_t bytes = 0;   // stored (compressed) length
};

// The stretches of the file that hold the frames, in order, checked against
// the file's length: one for uncompressed data, one per block otherwise.
// Unused entries at the end of a block index (length 0) are left out.
std::optional<std::vector<FseqSpan>> fseqSpans(const FseqHeader& header, std::uint64_t fileSize, std::string& error);

// Part of a model's channels within a frame of the file.
struct FseqPiece {
    std::uint32_t frameOffset = 0;  // in the file's frame
    std::uint32_t modelOffset = 0;  // in the model's channels
    std::uint32_t count = 0;
};

// Where the `count` channels of the show from `first` (from 0) lie in a frame
// of the file; nothing unless every one of them is there.
std::optional<std::vector<FseqPiece>> fseqModelPieces(const FseqHeader& header, std::uint32_t first, std::uint32_t count);

// The variable header `code`'s text up to its first NUL, if there is one.
std::optional<std::string> fseqVariableText(const FseqHeader& header, std::string_view code);
// A variable header holding `text` and a NUL.
FseqVariable fseqTextVariable(std::string_view code, std::string_view text);

// The frames of each block a writer makes: whole blocks of about 256 KiB of
// channel data, and no more than 255 of them. Returns each block's first frame.
std::vector<std::uint32_t> fseqBlockStarts(std::uint32_t frames, std::uint32_t channels);

// The step a frame of `frameMs` becomes, and how many steps it lasts: one,
// unless it is longer than a step can be.
struct FseqStep {
    int stepMs = 50;
    std::uint32_t repeats = 1;
    bool operator==(const FseqStep&) const = default;
};
FseqStep fseqStepOf(int frameMs);

// The step of a sequence whose frames last `frameMs` each, and how many
// steps each lasts: exact where the frames' lengths have a common divisor
// from 10 to 255 ms, else the nearest whole steps.
struct FseqTiming {
    int stepMs = 50;
    std::vector<std::uint32_t> repeats;  // one per frame, at least 1
};
FseqTiming fseqTimingOf(const std::vector<int>& frameMs);


}  // namespace lampgrid

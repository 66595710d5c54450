// The .fseq layout against byte tables written from the format's published
// description (fixed header of version 1 and 2, block index, sparse ranges,
// variable headers), not from our own writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/fseq_layout.h"
#include "outputs/pixel_map.h"

namespace lampgrid {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Version 2, uncompressed, 768 channels, 3 frames of 25 ms, one "mf"
// header: 32 fixed bytes, then the variable header at 32, data at 48.
const Bytes kV2Plain = {
    'P', 'S', 'E', 'Q',          // identifier
    0x30, 0x00,                  // channel data at 48
    0x00, 0x02,                  // minor 0, major 2
    0x20, 0x00,                  // variable headers at 32
    0x00, 0x03, 0x00, 0x00,      // 768 channels a frame
    0x03, 0x00, 0x00, 0x00,      // 3 frames
    0x19,                        // 25 ms a step
    0x00,                        // flags
    0x00, 0x00, 0x00, 0x00,      // uncompressed, no blocks, no ranges, reserved
    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // id
    0x0B, 0x00, 'm', 'f', 's', 'o', 'n', 'g', '.', 'm', 0x00,  // 11 bytes with the NUL
    0x00, 0x00, 0x00, 0x00, 0x00,                            // padding to 48
};

TEST(FseqHeader, VersionTwoUncompressedWithMediaFile) {
    const ParsedFseq parsed = parseFseqHeader(kV2Plain);
    ASSERT_TRUE(parsed.header) << parsed.error;
    const FseqHeader& h = *parsed.header;
    EXPECT_EQ(h.major, 2);
    EXPECT_EQ(h.minor, 0);
    EXPECT_EQ(h.dataOffset, 48u);
    EXPECT_EQ(h.channels, 768u);
    EXPECT_EQ(h.frames, 3u);
    EXPECT_EQ(h.stepMs, 25);
    EXPECT_EQ(h.compression, FseqCompression::None);
    EXPECT_TRUE(h.blocks.empty());
    EXPECT_TRUE(h.ranges.empty());
    EXPECT_EQ(h.id, 0x1122334455667788u);
    EXPECT_EQ(fseqVariableText(h, "mf"), "song.m");
    EXPECT_FALSE(fseqVariableText(h, "sp"));
    EXPECT_EQ(fseqDataOffset(kV2Plain), 48u);

    std::string error;
    const auto spans = fseqSpans(h, 48 + 3 * 768, error);
    ASSERT_TRUE(spans) << error;
    ASSERT_EQ(spans->size(), 1u);
    EXPECT_EQ((*spans)[0].offset, 48u);
    EXPECT_EQ((*spans)[0].bytes, 3u * 768);
    EXPECT_FALSE(fseqSpans(h, 48 + 3 * 768 - 1, error));
}

// Version 2, zstd, two blocks (and a third entry left empty), two sparse
// ranges: channels 1000..1383 and 5000..5383 of the show, 768 in the file.
const Bytes kV2Sparse = {
    'P', 'S', 'E', 'Q', 0x44, 0x00, 0x00, 0x02,
    0x44, 0x00,                  // no variable headers: they would start at 68
    0x00, 0x03, 0x00, 0x00,      // 768
    0x0A, 0x00, 0x00, 0x00,      // 10 frames
    0x32, 0x00,                  // 50 ms
    0x01, 0x03, 0x02, 0x00,      // zstd, 3 blocks, 2 ranges
    0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,  // frames 0.., 16 bytes
    0x04, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,  // frames 4.., 32 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // unused
    0xE8, 0x03, 0x00, 0x80, 0x01, 0x00,              // 1000, 384
    0x88, 0x13, 0x00, 0x80, 0x01, 0x00,              // 5000, 384
};

TEST(FseqHeader, BlocksAndSparseRanges) {
    const ParsedFseq parsed = parseFseqHeader(kV2Sparse);
    ASSERT_TRUE(parsed.header) << parsed.error;
    const FseqHeader& h = *parsed.header;
    EXPECT_EQ(h.compression, FseqCompression::Zstd);
    EXPECT_EQ(h.blocks, (std::vector<FseqBlock>{{0, 16}, {4, 32}, {0, 0}}));
    EXPECT_EQ(h.ranges, (std::vector<FseqRange>{{1000, 384}, {5000, 384}}));

    std::string error;
    const auto spans = fseqSpans(h, 68 + 48, error);
    ASSERT_TRUE(spans) << error;
    ASSERT_EQ(spans->size(), 2u);
    EXPECT_EQ((*spans)[0].firstFrame, 0u);
    EXPECT_EQ((*spans)[0].frames, 4u);
    EXPECT_EQ((*spans)[0].offset, 68u);
    EXPECT_EQ((*spans)[1].firstFrame, 4u);
    EXPECT_EQ((*spans)[1].frames, 6u);
    EXPECT_EQ((*spans)[1].offset, 84u);
    EXPECT_FALSE(fseqSpans(h, 68 + 47, error));

    // A model of 768 channels from 5000 reaches past the second range.
    EXPECT_FALSE(fseqModelPieces(h, 5000, 768));
    const auto inFirst = fseqModelPieces(h, 1100, 200);
    ASSERT_TRUE(inFirst);
    ASSERT_EQ(inFirst->size(), 1u);
    EXPECT_EQ((*inFirst)[0].frameOffset, 100u);
    EXPECT_EQ((*inFirst)[0].count, 200u);
    const auto inSecond = fseqModelPieces(h, 5010, 300);
    ASSERT_TRUE(inSecond);
    EXPECT_EQ((*inSecond)[0].frameOffset, 394u);
    EXPECT_FALSE(fseqModelPieces(h, 1300, 100));  // 1384..1399 are not in the file
}

TEST(FseqHeader, BlockCountsBeyond255UseTheCompressionBytesHighNibble) {
    constexpr std::size_t kBlocks = 0x102;
    Bytes b = {'P', 'S', 'E', 'Q', 0, 0, 0x00, 0x02, 0, 0, 0x00, 0x03, 0, 0, 0x02, 0x01, 0, 0, 0x14, 0x00,
               0x12, 0x02, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};  // zlib, blocks 0x1 << 8 | 0x02
    for (std::size_t i = 0; i < kBlocks; ++i) {
        const Bytes entry = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 0, 9, 0, 0, 0};
        b.insert(b.end(), entry.begin(), entry.end());
    }
    const std::size_t end = b.size();
    b[4] = b[8] = static_cast<std::uint8_t>(end);
    b[5] = b[9] = static_cast<std::uint8_t>(end >> 8);
    const ParsedFseq parsed = parseFseqHeader(b);
    ASSERT_TRUE(parsed.header) << parsed.error;
    EXPECT_EQ(parsed.header->compression, FseqCompression::Zlib);
    EXPECT_EQ(parsed.header->blocks.size(), kBlocks);
    EXPECT_EQ(parsed.header->frames, 0x102u);
    EXPECT_EQ(parsed.header->blocks.back().firstFrame, 0x101u);

    FseqHeader rebuilt = *parsed.header;
    const Bytes again = buildFseqHeader(rebuilt);
    EXPECT_EQ(again[20], 0x12);
    EXPECT_EQ(again[21], 0x02);
}

// Version 1: 28 fixed bytes (a 1-byte step, universe fields, gamma and
// colour encoding), then variable headers up to the channel data.
TEST(FseqHeader, VersionOne) {
    const Bytes v1 = {
        'P', 'S', 'E', 'Q', 0x24, 0x00, 0x00, 0x01,
        0x1C, 0x00,              // fixed header 28
        0x00, 0x06, 0x00, 0x00,  // 1536 channels
        0xE8, 0x03, 0x00, 0x00,  // 1000 frames
        0x32, 0x00,              // 50 ms, flags
        0x00, 0x00, 0x00, 0x00,  // universes
        0x01, 0x02, 0x00, 0x00,  // gamma, RGB, reserved
        0x08, 0x00, 'm', 'f', 'a', '.', 'm', 0x00,
    };
    const ParsedFseq parsed = parseFseqHeader(v1);
    ASSERT_TRUE(parsed.header) << parsed.error;
    const FseqHeader& h = *parsed.header;
    EXPECT_EQ(h.major, 1);
    EXPECT_EQ(h.dataOffset, 36u);
    EXPECT_EQ(h.channels, 1536u);
    EXPECT_EQ(h.frames, 1000u);
    EXPECT_EQ(h.stepMs, 50);
    EXPECT_EQ(h.compression, FseqCompression::None);
    EXPECT_EQ(fseqVariableText(h, "mf"), "a.m");
    const auto pieces = fseqModelPieces(h, 768, 768);
    ASSERT_TRUE(pieces);
    EXPECT_EQ((*pieces)[0].frameOffset, 768u);
    EXPECT_FALSE(fseqModelPieces(h, 769, 768));
}

TEST(FseqHeader, RefusedWithAReason) {
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        const char* says;
    };
    const Case cases[] = {
        {"not PSEQ", 1, 'X', "not an .fseq"},
        {"version 3", 7, 3, "version 3.0"},
        {"unknown compression", 20, 0x05, "unknown compression"},
        {"no frames", 14, 0, "no frames"},
        {"no step", 18, 0, "0 ms"},
        {"data offset inside the fixed header", 4, 20, "cut short"},
        {"sparse range beyond the data offset", 22, 3, "beyond its data offset"},
        {"compressed without blocks", 20, 0x01, "no blocks"},
    };
    for (const Case& c : cases) {
        Bytes b = kV2Plain;
        b[c.at] = c.value;
        const ParsedFseq parsed = parseFseqHeader(b);
        EXPECT_FALSE(parsed.header) << c.name;
        EXPECT_NE(parsed.error.find(c.says), std::string::npos) << c.name << ": " << parsed.error;
    }
    EXPECT_FALSE(parseFseqHeader(Bytes(kV2Plain.begin(), kV2Plain.begin() + 40)).header);  // cut before data
    Bytes sparse = kV2Sparse;
    sparse[65] = 0x7F;  // the second range is 383 channels: 767 in all, not 768
    EXPECT_NE(parseFseqHeader(sparse).error.find("do not add up"), std::string::npos);
    FseqHeader h = *parseFseqHeader(kV2Sparse).header;
    std::string error;
    h.blocks = {{0, 16}, {12, 32}};  // a block starting beyond the last frame
    EXPECT_FALSE(fseqSpans(h, 1000, error));
    h.blocks = {{1, 16}};  // the first block must start at frame 0
    EXPECT_FALSE(fseqSpans(h, 1000, error));
}

TEST(FseqHeader, BuiltAsTheLayoutSays) {
    FseqHeader h;
    h.channels = 768;
    h.frames = 2;
    h.stepMs = 152;
    h.compression = FseqCompression::Zstd;
    h.blocks = {{0, 0x1234}};
    h.ranges = {{999, 768}};
    h.id = 0x0102030405060708u;
    h.variables = {fseqTextVariable("mf", "x"), fseqTextVariable("sp", "LAMPGRID")};
    const Bytes expected = {
        'P', 'S', 'E', 'Q', 0x44, 0x00, 0x00, 0x02,
        0x2E, 0x00,                  // 32 + 8 + 6
        0x00, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x98, 0x00,
        0x01, 0x01, 0x01, 0x00,
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00,
        0xE7, 0x03, 0x00, 0x00, 0x03, 0x00,
        0x06, 0x00, 'm', 'f', 'x', 0x00,
        0x0D, 0x00, 's', 'p', 'L', 'A', 'M', 'P', 'G', 'R', 'I', 'D', 0x00,
        0x00, 0x00, 0x00,            // 65 to a multiple of 4: 68
    };
    EXPECT_EQ(buildFseqHeader(h), expected);
    EXPECT_EQ(h.dataOffset, 68u);
}

TEST(FseqSteps, FramesLongerThanAStepAreRepeated) {
    struct Case {
        int frameMs;
        FseqStep step;
    };
    const Case cases[] = {{50, {50, 1}}, {255, {255, 1}}, {256, {128, 2}}, {303, {152, 2}},
                          {510, {255, 2}}, {511, {170, 3}}, {1000, {250, 4}}, {10, {10, 1}}, {0, {1, 1}}};
    for (const Case& c : cases) EXPECT_EQ(fseqStepOf(c.frameMs), c.step) << c.frameMs;
}

TEST(FseqSteps, FramesOfTheirOwnLengthsShareOneStep) {
    struct Case {
        std::vector<int> frameMs;
        int step;
        std::vector<std::uint32_t> repeats;
    };
    const Case cases[] = {
        {{100, 50, 250}, 50, {2, 1, 5}},
        {{303, 303}, 101, {3, 3}},      // 303 = 3 x 101, exactly
        {{600, 900}, 150, {4, 6}},      // the common 300 is too long a step: its divisor 150
        {{40, 41}, 40, {1, 1}},         // no common step of 10 ms or more: the shortest's, rounded
        {{1000}, 250, {4}},
        {{307, 307}, 154, {2, 2}},      // a prime: the nearest whole steps
    };
    for (const Case& c : cases) {
        const FseqTiming t = fseqTimingOf(c.frameMs);
        EXPECT_EQ(t.stepMs, c.step) << c.frameMs[0];
        EXPECT_EQ(t.repeats, c.repeats) << c.frameMs[0];
    }
}

TEST(FseqBlocks, WholeBlocksOfAboutAQuarterMegabyteAtMost255) {
    EXPECT_EQ(fseqBlockStarts(10, 768), (std::vector<std::uint32_t>{0}));
    const auto starts = fseqBlockStarts(1000, 768);  // 341 frames a block
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 341, 682}));
    const auto many = fseqBlockStarts(100000, 768);
    EXPECT_EQ(many.size(), 255u);
    EXPECT_EQ(many[1], 393u);
}

TEST(PixelMappingBack, ReadsBackWhatEveryWiringSends) {
    outputs::ScanPicture picture;
    for (int c = 0; c < kCells; c += 3) picture.set(static_cast<std::size_t>(c));
    picture.set(255);
    for (const auto layout : {outputs::Layout::Rows, outputs::Layout::Serpentine}) {
        for (const auto start : {outputs::Corner::TopLeft, outputs::Corner::TopRight, outputs::Corner::BottomLeft,
                                 outputs::Corner::BottomRight}) {
            for (const auto order : {outputs::Order::Rows, outputs::Order::Columns}) {
                outputs::Mapping m;
                m.layout = layout;
                m.start = start;
                m.order = order;
                m.on = {0x00, 0x80, 0x10};
                const auto rgb = outputs::rgbFrame(picture, m);
                EXPECT_EQ(outputs::pictureFromRgb(rgb, m, 128), picture);
                EXPECT_TRUE(outputs::pictureFromRgb(rgb, m, 129).none());
                const auto levels = outputs::levelFrame(picture, m);
                EXPECT_EQ(outputs::pictureFromLevels(levels, m, 128), picture);
            }
        }
    }
    // Too few channels: the pixels beyond them are dark.
    const std::vector<std::uint8_t> first(6, 0xFF);
    const auto two = outputs::pictureFromRgb(first, outputs::Mapping{}, 128);
    EXPECT_EQ(two.count(), 2u);
    EXPECT_TRUE(two.test(0) && two.test(1));
}

}  // namespace
}  // namespace lampgrid

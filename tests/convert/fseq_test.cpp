// lampgrid-convert and .fseq sequences, run as a program: sequences are
// laid out here byte by byte from the format's description (the channel
// data compressed by libzstd and zlib themselves), and the sequences it
// writes are taken apart here the same way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "animation/led_format.h"
#include "led_stores.h"
#include "scratch_files.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Store = std::vector<std::uint8_t>;

// Wraps an argument in single quotes for the shell. A quote inside it closes the string, adds an
// escaped quote and opens the string again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Appends the low n bytes of v, lowest first: 1000 in two bytes becomes E8 03. Higher bits are
// dropped.
void le(Bytes& b, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint64_t le(const std::string& s, std::size_t at, int n) {
    std::uint64_t v = 0;
    // Runs from the highest byte down. The cast matters where char is signed: a byte of 0x80 or
    // more would otherwise extend its sign over the bits gathered so far.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

using test::ledText;
using test::randomFrames;

// The panel pixel of cell (row, column) for a serpentine panel that starts at
// the bottom left and runs along rows: the bottom row left to right, the one
// above right to left, and so on.
int serpentineBottomLeft(int row, int column) {
    // Lines count from the bottom, and odd ones run backwards. Cell (15, 0) is pixel 0, cell (14,
    // 15) is pixel 16 and cell (14, 0) is pixel 31.
    const int line = 15 - row;
    return line * 16 + (line % 2 == 0 ? column : 15 - column);
}

// Channel values for a panel's 768 channels: lit cells in a colour whose
// brightest part is at least 128, dark ones below.
Bytes panelChannels(const std::uint8_t* cells, std::mt19937& random) {
    Bytes out(768);
    for (int cell = 0; cell < 256; ++cell) {
        const std::size_t p = 3u * static_cast<std::size_t>(serpentineBottomLeft(cell / 16, cell % 16));
        for (int k = 0; k < 3; ++k) out[p + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(random() % 128);
        // Raising one randomly chosen channel is enough to light the cell. A reader that looked at
        // a single colour, or at the average of the three, would get some cells wrong.
        if (cells[cell] == 1) out[p + random() % 3] = static_cast<std::uint8_t>(128 + random() % 128);
    }
    return out;
}

enum class Kind { V1, Plain, Zstd, Zlib };

// Describes a file for writeSequence to lay out. The panel needs 768 channels from modelAt on, so
// modelAt + 768 must not exceed channels.
struct Sequence {
    Kind kind = Kind::Plain;
    std::uint32_t channels = 3000;  // a frame of the file
    std::uint32_t modelAt = 1000;   // where the panel's channels are in a frame of the file
    // Starts are channels of the whole show, counted from 0, while modelAt counts within the
    // stored frame. With ranges present, channels has to be the sum of their counts, as in 100 +
    // 768 = 868. The version 1 layout ignores them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // sparse: start, count
    int stepMs = 25;
};

// A sequence holding `store` as the description lays one out.
Bytes writeSequence(const Sequence& s, const Store& store) {
    std::mt19937 random(7);
    const std::size_t frames = store.size() / 256;
    Bytes data;
    for (std::size_t f = 0; f < frames; ++f) {
        Bytes frame(s.channels);
        // Channels outside the panel get noise over the full byte range, so a reader that starts
        // at the wrong offset finds wrong cells instead of darkness.
        for (auto& v : frame) v = static_cast<std::uint8_t>(random());
        const Bytes panel = panelChannels(store.data() + f * 256, random);
        std::copy(panel.begin(), panel.end(), frame.begin() + s.modelAt);
        data.insert(data.end(), frame.begin(), frame.end());
    }
    Bytes out = {'P', 'S', 'E', 'Q'};
    // A variable header: a two-byte length that counts the whole entry (10), the two-letter code,
    // then the file name with its closing zero.
    const Bytes media = {0x0A, 0x00, 'm', 'f', 'a', '.', 'm', 'p', '3', 0x00};
    if (s.kind == Kind::V1) {
        // The channel data starts after the 28-byte fixed header and the media entry, here at 38.
        // The fields that follow must keep this order, since a reader finds them by position.
        le(out, 28 + media.size(), 2);
        out.push_back(0);
        out.push_back(1);
        le(out, 28, 2);
        le(out, s.channels, 4);
        le(out, frames, 4);
        out.push_back(static_cast<std::uint8_t>(s.stepMs));
        out.push_back(0);
        le(out, 0, 4);
        out.push_back(1);
        out.push_back(2);
        le(out, 0, 2);
        out.insert(out.end(), media.begin(), media.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    // Blocks of 7 frames, the last shorter, one index entry left unused.
    std::vector<Bytes> blocks;
    if (s.kind != Kind::Plain) {
        // Twenty frames give blocks starting at frames 0, 7 and 14, the last holding 6 frames.
        for (std::size_t f = 0; f < frames; f += 7) {
            const std::size_t n = std::min<std::size_t>(7, frames - f) * s.channels;
            const std::uint8_t* from = data.data() + f * s.channels;
            Bytes packed;
            if (s.kind == Kind::Zstd) {
                // The buffer is first sized for the worst case, then cut to the length the
                // compressor returns, because the index and the data offset are worked out from
                // the blocks' real sizes.
                packed.resize(ZSTD_compressBound(n));
                packed.resize(ZSTD_compress(packed.data(), packed.size(), from, n, 1));
            } else {
                // Holds the buffer's capacity going into compress and the compressed length coming
                // out.
                uLongf length = compressBound(static_cast<uLong>(n));
                packed.resize(length);
                compress(packed.data(), &length, from, static_cast<uLong>(n));
                packed.resize(length);
            }
            blocks.push_back(std::move(packed));
        }
    }
    // One entry more than there are blocks, so a reader has to cope with an index that is not
    // full. Twenty frames make 3 blocks and 4 entries.
    const std::size_t entries = blocks.empty() ? 0 : blocks.size() + 1;
    // The variable headers follow the 32-byte fixed header, 8 bytes per index entry and 6 per
    // sparse range. The sparse case of 20 frames gives 32 + 4 * 8 + 2 * 6 = 76, and its channel
    // data starts 10 bytes later, at 86.
    const std::size_t variablesAt = 32 + entries * 8 + s.ranges.size() * 6;
    le(out, variablesAt + media.size(), 2);
    out.push_back(0);
    out.push_back(2);
    le(out, variablesAt, 2);
    le(out, s.channels, 4);
    le(out, frames, 4);
    out.push_back(static_cast<std::uint8_t>(s.stepMs));
    out.push_back(0);
    out.push_back(s.kind == Kind::Zstd ? 1 : s.kind == Kind::Zlib ? 2 : 0);
    // Holds the low eight bits of the entry count. The high bits would belong in the upper half of
    // the byte before, which stays zero here, so this layout serves up to 255 entries.
    out.push_back(static_cast<std::uint8_t>(entries));
    out.push_back(static_cast<std::uint8_t>(s.ranges.size()));
    out.push_back(0);
    // These eight bytes complete the 32-byte fixed header that variablesAt counts from.
    le(out, 0x5EED, 8);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // An entry gives the block's first frame and its compressed length. Where a block starts
        // in the file follows from adding up the lengths before it.
        le(out, b * 7, 4);
        le(out, blocks[b].size(), 4);
    }
    // The unused entry: first frame 0 and length 0.
    if (entries) le(out, 0, 8);
    for (const auto& [start, count] : s.ranges) {
        le(out, start, 3);
        le(out, count, 3);
    }
    out.insert(out.end(), media.begin(), media.end());
    if (blocks.empty()) out.insert(out.end(), data.begin(), data.end());
    for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Gives each test a scratch folder of its own and runs the converter inside it, so tests can name
// their files without a path.
struct FseqTest : ::testing::Test {
    fs::path dir;
    void SetUp() override { dir = test::freshScratchFolder("lampgrid-fseq-"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path at(const std::string& name) const { return dir / name; }

    struct Result {
        int status = -1;
        std::string err;
    };
    // Runs the converter through the shell from within the scratch folder and collects its exit
    // status and error output. The error file is read before it is removed, so none is left for
    // the next run.
    Result convert(const std::vector<std::string>& args) const {
        std::string command = "cd " + quoted(dir.string()) + " && " + quoted(LAMPGRID_CONVERT);
        for (const auto& a : args) command += " " + quoted(a);
        command += " 2>" + quoted((dir / ".err").string());
        const int raw = std::system(command.c_str());
        // A program ended by a signal has no exit status. It is reported as -1, which matches
        // neither the 0 nor the 1 that the tests expect.
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::slurp(dir / ".err")};
        fs::remove(dir / ".err");
        return r;
    }
    void put(const std::string& name, const Bytes& bytes) const {
        test::spit(at(name), std::string(bytes.begin(), bytes.end()));
    }
    Store readLed(const std::string& name) const {
        const auto cells = parseLed(test::slurp(at(name)));
        // Text that does not parse comes back as an empty store, which differs from any store with
        // frames in it and so fails the comparison.
        return cells ? *cells : Store{};
    }
};

TEST_F(FseqTest, SequencesOfEveryKindReadFrameForFrame) {
    const Store store = randomFrames(20, 3);
    struct Case {
        const char* name;
        Sequence s;
        // The --channel option counts from 1 and in channels of the show, so it is modelAt + 1
        // without ranges (1000 gives 1001) and 5000 + 1 for the sparse case, although the panel
        // lies at 100 in the stored frame.
        std::string channel;
    };
    const Case cases[] = {
        {"version 1", {Kind::V1, 3000, 1000, {}, 25}, "1001"},
        {"uncompressed", {Kind::Plain, 3000, 1000, {}, 25}, "1001"},
        {"zstd", {Kind::Zstd, 3000, 1000, {}, 25}, "1001"},
        {"zlib", {Kind::Zlib, 3000, 1000, {}, 25}, "1001"},
        {"the panel alone", {Kind::Zstd, 768, 0, {}, 25}, "1"},
        // Channels 0..99 and 5000..5767 of the show: the panel is the second range.
        {"sparse", {Kind::Zlib, 868, 100, {{0, 100}, {5000, 768}}, 25}, "5001"},
    };
    for (const Case& c : cases) {
        put("in.fseq", writeSequence(c.s, store));
        // The layout and start options have to describe the same wiring as serpentineBottomLeft,
        // which placed the cells in the file.
        const Result r = convert({"--channel", c.channel, "--layout", "serpentine", "--start", "bottom-left",
                                  "in.fseq", "out.led"});
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_TRUE(readLed("out.led") == store) << c.name;
    }
}

TEST_F(FseqTest, TheStepSetsTheRateOfWhatIsWrittenFromIt) {
    // The 40 ms step carries over into the header when no rate is given. In the second run --fps
    // 10 takes precedence over the step, and 1000 / 10 gives 100 ms.
    put("in.fseq", writeSequence({Kind::Plain, 768, 0, {}, 40}, randomFrames(2, 1)));
    ASSERT_EQ(convert({"--name", "a", "in.fseq", "a.h"}).status, 0);
    EXPECT_NE(test::slurp(at("a.h")).find("#define A_FRAME_MS 40\n"), std::string::npos);
    ASSERT_EQ(convert({"--name", "a", "--fps", "10", "in.fseq", "a.h"}).status, 0);
    EXPECT_NE(test::slurp(at("a.h")).find("#define A_FRAME_MS 100\n"), std::string::npos);
}

// What lampgrid-convert writes, taken apart from the description.
struct Taken {
    // Empty when the sequence was taken apart to the end. Otherwise it says why not, and the other
    // fields keep their defaults, so tests check it first.
    std::string error;
    int stepMs = 0;
    std::uint32_t frames = 0;
    // Counted from 0, and left at 0 when the file has no sparse range.
    std::uint64_t rangeStart = 0;
    std::string media;
    Bytes data;  // every frame's 768 channels
};

Taken refused(const char* why) {
    Taken t;
    t.error = why;
    return t;
}

// Checks the fixed header, then the index and range sizes, then walks the variable headers and
// finally unpacks the data. A departure from the expected layout ends it with a reason instead of
// a partial result.
Taken takeApart(const std::string& f) {
    Taken t;
    if (f.size() < 32 || f.compare(0, 4, "PSEQ") != 0) return refused("not PSEQ");
    if (f[6] != 0 || f[7] != 2) return refused("not version 2.0");
    const std::size_t dataAt = le(f, 4, 2), varsAt = le(f, 8, 2);
    if (le(f, 10, 4) != 768) return refused("not 768 channels");
    t.frames = static_cast<std::uint32_t>(le(f, 14, 4));
    t.stepMs = static_cast<std::uint8_t>(f[18]);
    const int type = f[20] & 0x0F;
    // The block count has twelve bits: the low eight in byte 21, the high four in the upper half
    // of byte 20, whose lower half is the compression type. Bytes 0x12 and 0x05 mean type 2 with
    // 0x105 = 261 blocks.
    const std::size_t blocks = static_cast<std::uint8_t>(f[21]) | (static_cast<std::size_t>(f[20] & 0xF0) << 4);
    const std::size_t ranges = static_cast<std::uint8_t>(f[22]);
    if (varsAt != 32 + blocks * 8 + ranges * 6) return refused("variable headers not after the index");
    // A range is a three-byte start followed by a three-byte count. One range covering exactly the
    // panel is accepted, or none at all.
    if (ranges == 1 && le(f, 32 + blocks * 8 + 3, 3) == 768) t.rangeStart = le(f, 32 + blocks * 8, 3);
    else if (ranges != 0) return refused("unexpected sparse ranges");
    for (std::size_t at = varsAt; at + 4 <= dataAt;) {
        const std::size_t n = le(f, at, 2);
        // A length counts its own four-byte head, so a smaller one cannot be an entry. Stopping
        // here also keeps zero padding before the data from holding the loop in place.
        if (n < 4) break;
        // The name is what remains after the four-byte head and the closing zero: song.mp3 makes
        // an entry of 13 bytes, and 13 - 5 = 8.
        if (f.compare(at + 2, 2, "mf") == 0) t.media = f.substr(at + 4, n - 5);
        at += n;
    }
    if (type == 0) {
        // Takes everything up to the end of the file, so missing or surplus bytes show up in the
        // size the test compares.
        t.data.assign(f.begin() + static_cast<std::ptrdiff_t>(dataAt), f.end());
        return t;
    }
    std::size_t at = dataAt;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = le(f, 32 + b * 8, 4), length = le(f, 36 + b * 8, 4);
        // The index has no frame count per block. A block ends where the next one begins, and the
        // last ends at the sequence's frame count.
        const std::size_t next = b + 1 < blocks ? le(f, 40 + b * 8, 4) : t.frames;
        // The frames unpacked so far must reach exactly to this block's first frame, which rules
        // out gaps, overlaps and a wrong order.
        if (first * 768 != t.data.size()) return refused("blocks out of order");
        Bytes plain((next - first) * 768);
        const auto* from = reinterpret_cast<const std::uint8_t*>(f.data() + at);
        if (type == 1) {
            // On failure zstd returns an error code in the same size type, so this one comparison
            // catches both a damaged block and one of the wrong length.
            if (ZSTD_decompress(plain.data(), plain.size(), from, length) != plain.size()) return refused("zstd block");
        } else {
            // Goes in as the room available and comes out as the bytes unpacked. The length is
            // compared as well because a block that unpacks to less still returns Z_OK.
            uLongf n = plain.size();
            if (uncompress(plain.data(), &n, from, length) != Z_OK || n != plain.size()) return refused("zlib block");
        }
        t.data.insert(t.data.end(), plain.begin(), plain.end());
        at += length;
    }
    // The compressed lengths in the index must add up to the end of the file.
    if (at != f.size()) return refused("bytes after the last block");
    return t;
}

TEST_F(FseqTest, WrittenSequencesFollowTheLayout) {
    // At 341 frames a block, 700 frames need three: 341, 341 and 18.
    const Store store = randomFrames(700, 9);  // more than one block of 341 frames
    test::spit(at("a.led"), ledText(store));
    for (const std::string compression : {"none", "zstd", "zlib"}) {
        ASSERT_EQ(convert({"--compression", compression, "--fps", "20", "--layout", "serpentine", "--start",
                           "bottom-left", "--on", "#00ff40", "--channel", "513", "--media", "song.mp3", "a.led",
                           "a.fseq"}).status, 0);
        const Taken t = takeApart(test::slurp(at("a.fseq")));
        ASSERT_EQ(t.error, "") << compression;
        EXPECT_EQ(t.stepMs, 50);
        EXPECT_EQ(t.frames, 700u);
        // Channel 513 on the command line counts from 1, the range in the file from 0.
        EXPECT_EQ(t.rangeStart, 512u);
        EXPECT_EQ(t.media, "song.mp3");
        ASSERT_EQ(t.data.size(), 700u * 768);
        // Gathers the 700 * 256 cell comparisons into one flag, so a wrong layout gives one
        // failure per compression instead of thousands.
        bool same = true;
        for (std::size_t f = 0; f < 700 && same; ++f) {
            for (int cell = 0; cell < 256; ++cell) {
                const std::size_t p = f * 768 + 3u * static_cast<std::size_t>(serpentineBottomLeft(cell / 16, cell % 16));
                const bool lit = store[f * 256 + static_cast<std::size_t>(cell)] == 1;
                // A lit cell must carry the three bytes of the --on colour in order, a dark one
                // zeros.
                const Bytes want = lit ? Bytes{0x00, 0xFF, 0x40} : Bytes{0, 0, 0};
                same = same && Bytes(t.data.begin() + static_cast<std::ptrdiff_t>(p),
                                     t.data.begin() + static_cast<std::ptrdiff_t>(p + 3)) == want;
            }
        }
        EXPECT_TRUE(same) << compression;
    }
    // At the editor's 3.3 frames a second a frame lasts 303 ms, three steps of 101.
    ASSERT_EQ(convert({"a.led", "slow.fseq"}).status, 0);
    const Taken slow = takeApart(test::slurp(at("slow.fseq")));
    ASSERT_EQ(slow.error, "");
    // The step is a single byte in the header and cannot hold 303, so each frame is written three
    // times: 700 * 3 = 2100.
    EXPECT_EQ(slow.stepMs, 101);
    EXPECT_EQ(slow.frames, 2100u);
    // Frames 0 and 2 of the sequence are the first and last copies of the same source frame. Frame
    // 3 begins the next source frame and must differ.
    EXPECT_TRUE(std::equal(slow.data.begin(), slow.data.begin() + 768, slow.data.begin() + 2 * 768));
    EXPECT_FALSE(std::equal(slow.data.begin(), slow.data.begin() + 768, slow.data.begin() + 3 * 768));
}

// A frame's own duration is its length in the sequence; read back, the
// sequence comes frame for frame, a frame a step.
TEST_F(FseqTest, DurationsGoIntoTheStepsAndComeBack) {
    const Store store = randomFrames(3, 11);
    // Frame 1 lasts 100 ms, frame 2 the rate's, frame 3 250 ms: the .led
    // format carries a duration in the letters of a frame's first lines.
    const std::vector<std::uint16_t> own = {100, 0, 250};
    test::spit(at("t.led"), formatLed(store, &own));
    ASSERT_EQ(convert({"--fps", "20", "t.led", "t.fseq"}).status, 0);
    const Taken t = takeApart(test::slurp(at("t.fseq")));
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.stepMs, 50) << "the common divisor of 100, 50 and 250";
    // At a step of 50 ms the frames take 100 / 50 = 2, 50 / 50 = 1 and 250 / 50 = 5 steps.
    EXPECT_EQ(t.frames, 2u + 1u + 5u);
    ASSERT_EQ(convert({"t.fseq", "back.led"}).status, 0);
    std::vector<std::uint16_t> durations;
    const auto back = parseLed(test::slurp(at("back.led")), &durations);
    ASSERT_TRUE(back);
    Store steps;
    // Builds the expected cells by repeating each source frame for its number of steps, since the
    // sequence does not record which steps came from one frame.
    for (const auto& [frame, n] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{2, 5}})
        for (int i = 0; i < n; ++i)
            steps.insert(steps.end(), store.begin() + frame * 256, store.begin() + (frame + 1) * 256);
    EXPECT_TRUE(*back == steps);
    EXPECT_EQ(durations, std::vector<std::uint16_t>(8, 50)) << "one step each";
}

TEST_F(FseqTest, DamagedSequencesAreRefusedInOneLine) {
    const Store store = randomFrames(20, 4);
    const Bytes zstd = writeSequence({Kind::Zstd, 768, 0, {}, 25}, store);
    Bytes corrupt = zstd;
    // Bytes 4 and 5 hold the offset of the channel data, here 32 + 4 * 8 + 10 = 74. Flipping all
    // bits of that byte is certain to change it, while the header and index stay intact.
    corrupt[corrupt[4] | corrupt[5] << 8] ^= 0xFF;  // the first block's zstd magic
    Bytes oversize = zstd;
    // The channel count sits in bytes 10 to 13, lowest first. The rest of the file is left as it
    // was, so the count alone has to cause the refusal.
    oversize[10] = 0xFF, oversize[11] = 0xFF, oversize[12] = 0xFF, oversize[13] = 0x7F;  // 2^31 channels
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> options;
        const char* says;
    };
    // The hundred x characters are long enough for a header, so they are refused for their
    // content, whereas the empty file is refused for its length. Starting at channel 2, the panel
    // would need channels up to 2 + 767 = 769, one more than the file has.
    const Case cases[] = {
        {"cut short", Bytes(zstd.begin(), zstd.end() - 5), {}, "cut short"},
        {"damaged block", corrupt, {}, "block"},
        {"not a sequence", Bytes(100, 'x'), {}, "not an .fseq"},
        {"empty", Bytes{}, {}, "cut short"},
        {"panel beyond its channels", zstd, {"--channel", "2"}, "channels 2 to 769"},
        {"too many channels", oversize, {}, "too many"},
    };
    for (const Case& c : cases) {
        put("in.fseq", c.bytes);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"in.fseq", "out.led"});
        const Result r = convert(args);
        // Exactly 1 is a refusal by the program itself; a crash would come back as -1.
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name;
        // The input is refused without leaving an output file behind. All cases share the folder,
        // so a file left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(at("out.led"))) << c.name;
    }
}

}  // namespace
}  // namespace lampgrid

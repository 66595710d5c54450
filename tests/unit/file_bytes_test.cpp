// The readers of the formats against files that misbehave: fed through a
// FileSource that the test controls, so every fault is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "animation/led_file.h"
#include "animation/led_format.h"
#include "grid/file_bytes.h"
#include "playback/playlist.h"

namespace lampgrid {
namespace {

// Hands out `bytes` in pieces of at most `piece`, claiming `claimed` as its
// size; a read after `failAfter` bytes fails.
struct ScriptedSource final : FileSource {
    std::string bytes;
    std::uint64_t claimed = 0;
    std::size_t piece = std::numeric_limits<std::size_t>::max();
    std::size_t failAfter = std::numeric_limits<std::size_t>::max();
    std::size_t at = 0;
    int reads = 0;

    ScriptedSource(std::string b, std::uint64_t c) : bytes(std::move(b)), claimed(c) {}
    std::uint64_t size() const override { return claimed; }
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        ++reads;
        if (at >= failAfter) return std::nullopt;
        const std::size_t n = std::min({capacity, piece, bytes.size() - at});
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    }
    std::string failure() const override { return "Input/output error"; }
};

std::string frameText(int frames) {
    std::string text;
    for (int i = 0; i < 256 * frames; ++i) text += i % 3 ? " 0 \r\n" : " 1 \r\n";
    return text;
}

TEST(ReadPieces, TakesExactlyTheLengthAtOpenAndRefusesAnyOther) {
    const std::string text(10000, 'x');
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t claimed;
        std::size_t failAfter;
        ReadEnd end;
        const char* refusal;  // a part of the refusal
    } cases[] = {
        {"whole", text, 10000, std::numeric_limits<std::size_t>::max(), ReadEnd::Whole, ""},
        {"empty", "", 0, std::numeric_limits<std::size_t>::max(), ReadEnd::Whole, ""},
        {"shrank", text.substr(0, 4000), 10000, std::numeric_limits<std::size_t>::max(), ReadEnd::Refused,
         "shrank while it was read (4000 of 10000 bytes)"},
        {"shrank to nothing", "", 10000, std::numeric_limits<std::size_t>::max(), ReadEnd::Refused, "shrank"},
        {"grew", text + "y", 10000, std::numeric_limits<std::size_t>::max(), ReadEnd::Refused, "grew"},
        {"read fails", text, 10000, 3000, ReadEnd::Refused, "reading it failed: Input/output error"},
    };
    for (const auto& c : cases) {
        ScriptedSource source(c.bytes, c.claimed);
        source.piece = 1000;
        source.failAfter = c.failAfter;
        std::string taken;
        std::string refusal;
        char buffer[4096];
        const ReadEnd end = readPieces(source, buffer, sizeof buffer, [&](const char* data, std::size_t size) {
            taken.append(data, size);
            return true;
        }, refusal);
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
        if (c.end == ReadEnd::Whole) {
            EXPECT_EQ(taken, c.bytes) << c.what;
        }
        // What grew is never handed on: the taker sees no byte beyond the length.
        EXPECT_LE(taken.size(), c.claimed) << c.what;
    }
}

TEST(ReadPieces, AStoppingTakerEndsTheReading) {
    ScriptedSource source(std::string(10000, 'x'), 10000);
    source.piece = 1000;
    char buffer[1000];
    std::string refusal;
    int pieces = 0;
    EXPECT_EQ(readPieces(source, buffer, sizeof buffer, [&](const char*, std::size_t) { return ++pieces < 3; },
                         refusal),
              ReadEnd::Stopped);
    EXPECT_EQ(source.reads, 3);
}

TEST(ReadAllBytes, RefusesBeyondItsLimitWithoutReading) {
    ScriptedSource source(std::string(101, 'x'), 101);
    std::string refusal;
    EXPECT_FALSE(readAllBytes(source, 100, refusal));
    EXPECT_EQ(source.reads, 0);
    EXPECT_NE(refusal.find("larger than 100 bytes"), std::string::npos) << refusal;

    ScriptedSource exact(std::string(100, 'x'), 100);
    exact.piece = 7;
    EXPECT_EQ(readAllBytes(exact, 100, refusal), std::vector<std::uint8_t>(100, 'x'));

    ScriptedSource grown(std::string(150, 'x'), 100);
    EXPECT_FALSE(readAllBytes(grown, 100, refusal));
    EXPECT_NE(refusal.find("grew"), std::string::npos) << refusal;
}

TEST(ReadLedFile, AFileThatChangesWhileReadLeavesNoStore) {
    const std::string text = frameText(3);
    const struct {
        const char* what;
        std::string bytes;
        const char* refusal;
    } cases[] = {
        // The lost part would otherwise read as dark cells.
        {"shrank to half", text.substr(0, text.size() / 2), "shrank"},
        {"lost its last byte", text.substr(0, text.size() - 1), "shrank"},
        {"grew by a frame", text + frameText(1), "grew"},
        {"grew by one blank", text + " ", "grew"},
    };
    for (const auto& c : cases) {
        ScriptedSource source(c.bytes, text.size());
        source.piece = 777;
        std::string refusal;
        EXPECT_FALSE(readLedFile(source, refusal)) << c.what;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
    }
    ScriptedSource whole(text, text.size());
    whole.piece = 777;
    std::string refusal;
    EXPECT_EQ(readLedFile(whole, refusal), parseLed(text));
}

TEST(ReadLedFile, SaysWhyItRefuses) {
    const struct {
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {std::string(1279, ' '), "shorter than one frame (1280 bytes)"},
        {" 1 \r\n 256 \r\n" + std::string(1270, ' '), "line 2 holds no value from 0 to 255"},
        {std::string(257, '\r') + std::string(1280 - 257, ' '), "more lines than the 256 cells"},
    };
    for (const auto& c : cases) {
        ScriptedSource source(c.bytes, c.bytes.size());
        std::string refusal;
        EXPECT_FALSE(readLedFile(source, refusal));
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

TEST(WriteLedFile, StopsAtTheFirstFailingWrite) {
    struct Sink final : FileSink {
        std::string written;
        int writes = 0, failAt = 0;
        bool write(const char* data, std::size_t size) override {
            if (++writes == failAt) return false;
            written.append(data, size);
            return true;
        }
    };
    // Enough cells for several of the writer's pieces.
    std::vector<std::uint8_t> cells(256u * 2000, 1);
    Sink whole;
    ASSERT_TRUE(writeLedFile(whole, cells));
    EXPECT_EQ(whole.written, formatLed(cells));
    ASSERT_GT(whole.writes, 2);
    Sink failing;
    failing.failAt = 2;
    EXPECT_FALSE(writeLedFile(failing, cells));
    EXPECT_EQ(failing.writes, 2);
}

TEST(PlaylistReader, PiecesOfAnySizeReadAsTheWhole) {
    const std::string text = "a\r\nb\rc\r\n\r\n\nd\r";
    PlaylistReader whole;
    ASSERT_TRUE(whole.feed(text.data(), text.size()));
    const std::vector<std::string> expected = whole.finish().lines;
    EXPECT_EQ(expected, (std::vector<std::string>{"a", "b", "c", "", "", "d"}));
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        PlaylistReader reader;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            ASSERT_TRUE(reader.feed(text.data() + at, std::min(piece, text.size() - at)));
        }
        EXPECT_EQ(reader.finish().lines, expected) << piece;
    }
}

TEST(PlaylistReader, StopsAtALineLongerThanAnyPath) {
    const std::string longest(kPlaylistMaxLineBytes, 'x');
    PlaylistReader fits;
    const std::string ok = "a\r\n" + longest + "\r\nb";
    ASSERT_TRUE(fits.feed(ok.data(), ok.size()));
    PlaylistText text = fits.finish();
    EXPECT_FALSE(text.lineTooLong);
    EXPECT_EQ(text.lines, (std::vector<std::string>{"a", longest, "b"}));

    // One byte more, with or without a terminator after it: the lines before
    // it are what was read, and nothing more is taken.
    for (const std::string tail : {"", "\r\nc\r\n"}) {
        PlaylistReader reader;
        const std::string bad = "a\r\n" + longest + "y" + tail;
        EXPECT_FALSE(reader.feed(bad.data(), bad.size()));
        EXPECT_FALSE(reader.feed("more", 4));
        text = reader.finish();
        EXPECT_TRUE(text.lineTooLong);
        EXPECT_FALSE(text.tooLong);
        EXPECT_EQ(text.lines, std::vector<std::string>{"a"});
    }
}

TEST(PlaylistReader, EndlessBlankTextStopsAtTheLimits) {
    // What a device that never ends would give: reading stops by itself.
    for (const char c : {'\0', '\r'}) {
        PlaylistReader reader;
        const std::string piece(65536, c);
        std::size_t fed = 0;
        while (reader.feed(piece.data(), piece.size())) {
            fed += piece.size();
            ASSERT_LE(fed, (static_cast<std::size_t>(kPlayListSlots) + 1) * (kPlaylistMaxLineBytes + 2));
        }
        const PlaylistText text = reader.finish();
        EXPECT_TRUE(text.tooLong || text.lineTooLong);
        EXPECT_LE(text.lines.size(), static_cast<std::size_t>(kPlayListSlots));
    }
}

}  // namespace
}  // namespace lampgrid

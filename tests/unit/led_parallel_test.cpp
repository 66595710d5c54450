// The .led reader's threaded path against the one that parses as it reads:
// on every input, cut into pieces so small that piece ends fall inside lines,
// between a CR and its LF, and across lines longer than many pieces, both
// must give the same store, the same refusal, the same bad line and the same
// frame durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "animation/led_file.h"
#include "animation/led_format.h"
#include "grid/file_bytes.h"

namespace lampgrid {
namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// `bytes` handed out at most `piece` at a time, claiming `claimed` as its
// size (so it grows or shrinks under the reader when that differs); reads
// from `failAt` bytes on fail.
struct MemorySource final : FileSource {
    std::string bytes;
    std::uint64_t claimed;
    std::size_t piece;
    std::size_t failAt;
    std::size_t at = 0;

    MemorySource(std::string b, std::uint64_t c, std::size_t p, std::size_t f)
        : bytes(std::move(b)), claimed(c), piece(p), failAt(f) {}
    std::uint64_t size() const override { return claimed; }
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        if (at >= failAt) return std::nullopt;
        const std::size_t n = std::min({capacity, piece, bytes.size() - at});
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    }
    std::string failure() const override { return "Input/output error"; }
};

struct Outcome {
    std::optional<std::vector<std::uint8_t>> cells;
    std::string refusal;
    std::optional<std::size_t> badLine;
    std::vector<std::uint16_t> durations;
};

struct Fault {
    std::int64_t grow = 0;         // bytes the file has beyond or (negative) short of its claimed size
    std::size_t failAt = kNever;   // a read from here on fails
    std::size_t sourcePiece = kNever;
};

Outcome load(const std::string& text, const Fault& fault, const LedReadPlan& plan) {
    MemorySource file(text, static_cast<std::uint64_t>(static_cast<std::int64_t>(text.size()) - fault.grow),
                      fault.sourcePiece, fault.failAt);
    Outcome o;
    o.cells = readLedFile(file, o.refusal, &o.badLine, plan, &o.durations);
    return o;
}

std::string standardLines(std::mt19937& rng, std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += ledLine(static_cast<std::uint8_t>(rng() % 10));
    return text;
}

// Lines of every shape the grammar knows, none out of range.
std::string mixedLines(std::mt19937& rng, std::size_t lines) {
    static const char* const shapes[] = {" 1 \r\n", " 255 \r\n", "\t0\t\r\n", "+3.5\r\n", "-0\r\n", "2.50001\r\n",
                                         "  \r\n", "\r", "7\n\r", "\n\n4\r\n", "12 junk 900\r", ".5\r\n",
                                         "0.49\r", "254.5\r\n", "x\r\n", "", " 9 \r\n", " 9 \r\n", " 9 \r\n"};
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        if (rng() % 97 == 0) text += std::string(300 + rng() % 200, ' ') + "8\r\n";  // across many pieces
        else text += shapes[rng() % std::size(shapes)];
    }
    return text;
}

// `text` with line `index` (from 0) replaced by `line`.
std::string withLine(const std::string& text, std::size_t index, const std::string& line) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = text.find('\r', start) + 1;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    std::size_t end = text.find('\r', start);
    return text.substr(0, start) + line + text.substr(end);
}

struct Case {
    const char* what;
    std::string text;
    Fault fault;
};

std::vector<Case> cases() {
    std::mt19937 rng(7);
    const std::string standard = standardLines(rng, 256 * 12);
    const std::string mixed = mixedLines(rng, 256 * 9);
    std::string crOnly;
    for (int i = 0; i < 256 * 3; ++i) crOnly += "   " + std::to_string(i % 256) + (i % 2 ? "\r" : "\r\n");
    crOnly += std::string(1300, ' ');  // the length gives a cell to each line
    // Frames with durations of their own, some cells of more than one digit.
    std::vector<std::uint8_t> cells(256 * 12);
    for (std::uint8_t& c : cells) c = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 256 : rng() % 2);
    std::vector<std::uint16_t> durations(12, 0);
    for (std::size_t f = 0; f < 12; f += 2) durations[f] = static_cast<std::uint16_t>(10 + rng() % 59991);
    durations[11] = 60000;
    const std::string timed = formatLed(cells, &durations);
    return {
        {"frames with durations", timed, {}},
        {"frames with durations, a bad line after them", withLine(timed, 256 * 11 + 3, "256"), {}},
        {"standard", standard, {}},
        {"standard, the file read in short pieces", standard, {0, kNever, 3}},
        {"mixed uncommon lines", mixed, {}},
        {"CR-only lines among CR LF", crOnly, {}},
        {"a bad first line", withLine(standard, 0, "256"), {}},
        {"a bad line early", withLine(mixed, 40, "-1"), {}},
        {"a bad line late", withLine(standard, 256 * 12 - 3, " 999 "), {}},
        {"bad lines far apart", withLine(withLine(standard, 2000, "300"), 100, "-2"), {}},
        {"bad lines next to each other", withLine(withLine(standard, 1001, "300"), 1000, "256"), {}},
        {"a bad last line without line end", standard.substr(0, standard.size() - 5) + "        260", {}},
        {"a last line without line end", standard.substr(0, standard.size() - 5) + "         4", {}},
        {"a last line of only an LF", standard + "\n", {}},
        {"a last line beyond the store", standard + std::string(1000, ' ') + "3", {}},
        {"more lines than cells", std::string(1280 * 4, '\r'), {}},
        {"more lines than cells, CR LF", standard + std::string(3000, '\r') + std::string(3000, ' '), {}},
        {"one line over the whole file", std::string(5000, ' ') + "9", {}},
        {"one endless bad line", std::string(5000, '7'), {}},
        {"a read fails", standard, {0, 9000, 1000}},
        {"a read fails after a bad line", withLine(standard, 50, "256"), {0, 9000, 1000}},
        // The fault comes with the next read, before the line is parsed.
        {"a read fails right after a bad line", withLine(standard, 1790, "256"), {0, 9000, 1000}},
        {"it grows right after a bad line", withLine(standard + " 1 \r\n", 2900, "256"), {5, kNever, 1000}},
        {"it shrinks right after a bad line", withLine(standard.substr(0, 6000), 1190, "-1"), {-700, kNever, 1000}},
        {"a read fails before a bad line", withLine(standard, 2000, "256"), {0, 9000, 1000}},
        {"it grows", standard + " 1 \r\n", {5, kNever, 1000}},
        {"it grows after a bad line", withLine(standard + " 1 \r\n", 10, "256"), {5, kNever, 1000}},
        {"it shrinks", standard.substr(0, 6000), {-700, kNever, 1000}},
        {"it shrinks after a bad line", withLine(standard.substr(0, 6000), 10, "-1"), {-700, kNever, 1000}},
        {"it shrinks with more lines than cells before", std::string(4000, '\r'), {-300, kNever, 1000}},
    };
}

TEST(LedParallelRead, GivesWhatTheSequentialReaderGives) {
    // Pieces from one byte up, so that every kind of piece end occurs. The
    // sequential reader reads the same pieces: a fault a read meets counts
    // only if no line before it failed.
    const LedReadPlan plans[] = {{1, 3}, {2, 2}, {5, 4}, {7, 1}, {13, 3}, {64, 2}, {1000, 3}, {64 << 10, 3}};
    for (const Case& c : cases()) {
        for (const LedReadPlan& plan : plans) {
            const Outcome expected = load(c.text, c.fault, {plan.pieceBytes, 0});
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(plan.pieceBytes) + ", " +
                         std::to_string(plan.workers) + " workers");
            const Outcome got = load(c.text, c.fault, plan);
            EXPECT_EQ(got.refusal, expected.refusal);
            EXPECT_EQ(got.badLine, expected.badLine);
            EXPECT_EQ(got.cells.has_value(), expected.cells.has_value());
            EXPECT_TRUE(got.cells == expected.cells);
            EXPECT_EQ(got.durations, expected.durations);
        }
    }
}

// The cases above mean something only if they reach what they name: the
// sequential reader's outcomes, checked against what the format says.
TEST(LedParallelRead, TheCasesReachWhatTheyName) {
    const std::vector<Case> all = cases();
    const auto outcome = [&](const char* what) {
        for (const Case& c : all) {
            if (std::string(c.what) == what) return load(c.text, c.fault, {64 << 10, 0});
        }
        ADD_FAILURE() << "no case " << what;
        return Outcome{};
    };
    EXPECT_TRUE(outcome("mixed uncommon lines").cells);
    const Outcome timed = outcome("frames with durations");
    EXPECT_EQ(timed.durations.at(11), 60000);
    // Wider values make the file longer than its 12 frames: its length gives
    // a 13th, dark, frame without a duration.
    EXPECT_EQ(timed.durations.size(), 13u);
    EXPECT_EQ(std::count(timed.durations.begin(), timed.durations.end(), 0), 6);
    EXPECT_EQ(outcome("frames with durations, a bad line after them").badLine, 256u * 11 + 3);
    EXPECT_TRUE(outcome("CR-only lines among CR LF").cells);
    EXPECT_EQ(outcome("a bad first line").badLine, 0u);
    EXPECT_EQ(outcome("a bad line early").badLine, 40u);
    EXPECT_EQ(outcome("a bad line late").badLine, 256u * 12 - 3);
    EXPECT_EQ(outcome("bad lines far apart").badLine, 100u);
    EXPECT_EQ(outcome("bad lines next to each other").refusal, "line 1001 holds no value from 0 to 255");
    EXPECT_EQ(outcome("a bad last line without line end").badLine, 256u * 12 - 1);
    EXPECT_EQ(outcome("a last line without line end").cells->at(256 * 12 - 1), 4);
    EXPECT_EQ(outcome("a last line beyond the store").refusal, "it has more lines than the 3072 cells its length gives");
    EXPECT_EQ(outcome("more lines than cells").refusal, "it has more lines than the 1024 cells its length gives");
    EXPECT_EQ(outcome("one line over the whole file").cells->at(0), 9);
    EXPECT_EQ(outcome("one endless bad line").badLine, 0u);
    EXPECT_EQ(outcome("a read fails").refusal, "reading it failed: Input/output error");
    EXPECT_EQ(outcome("a read fails after a bad line").badLine, 50u);
    EXPECT_EQ(outcome("a read fails right after a bad line").badLine, 1790u);
    EXPECT_EQ(outcome("it grows right after a bad line").badLine, 2900u);
    EXPECT_EQ(outcome("it shrinks right after a bad line").badLine, 1190u);
    EXPECT_EQ(outcome("a read fails before a bad line").refusal, "reading it failed: Input/output error");
    EXPECT_EQ(outcome("it grows").refusal.rfind("it grew while it was read", 0), 0u);
    EXPECT_EQ(outcome("it grows after a bad line").badLine, 10u);
    EXPECT_EQ(outcome("it shrinks").refusal.rfind("it shrank while it was read", 0), 0u);
    EXPECT_EQ(outcome("it shrinks after a bad line").badLine, 10u);
    EXPECT_EQ(outcome("it shrinks with more lines than cells before").refusal,
              "it has more lines than the 768 cells its length gives");
}

TEST(LedParallelRead, OnRandomTextGivesWhatTheSequentialReaderGives) {
    std::mt19937 rng(11);
    static const char alphabet[] = {' ', '\r', '\n', '\t', '0', '1', '2', '5', '9', '.', '-', '+', 'x'};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const std::size_t size = 1280 + rng() % 4000;
        // Mostly standard lines with runs of noise, so both paths are taken.
        while (text.size() < size) {
            if (rng() % 4 == 0) {
                for (int i = 0, n = static_cast<int>(rng() % 12); i < n; ++i) text += alphabet[rng() % sizeof alphabet];
            } else {
                text += ledLine(static_cast<std::uint8_t>(rng() % 3));
            }
        }
        const LedReadPlan plan{1 + rng() % 17, 1 + static_cast<unsigned>(rng() % 4)};
        const Outcome expected = load(text, {}, {plan.pieceBytes, 0});
        SCOPED_TRACE("round " + std::to_string(round));
        const Outcome got = load(text, {}, plan);
        EXPECT_EQ(got.refusal, expected.refusal);
        EXPECT_EQ(got.badLine, expected.badLine);
        EXPECT_TRUE(got.cells == expected.cells);
        EXPECT_EQ(got.durations, expected.durations);
    }
}

TEST(LedParallelRead, OnlyLargeFilesAreReadOnThreads) {
    EXPECT_EQ(ledReadPlan(1 << 20).workers, 0u);
    const LedReadPlan large = ledReadPlan(std::uint64_t{1} << 30);
    EXPECT_LE(large.workers, 4u);
    EXPECT_GT(large.pieceBytes, 0u);
}

}  // namespace
}  // namespace lampgrid

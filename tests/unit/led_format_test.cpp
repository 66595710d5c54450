#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "animation/led_format.h"

namespace lampgrid {
namespace {

// Parses `text` into a store of `cells` cells; nothing when unreadable.
std::optional<std::vector<std::uint8_t>> parse(const std::string& text, std::size_t cells = 8) {
    std::vector<std::uint8_t> store(cells, 0);
    LedParser parser(store.data(), store.size());
    if (!parser.feed(text.data(), text.size()) || !parser.finish()) return std::nullopt;
    return store;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct LineCase {
    const char* text;
    int value;  // -1: the file is unreadable
};

// One line as the only line of a file, with its value.
const LineCase kLines[] = {
    {" 0 ", 0},    {" 1 ", 1},     {"1", 1},        {"\t1\t", 1},    {"   1", 1},    {"", 0},
    {" 2 ", 2},    {"255", 255},   {" 255 ", 255},  {"0007", 7},     {"+7", 7},     {"256", -1},
    {"-1", -1},    {"1000", -1},   {"99999999999999999999999", -1},
    // Halves go to the even neighbour; everything else to the nearest.
    {"0.5", 0},    {"1.5", 2},     {"2.5", 2},      {"3.5", 4},      {"2.51", 3},   {"2.4999", 2},
    {"2.50000", 2}, {"0.500000000000000001", 1},    {"254.5", 254},  {"255.4", 255}, {"255.5", -1},
    {"-0.4", 0},   {"-0.5", 0},    {"-0.51", -1},   {"-0", 0},       {".6", 1},     {"5.", 5},
    // Blanks (space, tab, LF) are ignored anywhere, even inside the number.
    {"1 2", 12},   {"1\n2", 12},   {"- 0 . 4", 0},  {"2\t5\t4", 254}, {"1\n0\n1\n", 101},
    // Reading stops at the first character that cannot continue the number.
    {"12abc", 12}, {"1e2", 1},     {"1.2.3", 1},    {"1,5", 1},      {"3-4", 3},    {"7+", 7},
    // No number at the start reads as 0.
    {"abc", 0},    {"x1", 0},      {"+", 0},        {"-", 0},        {".", 0},      {"+-5", 0},
    {"&H10", 0},   {"\x01" "1", 0},
};

TEST(LedParser, ReadsEachKindOfLine) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        // As the last line, without a terminator, and before another line.
        const auto last = parse(c.text, 1);
        const auto beforeCr = parse(std::string(c.text) + "\r1", 2);
        const auto beforeCrLf = parse(std::string(c.text) + "\r\n1", 2);
        if (c.value < 0) {
            EXPECT_FALSE(last);
            EXPECT_FALSE(beforeCr);
            EXPECT_FALSE(beforeCrLf);
            continue;
        }
        ASSERT_TRUE(last && beforeCr && beforeCrLf);
        EXPECT_EQ((*last)[0], c.value);
        EXPECT_EQ(*beforeCr, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.value), 1}));
        EXPECT_EQ(*beforeCrLf, *beforeCr);
    }
}

TEST(LedParser, EndsLinesAtCrOrCrLfOnly) {
    EXPECT_EQ(parse("1\r0\r1"), (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0}));
    // A terminator at the very end opens no further line; a second one does.
    EXPECT_EQ(parse("1\r\n", 1), (std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(parse("1\r\n\r\n", 1));
    EXPECT_EQ(parse("1\r\n\r\n", 2), (std::vector<std::uint8_t>{1, 0}));
    // CR CR is two lines; CR LF LF is one line and then a line of a blank.
    EXPECT_EQ(parse("\r\r", 2), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_FALSE(parse("\r\r", 1));
    EXPECT_FALSE(parse("1\r\n\n", 1));
    EXPECT_EQ(parse("1\r\n\n", 2), (std::vector<std::uint8_t>{1, 0}));
    // LF alone never ends a line.
    EXPECT_EQ(parse("1\n1\n", 1), (std::vector<std::uint8_t>{11}));
    EXPECT_EQ(parse("", 1), (std::vector<std::uint8_t>{0}));
}

TEST(LedParser, RefusesALineBeyondTheStoreAndStaysFailed) {
    std::vector<std::uint8_t> store(2, 9);
    LedParser parser(store.data(), store.size());
    EXPECT_TRUE(parser.feed(" 1 \r\n 1 \r\n", 10));
    EXPECT_EQ(parser.lines(), 2u);
    EXPECT_FALSE(parser.feed("\r", 1));
    EXPECT_TRUE(parser.failed());
    EXPECT_FALSE(parser.feed("", 0));
    EXPECT_FALSE(parser.finish());
    EXPECT_EQ(store, (std::vector<std::uint8_t>{1, 1}));
    // Even the common five-byte line is counted against the store.
    EXPECT_FALSE(parse(repeat(" 0 \r\n", 3), 2));
    EXPECT_FALSE(parse(repeat(" 0 \r\n", 2) + "0", 2));
}

// The text split anywhere, down to single bytes, reads as it does whole.
TEST(LedParser, PiecesReadLikeTheWhole) {
    std::mt19937 rng(7);
    const char alphabet[] = " \t\r\n0123456789.+-x";
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 40);
        for (int i = 0; i < length; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
        if (rng() % 2) text += " 1 \r\n 0 \r\n";
        std::vector<std::uint8_t> whole(64, 0);
        LedParser once(whole.data(), whole.size());
        const bool wholeOk = once.feed(text.data(), text.size()) && once.finish();

        std::vector<std::uint8_t> store(64, 0);
        LedParser parser(store.data(), store.size());
        std::size_t at = 0;
        bool ok = true;
        while (ok && at < text.size()) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 4, text.size() - at);
            ok = parser.feed(text.data() + at, n);
            at += n;
        }
        ok = ok && parser.finish();
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " bytes, round " << round);
        ASSERT_EQ(ok, wholeOk);
        EXPECT_EQ(parser.lines(), once.lines());
        EXPECT_EQ(store, whole);
    }
}

// Runs of standard lines with one other line anywhere among them: the runs
// are taken many lines at a time, and must read exactly as the same text
// fed a byte at a time, which no shortcut can take.
TEST(LedParser, RunsOfStandardLinesReadLikeSingleBytes) {
    const char* const others[] = {
        " 12 \r\n",  // two digits
        " : \r\n",   // the byte after '9'
        " / \r\n",   // the byte before '0'
        " 1 \n",      // no CR: the line goes on
        " 1 \r",      // CR without LF
        "\t1 \r\n",   // another blank in front
        " 1\t\r\n",   // and behind
        " 1 \r\n\n",  // a blank LF after the line
        "  1 \r\n",  // one byte more
        "1 \r\n",    // one byte less
        " 9 \r\n",   // the largest single digit, standard
        " 256 \r\n", // out of range
    };
    for (const char* other : others) {
        for (int at = 0; at < 24; ++at) {
            std::string text;
            for (int i = 0; i < 24; ++i) text += i == at ? other : (i % 3 == 0 ? " 1 \r\n" : " 0 \r\n");
            std::vector<std::uint8_t> whole(32, 0);
            LedParser once(whole.data(), whole.size());
            const bool wholeOk = once.feed(text.data(), text.size()) && once.finish();
            std::vector<std::uint8_t> store(32, 0);
            LedParser bytes(store.data(), store.size());
            bool ok = true;
            for (std::size_t i = 0; ok && i < text.size(); ++i) ok = bytes.feed(text.data() + i, 1);
            ok = ok && bytes.finish();
            SCOPED_TRACE(testing::Message() << "\"" << other << "\" as line " << at);
            ASSERT_EQ(wholeOk, ok);
            EXPECT_EQ(once.lines(), bytes.lines());
            EXPECT_EQ(whole, store);
        }
    }
    // A run that fills the store exactly, and one line more than it holds.
    const std::string run = repeat(" 1 \r\n", 16);
    EXPECT_EQ(parse(run, 16), std::vector<std::uint8_t>(16, 1));
    EXPECT_FALSE(parse(run + " 0 \r\n", 16));
    EXPECT_FALSE(parse(run, 15));
}

TEST(LedFrameCount, FollowsTheLengthRoundedDown) {
    EXPECT_EQ(ledFrameCount(0), 0);
    EXPECT_EQ(ledFrameCount(1279), 0);
    EXPECT_EQ(ledFrameCount(1280), 1);
    EXPECT_EQ(ledFrameCount(2559), 1);
    EXPECT_EQ(ledFrameCount(2560), 2);
    // At most 1 GiB of cells, 4 Mi frames.
    EXPECT_EQ(ledFrameCount(1280ull * 4194304 + 1279), 4194304);
    EXPECT_EQ(ledFrameCount(1280ull * 4194305), 0);
    EXPECT_EQ(ledFrameCount(~0ull), 0);
}

std::string workedExample() { return " 1 \r\n" + repeat(" 0 \r\n", 255); }

TEST(LedFormat, WritesTheWorkedExample) {
    std::vector<std::uint8_t> store(256, 0);
    store[0] = 1;
    EXPECT_EQ(formatLed(store), workedExample());
    store.resize(512, 0);
    EXPECT_EQ(formatLed(store), workedExample() + repeat(" 0 \r\n", 256));
    EXPECT_EQ(formatLed(store).size(), 2560u);
}

TEST(LedFormat, WritesLargerValuesWithTheirDigits) {
    EXPECT_EQ(ledLine(0), " 0 \r\n");
    EXPECT_EQ(ledLine(2), " 2 \r\n");
    EXPECT_EQ(ledLine(10), " 10 \r\n");
    EXPECT_EQ(ledLine(99), " 99 \r\n");
    EXPECT_EQ(ledLine(100), " 100 \r\n");
    EXPECT_EQ(ledLine(255), " 255 \r\n");
    EXPECT_EQ(formatLed({2, 10, 255}), " 2 \r\n 10 \r\n 255 \r\n");
    EXPECT_EQ(formatLed({}), "");
}

TEST(LedFormat, ReadsBackWhatItWrites) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> store(256 * 3);
    for (auto& v : store) v = static_cast<std::uint8_t>(rng() % 2);
    EXPECT_EQ(parseLed(formatLed(store)), store);
    // Longer lines make a longer file, which the length turns into more
    // frames: the values come back, followed by dark cells.
    for (auto& v : store) v = static_cast<std::uint8_t>(rng());
    const auto back = parseLed(formatLed(store));
    ASSERT_TRUE(back);
    ASSERT_GE(back->size(), store.size());
    EXPECT_EQ(back->size() % 256, 0u);
    EXPECT_TRUE(std::equal(store.begin(), store.end(), back->begin()));
    EXPECT_TRUE(std::all_of(back->begin() + static_cast<std::ptrdiff_t>(store.size()), back->end(),
                            [](std::uint8_t v) { return v == 0; }));
}

TEST(LedFormat, SizesTheStoreFromTheLength) {
    EXPECT_FALSE(parseLed(""));
    EXPECT_FALSE(parseLed(std::string(1279, ' ')));
    // 1280 blanks are one line: cell 0 is 0, the rest never read.
    EXPECT_EQ(parseLed(std::string(1280, ' ')), std::vector<std::uint8_t>(256, 0));
    // Longer lines leave the cells they never reach at 0.
    const std::string sparse = " 1" + std::string(1275, ' ') + "\r\n1";
    const auto few = parseLed(sparse);
    ASSERT_TRUE(few);
    EXPECT_EQ((*few)[0], 1);
    EXPECT_EQ((*few)[1], 1);
    EXPECT_EQ(std::count(few->begin(), few->end(), 0), 254);
    // Shorter lines run past the store.
    EXPECT_FALSE(parseLed(repeat("1\r\n", 427)));
    // A length between whole frames rounds down; its lines must still fit.
    EXPECT_EQ(parseLed(workedExample() + "       ").has_value(), false);
    const std::string longer = " 1      \r\n" + repeat(" 0 \r\n", 255);
    ASSERT_EQ(longer.size(), 1285u);
    const auto rounded = parseLed(longer);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->size(), 256u);
    EXPECT_EQ((*rounded)[0], 1);
}

}  // namespace
}  // namespace lampgrid

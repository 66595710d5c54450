// Frame durations kept in the .led file's own lines: the bytes the format's
// documentation gives, and that a reader knowing nothing of durations (the
// file's reading steps, written here afresh and plainly) reads the same
// cells from the same length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "animation/led_file.h"
#include "animation/led_format.h"
#include "grid/file_bytes.h"
#include "memory_source.h"

namespace lampgrid {
namespace {

// The reading steps of a .led file: the frame count from the length alone,
// lines ended by CR or CR LF, each read as a decimal number with blanks
// ignored, up to the first character that cannot continue it, rounded
// halves to even. Nothing when a value is outside 0..255 or a line lies
// beyond the store.
std::optional<std::vector<int>> readAsTheStepsSay(const std::string& file) {
    const std::size_t frames = file.size() / 1280;
    if (frames == 0) return std::nullopt;
    std::vector<int> store(256 * frames, 0);
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (i + 1 < file.size() && file[i + 1] == '\n') ++i;
        } else {
            line += file[i];
            open = true;
        }
    }
    if (open) lines.push_back(line);
    if (lines.size() > store.size()) return std::nullopt;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string text;
        for (char c : lines[n])
            if (c != ' ' && c != '\t' && c != '\n') text += c;
        std::size_t at = 0;
        std::string number;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') number += text[at++];
        if (at < text.size() && text[at] == '.') {
            number += text[at++];
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') number += text[at++];
        }
        const bool hasDigit = number.find_first_of("0123456789") != std::string::npos;
        const double value = hasDigit ? std::nearbyint(std::stod(number)) : 0.0;
        if (value < 0.0 || value > 255.0) return std::nullopt;
        store[n] = static_cast<int>(value);
    }
    return store;
}

std::vector<int> asInts(const std::vector<std::uint8_t>& cells) { return {cells.begin(), cells.end()}; }

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

using test::MemorySource;

struct StringSink final : FileSink {
    std::string written;
    bool write(const char* data, std::size_t size) override {
        written.append(data, size);
        return true;
    }
};

TEST(LedDurations, AFrameCarriesItsDurationInTheLettersTheFormatDocuments) {
    // 150 ms = 0x0096: T, then G G R N (0, 0, 9, 6), then the check
    // (0 + 0 + 45 + 42 + 11) mod 16 = 2, J. 60000 ms = 0xEA60: X S N G, check
    // (14 + 30 + 30 + 0 + 11) mod 16 = 5, M.
    std::vector<std::uint8_t> cells(512, 0);
    cells[0] = 1;
    const std::vector<std::uint16_t> durations{150, 60000};
    const std::string expected = " 1T\r\n 0G\r\n 0G\r\n 0R\r\n 0N\r\n 0J\r\n" + repeat(" 0 \r\n", 250) +
                                 " 0T\r\n 0X\r\n 0S\r\n 0N\r\n 0G\r\n 0M\r\n" + repeat(" 0 \r\n", 250);
    EXPECT_EQ(formatLed(cells, &durations), expected);
    std::vector<std::uint16_t> read;
    EXPECT_EQ(parseLed(expected, &read), cells);
    EXPECT_EQ(read, durations);
}

TEST(LedDurations, AReaderOfTheStepsReadsTheSameCellsFromTheSameLength) {
    std::mt19937 rng(3);
    struct Case {
        const char* what;
        std::size_t frames;
        bool wide;  // values of two and three digits among the cells
    };
    for (const Case& c : {Case{"one frame", 1, false}, Case{"many frames", 40, false}, Case{"wide values", 9, true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> cells(256 * c.frames);
        for (std::uint8_t& v : cells) v = static_cast<std::uint8_t>(c.wide && rng() % 4 == 0 ? rng() % 256 : rng() % 2);
        std::vector<std::uint16_t> durations(c.frames);
        for (std::uint16_t& d : durations) d = rng() % 3 == 0 ? 0 : static_cast<std::uint16_t>(10 + rng() % 59991);
        durations[0] = 10;
        const std::string plain = formatLed(cells);
        const std::string timed = formatLed(cells, &durations);
        EXPECT_NE(timed, plain);
        EXPECT_EQ(timed.size(), plain.size());
        if (!c.wide) {
            EXPECT_EQ(timed.size(), 1280 * c.frames);
        }
        EXPECT_EQ(readAsTheStepsSay(timed), asInts(cells));
        EXPECT_EQ(readAsTheStepsSay(plain), asInts(cells));

        std::vector<std::uint16_t> read;
        EXPECT_EQ(parseLed(timed, &read), cells);
        EXPECT_EQ(read, durations);
        MemorySource file(timed);
        std::string refusal;
        std::vector<std::uint16_t> fromFile;
        EXPECT_EQ(readLedFile(file, refusal, nullptr, &fromFile), cells) << refusal;
        EXPECT_EQ(fromFile, durations);
        StringSink sink;
        ASSERT_TRUE(writeLedFile(sink, cells, &durations));
        EXPECT_EQ(sink.written, timed);
    }
}

TEST(LedDurations, WithoutDurationsTheFileIsThePlainOne) {
    const std::vector<std::uint8_t> cells(256 * 3, 1);
    const std::vector<std::uint16_t> none(3, 0);
    EXPECT_EQ(formatLed(cells, &none), formatLed(cells));
    StringSink sink;
    ASSERT_TRUE(writeLedFile(sink, cells, &none));
    EXPECT_EQ(sink.written, formatLed(cells));
    std::vector<std::uint16_t> read{7};
    EXPECT_EQ(parseLed(formatLed(cells), &read), cells);
    EXPECT_EQ(read, none);
    // A value no duration may have is written as none.
    const std::vector<std::uint16_t> outside{5, 60001, 9};
    EXPECT_EQ(formatLed(cells, &outside), formatLed(cells));
}

TEST(LedDurations, LettersThatDoNotAllFitGiveNoDuration) {
    const std::string good = " 1T\r\n 0G\r\n 0G\r\n 0R\r\n 0N\r\n 0J\r\n";
    const std::string rest = repeat(" 0 \r\n", 250);
    // 5 ms would be G G G M with the check (0 + 0 + 0 + 35 + 11) mod 16 = 14, X.
    struct Case {
        const char* what;
        std::string head;
    } cases[] = {
        {"a wrong check letter", " 1T\r\n 0G\r\n 0G\r\n 0R\r\n 0N\r\n 0K\r\n"},
        {"a digit letter swapped", " 1T\r\n 0G\r\n 0G\r\n 0N\r\n 0R\r\n 0J\r\n"},
        {"a letter missing", " 1T\r\n 0G\r\n 0 \r\n 0R\r\n 0N\r\n 0J\r\n"},
        {"no start letter", " 1 \r\n 0G\r\n 0G\r\n 0R\r\n 0N\r\n 0J\r\n"},
        {"a blank after a letter", " 1T\r\n 0G \r\n 0G\r\n 0R\r\n 0N\r\n 0J\r\n"},
        {"more after a letter", " 1T\r\n 0GG\r\n 0G\r\n 0R\r\n 0N\r\n 0J\r\n"},
        {"a letter after a fraction", " 1T\r\n 0.0G\r\n 0G\r\n 0R\r\n 0N\r\n 0J\r\n"},
        {"lower case", " 1t\r\n 0g\r\n 0g\r\n 0r\r\n 0n\r\n 0j\r\n"},
        {"below the shortest duration", " 1T\r\n 0G\r\n 0G\r\n 0G\r\n 0M\r\n 0X\r\n"},
        {"the letters one line late", " 1 \r\n 0T\r\n 0G\r\n 0G\r\n 0R\r\n 0N\r\n"},
    };
    std::vector<std::uint16_t> read;
    ASSERT_TRUE(parseLed(good + rest, &read));
    ASSERT_EQ(read, std::vector<std::uint16_t>{150});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.head + rest;
        const auto cells = parseLed(text, &read);
        ASSERT_TRUE(cells);
        EXPECT_EQ((*cells)[0], 1);
        EXPECT_EQ(read, std::vector<std::uint16_t>{0});
        EXPECT_EQ(readAsTheStepsSay(text), asInts(*cells));
    }
}

TEST(LedDurations, LettersReadInPiecesReadLikeTheWhole) {
    std::vector<std::uint8_t> cells(256 * 4, 0);
    const std::vector<std::uint16_t> durations{0, 1234, 0, 40};
    const std::string text = formatLed(cells, &durations);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
        std::vector<std::uint8_t> store(cells.size(), 9);
        std::vector<std::uint8_t> marks(kLedMarkLines * 4, 0);
        LedParser parser(store.data(), store.size());
        parser.keepMarks(marks.data(), 0);
        for (std::size_t at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(parser.feed(text.data() + at, std::min(piece, text.size() - at)));
        ASSERT_TRUE(parser.finish());
        EXPECT_EQ(store, cells);
        EXPECT_EQ(ledDurations(marks, 4), durations) << "pieces of " << piece;
    }
}

}  // namespace
}  // namespace lampgrid

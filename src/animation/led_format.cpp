#include "animation/led_format.h"

#include <array>
#include <cstring>

#include "grid/grid.h"

namespace lampgrid {

std::int32_t ledFrameCount(std::uint64_t length) {
    const std::uint64_t frames = length / kLedFrameBytes;
    if (frames == 0 || frames > kLedMaxCells / kCells) return 0;
    return static_cast<std::int32_t>(frames);
}

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int LedParser::valueOf(const Line& line) {
    // The decimal text is rounded exactly, not through a binary fraction.
    std::uint32_t v = line.whole;
    const int first = line.firstFraction;
    if (first > 5 || (first == 5 && line.laterFraction)) ++v;
    else if (first == 5 && (v & 1u) != 0) ++v;
    if (v > 255 || (line.negative && v != 0)) return -1;
    return static_cast<int>(v);
}

bool LedParser::feed(const char* data, std::size_t size) {
    if (failed_) return false;
    // Working copies: the stores into the cells could otherwise alias them
    // and force every one back to memory.
    std::uint8_t* const cells = cells_;
    const std::size_t count = count_;
    std::size_t n = line_;
    bool afterCr = afterCr_;
    Line line = current_;
    bool ok = true;

    const char* p = data;
    const char* const end = data + size;
    while (p != end) {
        if (afterCr) {
            afterCr = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        // Nearly every line of a real file is " d \r\n": take it whole.
        if (!line.open && end - p >= 5 && p[0] == ' ' && isDigit(p[1]) && p[2] == ' ' && p[3] == '\r' &&
            p[4] == '\n') {
            if (n >= count) {
                ok = false;
                break;
            }
            cells[n++] = static_cast<std::uint8_t>(p[1] - '0');
            p += 5;
            continue;
        }
        const char c = *p++;
        if (c == '\r') {
            const int v = valueOf(line);
            if (n >= count || v < 0) {
                ok = false;
                break;
            }
            cells[n++] = static_cast<std::uint8_t>(v);
            line = Line{};
            afterCr = true;
            continue;
        }
        line.open = true;
        if (isBlank(c)) continue;
        switch (line.state) {
        case State::LineStart:
            if (c == '+' || c == '-') {
                line.negative = c == '-';
                line.state = State::Sign;
                break;
            }
            [[fallthrough]];
        case State::Sign:
            if (isDigit(c)) {
                line.whole = static_cast<std::uint32_t>(c - '0');
                line.state = State::Whole;
            } else {
                line.state = c == '.' ? State::Point : State::Done;
            }
            break;
        case State::Whole:
            if (isDigit(c)) {
                if (line.whole <= 255) line.whole = line.whole * 10 + static_cast<std::uint32_t>(c - '0');
            } else {
                line.state = c == '.' ? State::Fraction : State::Done;
            }
            break;
        case State::Point:
        case State::Fraction:
            if (isDigit(c)) {
                if (line.firstFraction < 0) line.firstFraction = c - '0';
                else if (c != '0') line.laterFraction = true;
                line.state = State::Fraction;
            } else {
                line.state = State::Done;
            }
            break;
        case State::Done:
            break;
        }
    }
    line_ = n;
    afterCr_ = afterCr;
    current_ = line;
    failed_ = !ok;
    return ok;
}

bool LedParser::finish() {
    if (failed_) return false;
    afterCr_ = false;
    if (!current_.open) return true;
    const int v = valueOf(current_);
    if (line_ >= count_ || v < 0) {
        failed_ = true;
        return false;
    }
    cells_[line_++] = static_cast<std::uint8_t>(v);
    current_ = Line{};
    return true;
}

std::optional<std::vector<std::uint8_t>> parseLed(std::string_view bytes) {
    const std::int32_t frames = ledFrameCount(bytes.size());
    if (frames == 0) return std::nullopt;
    std::vector<std::uint8_t> cells(kCells * static_cast<std::size_t>(frames), 0);
    LedParser parser(cells.data(), cells.size());
    if (!parser.feed(bytes.data(), bytes.size()) || !parser.finish()) return std::nullopt;
    return cells;
}

namespace {

// Each line padded to 8 bytes so the writer can copy a fixed width.
struct LineTable {
    std::array<std::array<char, 8>, 256> text{};
    std::array<std::uint8_t, 256> length{};
    LineTable() {
        for (int v = 0; v < 256; ++v) {
            const std::string line = " " + std::to_string(v) + " \r\n";
            std::memcpy(text[v].data(), line.data(), line.size());
            length[v] = static_cast<std::uint8_t>(line.size());
        }
    }
};

const LineTable& lineTable() {
    static const LineTable table;
    return table;
}

}  // namespace

std::string_view ledLine(std::uint8_t value) {
    const LineTable& t = lineTable();
    return {t.text[value].data(), t.length[value]};
}

std::size_t encodeLed(const std::uint8_t* cells, std::size_t count, char* out) {
    const LineTable& t = lineTable();
    char* p = out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = cells[i];
        std::memcpy(p, t.text[v].data(), 8);
        p += t.length[v];
    }
    return static_cast<std::size_t>(p - out);
}

std::string formatLed(const std::vector<std::uint8_t>& cells) {
    std::string text(kLedMaxLineBytes * cells.size() + 1, '\0');
    text.resize(encodeLed(cells.data(), cells.size(), text.data()));
    return text;
}

}  // namespace lampgrid

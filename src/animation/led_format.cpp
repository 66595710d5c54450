#include "animation/led_format.h"

#include <array>
#include <cstring>

namespace lampgrid {

std::int32_t ledFrameCount(std::uint64_t length) {
    const std::uint64_t frames = length / kLedFrameBytes;
    if (frames == 0 || frames > kLedMaxCells / 256) return 0;
    return static_cast<std::int32_t>(frames);
}

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void LedParser::resetLine() {
    state_ = State::LineStart;
    negative_ = false;
    whole_ = 0;
    firstFraction_ = -1;
    laterFraction_ = false;
    lineOpen_ = false;
}

bool LedParser::endLine() {
    if (line_ >= count_) {
        failed_ = true;
        return false;
    }
    // Round the decimal text exactly, halves to the even neighbour.
    std::uint32_t v = whole_;
    if (firstFraction_ > 5 || (firstFraction_ == 5 && laterFraction_)) ++v;
    else if (firstFraction_ == 5 && (v & 1u) != 0) ++v;
    if (v > 255 || (negative_ && v != 0)) {
        failed_ = true;
        return false;
    }
    cells_[line_++] = static_cast<std::uint8_t>(v);
    resetLine();
    return true;
}

bool LedParser::feed(const char* data, std::size_t size) {
    if (failed_) return false;
    const char* p = data;
    const char* const end = data + size;
    while (p != end) {
        if (afterCr_) {
            afterCr_ = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        // Nearly every line of a real file is " d \r\n": take it whole.
        if (!lineOpen_ && end - p >= 5 && p[0] == ' ' && isDigit(p[1]) && p[2] == ' ' && p[3] == '\r' &&
            p[4] == '\n') {
            if (line_ >= count_) {
                failed_ = true;
                return false;
            }
            cells_[line_++] = static_cast<std::uint8_t>(p[1] - '0');
            p += 5;
            continue;
        }
        const char c = *p++;
        if (c == '\r') {
            if (!endLine()) return false;
            afterCr_ = true;
            continue;
        }
        lineOpen_ = true;
        if (isBlank(c)) continue;
        switch (state_) {
        case State::LineStart:
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                state_ = State::Sign;
                break;
            }
            [[fallthrough]];
        case State::Sign:
            if (isDigit(c)) {
                whole_ = static_cast<std::uint32_t>(c - '0');
                state_ = State::Whole;
            } else if (c == '.') {
                state_ = State::Point;
            } else {
                state_ = State::Done;
            }
            break;
        case State::Whole:
            if (isDigit(c)) {
                if (whole_ <= 255) whole_ = whole_ * 10 + static_cast<std::uint32_t>(c - '0');
            } else if (c == '.') {
                state_ = State::Fraction;
            } else {
                state_ = State::Done;
            }
            break;
        case State::Point:
        case State::Fraction:
            if (isDigit(c)) {
                if (firstFraction_ < 0) firstFraction_ = c - '0';
                else if (c != '0') laterFraction_ = true;
                state_ = State::Fraction;
            } else {
                state_ = State::Done;
            }
            break;
        case State::Done:
            break;
        }
    }
    return true;
}

bool LedParser::finish() {
    if (failed_) return false;
    afterCr_ = false;
    if (lineOpen_) return endLine();
    return true;
}

std::optional<std::vector<std::uint8_t>> parseLed(std::string_view bytes) {
    const std::int32_t frames = ledFrameCount(bytes.size());
    if (frames == 0) return std::nullopt;
    std::vector<std::uint8_t> cells(256u * static_cast<std::size_t>(frames), 0);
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

/*
 * Converts between the text of a .led animation and a flat store of byte cells, with optional
 * per-frame durations carried as letters in the text. When reading, parseLed sizes a zeroed store
 * from the byte count, feeds the text through LedParser, calls finish for an unterminated last
 * line, and only then decodes the letters collected beside the cells. The parser carries its state
 * between feed calls, so a piece may end in the middle of a line. When writing, formatLed reserves
 * the worst case, and encodeLed copies ready-made lines from a table and overwrites one space per
 * letter.
 */
#include "animation/led_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "grid/grid.h"

namespace lampgrid {

// Whole frames only: 2000 bytes give 1 frame, 1279 give 0. Lines longer than five bytes make the
// count exceed the frames of text present, and parseLed leaves those extra cells at 0.
std::int32_t ledFrameCount(std::uint64_t length) {
    const std::uint64_t frames = length / kLedFrameBytes;
    if (frames == 0 || frames > kLedMaxCells / kCells) return 0;
    return static_cast<std::int32_t>(frames);
}

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Eight standard lines " d \r\n" take exactly five 8-byte words, so they are
// recognised with a few word compares rather than 40 byte tests. Each word
// is compared with the digits' low halves masked off; the digits are then
// checked to be 0..9 by adding 6 to their low halves, which carries into
// bit 4 from 10 up. The constants are built from the bytes themselves, so
// they fit the machine's byte order.
struct EightLines {
    // Masks, pattern and carry bits for the five words. The digit's byte keeps only its high half
    // in the mask, so 0x30 to 0x3F pass the pattern and the carry test must reject 0x3A to 0x3F.
    std::array<std::uint64_t, 5> mask{}, pattern{}, low{}, carry{};
    EightLines() {
        std::array<unsigned char, 40> m{}, pat{}, l{}, c{};
        for (int k = 0; k < 8; ++k) {
            const char line[5] = {' ', '0', ' ', '\r', '\n'};
            for (int i = 0; i < 5; ++i) {
                const int at = 5 * k + i;
                m[at] = i == 1 ? 0xF0 : 0xFF;
                pat[at] = static_cast<unsigned char>(line[i]);
                l[at] = i == 1 ? 0x0F : 0x00;
                c[at] = i == 1 ? 0x10 : 0x00;
            }
        }
        std::memcpy(mask.data(), m.data(), 40);
        std::memcpy(pattern.data(), pat.data(), 40);
        std::memcpy(low.data(), l.data(), 40);
        std::memcpy(carry.data(), c.data(), 40);
        // Six added to each digit's low half: 0x06 where the carry bit is 0x10.
        for (int w = 0; w < 5; ++w) six[w] = carry[w] / 0x10 * 0x06;
    }
    std::array<std::uint64_t, 5> six{};

    // Whether the 40 bytes at `p` are eight standard lines; if so their
    // values are written to `out`.
    bool take(const char* p, std::uint8_t* out) const {
        std::uint64_t w[5];
        // Copied rather than read through a cast pointer, because `p` may have any alignment.
        std::memcpy(w, p, 40);
        std::uint64_t bad = 0;
        for (int i = 0; i < 5; ++i) {
            bad |= (w[i] & mask[i]) ^ pattern[i];
            // The largest sum is 15 + 6 = 21, which stays inside its byte, so digits cannot
            // disturb each other. '9' gives 9 + 6 = 0x0F and passes; ':' gives 10 + 6 = 0x10 and
            // sets the carry bit.
            bad |= ((w[i] & low[i]) + six[i]) & carry[i];
        }
        // Nothing has been written to `out` yet, so the caller can go on to read the same bytes
        // another way.
        if (bad != 0) return false;
        if constexpr (std::endian::native == std::endian::little) {
            // Line k's digit is byte 5k + 1 of the forty: gathered into one
            // word, lowest byte first.
            const std::uint64_t v = ((w[0] >> 8) & 0xF) | (((w[0] >> 48) & 0xF) << 8) | (((w[1] >> 24) & 0xF) << 16) |
                                    ((w[2] & 0xF) << 24) | (((w[2] >> 40) & 0xF) << 32) |
                                    (((w[3] >> 16) & 0xF) << 40) | (((w[3] >> 56) & 0xF) << 48) |
                                    (((w[4] >> 32) & 0xF) << 56);
            std::memcpy(out, &v, 8);
        } else {
            for (int k = 0; k < 8; ++k) out[k] = static_cast<std::uint8_t>(p[5 * k + 1] - '0');
        }
        return true;
    }
};

const EightLines& eightLines() {
    // Built on the first call; the language makes that initialisation happen once even when
    // several threads parse at the same time.
    static const EightLines e;
    return e;
}

}  // namespace

std::optional<std::array<char, kLedMarkLines>> ledMarks(std::uint16_t duration) {
    if (duration < kMinFrameDuration || duration > kMaxFrameDuration) return std::nullopt;
    const int d3 = duration >> 12, d2 = (duration >> 8) & 0xF, d1 = (duration >> 4) & 0xF, d0 = duration & 0xF;
    // The weights 1, 3, 5 and 7 are odd, so a change to any single digit changes the sum modulo
    // 16. For 301 = 0x012D the digits are 0, 1, 2, 13 and the sum is 0 + 3 + 10 + 91 + 11 = 115,
    // giving 3: the letters are T G H J W K.
    const int check = (d3 + 3 * d2 + 5 * d1 + 7 * d0 + 11) % 16;
    return std::array<char, kLedMarkLines>{kLedMarkStart, kLedMarkDigits[d3], kLedMarkDigits[d2], kLedMarkDigits[d1],
                                           kLedMarkDigits[d0], kLedMarkDigits[check]};
}

// `marks` must point at kLedMarkLines readable bytes.
std::uint16_t ledMarkedDuration(const std::uint8_t* marks) {
    if (marks[0] != kLedMarkStart) return 0;
    int digits[5] = {};
    for (std::size_t i = 1; i < kLedMarkLines; ++i) {
        const std::size_t at = kLedMarkDigits.find(static_cast<char>(marks[i]));
        if (marks[i] == 0 || at == std::string_view::npos) return 0;
        digits[i - 1] = static_cast<int>(at);
    }
    const int value = (digits[0] << 12) | (digits[1] << 8) | (digits[2] << 4) | digits[3];
    // Encoding the value again tests the range and the check letter together, so reader and writer
    // share one rule.
    const auto marked = ledMarks(static_cast<std::uint16_t>(value));
    if (!marked || static_cast<std::uint8_t>((*marked)[5]) != marks[5]) return 0;
    return static_cast<std::uint16_t>(value);
}

// Frames beyond the end of `marks` keep duration 0, so an empty `marks` gives zeros throughout.
std::vector<std::uint16_t> ledDurations(const std::vector<std::uint8_t>& marks, std::size_t frames) {
    std::vector<std::uint16_t> durations(frames, 0);
    for (std::size_t f = 0; f < frames && (f + 1) * kLedMarkLines <= marks.size(); ++f)
        durations[f] = ledMarkedDuration(marks.data() + f * kLedMarkLines);
    return durations;
}

void LedParser::keepMark(std::size_t line, char mark) const {
    const std::size_t n = markBase_ + line;
    const std::size_t inFrame = n % kCells;
    if (inFrame < kLedMarkLines) marks_[n / kCells * kLedMarkLines + inFrame] = static_cast<std::uint8_t>(mark);
}

int LedParser::valueOf(const Line& line) {
    // The decimal text is rounded exactly, not through a binary fraction.
    std::uint32_t v = line.whole;
    const int first = line.firstFraction;
    // 2.5 stays 2, 3.5 becomes 4, and 2.501 becomes 3 because a later digit lifts it above the
    // half. Without a fraction `first` is -1 and neither branch applies.
    if (first > 5 || (first == 5 && line.laterFraction)) ++v;
    else if (first == 5 && (v & 1u) != 0) ++v;
    // Tested after rounding: 255.5 becomes 256 and is refused, while -0.4 becomes 0 and is
    // accepted.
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
    const EightLines& eight = eightLines();
    std::uint8_t* const marks = marks_;
    const std::size_t markBase = markBase_;
    // A frame's letter for line n, where one of its first lines has it.
    const auto keep = [marks, markBase](std::size_t n, char mark) {
        const std::size_t at = markBase + n;
        const std::size_t inFrame = at % kCells;
        if (inFrame < kLedMarkLines) marks[at / kCells * kLedMarkLines + inFrame] = static_cast<std::uint8_t>(mark);
    };

    const char* p = data;
    const char* const end = data + size;
    while (p != end) {
        // The CR may have been the last byte of the previous piece. Just one LF is swallowed here;
        // a second counts as a blank in the next line.
        if (afterCr) {
            afterCr = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        // Nearly every line of a real file is " d \r\n": take them eight at
        // a time while they last, then one at a time.
        if (!line.open) {
            // `n` never exceeds `count` here, since a start beyond the store has already failed,
            // so the unsigned subtraction cannot wrap. The two room checks must come before take,
            // which reads 40 bytes and writes 8 cells.
            while (end - p >= 40 && count - n >= 8 && eight.take(p, cells + n)) {
                n += 8;
                p += 40;
            }
            // The run of eights may have used up the piece, and the code below reads `*p`.
            if (p == end) break;
        }
        // Needs the whole line in this piece; a line cut by the piece's end goes through the
        // character steps below, which can be resumed.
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
        // The same line with a frame's letter after the digit, which ends
        // the number.
        if (!line.open && end - p >= 5 && p[0] == ' ' && isDigit(p[1]) && p[3] == '\r' && p[4] == '\n' &&
            !isDigit(p[2]) && !isBlank(p[2]) && p[2] != '.' && p[2] != '\r') {
            if (n >= count) {
                ok = false;
                break;
            }
            if (marks != nullptr) keep(n, p[2]);
            cells[n++] = static_cast<std::uint8_t>(p[1] - '0');
            p += 5;
            continue;
        }
        const char c = *p++;
        if (c == '\r') {
            // A line without a number still takes a cell: its value is 0.
            const int v = valueOf(line);
            if (n >= count || v < 0) {
                ok = false;
                break;
            }
            if (line.mark != 0 && marks != nullptr) keep(n, line.mark);
            cells[n++] = static_cast<std::uint8_t>(v);
            line = Line{};
            afterCr = true;
            continue;
        }
        // Even a blank opens the line, so finish counts a last line holding only blanks as a cell
        // of 0.
        line.open = true;
        if (isBlank(c)) {
            // A letter counts only directly before the line end, so " 1T \r" keeps none. The state
            // stays as it was: blanks between digits are skipped and "1 2" reads as 12.
            line.mark = 0;
            continue;
        }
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
                // Stops growing once above 255, so a long run of digits cannot overflow: the
                // largest possible value is 255 * 10 + 9 = 2559, which valueOf refuses.
                if (line.whole <= 255) line.whole = line.whole * 10 + static_cast<std::uint32_t>(c - '0');
            } else if (c == '.') {
                line.state = State::Fraction;
            } else {
                line.state = State::Done;
                line.mark = c;
            }
            break;
        case State::Point:
        case State::Fraction:
            if (isDigit(c)) {
                // Rounding needs just the first digit and whether something non-zero follows, so a
                // fraction of any length fits in these two fields.
                if (line.firstFraction < 0) line.firstFraction = c - '0';
                else if (c != '0') line.laterFraction = true;
                line.state = State::Fraction;
            } else {
                line.state = State::Done;
            }
            break;
        case State::Done:
            // Something follows the letter, so it is no duration letter: " 1TX\r" keeps none.
            line.mark = 0;
            break;
        }
    }
    // Stored on failure too, so lines() then tells how many lines were read before the bad one.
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
    if (current_.mark != 0 && marks_ != nullptr) keepMark(line_, current_.mark);
    cells_[line_++] = static_cast<std::uint8_t>(v);
    // Clears the open line, so a second call adds no further cell.
    current_ = Line{};
    return true;
}

std::optional<std::vector<std::uint8_t>> parseLed(std::string_view bytes, std::vector<std::uint16_t>* durations) {
    const std::int32_t frames = ledFrameCount(bytes.size());
    if (frames == 0) return std::nullopt;
    std::vector<std::uint8_t> cells(kCells * static_cast<std::size_t>(frames), 0);
    std::vector<std::uint8_t> marks(durations ? kLedMarkLines * static_cast<std::size_t>(frames) : 0, 0);
    LedParser parser(cells.data(), cells.size());
    if (durations) parser.keepMarks(marks.data(), 0);
    // An early return leaves `*durations` untouched; it is assigned only once the whole text has
    // been read.
    if (!parser.feed(bytes.data(), bytes.size()) || !parser.finish()) return std::nullopt;
    if (durations) *durations = ledDurations(marks, static_cast<std::size_t>(frames));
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
            // The longest line, " 255 \r\n", is 7 bytes, so each fits its 8-byte slot.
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

// The view points into the static table, so it stays valid after the call.
std::string_view ledLine(std::uint8_t value) {
    const LineTable& t = lineTable();
    return {t.text[value].data(), t.length[value]};
}

std::size_t encodeLed(const std::uint8_t* cells, std::size_t count, char* out) {
    const LineTable& t = lineTable();
    char* p = out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = cells[i];
        // Copies 8 bytes but advances by 5 to 7, and the next line overwrites the excess. The last
        // copy can end one byte past 7 * count, which is why `out` needs the extra byte.
        std::memcpy(p, t.text[v].data(), 8);
        p += t.length[v];
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t encodeLed(const std::uint8_t* cells, std::size_t count, const std::uint16_t* durations, char* out) {
    const LineTable& t = lineTable();
    char* p = out;
    for (std::size_t at = 0; at < count; at += kCells) {
        const std::size_t frameCells = std::min<std::size_t>(kCells, count - at);
        // A duration of 0 or out of range gives no letters, and the frame is written plain.
        const auto marks = durations ? ledMarks(durations[at / kCells]) : std::nullopt;
        if (!marks) {
            p += encodeLed(cells + at, frameCells, p);
            continue;
        }
        const std::size_t lettered = std::min(kLedMarkLines, frameCells);
        for (std::size_t i = 0; i < lettered; ++i) {
            const std::uint8_t v = cells[at + i];
            std::memcpy(p, t.text[v].data(), 8);
            p += t.length[v];
            // The space after the value, before CR LF.
            p[-3] = (*marks)[i];
        }
        p += encodeLed(cells + at + lettered, frameCells - lettered, p);
    }
    return static_cast<std::size_t>(p - out);
}

std::string formatLed(const std::vector<std::uint8_t>& cells, const std::vector<std::uint16_t>* durations) {
    std::string text(kLedMaxLineBytes * cells.size() + 1, '\0');
    // Durations that do not cover every cell are left out altogether, which keeps encodeLed from
    // reading past their end.
    const bool marked = durations && durations->size() * kCells >= cells.size();
    // The encoder runs while the text still has its full size; resize then cuts it to the bytes
    // written.
    text.resize(marked ? encodeLed(cells.data(), cells.size(), durations->data(), text.data())
                       : encodeLed(cells.data(), cells.size(), text.data()));
    return text;
}

}  // namespace lampgrid

// The .led animation format: one text line per cell, frames of 256 cells back
// to back, no header. Standard library only; knows nothing of the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid.h"

namespace lampgrid {

// A frame written by the editor: 256 lines of " 0 \r\n" or " 1 \r\n".
inline constexpr std::uint64_t kLedFrameBytes = 1280;
// The largest store a file may ask for. Beyond it the file is refused rather
// than letting one allocation take the machine down.
inline constexpr std::uint64_t kLedMaxCells = std::uint64_t{kMaxStoreFrames} * kCells;
// The longest line the writer produces: " 255 \r\n".
inline constexpr std::size_t kLedMaxLineBytes = 7;

// A frame's own duration travels in the file itself, in the first
// kLedMarkLines lines of the frame: in each of them the space after the
// value (" 1 \r\n") is replaced by a letter (" 1T\r\n"). A reader of the
// format stops reading a number at a letter, so every cell reads the same
// and the file keeps its length. The letters are 'T', then the duration's
// four hexadecimal digits, most significant first, each as a letter of
// kLedMarkDigits, then a check letter: kLedMarkDigits[(d3 + 3 d2 + 5 d1 +
// 7 d0 + 11) mod 16]. None of them can continue a number (no digit, sign,
// point, exponent letter D or E, or blank). A frame without a duration has
// no letters, so a file without durations is the plain format. A frame whose
// letters are not all there, do not check, or give a duration outside
// kMinFrameDuration..kMaxFrameDuration has none.
inline constexpr std::size_t kLedMarkLines = 6;
inline constexpr char kLedMarkStart = 'T';
inline constexpr std::string_view kLedMarkDigits = "GHJKLMNPQRSUVWXY";

// The letters of a duration's lines; nothing for 0 or a value outside the durations.
std::optional<std::array<char, kLedMarkLines>> ledMarks(std::uint16_t duration);
// The duration the letters of a frame's first lines give (0 where a line
// had none), or 0.
std::uint16_t ledMarkedDuration(const std::uint8_t* marks);

// Frames of a file of `length` bytes: the length alone decides, rounded down.
// 0 when the file is refused: shorter than one frame, or a store too large.
std::int32_t ledFrameCount(std::uint64_t length);

// Reads .led text into a store of fixed size, piece by piece, so a file never
// needs to be held whole. Line n of the text goes to cells[n]. A line ends at
// CR or CR LF (an LF alone is blank inside the line); the last line needs no
// terminator. Once the text turns out unreadable (a value outside 0..255, or
// more lines than the store holds) the parser stays failed; what it wrote up
// to then is left in the store for the caller to throw away.
class LedParser {
private:
    enum class State : std::uint8_t {
        LineStart,  // nothing but blanks yet
        Sign,       // a sign, no digit yet
        Whole,      // digits before any point
        Point,      // a point with no digit before it
        Fraction,   // digits after the point
        Done,       // the number has ended; the rest of the line is ignored
    };
    // What the current line has shown of its number so far.
    struct Line {
        State state = State::LineStart;
        bool open = false;            // the line has at least one character
        bool negative = false;
        bool laterFraction = false;   // a non-zero digit after the first one past the point
        int firstFraction = -1;       // the first digit past the point, -1 without one
        std::uint32_t whole = 0;      // saturates above 255: out of range by then anyway
        char mark = 0;                // what ended the digits, when nothing follows it
    };

public:
    // What the text has shown of the line it is in: all a parser carries from
    // one piece to the next. A parser may take up the text where another
    // left it, so that parts of one text that start on known lines can be
    // parsed apart.
    class Carry {
    public:
        Carry() = default;  // the start of a text
        // Just after a line end, before the LF that may belong to it.
        static Carry afterLineEnd() {
            Carry c;
            c.afterCr_ = true;
            return c;
        }

    private:
        friend class LedParser;
        Line line_;
        bool afterCr_ = false;
    };

    LedParser(std::uint8_t* cells, std::size_t cellCount) : cells_(cells), count_(cellCount) {}
    // Takes up the text at line `firstLine` (its cell), in the state `carry`.
    // A start beyond the store has failed at once: lines before it already
    // overran the store.
    LedParser(std::uint8_t* cells, std::size_t cellCount, std::size_t firstLine, const Carry& carry)
        : cells_(cells), count_(cellCount), line_(firstLine), failed_(firstLine > cellCount),
          afterCr_(carry.afterCr_), current_(carry.line_) {}

    // Also keeps the letters of the lines that may carry a frame's duration:
    // those of line n of the text (firstLine counting the lines before this
    // parser's first) go to marks[6 (n / 256) + n % 256] for n % 256 below 6.
    void keepMarks(std::uint8_t* marks, std::size_t firstLine) {
        marks_ = marks;
        markBase_ = firstLine;
    }

    // The next piece of the text; false once the text is unreadable.
    bool feed(const char* data, std::size_t size);
    // The text has ended; false when it is unreadable.
    bool finish();

    bool failed() const { return failed_; }
    // Lines read so far; for one that took up the text, `firstLine` and those since.
    std::size_t lines() const { return line_; }
    Carry carry() const {
        Carry c;
        c.line_ = current_;
        c.afterCr_ = afterCr_;
        return c;
    }

private:
    // The line's value rounded, halves to even; -1 outside 0..255.
    static int valueOf(const Line& line);
    void keepMark(std::size_t line, char mark) const;

    std::uint8_t* cells_;
    std::size_t count_;
    std::size_t line_ = 0;
    bool failed_ = false;
    bool afterCr_ = false;    // an LF straight after a CR belongs to that CR
    Line current_;
    std::uint8_t* marks_ = nullptr;
    std::size_t markBase_ = 0;
};

// Parses a whole file's bytes into a store of 256 × ledFrameCount(size) cells;
// nothing when the file is refused or unreadable. With `durations`, those
// of its frames too (one per frame, 0 for none).
std::optional<std::vector<std::uint8_t>> parseLed(std::string_view bytes,
                                                  std::vector<std::uint16_t>* durations = nullptr);
// The durations of `frames` frames from the letters a parser kept.
std::vector<std::uint16_t> ledDurations(const std::vector<std::uint8_t>& marks, std::size_t frames);

// The bytes of the line of one cell value.
std::string_view ledLine(std::uint8_t value);
// Writes the lines of `count` cells to `out`, which must have room for
// kLedMaxLineBytes × count bytes plus one; the number of bytes written.
std::size_t encodeLed(const std::uint8_t* cells, std::size_t count, char* out);
// The same for whole frames (`count` a multiple of 256), each with its
// duration (durations[f] for frame f of these cells; 0 for none).
std::size_t encodeLed(const std::uint8_t* cells, std::size_t count, const std::uint16_t* durations, char* out);
// The whole file of a store, with its frames' durations when given.
std::string formatLed(const std::vector<std::uint8_t>& cells, const std::vector<std::uint16_t>* durations = nullptr);

}  // namespace lampgrid

#include "conversion/c_array.h"

#include <algorithm>
#include <charconv>

#include "grid/grid.h"
#include "matrix/rounding.h"

namespace lampgrid {

std::array<std::uint8_t, 32> packFrame(const std::uint8_t* cells, ByteOrder order, BitOrder bitOrder) {
    std::array<std::uint8_t, 32> bytes{};
    for (int line = 0; line < kSide; ++line) {
        for (int half = 0; half < 2; ++half) {
            unsigned byte = 0;
            for (int k = 0; k < 8; ++k) {
                const int along = half * 8 + k;
                const int cell = order == ByteOrder::Rows ? line * kSide + along : along * kSide + line;
                if (cells[cell] != 1) continue;
                byte |= 1u << (bitOrder == BitOrder::LsbFirst ? k : 7 - k);
            }
            bytes[static_cast<std::size_t>(line * 2 + half)] = static_cast<std::uint8_t>(byte);
        }
    }
    return bytes;
}

int frameMilliseconds(double fps) { return static_cast<int>(roundHalfEven(1000.0 / fps)); }

int gifDelayCentiseconds(double fps) { return std::max(1, static_cast<int>(roundHalfEven(100.0 / fps))); }

int gifDelayOfDuration(int ms) { return std::max(1, static_cast<int>(roundHalfEven(ms / 10.0))); }

namespace {

std::string upper(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

std::string cArrayOpening(const CArrayLayout& layout, std::int64_t frames) {
    const std::string macro = upper(layout.name);
    const bool rows = layout.order == ByteOrder::Rows;
    const bool lsb = layout.bitOrder == BitOrder::LsbFirst;
    std::string text;
    text += "/* " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
            " of 16 x 16 cells, made by lampgrid-convert.\n";
    text += rows ? "   Each frame: the rows from the top, each as its left byte (columns 0-7)\n"
                   "   then its right byte (columns 8-15); "
                 : "   Each frame: the columns from the left, each as its top byte (rows 0-7)\n"
                   "   then its bottom byte (rows 8-15); ";
    text += lsb ? std::string("bit 0 is the ") + (rows ? "leftmost" : "topmost") + " cell.\n"
                : std::string("bit 7 is the ") + (rows ? "leftmost" : "topmost") + " cell.\n";
    text += "   A set bit is a lit LED. */\n";
    if (layout.header) text += "#ifndef " + macro + "_H\n#define " + macro + "_H\n";
    text += "\n#include <stdint.h>\n\n";
    text += "#define " + macro + "_FRAMES " + std::to_string(frames) + "\n";
    if (layout.frameTimes.empty()) {
        text += "#define " + macro + "_FRAME_MS " + std::to_string(layout.frameMs) + "\n\n";
    } else {
        text += "/* The frames show for different times: " + macro + "_FRAME_MS[f] is frame f's, in ms. */\n\n";
    }
    // In a header the array is static, so that any number of files may
    // include it and still link; unused, it draws no warning.
    std::string declaration = "const uint8_t " + layout.name + "[" + macro + "_FRAMES][32]";
    if (layout.header) {
        text += "#if defined(__GNUC__) || defined(__clang__)\n#define " + macro +
                "_UNUSED __attribute__((unused))\n#else\n#define " + macro + "_UNUSED\n#endif\n\n";
        declaration = "static " + declaration + " " + macro + "_UNUSED";
    }
    text += "#ifdef __AVR__\n#include <avr/pgmspace.h>\n" + declaration + " PROGMEM = {\n#else\n" + declaration +
            " = {\n#endif\n";
    return text;
}

std::size_t cArrayFrame(const std::uint8_t* cells, std::int64_t index, const CArrayLayout& layout, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::array<std::uint8_t, 32> bytes = packFrame(cells, layout.order, layout.bitOrder);
    char* p = out;
    auto put = [&p](std::string_view s) {
        std::copy(s.begin(), s.end(), p);
        p += s.size();
    };
    put("  { /* ");
    p = std::to_chars(p, p + 20, index + 1).ptr;
    put(" */\n");
    for (int line = 0; line < 2; ++line) {
        put("   ");
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t b = bytes[static_cast<std::size_t>(line * 16 + i)];
            const char text[6] = {' ', '0', 'x', kHex[b >> 4], kHex[b & 15], ','};
            put({text, 6});
        }
        put("\n");
    }
    put("  },\n");
    return static_cast<std::size_t>(p - out);
}

std::string cArrayClosing(const CArrayLayout& layout) {
    std::string text = "};\n";
    if (!layout.frameTimes.empty()) {
        const std::string macro = upper(layout.name);
        std::string declaration = "const uint16_t " + macro + "_FRAME_MS[" + macro + "_FRAMES]";
        if (layout.header) declaration = "static " + declaration + " " + macro + "_UNUSED";
        text += "\n#ifdef __AVR__\n" + declaration + " PROGMEM = {\n#else\n" + declaration + " = {\n#endif\n";
        for (std::size_t f = 0; f < layout.frameTimes.size(); ++f) {
            text += (f % 12 == 0 ? "  " : " ") + std::to_string(layout.frameTimes[f]) + ",";
            if (f % 12 == 11 || f + 1 == layout.frameTimes.size()) text += "\n";
        }
        text += "};\n";
    }
    if (layout.header) text += "\n#endif\n";
    return text;
}

}  // namespace lampgrid

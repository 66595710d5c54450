#include "grid/report_line.h"

#include <cstdint>
#include <cstdio>

namespace lampgrid {

namespace {

// The length of the UTF-8 sequence at text[i] and its code point, or 0 when
// the bytes there are not one.
std::size_t utf8At(std::string_view text, std::size_t i, std::uint32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t min;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Appends the character at text[i] as shown; returns how many bytes it took.
std::size_t appendShown(std::string& out, std::string_view text, std::size_t i) {
    std::uint32_t code = 0;
    const std::size_t length = utf8At(text, i, code);
    char escape[12];
    if (length == 0) {
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i]));
        out += escape;
        return 1;
    }
    if (code == '\n') {
        out += "\\n";
    } else if (code == '\r') {
        out += "\\r";
    } else if (code == '\t') {
        out += "\\t";
    } else if (code < 0x20 || code == 0x7F) {
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(code));
        out += escape;
    } else if (code >= 0x80 && code <= 0x9F) {
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
        out += escape;
    } else {
        out.append(text.substr(i, length));
    }
    return length;
}

}  // namespace

std::string escapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) i += appendShown(out, text, i);
    return out;
}

std::string reportLine(std::string_view text) {
    std::string out;
    out.reserve(text.size() < kReportLineMax ? text.size() : kReportLineMax + 48);
    std::size_t i = 0;
    while (i < text.size() && out.size() < kReportLineMax) i += appendShown(out, text, i);
    if (i < text.size()) out += " [... " + std::to_string(text.size() - i) + " more bytes]";
    return out;
}

}  // namespace lampgrid

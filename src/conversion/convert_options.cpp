#include "conversion/convert_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace lampgrid {

namespace {

struct FormatName {
    std::string_view word;
    FileFormat format;
};

constexpr std::array<FormatName, 10> kFormatNames{{
    {"led", FileFormat::Led},
    {"gif", FileFormat::Gif},
    {"png", FileFormat::Png},
    {"bmp", FileFormat::Bmp},
    {"jpg", FileFormat::Jpg},
    {"jpeg", FileFormat::Jpg},
    {"webp", FileFormat::Webp},
    {"h", FileFormat::H},
    {"c", FileFormat::C},
    {"fseq", FileFormat::Fseq},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<int> wholeNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || at != end || value < lowest || value > highest) return std::nullopt;
    return value;
}

std::optional<double> decimalNumber(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc{} || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Options that take a value, and the flags that do not.
constexpr std::array<std::string_view, 21> kValued{
    "--from", "--to", "--fps", "--style", "--scale", "--on", "--off", "--columns",
    "--lit", "--order", "--bit-order", "--name", "--font", "--step", "--text",
    "--layout", "--start", "--channel", "--threshold", "--compression", "--media"};

// The highest first channel that leaves room for a panel's 768 below 2^24,
// the most a sparse range reaches.
constexpr int kMaxFirstChannel = (1 << 24) - 3 * 256 + 1;

bool takesValue(std::string_view option) {
    return std::find(kValued.begin(), kValued.end(), option) != kValued.end();
}

}  // namespace

std::optional<FileFormat> formatOfWord(std::string_view word) {
    std::string folded(word);
    for (char& c : folded) c = lower(c);
    for (const FormatName& f : kFormatNames) {
        if (f.word == folded) return f.format;
    }
    return std::nullopt;
}

std::optional<FileFormat> formatOfExtension(std::string_view path) {
    const std::string_view name = lastComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return formatOfWord(name.substr(dot + 1));
}

bool readsFormat(FileFormat format) { return format != FileFormat::H && format != FileFormat::C; }

bool writesFormat(FileFormat format) {
    return format == FileFormat::Led || format == FileFormat::Gif || format == FileFormat::Png ||
           format == FileFormat::H || format == FileFormat::C || format == FileFormat::Fseq;
}

// The keywords of C (up to C23) and C++ (up to C++20): the array is
// compiled as either, so neither kind may name it.
constexpr std::array<std::string_view, 109> kKeywords{
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64",
    "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "and", "and_eq",
    "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char", "char16_t", "char32_t", "char8_t",
    "class", "co_await", "co_return", "co_yield", "compl", "concept", "const", "const_cast", "consteval", "constexpr",
    "constinit", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
    "protected", "public", "register", "reinterpret_cast", "requires", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};

bool isCKeyword(std::string_view name) {
    return std::find(kKeywords.begin(), kKeywords.end(), name) != kKeywords.end();
}

bool isCIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string cNameFromPath(std::string_view path) {
    std::string_view stem = lastComponent(path);
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
    std::string name;
    for (char c : stem) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += word ? c : '_';
    }
    if (name.empty()) return "animation";
    if (name[0] >= '0' && name[0] <= '9') name.insert(0, 1, '_');
    // A file called int.h still gives an array that compiles.
    if (isCKeyword(name)) name += '_';
    return name;
}

std::optional<std::uint32_t> parseColour(std::string_view text) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value, 16);
    if (ec != std::errc{} || at != end) return std::nullopt;
    return value;
}

ParsedCommand parseConvertCommand(const std::vector<std::string>& args) {
    ConvertOptions o;
    std::vector<std::string> files;
    std::optional<FileFormat> from, to;
    bool fit = false, crop = false, named = false;
    auto fail = [](std::string message) { return ParsedCommand{std::nullopt, std::move(message), {}}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "-" || arg.size() < 2 || arg[0] != '-') {
            files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            for (++i; i < args.size(); ++i) files.push_back(args[i]);
            break;
        }
        std::string option(arg);
        std::optional<std::string> value;
        if (const std::size_t eq = option.find('='); eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        }
        if (option == "--help" || option == "-h") {
            o.help = true;
            return {o, {}, {}};
        }
        if (option == "--version") {
            o.version = true;
            return {o, {}, {}};
        }
        if (option == "--sheet" || option == "--fit" || option == "--crop") {
            if (value) return fail(option + " takes no value");
            if (option == "--sheet") o.sheet = true;
            if (option == "--fit") fit = true;
            if (option == "--crop") crop = true;
            continue;
        }
        if (!takesValue(option)) return fail("unknown option " + option + " (see --help)");
        if (!value) {
            if (i + 1 >= args.size()) return fail(option + " needs a value");
            value = args[++i];
        }
        const std::string& v = *value;
        if (option == "--from" || option == "--to") {
            const auto format = formatOfWord(v);
            if (!format) return fail(option + ": unknown format '" + v + "'");
            (option == "--from" ? from : to) = format;
        } else if (option == "--fps") {
            const auto fps = decimalNumber(v);
            if (!fps || *fps < 0.1 || *fps > 100) return fail("--fps: '" + v + "' is not a rate from 0.1 to 100");
            o.fps = *fps;
            o.fpsGiven = true;
        } else if (option == "--style") {
            if (v == "leds") o.style = PictureStyle::Leds;
            else if (v == "pixels") o.style = PictureStyle::Pixels;
            else return fail("--style: '" + v + "' is neither leds nor pixels");
        } else if (option == "--scale") {
            const auto n = wholeNumber(v, 1, 64);
            if (!n) return fail("--scale: '" + v + "' is not a whole number from 1 to 64");
            o.scale = *n;
        } else if (option == "--on" || option == "--off") {
            const auto colour = parseColour(v);
            if (!colour) return fail(option + ": '" + v + "' is not a colour #RRGGBB");
            (option == "--on" ? o.on : o.off) = *colour;
            outputs::Rgb& wired = option == "--on" ? o.wiring.on : o.wiring.off;
            wired = {static_cast<std::uint8_t>(*colour >> 16), static_cast<std::uint8_t>(*colour >> 8),
                     static_cast<std::uint8_t>(*colour)};
        } else if (option == "--columns") {
            const auto n = wholeNumber(v, 1, 4096);
            if (!n) return fail("--columns: '" + v + "' is not a whole number from 1 to 4096");
            o.columns = *n;
        } else if (option == "--lit") {
            if (v == "dark") o.lit = LitBy::Dark;
            else if (v == "light") o.lit = LitBy::Light;
            else return fail("--lit: '" + v + "' is neither dark nor light");
        } else if (option == "--order") {
            if (v == "rows") o.order = ByteOrder::Rows;
            else if (v == "columns") o.order = ByteOrder::Columns;
            else return fail("--order: '" + v + "' is neither rows nor columns");
            o.wiring.order = o.order == ByteOrder::Rows ? outputs::Order::Rows : outputs::Order::Columns;
        } else if (option == "--layout") {
            if (v == "rows") o.wiring.layout = outputs::Layout::Rows;
            else if (v == "serpentine") o.wiring.layout = outputs::Layout::Serpentine;
            else return fail("--layout: '" + v + "' is neither rows nor serpentine");
        } else if (option == "--start") {
            if (v == "top-left") o.wiring.start = outputs::Corner::TopLeft;
            else if (v == "top-right") o.wiring.start = outputs::Corner::TopRight;
            else if (v == "bottom-left") o.wiring.start = outputs::Corner::BottomLeft;
            else if (v == "bottom-right") o.wiring.start = outputs::Corner::BottomRight;
            else return fail("--start: '" + v + "' is not top-left, top-right, bottom-left or bottom-right");
        } else if (option == "--channel") {
            const auto n = wholeNumber(v, 1, kMaxFirstChannel);
            if (!n) return fail("--channel: '" + v + "' is not a channel from 1 to " + std::to_string(kMaxFirstChannel));
            o.channel = static_cast<std::uint32_t>(*n);
        } else if (option == "--threshold") {
            const auto n = wholeNumber(v, 1, 255);
            if (!n) return fail("--threshold: '" + v + "' is not a whole number from 1 to 255");
            o.threshold = *n;
        } else if (option == "--compression") {
            if (v == "none") o.compression = FseqCompression::None;
            else if (v == "zstd") o.compression = FseqCompression::Zstd;
            else if (v == "zlib") o.compression = FseqCompression::Zlib;
            else return fail("--compression: '" + v + "' is not none, zstd or zlib");
        } else if (option == "--media") {
            if (v.empty() || v.size() > 1000) return fail("--media needs a file name of at most 1000 bytes");
            o.media = v;
        } else if (option == "--bit-order") {
            if (v == "lsb-first") o.bitOrder = BitOrder::LsbFirst;
            else if (v == "msb-first") o.bitOrder = BitOrder::MsbFirst;
            else return fail("--bit-order: '" + v + "' is neither lsb-first nor msb-first");
        } else if (option == "--name") {
            if (!isCIdentifier(v)) return fail("--name: '" + v + "' is not a C identifier");
            if (isCKeyword(v)) return fail("--name: '" + v + "' is a keyword of C or C++");
            o.name = v;
            named = true;
        } else if (option == "--font") {
            if (v.empty()) return fail("--font needs a font family");
            o.font = v;
        } else if (option == "--step") {
            const auto n = wholeNumber(v, 1, 16);
            if (!n) return fail("--step: '" + v + "' is not a whole number from 1 to 16");
            o.step = *n;
        } else if (option == "--text") {
            o.text = v;
        } else {
            return fail("unknown option " + option + " (see --help)");
        }
    }

    if (fit && crop) return fail("--fit and --crop cannot be used together");
    o.placement = fit ? Placement::Fit : crop ? Placement::Crop : Placement::Refuse;
    if (o.sheet && fit) return fail("--fit cannot be used with --sheet: a sheet is cut into tiles, not scaled");

    const std::size_t wanted = o.text ? 1 : 2;
    if (files.size() != wanted) {
        return fail(o.text ? "--text takes one file, the OUTPUT (see --help)"
                           : "needs an INPUT and an OUTPUT (see --help)");
    }
    if (o.text) {
        if (o.text->empty()) return fail("--text: the text is empty");
        if (from) return fail("--from cannot be used with --text");
        o.output = files[0];
    } else {
        o.input = files[0];
        o.output = files[1];
        if (o.input == "-") {
            if (!from) return fail("reading standard input needs --from FORMAT");
            o.from = *from;
        } else if (from) {
            o.from = *from;
        } else if (const auto f = formatOfExtension(o.input)) {
            o.from = *f;
        } else {
            ParsedCommand unknown = fail(o.input + ": unknown input format (name it with --from)");
            unknown.unknownInput = o.input;
            return unknown;
        }
        if (!readsFormat(o.from)) return fail(o.input + ": cannot read C source; inputs are .led and pictures");
    }
    if (o.output == "-") {
        if (!to) return fail("writing standard output needs --to FORMAT");
        o.to = *to;
    } else if (to) {
        o.to = *to;
    } else if (const auto f = formatOfExtension(o.output)) {
        o.to = *f;
    } else {
        return fail(o.output + ": unknown output format (name it with --to)");
    }
    if (!writesFormat(o.to)) return fail(o.output + ": cannot write that format; outputs are .led, .gif, .png, .h, .c and .fseq");
    if (!named) {
        if (o.output != "-") o.name = cNameFromPath(o.output);
        else if (!o.input.empty() && o.input != "-") o.name = cNameFromPath(o.input);
        else o.name = "animation";
    }
    return {o, {}, {}};
}

int sheetColumns(std::int64_t frames, int requested) {
    if (requested > 0) return requested;
    if (frames <= 64) return 8;
    int columns = static_cast<int>(std::sqrt(static_cast<double>(frames)));
    while (std::int64_t{columns} * columns < frames) ++columns;
    return columns;
}

ParsedCommand parseImportOptions(const std::vector<std::string>& options) {
    constexpr std::array<std::string_view, 5> kImport{"--fit", "--crop", "--sheet", "--lit", "--columns"};
    std::vector<std::string> args;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& arg = options[i];
        const std::string option = arg.substr(0, arg.find('='));
        if (std::find(kImport.begin(), kImport.end(), option) == kImport.end()) {
            return {std::nullopt, "unknown option " + arg + " (frames are imported with --fit, --crop, --lit dark|light, "
                                  "--sheet and --columns N)", {}};
        }
        args.push_back(arg);
        // A value after the option is taken here, so that it is never read as a file.
        if (takesValue(option) && option == arg && i + 1 < options.size()) args.push_back(options[++i]);
    }
    args.insert(args.end(), {"--from", "png", "--to", "led", "--", "-", "-"});
    ParsedCommand parsed = parseConvertCommand(args);
    if (parsed.options) {
        parsed.options->input.clear();
        parsed.options->output.clear();
    }
    return parsed;
}

std::string convertUsage() {
    return R"(Usage: lampgrid-convert [OPTIONS] INPUT OUTPUT
       lampgrid-convert [OPTIONS] --text TEXT OUTPUT
Converts LAMPGRID animations (.led) to and from animated GIFs, PNG sprite
sheets, C arrays and light-show sequences, and makes scrolling text. Formats
follow the file names' extensions; "-" is standard input or output, with
--from / --to FORMAT.

Inputs:  .led, .gif (every frame), .png, .bmp, .jpg, .webp (every frame), .fseq
Outputs: .led, .gif, .png (sprite sheet), .h / .c (C array), .fseq

Frames keep their own durations: a GIF's delays become a .led file's
durations and the GIF's delays again (--fps only for frames without one);
a C array gets NAME_FRAME_MS as an array when the frames' times differ.
The LED-style GIFs this tool writes read back as their frames.

Formats:
  --from FORMAT      read the input as FORMAT: led, gif, png, bmp, jpg, jpeg
                     or webp (needed for standard input, or a name without
                     its extension)
  --to FORMAT        write the output as FORMAT: led, gif, png, h or c
Pictures in:
  --sheet            cut the picture into 16 x 16 tiles, left to right, top
                     to bottom, one frame each (a PNG with a Frames text is
                     always a sheet)
  --lit dark|light   which grey values light a cell: below 128 (default) or
                     128 and above; pixels with alpha below 128 are dark
  --fit              scale a picture that is not 16 x 16 to fit, centred
  --crop             take its top-left 16 x 16; uncovered cells are dark
Text in:
  --text TEXT        scroll TEXT (UTF-8) across the cells, in from the
                     right (from the left for right-to-left text)
  --font FAMILY      an installed font (default: bold sans filling 16 rows)
  --step N           columns moved per frame (default 1)
Pictures out:
  --fps RATE         frames per second, 0.1 to 100 (default 3.3), for the
                     frames without a duration; a GIF delay it gives is none
  --style leds|pixels  round LEDs (default) or one pixel per cell, black lit
  --scale N          pixels per LED (default 8)
  --on / --off #RRGGBB  colours of lit and dark LEDs
  --columns N        tiles a row of a PNG sheet (default 8, and for more
                     than 64 frames as many as keep the sheet square)
Sequences (.fseq, versions 1 and 2 in, 2 out; 768 channels, R G B a pixel):
  --layout rows|serpentine    how the panel's lines run (default rows)
  --start top-left|top-right|bottom-left|bottom-right  its first pixel
  --order rows|columns        its lines are rows (default) or columns
  --channel N        the show's channel of the first pixel, from 1 (default 1)
  --threshold N      in: the brightest of R G B that lights a cell (default 128)
  --on / --off #RRGGBB  out: colours of lit and dark pixels (default ff0000, 000000)
  --compression none|zstd|zlib  out: how frames are stored (default zstd)
  --media FILE       out: the media file the sequence plays with
  Frames last their own durations (a .led file's) or 1000 / --fps ms, in
  steps of at most 255 ms: a longer frame takes several equal steps. Read,
  a sequence comes frame for frame, and its step gives the rate of what is
  written from it.
C out:
  --name NAME        the array's name, a C identifier that is not a keyword
                     (default from the file name)
  --order rows|columns        each row as left, right byte (default) or each
                              column as top, bottom byte
  --bit-order lsb-first|msb-first  bit 0 is the leftmost or topmost cell
                                   (default), or bit 7 is
Other:
  -h, --help         show this text
  --version          show the version

Exit status: 0 done, 1 a file could not be read or written, 2 a wrong
command line.
)";
}

}  // namespace lampgrid

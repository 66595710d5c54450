// The command line of lampgrid-convert as plain data: what the user asked
// for, checked and with every default filled in. Standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/fseq_layout.h"
#include "outputs/output_url.h"

namespace lampgrid {

enum class FileFormat { Led, Gif, Png, Bmp, Jpg, Webp, H, C, Fseq };

// Pictures come out either as the cells themselves or drawn like the window's board.
enum class PictureStyle { Leds, Pixels };
// What happens to a picture that is not 16 × 16 (or a sheet of whole tiles).
enum class Placement { Refuse, Fit, Crop };
// Which grey values light a cell.
enum class LitBy { Dark, Light };
// How a frame's 256 cells become 32 bytes of C.
enum class ByteOrder { Rows, Columns };
enum class BitOrder { LsbFirst, MsbFirst };

struct ConvertOptions {
    bool help = false;
    bool version = false;
    std::string input;                 // a path or "-"; empty with --text
    std::optional<std::string> text;   // UTF-8
    std::string output;                // a path or "-"
    FileFormat from = FileFormat::Led;
    FileFormat to = FileFormat::Led;
    double fps = 3.3;                  // the editor's rate at start-up
    PictureStyle style = PictureStyle::Leds;
    int scale = 8;                     // pixels per LED
    std::uint32_t on = 0xFF2818;       // 0xRRGGBB
    std::uint32_t off = 0x3A1010;
    int columns = 0;                   // tiles a row of a sheet; 0: sheetColumns chooses
    bool sheet = false;
    LitBy lit = LitBy::Dark;
    Placement placement = Placement::Refuse;
    ByteOrder order = ByteOrder::Rows;
    BitOrder bitOrder = BitOrder::LsbFirst;
    std::string name;                  // the C array's name
    std::string font;                  // empty: the default bold sans
    int step = 1;                      // columns the text moves a frame
    bool fpsGiven = false;             // --fps named, not the default
    // Sequences (.fseq): the panel's wiring (its colours from --on / --off
    // when named, else the outputs' red on black), the show's channel the
    // panel's first pixel starts at (from 1), and how the frames are stored.
    outputs::Mapping wiring;
    std::uint32_t channel = 1;
    int threshold = 128;               // the brightest of R G B that lights a cell
    FseqCompression compression = FseqCompression::Zstd;
    std::string media;                 // the media file the sequence plays with
};

// Either the options or the one line that says what is wrong with the command line.
struct ParsedCommand {
    std::optional<ConvertOptions> options;
    std::string error;
    // With an input whose format its name does not tell: that input, which
    // may not be a file at all (a folder has no extension either).
    std::string unknownInput;
};

// `args` without the program's own name.
ParsedCommand parseConvertCommand(const std::vector<std::string>& args);

// The options of importing frames into the editor: those of the converter
// that say how pictures become frames (--fit, --crop, --lit dark|light,
// --sheet, --columns N), each as one word or with its value after it or
// after '='. The options come back with `input` and `output` empty.
ParsedCommand parseImportOptions(const std::vector<std::string>& options);

// The format a file name's extension names (case ignored), if any.
std::optional<FileFormat> formatOfExtension(std::string_view path);
// The format a --from/--to word names: an extension without its point.
std::optional<FileFormat> formatOfWord(std::string_view word);
// Whether the tool reads / writes the format.
bool readsFormat(FileFormat format);
bool writesFormat(FileFormat format);

// A C identifier made from a file name: its last component without the
// extension, every other character an underscore, a leading digit prefixed.
std::string cNameFromPath(std::string_view path);
bool isCIdentifier(std::string_view name);
// Whether `name` is a keyword of C or C++, which no array may be called.
bool isCKeyword(std::string_view name);

// Tiles a row of a PNG sheet of `frames` frames: `requested` when given
// (above 0), else 8 up to 64 frames, and beyond that as many as keep the
// sheet square, so that a long animation does not make a sheet thousands of
// tiles tall that picture tools refuse to open.
int sheetColumns(std::int64_t frames, int requested);

// "#RRGGBB" or "RRGGBB" as 0xRRGGBB.
std::optional<std::uint32_t> parseColour(std::string_view text);

// The text of --help.
std::string convertUsage();

}  // namespace lampgrid

// Frames as pictures and pictures as frames: the luminance rule, cutting a
// sheet into tiles, where a fitted picture lies, how a frame is drawn in
// palette colours, and the frames of scrolling text. Standard library only;
// decoding, scaling and font drawing are the front end's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/convert_options.h"

namespace lampgrid {

// A picture with transparency: width × height pixels, row by row from the
// top, each 0xAARRGGBB.
struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The grey value Qt's qGray gives: (11 red + 16 green + 5 blue) / 32.
int greyOf(std::uint32_t argb);
// Whether a pixel lights its cell: alpha below 128 never does; otherwise a
// grey value below 128 (LitBy::Dark) or of 128 and more (LitBy::Light).
bool lightsCell(std::uint32_t argb, LitBy lit);

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Where a width × height picture lies in the 16 × 16 cells when scaled to
// fit with its aspect kept and centred (sizes rounded, halves to even).
PixelRect fitRect(int width, int height);

// How a picture is cut into 16 × 16 tiles.
struct TileGrid {
    int columns = 0;
    int rows = 0;
};
// Nothing when the picture is refused: not 16 × 16 (with `sheet`, not a
// whole number of tiles) unless cropped; a crop covers the whole picture in
// tiles, a single picture only its top-left tile. A fitted picture is
// already scaled into 16 × 16 when it comes here.
std::optional<TileGrid> tileGrid(int width, int height, bool sheet, Placement placement);
// Appends the 256 cells of the tile at (column, row) to `store`; cells the
// picture does not cover are dark.
void appendTile(const ArgbImage& picture, int column, int row, LitBy lit, std::vector<std::uint8_t>& store);
// The frame count a sheet's Frames text gives: a whole number from 1 to `tiles`.
std::optional<int> sheetFrames(std::string_view text, int tiles);
// Whether `frames` leave whole rows of the sheet's tiles empty. A sheet this
// tool writes never does, unless its tiles are not 16 × 16 (the leds style).
bool leavesEmptyRows(int frames, TileGrid grid);

// Draws frames in palette colours: a cell of value 1 is lit, any other dark.
class FramePainter {
public:
    FramePainter(PictureStyle style, int scale, std::uint32_t on, std::uint32_t off);
    // Pixels along each side of a frame.
    int side() const { return side_; }
    // 0xRRGGBB per index; at most 256 entries.
    const std::vector<std::uint32_t>& palette() const { return palette_; }
    // Writes side() rows of side() indices, `stride` bytes apart.
    void paint(const std::uint8_t* cells, std::uint8_t* out, std::size_t stride) const {
        paint(cells, out, stride, PixelRect{0, 0, 16, 16});
    }
    // Only the pixels of the cells in `cellRect` (in cells, within 16 × 16).
    void paint(const std::uint8_t* cells, std::uint8_t* out, std::size_t stride, PixelRect cellRect) const;

    // How much of each pixel of one cell the LED covers, 0 to 7, row by
    // row (scale × scale); empty in the pixels style.
    const std::vector<std::uint8_t>& coverage() const { return coverage_; }
    // The colour of a pixel that an LED of `colour` covers at `level`.
    static std::uint32_t ledShade(std::uint32_t colour, int level);

private:
    int scale_;
    int side_;
    bool pixels_;
    std::vector<std::uint32_t> palette_;
    std::vector<std::uint8_t> coverage_;   // one LED's cell, 0..7 per pixel
};

// Pictures this tool drew in the leds style (a square of 16 × scale pixels
// for a scale of 2 to 64), recognised by their drawing: the board's colour
// wherever an LED does not reach, and each LED's pixels the shades its
// coverage gives of one colour. For each of the 256 cells, the colour of
// its LED's most covered pixels; nothing when the picture is no such drawing.
std::optional<std::vector<std::uint32_t>> ledDrawingColours(const ArgbImage& picture);
// The cells of such drawings: an LED in the shade of `on` is lit, in that of
// `off` dark; of two other colours the brighter is lit, and a single other
// colour is lit when it is nearer in grey to `on` than to `off`. Nothing
// when the drawings hold more than two colours. `colours` are those of all
// the frames of the animation, 256 a frame; `scale` is theirs.
std::optional<std::vector<std::uint8_t>> ledDrawingCells(const std::vector<std::uint32_t>& colours, int scale,
                                                         std::uint32_t on, std::uint32_t off);

// Which way a text moves across the cells.
enum class ScrollDirection {
    Leftwards,   // in from the right edge, out at the left: text read left to right
    Rightwards,  // in from the left edge, out at the right: text read right to left
};

// The frames of a scrolling text from its drawing: `strip` holds 16 rows of
// `width` cells (1 lit). The lit columns move from right to left (or, for
// Rightwards, from left to right) `step` columns a frame, from just beyond
// one edge to just beyond the other, so the first and the last frame are
// dark: W lit columns give W + 17 frames at step 1. Empty when nothing is lit.
std::vector<std::uint8_t> scrollText(const std::vector<std::uint8_t>& strip, int width, int step,
                                     ScrollDirection direction = ScrollDirection::Leftwards);

}  // namespace lampgrid

// The 16 × 16 canvas behind bitmap import and export, and where an export
// goes. Plain data only: decoding and writing picture files is the platform's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "grid/grid.h"
#include "grid/picture.h"

namespace lampgrid {

inline constexpr int kCanvasSize = kSide;
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// The 16 × 16 canvas of Picture1: pixels 0xRRGGBB, row by row from the top,
// as it shows them. Erasing it brings back the background picture drawn over
// black, so the background is kept beside what is drawn.
struct Canvas {
    std::array<std::uint32_t, kCells> pixels{};  // all black
    // The part of the background picture that lies on the canvas: its
    // top-left corner, at most 16 × 16; empty when there is none.
    RgbImage background;
};

// Erases what was drawn: the canvas shows its background picture, if it has
// one, over black.
void eraseCanvas(Canvas& canvas);

// Makes `picture` the background, at its natural size from the top-left
// corner, and shows it: of a larger picture only the top-left 16 × 16 pixels
// lie on the canvas; a smaller one leaves the rest black.
void setCanvasBackground(Canvas& canvas, const RgbImage& picture);

// Removes the background picture; what is shown stays until erased.
void removeCanvasBackground(Canvas& canvas);

// The colour of pixel (x, y) as one number, red + 256 × green + 65536 × blue,
// or -1 for a pixel outside the canvas.
std::int64_t canvasPoint(const Canvas& canvas, int x, int y);

// Paints pixel (x, y) in `rgb` (0xRRGGBB); outside the canvas nothing happens.
void setCanvasPoint(Canvas& canvas, int x, int y, std::uint32_t rgb);

// Whether the canvas colour `colour` (as canvasPoint gives it) lights a cell:
// only exact black does; a point off the canvas counts as black.
bool colourLightsCell(std::int64_t colour);

// What the canvas shows, as a 16 × 16 picture.
RgbImage canvasImage(const Canvas& canvas);

// The folder an export goes to: the caption without its last four characters
// (the extension of the animation file it names). Nothing when no name is
// left, so an export never writes to the root of the file system.
std::optional<std::string> exportFolder(const std::string& caption);

// The file an export of frame `frame` writes inside `folder`.
std::string exportPath(const std::string& folder, std::int32_t frame);

}  // namespace lampgrid

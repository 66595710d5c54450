// Where every control of Form1 sits, in layout units (1/1440 inch, 15 to a
// pixel at 96 dpi), each relative to the container that holds it. Keeping
// the design in these units, and converting only when widgets are placed,
// keeps the frames where the form's design puts them and lets controls in
// different frames line up to the pixel.
#pragma once

#include <array>
#include <cmath>

namespace lampgrid::view {

inline constexpr int kUnitsPerPixel = 15;

// Whole pixels for a position or size in layout units.
inline int pixels(int units) { return static_cast<int>(std::lround(units / double(kUnitsPerPixel))); }

// The window's zooms, in percent: the whole design is drawn larger, its
// layout and its layout units unchanged.
inline constexpr std::array<int, 6> kZoomSteps{100, 125, 150, 200, 250, 300};
inline int zoomedPixels(int units, int zoomPercent) {
    return static_cast<int>(std::lround(units * zoomPercent / (100.0 * kUnitsPerPixel)));
}

inline constexpr int kFormWidth = 8475;
inline constexpr int kFormHeight = 4890;

enum class Container { Form, Frame1, Frame2, Frame3, Frame4 };

struct Place {
    Container in;
    int left, top, width, height;
};

// The four frames, on the form.
inline constexpr Place kFrame1{Container::Form, 160, 70, 4575, 4695};   // "Matrix "
inline constexpr Place kFrame3{Container::Form, 4880, 80, 3495, 735};   // "Speed"
inline constexpr Place kFrame4{Container::Form, 4880, 850, 3495, 1695}; // "Image"
inline constexpr Place kFrame2{Container::Form, 4880, 2600, 3495, 2175}; // "Animation"

// The grid, in the "Matrix " frame.
inline constexpr Place kImage1{Container::Frame1, 120, 240, 4335, 4335};
inline constexpr Place kImage3{Container::Frame1, 360, 480, 3855, 3855};
inline constexpr int kCellLeft = 360;  // cell 0, in the frame
inline constexpr int kCellTop = 480;
inline constexpr int kCellSize = 240;

namespace grid {
// The small buttons stand on one grid of columns in the right-hand frames, so
// the speed row, the picture tools and the animation rows line up. The fifth
// column is where the form puts "Spectr".
inline constexpr int kButton = 375;
inline constexpr int col(int c) { return 180 + 405 * (c - 1); }
inline constexpr int span(int columns) { return columns * kButton + (columns - 1) * 30; }
// Animation rows; the fourth is the row of "Spectr".
inline constexpr int row(int r) { return 365 + 435 * (r - 1); }
// Picture tools: three rows of four, each tool two columns wide.
inline constexpr int kToolWidth = 735;
inline constexpr int toolCol(int c) { return col(2 * c - 1) + 15; }
inline constexpr int toolRow(int r) { return 330 + 435 * (r - 1); }
inline constexpr int kSpeedRow = 270;
}  // namespace grid

// CommandN's place; index N, [0] and [38] unused.
inline constexpr std::array<Place, 40> kCommand = [] {
    using namespace grid;
    std::array<Place, 40> p{};
    auto speed = [&](int n, int c) { p[n] = {Container::Frame3, col(c), kSpeedRow, kButton, kButton}; };
    auto tool = [&](int n, int r, int c) { p[n] = {Container::Frame4, toolCol(c), toolRow(r), kToolWidth, kButton}; };
    auto anim = [&](int n, int r, int c, int w = 1) { p[n] = {Container::Frame2, col(c), row(r), span(w), kButton}; };

    speed(1, 1); speed(2, 2); speed(3, 7); speed(4, 8);

    tool(5, 1, 1);  tool(6, 1, 2);  tool(7, 1, 3);  tool(8, 1, 4);
    tool(9, 2, 1);  tool(10, 2, 2); tool(11, 2, 3); tool(12, 2, 4);
    tool(13, 3, 1); tool(14, 3, 2); tool(15, 3, 3); tool(16, 3, 4);

    // Moving through the frames, with the frame label between; adding and
    // deleting work at the end of the list, so they stand at the right end.
    anim(21, 1, 1); anim(22, 1, 2); anim(23, 1, 6); anim(24, 1, 7); anim(25, 1, 8);
    // Files, then the bitmap import and export, which stand in for them.
    anim(17, 2, 1); anim(18, 2, 2); anim(20, 2, 3); anim(35, 2, 4, 2); anim(36, 2, 6); anim(26, 2, 8);
    // Playing and output.
    anim(33, 3, 1); anim(27, 3, 2); anim(19, 3, 3); anim(28, 3, 4);
    // The generated shows.
    anim(29, 3, 6); anim(30, 3, 7);
    anim(31, 4, 1); anim(34, 4, 2); anim(32, 4, 3);
    anim(39, 4, 8);

    p[37] = {Container::Form, 6680, 4270, kButton, kButton};
    return p;
}();

inline constexpr Place kLabel1{Container::Frame3, grid::col(3), grid::kSpeedRow, grid::span(4), grid::kButton};
inline constexpr Place kLabel2{Container::Frame2, grid::col(3), grid::row(1), grid::span(3), grid::kButton};
inline constexpr Place kCheck1{Container::Frame2, grid::col(6), grid::row(4), grid::span(2), grid::kButton};
// The 16 × 16 canvas, centred in its column beside "S".
inline constexpr Place kPicture1{Container::Frame2, grid::col(7) + 67, grid::row(2) + 67, 240, 240};

}  // namespace lampgrid::view

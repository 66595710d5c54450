#include "conversion/frame_pictures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "grid/grid.h"
#include "matrix/rounding.h"

namespace lampgrid {

int greyOf(std::uint32_t argb) {
    const int r = static_cast<int>((argb >> 16) & 0xFFu);
    const int g = static_cast<int>((argb >> 8) & 0xFFu);
    const int b = static_cast<int>(argb & 0xFFu);
    return (r * 11 + g * 16 + b * 5) / 32;
}

bool lightsCell(std::uint32_t argb, LitBy lit) {
    if ((argb >> 24) < 128) return false;
    const bool dark = greyOf(argb) < 128;
    return lit == LitBy::Dark ? dark : !dark;
}

PixelRect fitRect(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const double scale = std::min(static_cast<double>(kSide) / width, static_cast<double>(kSide) / height);
    const int w = std::clamp(static_cast<int>(roundHalfEven(width * scale)), 1, kSide);
    const int h = std::clamp(static_cast<int>(roundHalfEven(height * scale)), 1, kSide);
    return {(kSide - w) / 2, (kSide - h) / 2, w, h};
}

std::optional<TileGrid> tileGrid(int width, int height, bool sheet, Placement placement) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (!sheet) {
        if (placement == Placement::Refuse && (width != kSide || height != kSide)) return std::nullopt;
        return TileGrid{1, 1};
    }
    if (placement == Placement::Crop) return TileGrid{(width + kSide - 1) / kSide, (height + kSide - 1) / kSide};
    if (width % kSide != 0 || height % kSide != 0) return std::nullopt;
    return TileGrid{width / kSide, height / kSide};
}

void appendTile(const ArgbImage& picture, int column, int row, LitBy lit, std::vector<std::uint8_t>& store) {
    const std::size_t at = store.size();
    store.resize(at + kCells, 0);
    const int left = column * kSide;
    const int top = row * kSide;
    const int right = std::min(left + kSide, picture.width);
    const int bottom = std::min(top + kSide, picture.height);
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* line = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        std::uint8_t* cells = store.data() + at + static_cast<std::size_t>(y - top) * kSide;
        for (int x = left; x < right; ++x) cells[x - left] = lightsCell(line[x], lit) ? 1 : 0;
    }
}

std::optional<int> sheetFrames(std::string_view text, int tiles) {
    int frames = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, frames);
    if (ec != std::errc{} || at != end || frames < 1 || frames > tiles) return std::nullopt;
    return frames;
}

bool leavesEmptyRows(int frames, TileGrid grid) {
    if (grid.columns <= 0) return false;
    return grid.rows > (frames + grid.columns - 1) / grid.columns;
}

namespace {

// The window's board behind its LEDs.
constexpr std::uint32_t kBoardColour = 0x1C1C1E;
// Samples per pixel side when measuring how much of a pixel an LED covers.
constexpr int kSamples = 4;
constexpr int kSamplesPerPixel = kSamples * kSamples;
// Shades of an LED's edge: few enough that board and both LED colours fit a
// palette of 16, which keeps a GIF's compression quick and its file small.
constexpr int kLevels = 7;

std::uint32_t mix(std::uint32_t from, std::uint32_t to, int level) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((from >> shift) & 0xFFu);
        const int b = static_cast<int>((to >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>((a * (kLevels - level) + b * level + kLevels / 2) / kLevels) << shift;
    }
    return out;
}

}  // namespace

FramePainter::FramePainter(PictureStyle style, int scale, std::uint32_t on, std::uint32_t off)
    : scale_(style == PictureStyle::Pixels ? 1 : std::clamp(scale, 1, 64)),
      side_(kSide * scale_),
      pixels_(style == PictureStyle::Pixels) {
    if (pixels_) {
        palette_ = {0xFFFFFF, 0x000000};  // dark white, lit black: reads back as the same cells
        return;
    }
    // Index 0 is the board; 1..7 a dark LED covering a seventh to all of a
    // pixel, 8..14 a lit one, so edges are smooth in a palette of 15.
    palette_.push_back(kBoardColour);
    for (std::uint32_t colour : {off, on}) {
        for (int level = 1; level <= kLevels; ++level) palette_.push_back(mix(kBoardColour, colour, level));
    }
    const double centre = scale_ / 2.0;
    const double radius = scale_ * 0.42;
    coverage_.assign(static_cast<std::size_t>(scale_) * scale_, 0);
    for (int y = 0; y < scale_; ++y) {
        for (int x = 0; x < scale_; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double dx = x + (sx + 0.5) / kSamples - centre;
                    const double dy = y + (sy + 0.5) / kSamples - centre;
                    if (dx * dx + dy * dy <= radius * radius) ++inside;
                }
            }
            const int level = (inside * kLevels + kSamplesPerPixel / 2) / kSamplesPerPixel;
            coverage_[static_cast<std::size_t>(y) * scale_ + x] = static_cast<std::uint8_t>(level);
        }
    }
    // The pixel or pixels at the LED's centre show its own colour, as large
    // LEDs do anyway: at a scale of 1 or 2 the edge's share of a pixel would
    // otherwise mix every LED with the board.
    const int low = (scale_ - 1) / 2, high = scale_ / 2;
    for (int y = low; y <= high; ++y) {
        for (int x = low; x <= high; ++x) coverage_[static_cast<std::size_t>(y) * scale_ + x] = kLevels;
    }
}

std::uint32_t FramePainter::ledShade(std::uint32_t colour, int level) {
    return level == 0 ? kBoardColour : mix(kBoardColour, colour, level);
}

namespace {

// The most covered pixel of a cell at `scale`, and its level.
std::pair<std::size_t, int> mostCovered(const std::vector<std::uint8_t>& coverage) {
    std::size_t at = 0;
    for (std::size_t i = 1; i < coverage.size(); ++i)
        if (coverage[i] > coverage[at]) at = i;
    return {at, coverage.empty() ? 0 : coverage[at]};
}

}  // namespace

std::optional<std::vector<std::uint32_t>> ledDrawingColours(const ArgbImage& picture) {
    const int side = picture.width;
    if (side != picture.height || side % kSide != 0) return std::nullopt;
    const int scale = side / kSide;
    if (scale < 2 || scale > 64 || picture.pixels.size() != static_cast<std::size_t>(side) * side) return std::nullopt;
    const FramePainter painter(PictureStyle::Leds, scale, 0, 0);
    const std::vector<std::uint8_t>& coverage = painter.coverage();
    const auto [centre, top] = mostCovered(coverage);
    if (top == 0) return std::nullopt;
    std::vector<std::uint32_t> colours(kCells);
    const auto s = static_cast<std::size_t>(scale);
    for (int cell = 0; cell < kCells; ++cell) {
        const std::size_t x0 = static_cast<std::size_t>(cell % kSide) * s;
        const std::size_t y0 = static_cast<std::size_t>(cell / kSide) * s;
        auto pixel = [&](std::size_t i) { return picture.pixels[(y0 + i / s) * static_cast<std::size_t>(side) + x0 + i % s]; };
        const std::uint32_t key = pixel(centre);
        if ((key >> 24) != 0xFF) return std::nullopt;
        // The shade of each level, as the first pixel of that level shows it.
        std::array<std::uint32_t, 8> shade{};
        std::array<bool, 8> seen{};
        for (std::size_t i = 0; i < coverage.size(); ++i) {
            const std::uint32_t px = pixel(i);
            const int level = coverage[i];
            if ((px >> 24) != 0xFF) return std::nullopt;
            const std::uint32_t rgb = px & 0xFFFFFFu;
            if (level == 0 && rgb != kBoardColour) return std::nullopt;
            if (!seen[level]) {
                seen[level] = true;
                shade[level] = rgb;
            } else if (shade[level] != rgb) {
                return std::nullopt;
            }
        }
        // Where the LED covers some pixel whole, that pixel is its colour
        // and every other level is the shade of it.
        if (top == 7) {
            for (int level = 1; level < 8; ++level)
                if (seen[level] && shade[level] != FramePainter::ledShade(key & 0xFFFFFFu, level)) return std::nullopt;
        }
        colours[static_cast<std::size_t>(cell)] = key & 0xFFFFFFu;
    }
    return colours;
}

std::optional<std::vector<std::uint8_t>> ledDrawingCells(const std::vector<std::uint32_t>& colours, int scale,
                                                         std::uint32_t on, std::uint32_t off) {
    const FramePainter painter(PictureStyle::Leds, scale, 0, 0);
    const int top = mostCovered(painter.coverage()).second;
    const std::uint32_t lit = FramePainter::ledShade(on, top), dark = FramePainter::ledShade(off, top);
    std::vector<std::uint32_t> others;
    for (std::uint32_t c : colours) {
        if (c == lit || c == dark || std::find(others.begin(), others.end(), c) != others.end()) continue;
        others.push_back(c);
        if (others.size() > 2) return std::nullopt;
    }
    const bool litSeen = std::find(colours.begin(), colours.end(), lit) != colours.end();
    const bool darkSeen = std::find(colours.begin(), colours.end(), dark) != colours.end();
    if (others.size() + (litSeen ? 1 : 0) + (darkSeen ? 1 : 0) > 2) return std::nullopt;
    // The colour of the other cells, when only some are of a known one.
    std::optional<std::uint32_t> litOther;
    if (others.size() == 2) {
        litOther = greyOf(others[0]) >= greyOf(others[1]) ? others[0] : others[1];
    } else if (others.size() == 1) {
        const int g = greyOf(others[0]);
        const bool nearerOn = litSeen ? false : darkSeen ? true : std::abs(g - greyOf(lit)) < std::abs(g - greyOf(dark));
        if (nearerOn) litOther = others[0];
    }
    std::vector<std::uint8_t> cells(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        cells[i] = colours[i] == lit || (litOther && colours[i] == *litOther) ? 1 : 0;
    return cells;
}

void FramePainter::paint(const std::uint8_t* cells, std::uint8_t* out, std::size_t stride, PixelRect cellRect) const {
    const int top = std::clamp(cellRect.y, 0, kSide), bottom = std::clamp(cellRect.y + cellRect.height, top, kSide);
    const int left = std::clamp(cellRect.x, 0, kSide), right = std::clamp(cellRect.x + cellRect.width, left, kSide);
    if (pixels_) {
        for (int r = top; r < bottom; ++r) {
            for (int c = left; c < right; ++c) out[r * stride + c] = cells[r * kSide + c] == 1 ? 1 : 0;
        }
        return;
    }
    const std::size_t s = static_cast<std::size_t>(scale_);
    for (int r = top; r < bottom; ++r) {
        for (std::size_t y = 0; y < s; ++y) {
            std::uint8_t* line = out + (static_cast<std::size_t>(r) * s + y) * stride;
            const std::uint8_t* mask = coverage_.data() + y * s;
            for (int c = left; c < right; ++c) {
                const int base = cells[r * kSide + c] == 1 ? kLevels : 0;
                std::uint8_t* px = line + static_cast<std::size_t>(c) * s;
                for (std::size_t x = 0; x < s; ++x) {
                    px[x] = mask[x] == 0 ? 0 : static_cast<std::uint8_t>(base + mask[x]);
                }
            }
        }
    }
}

std::vector<std::uint8_t> scrollText(const std::vector<std::uint8_t>& strip, int width, int step,
                                     ScrollDirection direction) {
    if (width <= 0 || step <= 0 || strip.size() < static_cast<std::size_t>(width) * kSide) return {};
    int first = width, last = -1;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < kSide; ++y) {
            if (strip[static_cast<std::size_t>(y) * width + x] == 1) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    if (last < 0) return {};
    const int lit = last - first + 1;
    // The text's first column starts at column 16 and moves left until its
    // last column has passed column 0.
    const int frames = (lit + kSide + step - 1) / step + 1;
    std::vector<std::uint8_t> store(static_cast<std::size_t>(frames) * kCells, 0);
    for (int f = 0; f < frames; ++f) {
        // Where the text's first lit column stands in this frame.
        const int offset = direction == ScrollDirection::Leftwards ? kSide - f * step : f * step - lit;
        std::uint8_t* cells = store.data() + static_cast<std::size_t>(f) * kCells;
        for (int c = 0; c < kSide; ++c) {
            const int x = c - offset;
            if (x < 0 || x >= lit) continue;
            for (int r = 0; r < kSide; ++r) {
                cells[r * kSide + c] = strip[static_cast<std::size_t>(r) * width + first + x];
            }
        }
    }
    return store;
}

}  // namespace lampgrid

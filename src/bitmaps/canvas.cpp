#include "bitmaps/canvas.h"

#include <algorithm>

namespace lampgrid {

namespace {

bool onCanvas(int x, int y) { return x >= 0 && x < kCanvasSize && y >= 0 && y < kCanvasSize; }

// A byte that continues a UTF-8 sequence; every other byte starts a
// character, so a caption that is not valid UTF-8 still counts byte by byte.
bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

}  // namespace

void eraseCanvas(Canvas& canvas) {
    canvas.pixels.fill(kBlack);
    const RgbImage& bg = canvas.background;
    for (int y = 0; y < bg.height; ++y)
        for (int x = 0; x < bg.width; ++x)
            canvas.pixels[static_cast<std::size_t>(kCanvasSize * y + x)] =
                bg.pixels[static_cast<std::size_t>(bg.width * y + x)] & 0xFFFFFFu;
}

void setCanvasBackground(Canvas& canvas, const RgbImage& picture) {
    // Only the corner that lies on the canvas can ever show; keeping just that
    // spares holding a large picture for as long as the window lives.
    const bool whole = picture.width > 0 && picture.height > 0 &&
                       picture.pixels.size() >= static_cast<std::size_t>(picture.width) *
                                                    static_cast<std::size_t>(picture.height);
    RgbImage corner;
    if (whole) {
        corner.width = std::min(picture.width, kCanvasSize);
        corner.height = std::min(picture.height, kCanvasSize);
        corner.pixels.reserve(static_cast<std::size_t>(corner.width * corner.height));
        for (int y = 0; y < corner.height; ++y)
            for (int x = 0; x < corner.width; ++x)
                corner.pixels.push_back(picture.pixels[static_cast<std::size_t>(y) *
                                                           static_cast<std::size_t>(picture.width) +
                                                       static_cast<std::size_t>(x)]);
    }
    canvas.background = std::move(corner);
    eraseCanvas(canvas);
}

void removeCanvasBackground(Canvas& canvas) { canvas.background = RgbImage{}; }

std::int64_t canvasPoint(const Canvas& canvas, int x, int y) {
    if (!onCanvas(x, y)) return -1;
    const std::uint32_t rgb = canvas.pixels[static_cast<std::size_t>(kCanvasSize * y + x)];
    const std::int64_t red = (rgb >> 16) & 0xFF;
    const std::int64_t green = (rgb >> 8) & 0xFF;
    const std::int64_t blue = rgb & 0xFF;
    return red + 256 * green + 65536 * blue;
}

void setCanvasPoint(Canvas& canvas, int x, int y, std::uint32_t rgb) {
    if (!onCanvas(x, y)) return;
    canvas.pixels[static_cast<std::size_t>(kCanvasSize * y + x)] = rgb & 0xFFFFFFu;
}

bool colourLightsCell(std::int64_t colour) {
    if (colour < 0) colour = 0;
    return colour == 0;
}

RgbImage canvasImage(const Canvas& canvas) {
    return RgbImage{kCanvasSize, kCanvasSize, std::vector<std::uint32_t>(canvas.pixels.begin(), canvas.pixels.end())};
}

std::optional<std::string> exportFolder(const std::string& caption) {
    const auto characters = std::count_if(caption.begin(), caption.end(), [](char c) { return !continuesCharacter(c); });
    const auto keep = characters - 4;
    if (keep <= 0) return std::nullopt;
    // Cut just before the first of the last four characters.
    std::size_t end = 0;
    for (std::ptrdiff_t seen = 0; end < caption.size(); ++end) {
        if (!continuesCharacter(caption[end]) && seen++ == keep) break;
    }
    return caption.substr(0, end);
}

std::string exportPath(const std::string& folder, std::int32_t frame) {
    return folder + "/" + std::to_string(frame) + ".bmp";
}

}  // namespace lampgrid

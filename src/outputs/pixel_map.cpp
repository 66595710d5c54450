#include "outputs/pixel_map.h"

#include <algorithm>

namespace lampgrid::outputs {

int pixelIndex(int cell, const Mapping& m) {
    const int row = cell / kSide;
    const int column = cell % kSide;
    const bool fromTop = m.start == Corner::TopLeft || m.start == Corner::TopRight;
    const bool fromLeft = m.start == Corner::TopLeft || m.start == Corner::BottomLeft;
    const int down = fromTop ? row : kSide - 1 - row;         // rows away from the start corner
    const int across = fromLeft ? column : kSide - 1 - column; // columns away from it
    // A line is one run of the wiring: a row, or a column when column-major.
    const int line = m.order == Order::Rows ? down : across;
    int along = m.order == Order::Rows ? across : down;
    if (m.layout == Layout::Serpentine && line % 2 == 1) along = kSide - 1 - along;
    return line * kSide + along;
}

std::array<std::uint16_t, kCells> pixelTable(const Mapping& m) {
    std::array<std::uint16_t, kCells> table{};
    for (int cell = 0; cell < kCells; ++cell) table[static_cast<std::size_t>(cell)] = static_cast<std::uint16_t>(pixelIndex(cell, m));
    return table;
}

std::array<std::uint8_t, kRgbBytes> rgbFrame(const ScanPicture& picture, const Mapping& m) {
    std::array<std::uint8_t, kRgbBytes> out{};
    for (int cell = 0; cell < kCells; ++cell) {
        const Rgb& c = picture.test(static_cast<std::size_t>(cell)) ? m.on : m.off;
        const std::size_t p = static_cast<std::size_t>(3 * pixelIndex(cell, m));
        out[p] = c.r;
        out[p + 1] = c.g;
        out[p + 2] = c.b;
    }
    return out;
}

std::array<std::uint8_t, kCells> levelFrame(const ScanPicture& picture, const Mapping& m) {
    const std::uint8_t on = std::max({m.on.r, m.on.g, m.on.b});
    const std::uint8_t off = std::max({m.off.r, m.off.g, m.off.b});
    std::array<std::uint8_t, kCells> out{};
    for (int cell = 0; cell < kCells; ++cell)
        out[static_cast<std::size_t>(pixelIndex(cell, m))] = picture.test(static_cast<std::size_t>(cell)) ? on : off;
    return out;
}

std::array<std::uint8_t, kCells / 8> bitFrame(const ScanPicture& picture, const Mapping& m) {
    std::array<std::uint8_t, kCells / 8> out{};
    for (int cell = 0; cell < kCells; ++cell) {
        if (!picture.test(static_cast<std::size_t>(cell))) continue;
        const int p = pixelIndex(cell, m);
        out[static_cast<std::size_t>(p / 8)] = static_cast<std::uint8_t>(out[static_cast<std::size_t>(p / 8)] | (1u << (p % 8)));
    }
    return out;
}

ScanPicture pictureFromRgb(std::span<const std::uint8_t> channels, const Mapping& m, int threshold) {
    ScanPicture picture;
    for (int cell = 0; cell < kCells; ++cell) {
        const std::size_t p = static_cast<std::size_t>(3 * pixelIndex(cell, m));
        if (p + 2 >= channels.size()) continue;
        const int brightest = std::max({channels[p], channels[p + 1], channels[p + 2]});
        if (brightest >= threshold) picture.set(static_cast<std::size_t>(cell));
    }
    return picture;
}

void cellsFromRgb(const std::uint8_t* channels, const std::array<std::uint16_t, kCells>& table, int threshold,
                  std::uint8_t* cells) {
    for (std::size_t cell = 0; cell < kCells; ++cell) {
        const std::uint8_t* p = channels + 3 * std::size_t{table[cell]};
        cells[cell] = std::max({p[0], p[1], p[2]}) >= threshold ? 1 : 0;
    }
}

ScanPicture pictureFromLevels(std::span<const std::uint8_t> channels, const Mapping& m, int threshold) {
    ScanPicture picture;
    for (int cell = 0; cell < kCells; ++cell) {
        const std::size_t p = static_cast<std::size_t>(pixelIndex(cell, m));
        if (p < channels.size() && channels[p] >= threshold) picture.set(static_cast<std::size_t>(cell));
    }
    return picture;
}

}  // namespace lampgrid::outputs

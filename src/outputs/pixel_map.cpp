#include "outputs/pixel_map.h"

#include <algorithm>
#include <charconv>

#include "outputs/packets.h"

namespace lampgrid::outputs {

namespace {

bool fromTop(const Mapping& m) { return m.start == Corner::TopLeft || m.start == Corner::TopRight; }
bool fromLeft(const Mapping& m) { return m.start == Corner::TopLeft || m.start == Corner::BottomLeft; }
// A line is one run of the wiring: a row of the region, or a column when
// column-major.
int lineLength(const Mapping& m) { return m.order == Order::Rows ? m.region.w : m.region.h; }

}  // namespace

int pixelCount(const Mapping& m) { return m.region.w * m.region.h; }

int pixelIndex(int cell, const Mapping& m) {
    const Region& g = m.region;
    const int row = cell / kSide - g.y;
    const int column = cell % kSide - g.x;
    if (cell < 0 || cell >= kCells || row < 0 || row >= g.h || column < 0 || column >= g.w) return -1;
    const int down = fromTop(m) ? row : g.h - 1 - row;          // rows away from the start corner
    const int across = fromLeft(m) ? column : g.w - 1 - column;  // columns away from it
    const int length = lineLength(m);
    const int line = m.order == Order::Rows ? down : across;
    int along = m.order == Order::Rows ? across : down;
    if (m.layout == Layout::Serpentine && line % 2 == 1) along = length - 1 - along;
    return line * length + along;
}

std::array<std::int16_t, kCells> pixelTable(const Mapping& m) {
    std::array<std::int16_t, kCells> table{};
    for (int cell = 0; cell < kCells; ++cell) table[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(pixelIndex(cell, m));
    return table;
}

int cellOfPixel(int pixel, const Mapping& m) {
    const Region& g = m.region;
    if (pixel < 0 || pixel >= pixelCount(m)) return -1;
    const int length = lineLength(m);
    const int line = pixel / length;
    int along = pixel % length;
    if (m.layout == Layout::Serpentine && line % 2 == 1) along = length - 1 - along;
    const int down = m.order == Order::Rows ? line : along;
    const int across = m.order == Order::Rows ? along : line;
    const int row = fromTop(m) ? down : g.h - 1 - down;
    const int column = fromLeft(m) ? across : g.w - 1 - across;
    return (g.y + row) * kSide + g.x + column;
}

std::vector<std::uint8_t> rgbFrame(const ScanPicture& picture, const Mapping& m) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(3 * pixelCount(m)));
    for (int cell = 0; cell < kCells; ++cell) {
        const int pixel = pixelIndex(cell, m);
        if (pixel < 0) continue;
        const Rgb& c = picture.test(static_cast<std::size_t>(cell)) ? m.on : m.off;
        const std::size_t p = static_cast<std::size_t>(3 * pixel);
        out[p] = c.r;
        out[p + 1] = c.g;
        out[p + 2] = c.b;
    }
    return out;
}

std::vector<std::uint8_t> levelFrame(const ScanPicture& picture, const Mapping& m) {
    const std::uint8_t on = std::max({m.on.r, m.on.g, m.on.b});
    const std::uint8_t off = std::max({m.off.r, m.off.g, m.off.b});
    std::vector<std::uint8_t> out(static_cast<std::size_t>(pixelCount(m)));
    for (int cell = 0; cell < kCells; ++cell) {
        const int pixel = pixelIndex(cell, m);
        if (pixel >= 0) out[static_cast<std::size_t>(pixel)] = picture.test(static_cast<std::size_t>(cell)) ? on : off;
    }
    return out;
}

std::vector<std::uint8_t> bitFrame(const ScanPicture& picture, const Mapping& m) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>((pixelCount(m) + 7) / 8));
    for (int cell = 0; cell < kCells; ++cell) {
        if (!picture.test(static_cast<std::size_t>(cell))) continue;
        const int p = pixelIndex(cell, m);
        if (p < 0) continue;
        out[static_cast<std::size_t>(p / 8)] = static_cast<std::uint8_t>(out[static_cast<std::size_t>(p / 8)] | (1u << (p % 8)));
    }
    return out;
}

std::optional<Region> parseRegion(std::string_view text) {
    int v[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? text.find(',', at) : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view part = text.substr(at, end - at);
        if (part.empty() || part.size() > 2) return std::nullopt;
        const auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
        if (ec != std::errc() || p != part.data() + part.size() || part[0] == '-' || part[0] == '+')
            return std::nullopt;
        at = end + 1;
    }
    const Region r{v[0], v[1], v[2], v[3]};
    if (r.w < 1 || r.h < 1 || r.x + r.w > kSide || r.y + r.h > kSide) return std::nullopt;
    return r;
}

std::vector<DmxSlice> dmxSlices(int bytes, int perPixel, int firstChannel) {
    std::vector<DmxSlice> out;
    if (perPixel < 1 || firstChannel < 1 || firstChannel > kDmxChannels) return out;
    int from = 0;
    int channel = firstChannel;
    int universe = 0;
    while (from < bytes) {
        const int room = (kDmxChannels - channel + 1) / perPixel * perPixel;
        if (room == 0) {
            if (out.empty()) return out;
        } else {
            const int count = std::min(room, bytes - from);
            out.push_back(DmxSlice{universe, channel, from, count});
            from += count;
        }
        ++universe;
        channel = 1;
    }
    return out;
}

std::vector<DmxSlice> dmxSlices(const OutputSpec& spec) {
    const int perPixel = spec.oneChannel ? 1 : 3;
    return dmxSlices(perPixel * pixelCount(spec.mapping), perPixel, spec.channel);
}

int universesOf(const OutputSpec& spec) {
    const std::vector<DmxSlice> slices = dmxSlices(spec);
    return slices.empty() ? 1 : slices.back().universe + 1;
}

ScanPicture pictureFromRgb(std::span<const std::uint8_t> channels, const Mapping& m, int threshold) {
    ScanPicture picture;
    for (int cell = 0; cell < kCells; ++cell) {
        const int pixel = pixelIndex(cell, m);
        if (pixel < 0) continue;
        const std::size_t p = 3 * static_cast<std::size_t>(pixel);
        if (p + 2 >= channels.size()) continue;
        const int brightest = std::max({channels[p], channels[p + 1], channels[p + 2]});
        if (brightest >= threshold) picture.set(static_cast<std::size_t>(cell));
    }
    return picture;
}

void cellsFromRgb(const std::uint8_t* channels, const std::array<std::int16_t, kCells>& table, int threshold,
                  std::uint8_t* cells) {
    for (std::size_t cell = 0; cell < kCells; ++cell) {
        if (table[cell] < 0) {
            cells[cell] = 0;
            continue;
        }
        const std::uint8_t* p = channels + 3 * static_cast<std::size_t>(table[cell]);
        cells[cell] = std::max({p[0], p[1], p[2]}) >= threshold ? 1 : 0;
    }
}

ScanPicture pictureFromLevels(std::span<const std::uint8_t> channels, const Mapping& m, int threshold) {
    ScanPicture picture;
    for (int cell = 0; cell < kCells; ++cell) {
        const int p = pixelIndex(cell, m);
        if (p >= 0 && static_cast<std::size_t>(p) < channels.size() && channels[static_cast<std::size_t>(p)] >= threshold)
            picture.set(static_cast<std::size_t>(cell));
    }
    return picture;
}

}  // namespace lampgrid::outputs

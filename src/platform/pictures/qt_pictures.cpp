#include "platform/pictures/qt_pictures.h"

#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QString>
#include <filesystem>
#include <system_error>

namespace lampgrid {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// 96 dots per inch, the screen the canvas is drawn for.
constexpr std::uint32_t kPixelsPerMetre = 3780;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(const RgbImage& image) {
    // Bounds keep every size below fit the 32-bit fields of the headers.
    constexpr int kMaxSide = 16384;
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide) return {};
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::size_t height = static_cast<std::size_t>(image.height);
    if (image.pixels.size() < width * height) return {};

    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;  // rows padded to whole 32-bit words
    const std::size_t dataSize = rowBytes * height;
    const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;
    std::vector<std::uint8_t> out;
    out.reserve(offset + dataSize);

    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<std::uint32_t>(offset + dataSize));
    put32(out, 0);  // reserved
    put32(out, static_cast<std::uint32_t>(offset));

    put32(out, kInfoHeaderSize);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));  // positive: bottom row first
    put16(out, 1);                                   // planes
    put16(out, 24);                                  // bits per pixel
    put32(out, 0);                                   // uncompressed
    put32(out, static_cast<std::uint32_t>(dataSize));
    put32(out, kPixelsPerMetre);
    put32(out, kPixelsPerMetre);
    put32(out, 0);  // no palette
    put32(out, 0);

    for (std::size_t row = height; row-- > 0;) {
        const std::uint32_t* line = image.pixels.data() + row * width;
        for (std::size_t x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint8_t>(line[x]));        // blue
            out.push_back(static_cast<std::uint8_t>(line[x] >> 8));   // green
            out.push_back(static_cast<std::uint8_t>(line[x] >> 16));  // red
        }
        out.resize(out.size() + (rowBytes - width * 3), 0);
    }
    return out;
}

std::optional<RgbImage> QtPictures::load(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Premultiplied, each colour is already what it gives over black, the
    // colour of the canvas beneath the picture.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;

    RgbImage out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(static_cast<std::uint32_t>(line[x]) & 0xFFFFFFu);
    }
    return out;
}

bool QtPictures::saveBmp(const std::string& path, const RgbImage& image) {
    const std::vector<std::uint8_t> bytes = encodeBmp(image);
    if (bytes.empty()) return false;
    // Written beside the target and renamed over it at the end: a failure
    // anywhere leaves the older file, or nothing, never half a picture.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) return false;
    return file.commit();
}

bool QtPictures::createFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::create_directory(path, ec) && !ec;
}

}  // namespace lampgrid

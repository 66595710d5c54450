#include "platform/pictures/qt_pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixelFormat>
#include <QSaveFile>
#include <QString>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include "animation/led_file.h"
#include "conversion/convert_options.h"
#include "conversion/frame_pictures.h"
#include "platform/files/posix_files.h"
#include "platform/pictures/picture_frames.h"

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

// An uncompressed BMP whose bytes end before the pixel rows its header
// promises. Qt decodes the rows that are there and reports success, so the
// rest of such a picture would import as whatever the memory held.
bool truncatedBmp(const QByteArray& head, qint64 fileSize) {
    if (head.size() < 34 || head[0] != 'B' || head[1] != 'M') return false;
    auto byte = [&](int at) { return static_cast<quint32>(static_cast<uchar>(head[at])); };
    auto u16 = [&](int at) { return byte(at) | byte(at + 1) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    const qint64 offset = u32(10);
    if (u32(14) < 40) return false;  // the old OS/2 header: left to the decoder
    const qint64 width = static_cast<qint32>(u32(18));
    const qint64 height = qAbs(static_cast<qint64>(static_cast<qint32>(u32(22))));
    const qint64 bits = u16(28);
    const quint32 compression = u32(30);
    constexpr quint32 kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;
    if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields) return false;
    if (width <= 0 || height == 0 || bits == 0) return false;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    if (rowBytes > (std::numeric_limits<qint64>::max() - offset) / height) return true;
    return fileSize < offset + rowBytes * height;
}

// Whether Qt would allocate an image of this size and format at all.
bool withinAllocationLimit(QSize size, QImage::Format format) {
    const qint64 limitMb = QImageReader::allocationLimit();
    if (limitMb <= 0) return true;
    const qint64 bits = static_cast<qint64>(size.width()) * size.height() *
                        QImage::toPixelFormat(format).bitsPerPixel();
    return bits / 8 <= limitMb * 1024 * 1024;
}

// Whether a picture of this size fits kPictureMaxBytes as the 32-bit image
// it becomes: a picture of few colours decodes small and only then grows.
bool withinPictureLimit(QSize size) {
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) * 4 <=
           kPictureMaxBytes;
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

QImage fittedIntoCells(const QImage& image) {
    if (image.width() == kSide && image.height() == kSide) return image.convertToFormat(QImage::Format_ARGB32);
    const PixelRect at = fitRect(image.width(), image.height());
    QImage canvas(kSide, kSide, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    const QImage scaled = image.convertToFormat(QImage::Format_ARGB32)
                              .scaled(at.width, at.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at.x, at.y, scaled);
    painter.end();
    return canvas;
}

std::array<std::uint32_t, kCells> cellPixels(const QImage& fitted) {
    const QImage argb = fitted.convertToFormat(QImage::Format_ARGB32);
    std::array<std::uint32_t, kCells> out{};
    for (int y = 0; y < kSide && y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < kSide && x < argb.width(); ++x)
            out[static_cast<std::size_t>(kSide * y + x)] = static_cast<std::uint32_t>(line[x]);
    }
    return out;
}

std::optional<RgbImage> QtPictures::decode(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                           std::string& refusal) {
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    if (truncatedBmp(data.left(34), data.size())) {
        refusal = "its pixel rows end before its header says";
        return std::nullopt;
    }
    // Also for the formats that tell their size only while decoding: Qt
    // then refuses to allocate the image.
    QImageReader::setAllocationLimit(static_cast<int>(kPictureMaxBytes >> 20));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The contents choose the decoder; the name's extension only where they
    // cannot, as for a file opened by name.
    auto reader = std::make_unique<QImageReader>(&buffer);
    if (!reader->canRead()) {
        buffer.seek(0);
        reader = std::make_unique<QImageReader>(&buffer,
                                                QFileInfo(QString::fromStdString(name)).suffix().toLower().toLatin1());
    }
    // A damaged picture can leave pixels that the decoder never writes. Given
    // an image of the right size and format, cleared, Qt decodes into it, so
    // every pixel has a known value.
    QImage image;
    const QSize size = reader->size();
    if (size.isValid() && !withinPictureLimit(size)) {
        refusal = "at " + std::to_string(size.width()) + " × " + std::to_string(size.height()) +
                  " pixels it would take more than " + std::to_string(kPictureMaxBytes >> 20) + " MiB decoded";
        return std::nullopt;
    }
    const QImage::Format format = reader->imageFormat();
    if (!size.isEmpty() && format != QImage::Format_Invalid && withinAllocationLimit(size, format)) {
        image = QImage(size, format);
        if (!image.isNull()) image.fill(0u);
    }
    if (!reader->read(&image) || image.isNull() || !withinPictureLimit(image.size())) {
        refusal = "it is no picture that can be read";
        if (reader->error() != QImageReader::UnknownError) refusal += " (" + reader->errorString().toStdString() + ")";
        return std::nullopt;
    }
    // Premultiplied, each colour is already what it gives over black, the
    // colour of the canvas beneath the picture.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);  // in place where it can: pictures can be large
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) {
        refusal = "there is not enough memory to convert it";
        return std::nullopt;
    }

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

std::optional<PictureFrames> QtPictures::importFrames(const std::string& path, const std::vector<std::string>& options,
                                                      std::string& refusal) {
    const ParsedCommand parsed = parseImportOptions(options);
    if (!parsed.options) {
        refusal = parsed.error;
        return std::nullopt;
    }
    PosixFiles files;
    const std::unique_ptr<FileSource> file = files.openForReading(path, refusal);
    if (!file) return std::nullopt;
    try {
        return framesOfFile(*file, path, *parsed.options, refusal);
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory for its frames";
        return std::nullopt;
    }
}

std::optional<PictureFrames> QtPictures::framesOfFile(FileSource& file, const std::string& path,
                                                      const ConvertOptions& options, std::string& refusal) {
    // Another animation's frames come with their durations.
    if (formatOfExtension(path) == FileFormat::Led) {
        PictureFrames frames;
        std::optional<std::vector<std::uint8_t>> cells = readLedFile(file, refusal, nullptr, &frames.durations);
        if (!cells) return std::nullopt;
        frames.cells = std::move(*cells);
        return frames;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = readAllBytes(file, kPictureMaxBytes, refusal);
    if (!bytes) return std::nullopt;
    const QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
    return picturesToFrames(data, options, refusal);
}

std::optional<RgbImage> QtPictures::load(const std::string& path) {
    PosixFiles files;
    std::string refusal;
    const std::unique_ptr<FileSource> file = files.openForReading(path, refusal);
    if (!file) return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> bytes = readAllBytes(*file, kPictureMaxBytes, refusal);
    if (!bytes) return std::nullopt;
    return decode(*bytes, path, refusal);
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

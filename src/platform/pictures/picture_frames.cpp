/*
 * Turns the bytes of a picture file into 16 x 16 frames with durations. Decoding hands over each
 * picture as soon as it is read, giflib serving GIFs and Qt the other formats, and the framer
 * turns it into cells before the next is decoded. A refusal by the framer stops the decoding, and
 * its text travels back to the caller. finish() comes last and once: drawings of LEDs are only
 * gathered while pictures are added, and become cells there.
 */
#include "platform/pictures/picture_frames.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "conversion/frame_pictures.h"
#include "conversion/gif_compose.h"
#include "grid/grid.h"
#include "platform/pictures/qt_pictures.h"

namespace lampgrid {

namespace {

// Copies the picture into one 32-bit word a pixel, rows from the top with no gap between them,
// whatever format it came in.
ArgbImage argbOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    ArgbImage out;
    out.width = argb.width();
    out.height = argb.height();
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return out;
}

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// ---- GIF ------------------------------------------------------------------
// giflib decodes, and the frames are composed as browsers and ImageMagick
// show them (Qt's reader fills a disposed area with an opaque background
// colour instead of clearing it).

// A picture may have as many pixels as 8192 x 8192, which Qt decodes in the
// 256 MiB it is allowed for one picture of four bytes a pixel.
constexpr qint64 kMaxPicturePixels = qint64{1} << 26;
constexpr qint64 kMaxGifPixels = kMaxPicturePixels;

// Where giflib's reading has got to. The bytes are borrowed and must outlive the open GIF.
struct GifSource {
    const QByteArray* bytes;
    qsizetype at = 0;
};

// giflib's read callback. With 10 bytes left and 255 asked for, it gives 10 and then 0; giflib
// takes a short read as an error.
int gifInput(GifFileType* gif, GifByteType* data, int length) {
    auto* in = static_cast<GifSource*>(gif->UserData);
    const qsizetype n = std::min<qsizetype>(length, in->bytes->size() - in->at);
    if (n <= 0) return 0;
    std::memcpy(data, in->bytes->constData() + in->at, static_cast<std::size_t>(n));
    in->at += n;
    return static_cast<int>(n);
}

// Lets the early returns of decodeGif close the GIF. An error while closing is dropped, since the
// pictures have been handed over by then.
struct GifReaderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

bool isGif(const QByteArray& bytes) { return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"); }

// Walks the GIF's records in order: an extension may set the control block for the next image, and
// an image is decoded, composed over the earlier ones and handed to take. The bytes come by value
// because one may be appended.
std::optional<std::string> decodeGif(QByteArray bytes, const PictureTaker& take) {
    // Some writers leave out the closing byte; a file cut short anywhere
    // else still fails in its image data.
    if (!bytes.endsWith(';')) bytes.append(';');
    GifSource source{&bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifReaderCloser> gif(DGifOpen(&source, gifInput, &error));
    auto broken = [&](int code) { return std::string("is not a readable GIF (") + GifErrorString(code) + ")"; };
    if (!gif) return broken(error);
    // Held in 64 bits because each side can be 65535, and the product of two such sides overflows
    // an int.
    const qint64 screenW = gif->SWidth, screenH = gif->SHeight;
    if (screenW <= 0 || screenH <= 0) return std::string("is not a readable GIF (its screen has no size)");
    // Checked before the composer is made for this size; 8192 x 8192 is exactly the limit and
    // passes.
    if (screenW * screenH > kMaxGifPixels) return std::string("is too large a picture");
    GifComposer composer(static_cast<int>(screenW), static_cast<int>(screenH));
    GraphicsControlBlock control{};
    // A zeroed block would make colour 0 transparent, so none has to be set explicitly.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::size_t pictures = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return broken(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return broken(gif->Error);
            // block[0] is the length of the data that follows it, and a control block needs four
            // bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                DGifExtensionToGCB(block[0], block + 1, &control);
            }
            // The extension's remaining blocks must be read through, up to the null that ends
            // them, or the next record would be looked for in their midst.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return broken(gif->Error);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) != GIF_OK) return broken(gif->Error);
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0) return std::string("is not a readable GIF (a frame has no size)");
        // A frame's size is its own and need not match the screen's, so it is checked before its
        // indices are allocated.
        if (static_cast<qint64>(desc.Width) * desc.Height > kMaxGifPixels) return std::string("is too large a picture");
        GifFramePart part;
        part.left = desc.Left;
        part.top = desc.Top;
        part.width = desc.Width;
        part.height = desc.Height;
        part.indices.resize(static_cast<std::size_t>(desc.Width) * static_cast<std::size_t>(desc.Height));
        auto row = [&](int y) { return part.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(desc.Width); };
        // Interlaced rows are stored in four passes. For a height of 10 they arrive as 0, 8, then
        // 4, then 2, 6, then 1, 3, 5, 7, 9, and each is written straight to its final place.
        if (desc.Interlace) {
            static constexpr int kStart[4] = {0, 4, 2, 1};
            static constexpr int kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) {
                    if (DGifGetLine(gif.get(), row(y), desc.Width) != GIF_OK) return broken(gif->Error);
                }
            }
        } else {
            for (int y = 0; y < desc.Height; ++y) {
                if (DGifGetLine(gif.get(), row(y), desc.Width) != GIF_OK) return broken(gif->Error);
            }
        }
        // A frame's own colours come before the shared ones; with neither, the palette stays
        // empty.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (map) {
            for (int i = 0; i < map->ColorCount; ++i) {
                const GifColorType& c = map->Colors[i];
                // Packed as 0x00RRGGBB, with no alpha.
                part.palette.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
            }
        }
        part.transparent = control.TransparentColor;
        // Any other disposal mode, unspecified included, keeps the frame in place.
        part.disposal = control.DisposalMode == DISPOSE_BACKGROUND ? GifDisposal::Background
                        : control.DisposalMode == DISPOSE_PREVIOUS ? GifDisposal::Previous
                                                                   : GifDisposal::Keep;
        // GIF delays are in hundredths of a second, so 7 becomes 70 ms. It is read before the
        // control block is reset below.
        const int delayMs = std::max(0, control.DelayTime) * 10;
        composer.draw(part);
        // A control block belongs to the one image that follows it.
        control = GraphicsControlBlock{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        const ArgbImage& shown = composer.shown();
        // The image borrows the composer's pixels without copying them, so a taker that keeps the
        // picture after the call must make its own copy.
        const QImage image(reinterpret_cast<const uchar*>(shown.pixels.data()), shown.width, shown.height,
                           static_cast<qsizetype>(shown.width) * 4, QImage::Format_ARGB32);
        std::string refusal;
        if (!take(image, delayMs, refusal)) return refusal;
        if (++pictures >= kMaxPictureFrames) return std::string("has too many frames");
    }
    if (pictures == 0) return std::string("is a GIF without pictures");
    return std::nullopt;
}

}  // namespace

// Widened before multiplying, so a large delay is clamped instead of overflowing. A negative delay
// counts as none, like 0.
std::uint16_t durationOfGifDelay(int centiseconds) {
    if (centiseconds <= 0) return 0;
    const long long ms = static_cast<long long>(centiseconds) * 10;
    return static_cast<std::uint16_t>(std::clamp<long long>(ms, kMinFrameDuration, kMaxFrameDuration));
}

std::optional<std::string> decodePictures(QByteArray bytes, const PictureTaker& take) {
    if (isGif(bytes)) return decodeGif(std::move(bytes), take);
    // The buffer reads from bytes in place, so bytes must stay unchanged while the reader is in
    // use.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // What the file holds decides, not its name; the name only breaks a tie.
    reader.setDecideFormatFromContent(true);
    // In MiB: 67108864 pixels of 4 bytes give 256. This also holds for formats whose size is not
    // known before decoding.
    reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1 << 20)));
    // A picture larger than the limit is refused before it is decoded, and
    // says so rather than that Qt cannot read it.
    if (const QSize size = reader.size(); size.isValid() && qint64{size.width()} * size.height() > kMaxPicturePixels) {
        return "is " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
               " pixels, over the limit of " + std::to_string(kMaxPicturePixels) +
               " pixels (8192 x 8192) a picture may have";
    }
    const bool animated = reader.supportsAnimation();
    std::size_t pictures = 0;
    for (;;) {
        QImage image = reader.read();
        // Failing on the first picture refuses the file; failing later ends it, and the pictures
        // already taken stand.
        if (image.isNull()) {
            if (pictures == 0) return "is not a picture Qt can read (" + reader.errorString().toStdString() + ")";
            break;
        }
        // How long the picture just read is shown before the next.
        const int delay = animated ? std::max(0, reader.nextImageDelay()) : 0;
        std::string refusal;
        if (!take(image, delay, refusal)) return refusal;
        ++pictures;
        // A format without animation gives its first picture only, even if the file holds more.
        if (!animated || !reader.canRead()) break;
        if (pictures >= kMaxPictureFrames) return std::string("has too many frames");
    }
    return std::nullopt;
}

// Adds one picture's frames, trying in turn the LED drawing, the scaling to 16 x 16 and the
// cutting into tiles.
bool PictureFramer::add(const QImage& image, int delayMs, std::string& refusal) {
    const ConvertOptions& o = options_;
    // A text stored in the picture under this key makes it a sheet even when the options do not
    // ask for one.
    const QString framesText = image.text(QStringLiteral("Frames"));
    const bool sheet = o.sheet || !framesText.isEmpty();
    if (sheet && o.placement == Placement::Fit) {
        refusal = "--fit cannot be used with a sprite sheet: a sheet is cut into tiles, not scaled";
        return false;
    }
    const std::uint16_t duration =
        delayMs > 0 ? static_cast<std::uint16_t>(std::clamp(delayMs, kMinFrameDuration, kMaxFrameDuration)) : 0;
    // A picture of the converter's own LED drawing reads back as its cells.
    if (!sheet && o.placement == Placement::Refuse && image.width() != kSide) {
        // Tried only when neither fitting nor cropping was asked for. A picture that is no such
        // drawing goes on as an ordinary one.
        if (const auto colours = ledDrawingColours(argbOf(image))) {
            // All LED drawings must share one scale, 0 meaning none seen yet. After one 256 pixels
            // wide, scale 16, one of 320 has scale 20 and is treated as an ordinary picture.
            if (ledScale_ == 0 || ledScale_ == image.width() / kSide) {
                ledScale_ = image.width() / kSide;
                ledColours_.insert(ledColours_.end(), colours->begin(), colours->end());
                // The duration is stored now although the cells follow in finish(), which keeps
                // both in the same order.
                frames_.durations.push_back(duration);
                return true;
            }
        }
    }
    QImage source = image;
    if (!sheet && o.placement == Placement::Fit && (image.width() != kSide || image.height() != kSide)) {
        source = fittedIntoCells(image);
    }
    const auto grid = tileGrid(source.width(), source.height(), sheet, o.placement);
    if (!grid) {
        refusal = sheet ? "is " + sizeText(image.width(), image.height()) +
                              " pixels, not a whole number of 16 x 16 tiles (use --crop)"
                        : "is " + sizeText(image.width(), image.height()) + " pixels, not 16 x 16 (use --fit or --crop)";
        return false;
    }
    int frames = grid->columns * grid->rows;
    // The text says how many tiles are in use: a sheet of 4 x 2 tiles with the text 7 gives 7
    // frames and leaves out the last tile.
    if (!framesText.isEmpty()) {
        const auto n = sheetFrames(framesText.toStdString(), frames);
        if (!n) {
            refusal = "its Frames text '" + framesText.toStdString() + "' is not a count from 1 to its " +
                      std::to_string(frames) + " tiles";
            return false;
        }
        // On 4 x 3 tiles a count of 5 reaches only the second row and leaves the third empty.
        if (leavesEmptyRows(*n, *grid)) {
            refusal = "its Frames text (" + framesText.toStdString() +
                      ") leaves whole rows of 16 x 16 tiles empty: its tiles are larger (a sheet in the "
                      "leds style does not read back; write it with --style pixels)";
            return false;
        }
        frames = *n;
    }
    const ArgbImage picture = argbOf(source);
    // Tiles are taken row by row: with 4 columns, tile 6 is at column 2 of row 1, both counted
    // from 0.
    for (int t = 0; t < frames; ++t) {
        appendTile(picture, t % grid->columns, t / grid->columns, o.lit, frames_.cells);
        // A picture's delay is its frame's; a sheet's tiles have none.
        frames_.durations.push_back(frames == 1 && !sheet ? duration : 0);
    }
    return true;
}

std::optional<PictureFrames> PictureFramer::finish(std::string& refusal) {
    if (ledScale_ != 0) {
        // Cells present here came from ordinary pictures, whose order among the LED drawings is no
        // longer known.
        if (!frames_.cells.empty()) {
            refusal = "mixes pictures of LEDs with other pictures";
            return std::nullopt;
        }
        // Lit and dark are told apart over the colours of all the drawings together, as one
        // picture alone may show a single colour.
        auto cells = ledDrawingCells(ledColours_, ledScale_, options_.on, options_.off);
        if (!cells) {
            refusal = "is " + sizeText(ledScale_ * kSide, ledScale_ * kSide) +
                      " pixels, not 16 x 16 (use --fit or --crop); its LEDs have more than two colours";
            return std::nullopt;
        }
        frames_.cells = std::move(*cells);
    }
    // Moves the frames out, so the framer is not to be used again.
    return std::move(frames_);
}

std::optional<PictureFrames> picturesToFrames(const QByteArray& bytes, const ConvertOptions& options,
                                              std::string& refusal) {
    PictureFramer framer(options);
    // The framer's reason goes out through why, comes back as the result of decodePictures and
    // ends in refusal, the same way as a decoding failure.
    if (auto failure = decodePictures(bytes, [&](const QImage& picture, int delayMs, std::string& why) {
            return framer.add(picture, delayMs, why);
        })) {
        refusal = *failure;
        return std::nullopt;
    }
    return framer.finish(refusal);
}

}  // namespace lampgrid

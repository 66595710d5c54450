#include "convert/convert_job.h"

#include <gif_lib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "animation/led_file.h"
#include "animation/led_format.h"
#include "conversion/c_array.h"
#include "conversion/frame_pictures.h"
#include "conversion/gif_lzw.h"
#include "convert/fseq_file.h"
#include "convert/output_file.h"
#include "grid/grid.h"
#include "platform/files/posix_files.h"
#include "platform/pictures/picture_frames.h"

namespace lampgrid {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
// Beyond these the tool refuses rather than let one picture take the machine.
constexpr qint64 kMaxSheetBytes = qint64{1} << 30;
constexpr int kMaxTextColumns = 100000;

std::string inputName(const ConvertOptions& o) { return o.input == "-" ? "standard input" : o.input; }
std::string outputName(const ConvertOptions& o) { return o.output == "-" ? "standard output" : o.output; }

std::optional<ConvertFailure> fail(std::string file, std::string reason) {
    return ConvertFailure{std::move(file), std::move(reason)};
}

std::size_t frameCount(const std::vector<std::uint8_t>& store) { return store.size() / kCells; }

// ---- .led in ----------------------------------------------------------------

const char* kUnreadableLed =
    "not a .led animation: a line holds a value outside 0 to 255, or there are more lines than its length allows";

std::optional<ConvertFailure> readLedInput(const ConvertOptions& o, std::vector<std::uint8_t>& store,
                                           std::vector<std::uint16_t>& durations) {
    const std::string name = inputName(o);
    if (o.input == "-") {
        // A pipe has no length to size the store by, so the text is held first.
        std::string text;
        std::vector<char> chunk(kChunkBytes);
        while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stdin)) text.append(chunk.data(), got);
        if (std::ferror(stdin)) return fail(name, std::string("cannot be read: ") + std::strerror(errno));
        if (ledFrameCount(text.size()) == 0) {
            return fail(name, text.size() < kLedFrameBytes ? "shorter than one frame (1280 bytes)" : "too large");
        }
        auto cells = parseLed(text, &durations);
        if (!cells) return fail(name, kUnreadableLed);
        store = std::move(*cells);
        return std::nullopt;
    }
    // Regular files only, opened without waiting on what the name leads to.
    PosixFiles files;
    std::string refusal;
    const std::unique_ptr<FileSource> file = files.openForReading(o.input, refusal);
    if (!file) return fail(name, refusal);
    if (ledFrameCount(file->size()) == 0) {
        return fail(name, file->size() < kLedFrameBytes ? "shorter than one frame (1280 bytes)" : "too large");
    }
    auto cells = readLedFile(*file, refusal, nullptr, &durations);
    if (!cells) return fail(name, kUnreadableLed);
    store = std::move(*cells);
    return std::nullopt;
}

// ---- .fseq in ---------------------------------------------------------------

std::optional<ConvertFailure> readFseqInput(const ConvertOptions& o, std::vector<std::uint8_t>& store,
                                            std::vector<std::uint16_t>& durations) {
    const std::string name = inputName(o);
    std::string why;
    std::optional<FseqRead> read;
    if (o.input == "-") {
        read = readFseq(nullptr, stdin, o, why);
    } else {
        struct stat info {};
        if (::stat(o.input.c_str(), &info) != 0) return fail(name, std::string("cannot be opened: ") + std::strerror(errno));
        if (S_ISDIR(info.st_mode)) return fail(name, "is a folder");
        PosixFiles files;
        const std::unique_ptr<FileSource> file = files.openForReading(o.input, why);
        if (!file) return fail(name, why);
        read = readFseq(file.get(), nullptr, o, why);
    }
    if (!read) return fail(name, why);
    store = std::move(read->cells);
    // Frame for frame, each as long as the sequence's step, unless --fps
    // sets the rate.
    const auto step = static_cast<std::uint16_t>(std::clamp(read->stepMs, kMinFrameDuration, kMaxFrameDuration));
    durations.assign(frameCount(store), o.fpsGiven ? std::uint16_t{0} : step);
    return std::nullopt;
}

// ---- pictures in ------------------------------------------------------------

constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{1} << 30;

// The first line of what a library printed, without its trailing newline.
std::string firstLineOf(std::string_view text) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Standard error held aside while Qt decodes a picture, so that what a
// decoding library prints there on its own (libpng reports a bad chunk
// before Qt hears of it) does not make a second line beside the tool's one;
// its first line is handed back for that line to give.
class HeldStandardError {
public:
    HeldStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        held_ = saved_ < 0 ? -1 : ::memfd_create("lampgrid-convert-stderr", MFD_CLOEXEC);
        if (held_ >= 0 && ::dup2(held_, STDERR_FILENO) < 0) {
            ::close(held_);
            held_ = -1;
        }
    }
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;
    ~HeldStandardError() { release(); }

    // Puts standard error back; what was printed meanwhile, its first line.
    std::string release() {
        std::string line;
        if (held_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            char text[512];
            const ssize_t got = ::pread(held_, text, sizeof text - 1, 0);
            if (got > 0) line = firstLineOf(std::string_view(text, static_cast<std::size_t>(got)));
            ::close(held_);
            held_ = -1;
        }
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        return line;
    }

private:
    int saved_ = -1;
    int held_ = -1;
};

std::optional<ConvertFailure> readPictureInput(const ConvertOptions& o, std::vector<std::uint8_t>& store,
                                               std::vector<std::uint16_t>& durations) {
    const std::string name = inputName(o);
    QByteArray bytes;
    if (o.input == "-") {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) return fail(name, "cannot be read");
        bytes = in.readAll();
    } else {
        // Regular files only, opened without waiting on what the name leads to.
        PosixFiles files;
        std::string refusal;
        const std::unique_ptr<FileSource> file = files.openForReading(o.input, refusal);
        if (!file) return fail(name, refusal);
        const auto all = readAllBytes(*file, kMaxPictureFileBytes, refusal);
        if (!all) return fail(name, refusal);
        bytes = QByteArray(reinterpret_cast<const char*>(all->data()), static_cast<qsizetype>(all->size()));
    }
    std::string refusal;
    HeldStandardError held;
    std::optional<PictureFrames> frames = picturesToFrames(bytes, o, refusal);
    // The decoding library's own words say more than Qt's summary.
    if (const std::string libraryWords = held.release(); !frames && !libraryWords.empty()) {
        const std::string summary = "is not a picture Qt can read (";
        if (refusal.rfind(summary, 0) == 0) refusal = summary + libraryWords + ")";
    }
    if (!frames) return fail(name, refusal);
    store = std::move(frames->cells);
    durations = std::move(frames->durations);
    // --fps stands for the frames without a duration both ways: a delay that
    // is the rate's gives none, so a file without durations comes back the same.
    const int rateDelay = gifDelayCentiseconds(o.fps);
    for (std::uint16_t& d : durations)
        if (d != 0 && gifDelayOfDuration(d) == rateDelay) d = 0;
    return std::nullopt;
}

// ---- text in ----------------------------------------------------------------

// The first character of `text` that neither the font nor any font Qt
// falls back on can draw (it would come out as an empty box, or as
// nothing), as "U+XXXX (c)"; spaces, controls and marks that only shape
// others are not asked about.
std::optional<std::string> characterWithoutGlyph(const QString& text, const QFont& font) {
    std::set<char32_t> asked;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Separator_Space || category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || !asked.insert(c).second) {
            continue;
        }
        QTextLayout layout(QString::fromUcs4(&c, 1), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool drawn = false, missing = false;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (const quint32 glyph : run.glyphIndexes()) (glyph == 0 ? missing : drawn) = true;
        }
        if (drawn && !missing) continue;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return std::string(code) + " (" + QString::fromUcs4(&c, 1).toStdString() + ")";
    }
    return std::nullopt;
}

std::optional<ConvertFailure> readTextInput(const ConvertOptions& o, std::vector<std::uint8_t>& store) {
    const std::string name = "--text";
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(o.text->data(), static_cast<qsizetype>(o.text->size())));
    if (decoder.hasError()) return fail(name, "the text is not UTF-8");
    QFont font;
    if (o.font.empty()) {
        font = QFont(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setBold(true);
    } else {
        const QString family = QString::fromStdString(o.font);
        if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
            return fail(name, "the font '" + o.font + "' is not installed (fc-list shows those that are)");
        }
        font = QFont(family);
    }
    font.setStyleStrategy(QFont::NoAntialias);
    // The largest size whose lines still fit the 16 rows.
    int size = 4;
    for (int p = 4; p <= 64; ++p) {
        font.setPixelSize(p);
        if (QFontMetrics(font).height() > kSide) break;
        size = p;
    }
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    // A character the font has no glyph for would be drawn as an empty box
    // or as nothing at all: said instead.
    if (const auto missing = characterWithoutGlyph(text, font)) {
        return fail(name, "no installed font has a glyph for " + *missing + "; fc-list shows the fonts");
    }
    const int advance = metrics.horizontalAdvance(text);
    // A margin on both sides keeps a glyph's overhang; the blank columns are
    // trimmed again when the text is scrolled.
    const int margin = kSide;
    if (advance > kMaxTextColumns) return fail(name, "the text is too long (more than 100000 columns)");
    const int width = advance + 2 * margin;
    QImage strip(width, kSide, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, metrics.ascent()), text);
    painter.end();
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(width) * kSide, 0);
    for (int y = 0; y < kSide; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(strip.constScanLine(y));
        for (int x = 0; x < width; ++x) cells[static_cast<std::size_t>(y) * width + x] = lightsCell(line[x], LitBy::Dark);
    }
    // Right-to-left text starts at its right end, so it comes in from the
    // left and moves right: read in its own order.
    const ScrollDirection direction = text.isRightToLeft() ? ScrollDirection::Rightwards : ScrollDirection::Leftwards;
    store = scrollText(cells, width, o.step, direction);
    if (store.empty()) return fail(name, "the text draws nothing");
    return std::nullopt;
}

// ---- .led and C out ---------------------------------------------------------

std::optional<ConvertFailure> finish(const ConvertOptions& o, OutputFile& out) {
    std::string reason;
    if (!out.commit(reason)) return fail(outputName(o), reason);
    return std::nullopt;
}

std::optional<ConvertFailure> writeLedOutput(const ConvertOptions& o, const std::vector<std::uint8_t>& store,
                                             const std::vector<std::uint16_t>& durations, OutputFile& out) {
    // The editor's own writer, so the file is byte for byte what Save writes.
    writeLedFile(out, store, &durations);
    return finish(o, out);
}

std::optional<ConvertFailure> writeCOutput(const ConvertOptions& o, const std::vector<std::uint8_t>& store,
                                           const std::vector<std::uint16_t>& durations, OutputFile& out) {
    CArrayLayout layout{o.name, o.to == FileFormat::H, o.order, o.bitOrder, frameMilliseconds(o.fps), {}};
    const std::size_t frames = frameCount(store);
    // Frames that show for different times get an array of their times.
    std::vector<int> times(frames, layout.frameMs);
    for (std::size_t f = 0; f < frames && f < durations.size(); ++f)
        if (durations[f] != 0) times[f] = durations[f];
    if (std::adjacent_find(times.begin(), times.end(), std::not_equal_to<>()) != times.end()) {
        layout.frameTimes = std::move(times);
    } else if (!times.empty()) {
        layout.frameMs = times.front();
    }
    const std::string opening = cArrayOpening(layout, static_cast<std::int64_t>(frames));
    out.write(opening.data(), opening.size());
    constexpr std::size_t kFramesPerChunk = kChunkBytes / kCArrayFrameBytes;
    std::vector<char> chunk(kFramesPerChunk * kCArrayFrameBytes);
    for (std::size_t f = 0; f < frames;) {
        std::size_t used = 0;
        for (std::size_t n = 0; n < kFramesPerChunk && f < frames; ++n, ++f) {
            used += cArrayFrame(store.data() + f * kCells, static_cast<std::int64_t>(f), layout, chunk.data() + used);
        }
        if (!out.write(chunk.data(), used)) break;
    }
    const std::string closing = cArrayClosing(layout);
    out.write(closing.data(), closing.size());
    return finish(o, out);
}

// ---- .fseq out --------------------------------------------------------------

std::optional<ConvertFailure> writeFseqOutput(const ConvertOptions& o, const std::vector<std::uint8_t>& store,
                                              const std::vector<std::uint16_t>& durations, OutputFile& out) {
    // Sequencers put the time of writing, in microseconds, as the id.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto id = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    std::string why;
    const bool written = writeFseq(o, store, id, [&](const std::uint8_t* data, std::size_t size) {
        return out.write(data, size);
    }, why, &durations);
    if (!written) {
        if (const std::string error = out.writeError(); !error.empty()) return fail(outputName(o), error);
        return fail(outputName(o), why);
    }
    return finish(o, out);
}

// ---- GIF out ----------------------------------------------------------------

int gifOutput(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<OutputFile*>(gif->UserData);
    return out->write(data, static_cast<std::size_t>(length)) ? length : 0;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

// Threads that are joined however the function that started them ends.
struct Crew {
    std::vector<std::thread> threads;
    Crew() = default;
    Crew(Crew&&) = default;
    Crew& operator=(Crew&& other) {
        join();
        threads = std::move(other.threads);
        return *this;
    }
    ~Crew() { join(); }
    void join() {
        for (std::thread& t : threads) {
            if (t.joinable()) t.join();
        }
    }
};

// The smallest rectangle of cells in which two frames differ; empty when equal.
PixelRect changedCells(const std::uint8_t* before, const std::uint8_t* now) {
    int left = kSide, right = -1, top = kSide, bottom = -1;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            if ((before[r * kSide + c] == 1) == (now[r * kSide + c] == 1)) continue;
            left = std::min(left, c);
            right = std::max(right, c);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

std::optional<ConvertFailure> writeGifOutput(const ConvertOptions& o, const std::vector<std::uint8_t>& store,
                                             const std::vector<std::uint16_t>& durations, OutputFile& out) {
    const std::string name = outputName(o);
    const FramePainter painter(o.style, o.scale, o.on, o.off);
    const int side = painter.side();
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, gifOutput, &error));
    if (!gif) return fail(name, std::string("cannot be written: ") + GifErrorString(error));
    auto gifFailed = [&]() {
        // The file's own reason (a full disk, a size limit) says more than giflib's.
        if (const std::string why = out.writeError(); !why.empty()) return fail(name, why);
        return fail(name, std::string("cannot be written: ") + GifErrorString(gif->Error));
    };
    int mapSize = 2;
    while (mapSize < static_cast<int>(painter.palette().size())) mapSize *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(mapSize), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < painter.palette().size(); ++i) {
        const std::uint32_t c = painter.palette()[i];
        colours[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                  static_cast<GifByteType>(c)};
    }
    ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
    if (!map) return fail(name, "cannot be written: out of memory");
    EGifSetGifVersion(gif.get(), true);
    const int screen = EGifPutScreenDesc(gif.get(), side, side, 8, 0, map);
    GifFreeMapObject(map);
    if (screen != GIF_OK) return gifFailed();
    // Loops for ever: the NETSCAPE2.0 application extension, count 0.
    static const GifByteType kLoopForEver[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), 3, kLoopForEver) != GIF_OK || EGifPutExtensionTrailer(gif.get()) != GIF_OK) {
        return gifFailed();
    }
    // Each frame's delay: its own duration, else the rate's.
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    const int rateDelay = gifDelayCentiseconds(o.fps);
    auto extensionOf = [&](std::size_t frame, GifByteType* extension) {
        const std::uint16_t own = frame < durations.size() ? durations[frame] : 0;
        control.DelayTime = own != 0 ? gifDelayOfDuration(own) : rateDelay;
        return EGifGCBToExtension(&control, extension);
    };

    // The code size giflib writes for the screen's colour map: its bits, at least 2.
    int codeSize = 2;
    while ((1 << codeSize) < mapSize) ++codeSize;

    // Each image of a GIF is compressed on its own, so a batch of frames is
    // drawn and compressed by a few threads at once; giflib then writes them
    // in order. The file is the same whatever the number of threads.
    struct Encoded {
        PixelRect rect;                    // in pixels
        std::vector<std::uint8_t> blocks;  // the compressed image data
    };
    struct Worker {
        GifLzwEncoder encoder;
        std::vector<std::uint8_t> pixels;
    };
    const std::size_t frames = frameCount(store);
    const std::size_t stride = static_cast<std::size_t>(side);
    const int scale = side / kSide;
    constexpr std::size_t kBatch = 512;
    const unsigned threads = frames < 64 ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<Worker> workers;
    for (unsigned t = 0; t < threads; ++t) workers.push_back({GifLzwEncoder(codeSize), std::vector<std::uint8_t>(stride * stride)});
    std::vector<Encoded> batch(std::min(kBatch, frames));
    auto encode = [&](Worker& worker, std::size_t f, Encoded& encoded) {
        const std::uint8_t* cells = store.data() + f * kCells;
        // Each frame after the first carries only the cells that changed;
        // every reader keeps what the previous frames left (disposal: none).
        PixelRect cellsRect{0, 0, kSide, kSide};
        if (f > 0) {
            cellsRect = changedCells(cells - kCells, cells);
            if (cellsRect.width == 0) cellsRect = {0, 0, 1, 1};
        }
        painter.paint(cells, worker.pixels.data(), stride, cellsRect);
        encoded.rect = {cellsRect.x * scale, cellsRect.y * scale, cellsRect.width * scale, cellsRect.height * scale};
        const PixelRect& r = encoded.rect;
        worker.encoder.begin();
        for (int row = r.y; row < r.y + r.height; ++row) {
            worker.encoder.add(worker.pixels.data() + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(r.x),
                               static_cast<std::size_t>(r.width));
        }
        encoded.blocks.clear();
        worker.encoder.finish(encoded.blocks);
    };
    // While giflib writes one batch, the workers compress the next.
    std::atomic<bool> outOfMemory{false};
    std::vector<Encoded> batches[2] = {batch, batch};
    auto launch = [&](std::size_t start, std::vector<Encoded>& into) {
        Crew crew;
        const std::size_t count = std::min(kBatch, frames - start);
        for (unsigned t = 0; t < threads; ++t) {
            crew.threads.emplace_back([&, t, start, count] {
                try {
                    for (std::size_t i = t; i < count; i += threads) encode(workers[t], start + i, into[i]);
                } catch (const std::bad_alloc&) {
                    outOfMemory = true;
                }
            });
        }
        return crew;
    };
    launch(0, batches[0]).join();
    for (std::size_t start = 0, k = 0; start < frames; start += kBatch, k ^= 1) {
        Crew next;
        if (start + kBatch < frames) next = launch(start + kBatch, batches[k ^ 1]);
        if (outOfMemory) return fail(name, "cannot be written: out of memory");
        const std::size_t count = std::min(kBatch, frames - start);
        for (std::size_t i = 0; i < count; ++i) {
            const Encoded& e = batches[k][i];
            GifByteType extension[4];
            const std::size_t extensionSize = extensionOf(start + i, extension);
            if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionSize), extension) != GIF_OK ||
                EGifPutImageDesc(gif.get(), e.rect.x, e.rect.y, e.rect.width, e.rect.height, false, nullptr) != GIF_OK) {
                return gifFailed();
            }
            for (std::size_t at = 0; at < e.blocks.size(); at += e.blocks[at] + 1u) {
                if (EGifPutCodeNext(gif.get(), e.blocks.data() + at) != GIF_OK) return gifFailed();
            }
            if (EGifPutCodeNext(gif.get(), nullptr) != GIF_OK) return gifFailed();
        }
        next.join();
    }
    if (outOfMemory) return fail(name, "cannot be written: out of memory");
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) != GIF_OK) {
        if (const std::string why = out.writeError(); !why.empty()) return fail(name, why);
        return fail(name, std::string("cannot be written: ") + GifErrorString(error));
    }
    return finish(o, out);
}

// ---- PNG out ----------------------------------------------------------------

std::optional<ConvertFailure> writePngOutput(const ConvertOptions& o, const std::vector<std::uint8_t>& store,
                                             const std::vector<std::uint16_t>&, OutputFile& out) {
    const std::string name = outputName(o);
    const FramePainter painter(o.style, o.scale, o.on, o.off);
    const qint64 side = painter.side();
    const qint64 frames = static_cast<qint64>(frameCount(store));
    const qint64 columns = std::min<qint64>(sheetColumns(frames, o.columns), frames);
    const qint64 rows = (frames + columns - 1) / columns;
    if (side * columns * side * rows > kMaxSheetBytes || side * columns > 1 << 20 || side * rows > 1 << 20) {
        return fail(name, "the sheet would be " + std::to_string(side * columns) + " x " + std::to_string(side * rows) +
                              " pixels, too large (use --columns or a smaller --scale)");
    }
    QImage sheet(static_cast<int>(side * columns), static_cast<int>(side * rows), QImage::Format_Indexed8);
    if (sheet.isNull()) return fail(name, "the sheet is too large for memory");
    QList<QRgb> table;
    for (const std::uint32_t c : painter.palette()) table.push_back(0xFF000000u | c);
    sheet.setColorTable(table);
    // Tiles beyond the last frame show dark cells; the Frames text says where the frames end.
    const std::vector<std::uint8_t> dark(kCells, 0);
    for (qint64 t = 0; t < columns * rows; ++t) {
        const std::uint8_t* cells = t < frames ? store.data() + static_cast<std::size_t>(t) * kCells : dark.data();
        std::uint8_t* at = sheet.scanLine(static_cast<int>(t / columns * side)) + t % columns * side;
        painter.paint(cells, at, static_cast<std::size_t>(sheet.bytesPerLine()));
    }
    sheet.setText(QStringLiteral("Frames"), QString::number(frames));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(sheet)) return fail(name, "cannot be encoded: " + writer.errorString().toStdString());
    out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return finish(o, out);
}

}  // namespace

std::optional<ConvertFailure> readFrames(const ConvertOptions& options, std::vector<std::uint8_t>& store,
                                         std::vector<std::uint16_t>* durations) {
    store.clear();
    std::vector<std::uint16_t> own;
    std::optional<ConvertFailure> failure;
    if (options.text) failure = readTextInput(options, store);
    else if (options.from == FileFormat::Led) failure = readLedInput(options, store, own);
    else if (options.from == FileFormat::Fseq) failure = readFseqInput(options, store, own);
    else failure = readPictureInput(options, store, own);
    if (durations) {
        // One per frame; a scrolling text's frames have none.
        own.resize(frameCount(store), 0);
        *durations = std::move(own);
    }
    return failure;
}

std::optional<ConvertFailure> writeFrames(const ConvertOptions& options, const std::vector<std::uint8_t>& store,
                                          const std::vector<std::uint16_t>* durations) {
    if (frameCount(store) == 0) return fail(outputName(options), "there are no frames to write");
    const std::vector<std::uint16_t> none;
    const std::vector<std::uint16_t>& times = durations ? *durations : none;
    const auto writeTo = [&](OutputFile& out) -> std::optional<ConvertFailure> {
        switch (options.to) {
        case FileFormat::Led: return writeLedOutput(options, store, times, out);
        case FileFormat::Gif: return writeGifOutput(options, store, times, out);
        case FileFormat::Png: return writePngOutput(options, store, times, out);
        case FileFormat::H:
        case FileFormat::C: return writeCOutput(options, store, times, out);
        case FileFormat::Fseq: return writeFseqOutput(options, store, times, out);
        default: return fail(outputName(options), "cannot write that format");
        }
    };
    if (options.output == "-") {
        OutputFile out(stdout);
        return writeTo(out);
    }
    // Replaced as Save replaces a file: regular files only, nothing left
    // behind by a failure or a kill, the old file's owner and mode kept.
    PosixFiles files;
    std::optional<ConvertFailure> failure;
    std::string refusal;
    const bool replaced = files.replaceFile(options.output, [&](FileSink& sink) {
        OutputFile out(sink);
        failure = writeTo(out);
        return !failure;
    }, refusal);
    if (failure) return failure;
    if (!replaced) return fail(outputName(options), refusal);
    return std::nullopt;
}

std::optional<ConvertFailure> runConversion(const ConvertOptions& options) {
    // Replacing the input with its own conversion would destroy it: refused
    // before anything is read, whatever name (a link, another path) leads there.
    if (!options.text && options.input != "-" && options.output != "-") {
        struct stat in {}, out {};
        if (::stat(options.input.c_str(), &in) == 0 && ::stat(options.output.c_str(), &out) == 0 &&
            in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            return fail(outputName(options), "is the input file; name another output");
        }
    }
    std::vector<std::uint8_t> store;
    std::vector<std::uint16_t> durations;
    if (auto failure = readFrames(options, store, &durations)) return failure;
    return writeFrames(options, store, &durations);
}

}  // namespace lampgrid

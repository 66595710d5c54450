/*
 * Turns an .fseq light sequence into frames of cells and back. Reading pushes the input, in pieces
 * of whatever length, through a decoder that collects one unit at a time (the header's start, the
 * whole header, then single frames or compressed blocks) and names the next unit once one is
 * complete, so the input is never rewound and a pipe works as well as a file. Writing stretches
 * the pictures over equal time steps and lets compressed blocks be packed on several threads. Both
 * directions share the pixel table of the wiring and the same limit on frames.
 */
#include "convert/fseq_file.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "conversion/c_array.h"
#include "conversion/fseq_layout.h"
#include "grid/grid.h"
#include "outputs/pixel_map.h"

namespace lampgrid {

namespace {

constexpr std::uint32_t kModelChannels = outputs::kRgbBytes;
// Beyond these a sequence is refused rather than let one file take the machine.
constexpr std::uint64_t kMaxFrameChannels = std::uint64_t{1} << 26;
// Also keeps a block's plain size within zlib's 32-bit uInt, to which inflateExactly casts it.
constexpr std::uint64_t kMaxBlockBytes = std::uint64_t{1} << 30;
// Checked on reading and on writing, so writeFseq makes no sequence too long for readFseq; it also
// lets the frame count fit in 32 bits.
constexpr std::uint64_t kMaxFrames = std::uint64_t{1} << 22;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

struct ZstdContext {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

// Inflates a zlib (or gzip) stream into exactly `out.size()` bytes.
bool inflateExactly(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out, std::string& why) {
    z_stream z{};
    // 15 is the largest window; adding 32 makes zlib detect a zlib or a gzip header by itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK) {
        why = "zlib cannot start";
        return false;
    }
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int result = Z_OK;
    while (result == Z_OK) result = inflate(&z, Z_FINISH);
    // Both tests are needed: a stream can end properly and still have filled only part of `out`.
    const bool whole = result == Z_STREAM_END && z.total_out == out.size();
    if (!whole) {
        // Z_BUF_ERROR means that either the output is full or the input ran out before the
        // stream's end. z.msg can be null, hence the fallback text.
        why = result == Z_STREAM_END || result == Z_BUF_ERROR ? "holds another number of bytes than its frames need"
                                                              : std::string("zlib: ") + (z.msg ? z.msg : "damaged data");
    }
    inflateEnd(&z);
    return whole;
}

// Takes the file's bytes in order and turns them into frames.
class FseqDecoder {
public:
    // Keeps a reference to the options, which must outlive the decoder.
    FseqDecoder(const ConvertOptions& o, std::uint64_t fileSize)
        : o_(o), fileSize_(fileSize), pixels_(outputs::pixelTable(o.wiring)) {}

    // False once the file is refused; error() says why.
    bool take(const std::uint8_t* data, std::size_t size) {
        // Bytes after the last frame are ignored and still count as success, so a caller reads on
        // to the end of its input.
        while (size > 0 && !failed_ && !done_) {
            // Steps over bytes between units, such as a gap between the header and the first
            // frame. Skipping only goes forward: a unit must not start before pos_.
            if (pos_ < unitStart_) {
                const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(unitStart_ - pos_, size));
                pos_ += skip;
                data += skip;
                size -= skip;
                continue;
            }
            // Counts what the unit already holds. With 6 bytes in and a header of 32, the next
            // want is 26, however the input is cut into pieces.
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(unitSize_ - unit_.size(), size));
            unit_.insert(unit_.end(), data, data + want);
            pos_ += want;
            data += want;
            size -= want;
            // completeUnit must ask for another unit or set done_ or failed_; otherwise the loop
            // would hand it the same full unit again.
            if (unit_.size() == unitSize_) completeUnit();
        }
        return !failed_;
    }

    // To be called once the input has ended: only here does a file that stops too early become an
    // error. Whether header_ is set tells which part was cut.
    bool finish() {
        if (failed_) return false;
        if (!done_) return refuse(header_ ? "is cut short in its frames" : "is cut short in its header");
        return true;
    }

    const std::string& error() const { return error_; }
    FseqRead& result() { return read_; }

private:
    bool refuse(std::string why) {
        // The first reason stands; a later refusal doesn't replace it.
        if (!failed_) error_ = std::move(why);
        failed_ = true;
        return false;
    }

    // Empties unit_, so bytes that are still needed must be moved out before the call.
    void expect(std::uint64_t start, std::uint64_t size) {
        unitStart_ = start;
        unitSize_ = size;
        unit_.clear();
    }

    void completeUnit() {
        if (!header_) {
            headUnit();
        } else if (header_->compression == FseqCompression::None) {
            addFrame(unit_.data());
            // Uncompressed frames lie back to back, so the next one starts at pos_; the span gave
            // only the first one's place.
            if (++frame_ == header_->frames) done_ = true;
            else expect(pos_, header_->channels);
        } else {
            blockUnit();
        }
    }

    void headUnit() {
        // The size tells the two header units apart: the second is never below the 28 fixed bytes,
        // so 6 can only be the first.
        if (unitSize_ == 6) {
            const auto offset = fseqDataOffset(unit_);
            if (!offset) {
                refuse("is not an .fseq sequence");
                return;
            }
            // The rest of the header; 6 bytes are in, and the data offset
            // of a version 1 file may be its fixed 28.
            std::vector<std::uint8_t> start = std::move(unit_);
            expect(0, std::max<std::uint64_t>(*offset, kFseqV1FixedBytes));
            unit_ = std::move(start);
            return;
        }
        ParsedFseq parsed = parseFseqHeader(unit_);
        if (!parsed.header) {
            refuse(parsed.error);
            return;
        }
        FseqHeader& h = *parsed.header;
        if (h.channels > kMaxFrameChannels) {
            refuse("has " + std::to_string(h.channels) + " channels a frame, too many");
            return;
        }
        if (h.frames > kMaxFrames) {
            refuse("has " + std::to_string(h.frames) + " frames, too many");
            return;
        }
        // The option counts channels from 1, the frame's offsets from 0: --channel 1 gives 0.
        const auto pieces = fseqModelPieces(h, o_.channel - 1, kModelChannels);
        if (!pieces) {
            refuse("does not hold channels " + std::to_string(o_.channel) + " to " +
                   std::to_string(o_.channel + kModelChannels - 1) + " (it has " + std::to_string(h.channels) +
                   " channels a frame" + (h.ranges.empty() ? "" : " in sparse ranges") + "; choose with --channel)");
            return;
        }
        pieces_ = *pieces;
        std::string why;
        const auto spans = fseqSpans(h, fileSize_, why);
        if (!spans) {
            refuse(why);
            return;
        }
        spans_ = *spans;
        read_.stepMs = h.stepMs;
        if (auto media = fseqVariableText(h, "mf")) read_.media = *media;
        try {
            // Reserving all at once lets a shortage of memory be refused here, before any frame is
            // decoded, and spares addFrame from moving the cells as they grow. At the frame limit
            // this is 2^22 frames of 256 cells, 2^30 bytes.
            read_.cells.reserve(static_cast<std::size_t>(h.frames) * kCells);
        } catch (const std::bad_alloc&) {
            refuse("there is not enough memory for its frames");
            return;
        }
        // Set only after the checks above, because completeUnit takes a header_ that is present to
        // mean that frames or blocks follow. `h` is moved from here on.
        header_ = std::move(h);
        if (header_->compression == FseqCompression::None) expect(spans_[0].offset, header_->channels);
        else nextBlock();
    }

    void nextBlock() {
        // With the blocks used up, their frames must add up to the header's count: blocks holding
        // 90 of 100 frames are refused.
        if (span_ == spans_.size()) {
            done_ = frame_ == header_->frames;
            if (!done_) refuse("is cut short in its frames");
            return;
        }
        expect(spans_[span_].offset, spans_[span_].bytes);
    }

    void blockUnit() {
        const FseqSpan& s = spans_[span_];
        // Multiplied in 64 bits, so a huge frame count from the file can't wrap around and slip
        // under the limit.
        const std::uint64_t bytes = std::uint64_t{s.frames} * header_->channels;
        const std::string where = "block " + std::to_string(span_ + 1);
        if (bytes > kMaxBlockBytes) {
            refuse(where + " would take " + std::to_string(bytes) + " bytes, too many");
            return;
        }
        plain_.resize(static_cast<std::size_t>(bytes));
        std::string why;
        if (header_->compression == FseqCompression::Zstd) {
            // Created at the first zstd block and reused for the later ones.
            if (!zstd_) zstd_.reset(ZSTD_createDCtx());
            const std::size_t got = ZSTD_decompressDCtx(zstd_.get(), plain_.data(), plain_.size(), unit_.data(), unit_.size());
            if (ZSTD_isError(got)) {
                refuse(where + " cannot be decompressed (zstd: " + ZSTD_getErrorName(got) + ")");
                return;
            }
            // Too much data is already a zstd error, as plain_ has no room for it; this catches a
            // block that holds too little.
            if (got != plain_.size()) {
                refuse(where + " holds another number of bytes than its frames need");
                return;
            }
        } else if (!inflateExactly(unit_.data(), unit_.size(), plain_, why)) {
            refuse(where + " cannot be decompressed (" + why + ")");
            return;
        }
        for (std::uint32_t f = 0; f < s.frames; ++f) addFrame(plain_.data() + std::size_t{f} * header_->channels);
        frame_ += s.frames;
        ++span_;
        // Comes last: it compares frame_ with the header's count and, through expect, discards the
        // unit just decoded.
        nextBlock();
    }

    void addFrame(const std::uint8_t* frame) {
        const std::uint8_t* model = frame + pieces_[0].frameOffset;
        // A single piece is read straight from the frame without a copy. Several, from sparse
        // ranges, are first gathered in model_ so that the pixels lie together.
        if (pieces_.size() > 1) {
            for (const FseqPiece& p : pieces_) std::memcpy(model_.data() + p.modelOffset, frame + p.frameOffset, p.count);
            model = model_.data();
        }
        const std::size_t at = read_.cells.size();
        read_.cells.resize(at + kCells);
        outputs::cellsFromRgb(model, pixels_, o_.threshold, read_.cells.data() + at);
    }

    const ConvertOptions& o_;
    std::uint64_t fileSize_;
    std::uint64_t pos_ = 0;
    std::uint64_t unitStart_ = 0;
    // The first unit: the 6 bytes from which fseqDataOffset learns where the header ends.
    std::uint64_t unitSize_ = 6;
    std::vector<std::uint8_t> unit_;
    std::vector<std::uint8_t> plain_;
    std::optional<FseqHeader> header_;
    std::vector<FseqPiece> pieces_;
    std::array<std::int16_t, kCells> pixels_;
    std::array<std::uint8_t, kModelChannels> model_{};
    std::vector<FseqSpan> spans_;
    std::size_t span_ = 0;
    // Frames finished so far, counted singly when uncompressed and by whole blocks otherwise.
    std::uint32_t frame_ = 0;
    std::unique_ptr<ZSTD_DCtx, ZstdContext> zstd_;
    FseqRead read_;
    bool failed_ = false;
    bool done_ = false;
    std::string error_;
};

}  // namespace

std::optional<FseqRead> readFseq(FileSource* file, std::FILE* stream, const ConvertOptions& options,
                                 std::string& error) {
    // A stream has no known size, so the largest value stands in and no span can lie beyond it.
    FseqDecoder decoder(options, file ? file->size() : std::numeric_limits<std::uint64_t>::max());
    if (file) {
        std::vector<char> buffer(kChunkBytes);
        std::string refusal;
        const ReadEnd end = readPieces(*file, buffer.data(), buffer.size(), [&](const char* data, std::size_t size) {
            return decoder.take(reinterpret_cast<const std::uint8_t*>(data), size);
        }, refusal);
        if (end == ReadEnd::Refused) {
            error = refusal;
            return std::nullopt;
        }
    } else {
        std::vector<std::uint8_t> buffer(kChunkBytes);
        while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stream)) {
            if (!decoder.take(buffer.data(), got)) break;
        }
        // Asked before finish(), since a read error also ends the loop and would otherwise be
        // reported as a file cut short.
        if (std::ferror(stream)) {
            error = std::string("cannot be read: ") + std::strerror(errno);
            return std::nullopt;
        }
    }
    if (!decoder.finish()) {
        error = decoder.error();
        return std::nullopt;
    }
    // result() returns a reference, so without the move all the cells would be copied.
    return std::move(decoder.result());
}

// Sets `error` for too many steps or a failed compression; when `write` returns false, `error` is
// left as it was.
bool writeFseq(const ConvertOptions& o, const std::vector<std::uint8_t>& cells, std::uint64_t id,
               const std::function<bool(const std::uint8_t*, std::size_t)>& write, std::string& error,
               const std::vector<std::uint16_t>* durations) {
    const std::size_t pictures = cells.size() / kCells;
    // Each frame lasts its own duration, or the rate's period.
    std::vector<int> frameMs(pictures, frameMilliseconds(o.fps));
    // `durations` may be shorter than the pictures; those beyond its end keep the rate's period,
    // as do those with 0.
    if (durations) {
        for (std::size_t f = 0; f < pictures && f < durations->size(); ++f)
            if ((*durations)[f] != 0) frameMs[f] = (*durations)[f];
    }
    const FseqTiming timing = fseqTimingOf(frameMs);
    std::uint64_t frames = 0;
    // A picture is repeated to fill its time: with repeats of 1 and 3, two pictures become 4
    // frames.
    for (const std::uint32_t r : timing.repeats) frames += r;
    if (frames > kMaxFrames) {
        error = "would be " + std::to_string(frames) + " steps of " + std::to_string(timing.stepMs) +
                " ms, too many for a sequence";
        return false;
    }
    FseqHeader h;
    h.channels = kModelChannels;
    h.frames = static_cast<std::uint32_t>(frames);
    h.stepMs = timing.stepMs;
    h.compression = o.compression;
    h.id = id;
    // From channel 2 on, a sparse range says where the model sits, so only its own channels are
    // stored: channel 513 gives a range starting at 512.
    if (o.channel > 1) h.ranges.push_back({o.channel - 1, kModelChannels});
    if (!o.media.empty()) h.variables.push_back(fseqTextVariable("mf", o.media));
    h.variables.push_back(fseqTextVariable("sp", "LAMPGRID"));

    // The steps in order: picture p for timing.repeats[p] steps.
    const auto pixels = outputs::pixelTable(o.wiring);
    std::vector<std::uint8_t> picture(kModelChannels);
    // Matches no picture, so the first call always paints.
    std::size_t shown = std::numeric_limits<std::size_t>::max();
    std::size_t current = 0;
    std::uint32_t left = pictures > 0 ? timing.repeats[0] : 0;
    // Ignores its argument and moves on one step per call, so it must be called once for each
    // frame, in order. With repeats of 2 and 1, calls one and two give picture 0 and the third
    // picture 1; the loop also passes over pictures with no steps. The pointer leads to the shared
    // `picture`, which a later call may repaint, so callers copy the bytes at once.
    auto frameBytes = [&](std::uint64_t) -> const std::uint8_t* {
        while (left == 0 && current + 1 < pictures) left = timing.repeats[++current];
        --left;
        const std::size_t p = current;
        if (p != shown) {
            for (std::size_t c = 0; c < kCells; ++c) {
                // A cell without a pixel in this wiring is left out.
                if (pixels[c] < 0) continue;
                const outputs::Rgb& colour = cells[p * kCells + c] == 1 ? o.wiring.on : o.wiring.off;
                std::uint8_t* at = picture.data() + 3 * static_cast<std::size_t>(pixels[c]);
                at[0] = colour.r;
                at[1] = colour.g;
                at[2] = colour.b;
            }
            shown = p;
        }
        return picture.data();
    };

    if (o.compression == FseqCompression::None) {
        const std::vector<std::uint8_t> head = buildFseqHeader(h);
        if (!write(head.data(), head.size())) return false;
        std::vector<std::uint8_t> chunk;
        chunk.reserve(kChunkBytes);
        for (std::uint64_t f = 0; f < frames; ++f) {
            const std::uint8_t* bytes = frameBytes(f);
            chunk.insert(chunk.end(), bytes, bytes + kModelChannels);
            // Flushes when another frame would not fit, and after the last one for the remainder.
            if (chunk.size() + kModelChannels > kChunkBytes || f + 1 == frames) {
                if (!write(chunk.data(), chunk.size())) return false;
                chunk.clear();
            }
        }
        return true;
    }

    // Every block is compressed before the header, which holds their lengths:
    // a batch of blocks at a time, each on a thread of its own, laid out in
    // order first. The file is the same whatever the number of threads.
    const std::vector<std::uint32_t> starts = fseqBlockStarts(h.frames, h.channels);
    // hardware_concurrency() may return 0 when the number is unknown; the clamp makes that 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::vector<std::uint8_t>> blocks(starts.size());
    std::vector<std::vector<std::uint8_t>> plain(threads);
    std::vector<std::string> failures(threads);
    // With 4 threads, 10 blocks go in batches of 4, 4 and 2.
    for (std::size_t first = 0; first < starts.size(); first += threads) {
        const std::size_t count = std::min<std::size_t>(threads, starts.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t b = first + i;
            const std::uint64_t end = b + 1 < starts.size() ? starts[b + 1] : frames;
            plain[i].clear();
            // Filled on this thread, because frameBytes keeps its place between calls and can't be
            // shared.
            for (std::uint64_t f = starts[b]; f < end; ++f) {
                const std::uint8_t* bytes = frameBytes(f);
                plain[i].insert(plain[i].end(), bytes, bytes + kModelChannels);
            }
        }
        // Needs no lock: each call touches only its own plain[i], blocks[first + i] and
        // failures[i], and none of the outer vectors changes size meanwhile. Running out of memory
        // becomes a failure text, as an exception leaving a thread would end the program.
        auto pack = [&](std::size_t i) noexcept {
          try {
            const std::vector<std::uint8_t>& from = plain[i];
            std::vector<std::uint8_t>& packed = blocks[first + i];
            if (o.compression == FseqCompression::Zstd) {
                // The bound is the worst case, so the output always fits; the spare bytes are cut
                // off afterwards.
                packed.resize(ZSTD_compressBound(from.size()));
                const std::size_t n = ZSTD_compress(packed.data(), packed.size(), from.data(), from.size(), 3);
                if (ZSTD_isError(n)) failures[i] = std::string("cannot be compressed (zstd: ") + ZSTD_getErrorName(n) + ")";
                else packed.resize(n);
            } else {
                // `n` goes in as the room available and comes back as the length used.
                uLongf n = compressBound(static_cast<uLong>(from.size()));
                packed.resize(n);
                if (compress2(packed.data(), &n, from.data(), static_cast<uLong>(from.size()), Z_BEST_SPEED) != Z_OK)
                    failures[i] = "cannot be compressed (zlib)";
                else packed.resize(n);
            }
          } catch (const std::bad_alloc&) {
            failures[i] = "cannot be written: out of memory";
          }
        };
        std::vector<std::thread> crew;
        for (std::size_t i = 1; i < count; ++i) crew.emplace_back(pack, i);
        // This thread packs the batch's first block itself, so one thread fewer is started.
        pack(0);
        // Must finish before the failures are read and before the next batch refills `plain`.
        for (std::thread& t : crew) t.join();
        for (std::size_t i = 0; i < count; ++i) {
            if (!failures[i].empty()) {
                error = failures[i];
                return false;
            }
            // The block's first frame and its packed length, added in file order.
            h.blocks.push_back({starts[first + i], static_cast<std::uint32_t>(blocks[first + i].size())});
        }
    }
    const std::vector<std::uint8_t> head = buildFseqHeader(h);
    if (!write(head.data(), head.size())) return false;
    // Same order as h.blocks, since a reader finds each block by the lengths before it.
    for (const auto& block : blocks) {
        if (!write(block.data(), block.size())) return false;
    }
    return true;
}

}  // namespace lampgrid

#include "animation/led_file.h"

#include <algorithm>
#include <memory>
#include <new>

#include "animation/led_format.h"
#include "grid/grid.h"

namespace lampgrid {

namespace {
// Pieces of the file that stay in the cache while the parser goes through
// them: measured faster than larger ones, whose bytes have left the cache
// again by the time they are parsed.
constexpr std::size_t kReadChunkBytes = std::size_t{64} << 10;
// What the writer encodes at a time before handing it to the file.
constexpr std::size_t kWriteChunkBytes = std::size_t{1} << 20;

std::string parseRefusal(const LedParser& parser, std::size_t cellCount) {
    if (parser.lines() >= cellCount) {
        return "it has more lines than the " + std::to_string(cellCount) + " cells its length gives";
    }
    return "line " + std::to_string(parser.lines() + 1) + " holds no value from 0 to 255";
}
}  // namespace

std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal,
                                                     std::optional<std::size_t>* badLine) {
    const std::uint64_t length = file.size();
    const std::int32_t frames = ledFrameCount(length);
    if (frames == 0) {
        refusal = length < kLedFrameBytes ? "it is shorter than one frame (" + std::to_string(kLedFrameBytes) + " bytes)"
                                          : "it holds more frames than the store may take";
        return std::nullopt;
    }
    try {
        // Room to spare, so that the first frames added after a Load do not
        // copy the whole store.
        std::vector<std::uint8_t> cells;
        cells.reserve(storeCapacityFor(kCells * static_cast<std::size_t>(frames)));
        cells.resize(kCells * static_cast<std::size_t>(frames), 0);
        const auto chunk = std::make_unique<char[]>(kReadChunkBytes);
        LedParser parser(cells.data(), cells.size());
        const ReadEnd end = readPieces(file, chunk.get(), kReadChunkBytes, [&](const char* data, std::size_t size) {
            return parser.feed(data, size);
        }, refusal);
        if (end == ReadEnd::Refused) return std::nullopt;
        if (end == ReadEnd::Stopped || !parser.finish()) {
            refusal = parseRefusal(parser, cells.size());
            if (badLine && parser.lines() < cells.size()) *badLine = parser.lines();
            return std::nullopt;
        }
        return cells;
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory for its frames";
        return std::nullopt;
    }
}

std::string ledLineText(FileSource& file, std::size_t index, std::size_t limit) {
    std::string text;
    std::size_t line = 0;
    bool afterCr = false;
    char buffer[4096];
    std::string ignored;
    readPieces(file, buffer, sizeof buffer, [&](const char* data, std::size_t size) {
        for (const char* p = data; p != data + size; ++p) {
            const char c = *p;
            if (afterCr && c == '\n') {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (afterCr) {
                if (line++ == index) return false;
                continue;
            }
            if (line != index) continue;
            if (text.size() == limit) {
                text += "...";
                return false;
            }
            const unsigned char u = static_cast<unsigned char>(c);
            text += u < 0x20 || u == 0x7F ? '?' : c;
        }
        return true;
    }, ignored);
    return text;
}

bool writeLedFile(FileSink& sink, const std::vector<std::uint8_t>& cells) {
    constexpr std::size_t kCellsPerChunk = kWriteChunkBytes / kLedMaxLineBytes;
    try {
        const auto chunk = std::make_unique<char[]>(kCellsPerChunk * kLedMaxLineBytes + 1);
        for (std::size_t at = 0; at < cells.size(); at += kCellsPerChunk) {
            const std::size_t count = std::min(kCellsPerChunk, cells.size() - at);
            const std::size_t bytes = encodeLed(cells.data() + at, count, chunk.get());
            if (!sink.write(chunk.get(), bytes)) return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace lampgrid

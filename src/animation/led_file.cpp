#include "animation/led_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <system_error>

#include "animation/led_format.h"
#include "grid/grid.h"

namespace lampgrid {

namespace fs = std::filesystem;

namespace {
// Pieces of the file that stay in the cache while the parser goes through
// them: measured faster than larger ones, whose bytes have left the cache
// again by the time they are parsed.
constexpr std::size_t kReadChunkBytes = std::size_t{64} << 10;
// What the writer encodes at a time before handing it to the kernel.
constexpr std::size_t kWriteChunkBytes = std::size_t{1} << 20;
}  // namespace

std::optional<std::vector<std::uint8_t>> readLedFile(const std::string& path) {
    std::error_code ec;
    // A folder opens like a file here and only fails on the first read.
    if (fs::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (!in || length < 0) return std::nullopt;
    in.seekg(0, std::ios::beg);
    const std::int32_t frames = ledFrameCount(static_cast<std::uint64_t>(length));
    if (frames == 0) return std::nullopt;
    try {
        std::vector<std::uint8_t> cells;
        cells.reserve(storeCapacityFor(256u * static_cast<std::size_t>(frames)));
        cells.resize(256u * static_cast<std::size_t>(frames), 0);
        const auto chunk = std::make_unique<char[]>(kReadChunkBytes);
        LedParser parser(cells.data(), cells.size());
        // The file is read to its end, whatever length it had when opened.
        while (in) {
            in.read(chunk.get(), static_cast<std::streamsize>(kReadChunkBytes));
            if (in.bad()) return std::nullopt;
            if (!parser.feed(chunk.get(), static_cast<std::size_t>(in.gcount()))) return std::nullopt;
        }
        if (!parser.finish()) return std::nullopt;
        return cells;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Creates a file in `folder` that did not exist before; its path in `made`.
std::FILE* createSibling(const fs::path& folder, fs::path& made) {
    for (int n = 0; n < 1000; ++n) {
        made = folder / (".lampgrid-save-" + std::to_string(n) + ".tmp");
        if (std::FILE* f = std::fopen(made.c_str(), "wbx")) return f;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool writeAll(std::FILE* f, const std::vector<std::uint8_t>& cells) {
    constexpr std::size_t kCellsPerChunk = kWriteChunkBytes / kLedMaxLineBytes;
    const auto chunk = std::make_unique<char[]>(kCellsPerChunk * kLedMaxLineBytes + 1);
    for (std::size_t at = 0; at < cells.size(); at += kCellsPerChunk) {
        const std::size_t count = std::min(kCellsPerChunk, cells.size() - at);
        const std::size_t bytes = encodeLed(cells.data() + at, count, chunk.get());
        if (std::fwrite(chunk.get(), 1, bytes, f) != bytes) return false;
    }
    return true;
}

}  // namespace

bool writeLedFile(const std::string& path, const std::vector<std::uint8_t>& cells) {
    std::error_code ec;
    fs::path target(path);
    // Saving over a link replaces the file it points to, not the link.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    fs::path temp;
    std::FILE* raw = createSibling(folder, temp);
    if (!raw) return false;
    std::unique_ptr<std::FILE, FileCloser> file(raw);
    std::setvbuf(raw, nullptr, _IONBF, 0);  // the chunks are big already

    bool ok = false;
    try {
        ok = writeAll(raw, cells);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = std::fflush(raw) == 0 && ok;
    ok = std::fclose(file.release()) == 0 && ok;
    if (ok) {
        // The replacement keeps the access rights of the file it replaces.
        const fs::file_status old = fs::status(target, ec);
        if (!ec && fs::is_regular_file(old)) fs::permissions(temp, old.permissions(), ec);
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

}  // namespace lampgrid

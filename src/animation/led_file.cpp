#include "animation/led_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "animation/led_format.h"

namespace lampgrid {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// Line `index` (from 0) of the file as the parser splits lines, at most
// `limit` characters of it, anything unprintable shown as '?'. Read afresh,
// only once a file has been refused, so reading costs nothing for it.
std::string lineText(const std::string& path, std::size_t index, std::size_t limit = 40) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::size_t line = 0;
    bool afterCr = false;
    for (char c; in.get(c);) {
        if (afterCr && c == '\n') {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        if (afterCr) {
            if (line++ == index) break;
            continue;
        }
        if (line != index) continue;
        if (text.size() == limit) {
            text += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        text += u < 0x20 || u == 0x7F ? '?' : c;
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> refused(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readLedFile(const std::string& path, std::string* why) {
    std::error_code ec;
    // A folder opens like a file here and only fails on the first read.
    if (fs::is_directory(path, ec)) return refused(why, "is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refused(why, "cannot be opened");
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (!in || length < 0) return refused(why, "cannot be read");
    in.seekg(0, std::ios::beg);
    const std::int32_t frames = ledFrameCount(static_cast<std::uint64_t>(length));
    if (frames == 0)
        return refused(why, static_cast<std::uint64_t>(length) < kLedFrameBytes
                                ? std::to_string(length) + " bytes are less than one frame (" +
                                      std::to_string(kLedFrameBytes) + " bytes)"
                                : "too large (" + std::to_string(length) + " bytes)");
    try {
        std::vector<std::uint8_t> cells(256u * static_cast<std::size_t>(frames), 0);
        const auto chunk = std::make_unique<char[]>(kChunkBytes);
        LedParser parser(cells.data(), cells.size());
        // The file is read to its end, whatever length it had when opened.
        bool ok = true;
        while (in && ok) {
            in.read(chunk.get(), static_cast<std::streamsize>(kChunkBytes));
            if (in.bad()) return refused(why, "cannot be read");
            ok = parser.feed(chunk.get(), static_cast<std::size_t>(in.gcount()));
        }
        if (ok && parser.finish()) return cells;
        // The parser stopped on the line it could not take.
        const std::size_t bad = parser.lines();
        const std::string at = "line " + std::to_string(bad + 1) + ": ";
        if (bad >= cells.size())
            return refused(why, at + "more lines than its length holds (" + std::to_string(frames) +
                                    (frames == 1 ? " frame)" : " frames)"));
        return refused(why, at + "\"" + lineText(path, bad) + "\" is not a value from 0 to 255");
    } catch (const std::bad_alloc&) {
        return refused(why, "needs more memory than there is");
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
    constexpr std::size_t kCellsPerChunk = kChunkBytes / kLedMaxLineBytes;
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

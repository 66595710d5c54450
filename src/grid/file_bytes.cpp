#include "grid/file_bytes.h"

#include <algorithm>
#include <new>

namespace lampgrid {

ReadEnd readPieces(FileSource& file, char* buffer, std::size_t capacity,
                   const std::function<bool(const char* data, std::size_t size)>& take, std::string& refusal) {
    return readPieces(file, capacity, [buffer] { return buffer; }, take, refusal);
}

ReadEnd readPieces(FileSource& file, std::size_t capacity, const std::function<char*()>& next,
                   const std::function<bool(const char* data, std::size_t size)>& take, std::string& refusal) {
    const std::uint64_t expected = file.size();
    std::uint64_t total = 0;
    for (;;) {
        char* const buffer = next();
        const std::optional<std::size_t> got = file.read(buffer, capacity);
        if (!got) {
            refusal = "reading it failed: " + file.failure();
            return ReadEnd::Refused;
        }
        if (*got == 0) break;
        total += *got;
        if (total > expected) {
            refusal = "it grew while it was read (" + std::to_string(expected) + " bytes when opened)";
            return ReadEnd::Refused;
        }
        if (!take(buffer, *got)) return ReadEnd::Stopped;
    }
    if (total < expected) {
        refusal = "it shrank while it was read (" + std::to_string(total) + " of " + std::to_string(expected) +
                  " bytes)";
        return ReadEnd::Refused;
    }
    return ReadEnd::Whole;
}

std::optional<std::vector<std::uint8_t>> readAllBytes(FileSource& file, std::uint64_t maxBytes,
                                                      std::string& refusal) {
    if (file.size() > maxBytes) {
        refusal = "it is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    try {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(file.size()));
        // One byte of room beyond the expected length, so a file that has
        // grown shows it at once.
        std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 1u << 20)) + 1);
        const ReadEnd end = readPieces(file, buffer.data(), buffer.size(), [&](const char* data, std::size_t size) {
            bytes.insert(bytes.end(), data, data + size);
            return true;
        }, refusal);
        if (end != ReadEnd::Whole) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        refusal = "there is not enough memory to read it";
        return std::nullopt;
    }
}

}  // namespace lampgrid

// A file to read that is bytes in memory, for the tests of the readers.
// The bytes stay the caller's: they must outlive the source.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "grid/file_bytes.h"

namespace lampgrid::test {

struct MemorySource final : FileSource {
    std::string_view bytes;
    std::size_t at = 0;
    explicit MemorySource(std::string_view b) : bytes(b) {}
    std::uint64_t size() const override { return bytes.size(); }
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min(capacity, bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    }
    std::string failure() const override { return {}; }
};

}  // namespace lampgrid::test

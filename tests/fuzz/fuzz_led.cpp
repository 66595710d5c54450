// The .led reader on arbitrary bytes. As a file, the store is exactly 256
// cells a frame or nothing; and on a small store whose size the first byte
// picks, so that short inputs reach every part of the number grammar, the
// text read whole and in pieces cut where the input says must agree. As a
// file read in small pieces, the threaded reader must give what the
// sequential one gives: the store, the refusal, the bad line and the frames'
// durations.
// Nothing outside a store may be touched: the stores are heap blocks of
// their exact size and the sanitizers watch.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/led_file.h"
#include "animation/led_format.h"
#include "grid/file_bytes.h"
#include "memory_source.h"

namespace {

using lampgrid::test::MemorySource;

struct Loaded {
    std::optional<std::vector<std::uint8_t>> cells;
    std::string refusal;
    std::optional<std::size_t> badLine;
    std::vector<std::uint16_t> durations;
    bool operator==(const Loaded&) const = default;
};

Loaded load(std::string_view bytes, const lampgrid::LedReadPlan& plan) {
    MemorySource file(bytes);
    Loaded l;
    l.cells = lampgrid::readLedFile(file, l.refusal, &l.badLine, plan, &l.durations);
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const auto loaded = lampgrid::parseLed(file);
    const std::int32_t frames = lampgrid::ledFrameCount(size);
    if (frames == 0 && loaded) std::abort();
    if (loaded && loaded->size() != 256u * static_cast<std::size_t>(frames)) std::abort();
    if (size == 0) return 0;

    if (size >= lampgrid::kLedFrameBytes) {
        const lampgrid::LedReadPlan plan{1 + data[size - 1] % 23u, 1 + data[size - 1] % 3u};
        if (!(load(file, plan) == load(file, {plan.pieceBytes, 0}))) std::abort();
    }

    const std::size_t cellCount = data[0] % 32;
    const std::string_view text = file.substr(1);
    std::vector<std::uint8_t> whole(cellCount, 0);
    lampgrid::LedParser once(whole.data(), whole.size());
    const bool wholeOk = once.feed(text.data(), text.size()) && once.finish();

    std::vector<std::uint8_t> cells(cellCount, 0);
    lampgrid::LedParser parser(cells.data(), cells.size());
    bool ok = true;
    std::size_t at = 0;
    while (ok && at < text.size()) {
        const std::size_t piece = std::min<std::size_t>(1 + static_cast<std::uint8_t>(text[at]) % 7, text.size() - at);
        ok = parser.feed(text.data() + at, piece);
        at += piece;
    }
    ok = ok && parser.finish();
    if (ok != wholeOk || parser.lines() != once.lines() || cells != whole) std::abort();
    if (parser.lines() > cellCount) std::abort();
    return 0;
}

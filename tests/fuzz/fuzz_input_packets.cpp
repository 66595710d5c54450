// The network inputs on arbitrary payloads: every decoder and every kind of
// input stream takes any bytes without reading outside them, and what they
// hand back stays within the packet and the picture. The first byte picks
// the input; the rest is the payload, fed twice (a repeat is a sequence case).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "conversion/fseq_layout.h"
#include "inputs/input_packets.h"
#include "inputs/input_stream.h"
#include "inputs/input_url.h"

namespace {

const char* const kUrls[] = {
    "e131:///1", "e131:///1?channels=1", "e131:///7?channel=400&region=2,2,8,8", "artnet:///0?layout=serpentine",
    "ddp://?order=columns&threshold=1", "wled-audio://",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using namespace lampgrid::inputs;
    const std::span<const std::uint8_t> payload(data + 1, size - 1);
    Fault fault = Fault::None;
    if (auto e = decodeE131(payload, fault)) {
        if (e->levels.size() > 512 || e->levels.data() < payload.data()) std::abort();
    }
    if (auto a = decodeArtDmx(payload, fault)) {
        if (a->levels.size() > 512) std::abort();
    }
    if (auto d = decodeDdp(payload, fault)) {
        if (d->data.data() + d->data.size() > payload.data() + payload.size()) std::abort();
    }
    if (auto s = decodeSoundSync(payload, fault)) {
        if (encodeSoundSync(*s).size() != kSoundSyncBytes) std::abort();
    }
    const auto parsed = parseInputUrl(kUrls[data[0] % (sizeof(kUrls) / sizeof(kUrls[0]))]);
    if (!parsed.spec) return 0;
    InputStream stream(*parsed.spec);
    stream.feed(payload, 0);
    stream.feed(payload, 1'000'000);
    stream.expire(3'000'000'000);
    (void)stream.describe(3'000'000'000);
    // The .fseq header parser on the same bytes.
    const auto fseq = lampgrid::parseFseqHeader(payload);
    if (fseq.header) {
        std::string error;
        (void)lampgrid::fseqSpans(*fseq.header, payload.size(), error);
        (void)lampgrid::fseqModelPieces(*fseq.header, 0, 768);
    }
    return 0;
}

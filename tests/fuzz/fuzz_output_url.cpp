// Output URLs from the command line or the Outputs dialog, on arbitrary
// bytes: either a spec whose every field is in range, or one line saying
// why not; and a spec's frames have the sizes their protocols give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "outputs/output_stream.h"

// Treats the input as one output URL and aborts as soon as a result contradicts the rules checked
// here. A refused URL ends the run once its message has been checked. An accepted spec has its
// fields checked and drives an OutputStream for one frame, whose packets are then measured against
// sizes worked out separately from the spec, its pixel count and its DMX slices.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lampgrid::outputs;
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const ParsedOutput parsed = parseOutputUrl(url);
    // Equal sides mean both a spec and an error, or neither.
    if (parsed.spec.has_value() == !parsed.error.empty()) std::abort();
    if (!parsed.spec) {
        if (parsed.error.rfind("output \"", 0) != 0) std::abort();
        return 0;
    }
    const OutputSpec& spec = *parsed.spec;
    if (spec.protocol != Protocol::Serial && (spec.host.empty() || spec.port == 0)) std::abort();
    if (spec.protocol == Protocol::Serial && (spec.device.size() < 2 || spec.device[0] != '/')) std::abort();
    // The last universe counts, not just the first: with two universes, 63998 is the highest
    // start, as 63998 + 2 - 1 = 63999.
    if (spec.protocol == Protocol::E131 && (spec.universe < 1 || spec.universe + universesOf(spec) - 1 > 63999))
        std::abort();
    if (spec.protocol == Protocol::ArtNet && (spec.universe < 0 || spec.universe + universesOf(spec) - 1 > 32767))
        std::abort();

    OutputStream stream(spec, Cid{});
    ScanPicture picture;
    // The URL's own bytes double as the picture, the low bit of each lighting one cell; a short
    // input leaves the rest dark.
    for (std::size_t i = 0; i < size && i < 256; ++i)
        if (data[i] & 1) picture.set(i);
    const std::size_t pixels = static_cast<std::size_t>(pixelCount(spec.mapping));
    if (pixels < 1 || pixels > 256) std::abort();
    const std::vector<Packet> packets = stream.frame(picture);
    const std::vector<DmxSlice> slices = dmxSlices(spec);
    const bool dmx = spec.protocol == Protocol::E131 || spec.protocol == Protocol::ArtNet;
    if (dmx && packets.size() != slices.size() + (spec.sync ? 1 : 0)) std::abort();
    if (spec.priority < 0 || spec.priority > 200 || spec.sourceName.empty() || spec.sourceName.size() > 63) std::abort();
    if (spec.fps < 1 || spec.fps > 60 || spec.brightness < 0 || spec.brightness > 100) std::abort();
    // Written as a negated range so that a NaN, which fails every comparison, aborts too.
    if (!(spec.gamma >= 1.0 && spec.gamma <= 3.0)) std::abort();
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const std::size_t n = packets[i].bytes.size();
        // The sync packet comes after the data packets and has no slice, so it must be handled
        // before slices[i] is read below.
        if (dmx && i == slices.size()) {
            if (n != (spec.protocol == Protocol::E131 ? 49u : 14u)) std::abort();
            continue;
        }
        switch (spec.protocol) {
        case Protocol::Ddp: if (n != 10 + 3 * pixels) std::abort(); break;
        case Protocol::E131:
        case Protocol::ArtNet: {
            // Channels count from 1 and a packet carries every slot up to its last used one:
            // channel 400 with 3 slots gives 402.
            const std::size_t slots = static_cast<std::size_t>(slices[i].channel - 1 + slices[i].count);
            if (slots > 512) std::abort();
            // Art-Net data has an even length of at least 2, so 5 slots travel as 6 and make 24
            // bytes, while E1.31 sends exactly 5 in 131.
            const std::size_t even = std::max<std::size_t>(slots + slots % 2, 2);
            if (n != (spec.protocol == Protocol::E131 ? 126 + slots : 18 + even)) std::abort();
            break;
        }
        case Protocol::Serial:
            // The last case packs one bit per pixel, rounded up to whole bytes: 9 pixels take 2
            // bytes.
            if (n != (spec.framing == SerialFraming::Adalight ? 6 + 3 * pixels
                      : spec.framing == SerialFraming::Tpm2   ? 5 + 3 * pixels
                                                              : (pixels + 7) / 8))
                std::abort();
            break;
        }
    }
    return 0;
}

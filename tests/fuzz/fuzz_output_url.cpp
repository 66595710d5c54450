// Output URLs from the command line or the Outputs dialog, on arbitrary
// bytes: either a spec whose every field is in range, or one line saying
// why not; and a spec's frames have the sizes their protocols give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "outputs/output_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lampgrid::outputs;
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const ParsedOutput parsed = parseOutputUrl(url);
    if (parsed.spec.has_value() == !parsed.error.empty()) std::abort();
    if (!parsed.spec) {
        if (parsed.error.rfind("output \"", 0) != 0) std::abort();
        return 0;
    }
    const OutputSpec& spec = *parsed.spec;
    if (spec.protocol != Protocol::Serial && (spec.host.empty() || spec.port == 0)) std::abort();
    if (spec.protocol == Protocol::Serial && (spec.device.size() < 2 || spec.device[0] != '/')) std::abort();
    if (spec.protocol == Protocol::E131 && (spec.universe < 1 || spec.universe + universesOf(spec) - 1 > 63999))
        std::abort();
    if (spec.protocol == Protocol::ArtNet && (spec.universe < 0 || spec.universe + universesOf(spec) - 1 > 32767))
        std::abort();

    OutputStream stream(spec, Cid{});
    ScanPicture picture;
    for (std::size_t i = 0; i < size && i < 256; ++i)
        if (data[i] & 1) picture.set(i);
    for (const Packet& p : stream.frame(picture)) {
        const std::size_t n = p.bytes.size();
        switch (spec.protocol) {
        case Protocol::Ddp: if (n != 778) std::abort(); break;
        case Protocol::E131: if (n != (spec.oneChannel ? 382u : 636u) && n != 384u) std::abort(); break;
        case Protocol::ArtNet: if (n != (spec.oneChannel ? 274u : 528u) && n != 276u) std::abort(); break;
        case Protocol::Serial:
            if (n != (spec.framing == SerialFraming::Adalight ? 774u : spec.framing == SerialFraming::Tpm2 ? 773u : 32u))
                std::abort();
            break;
        }
    }
    return 0;
}

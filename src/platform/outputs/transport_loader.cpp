#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "outputs/output_stream.h"
#include "outputs/pixel_map.h"

#include "platform/modules/module_path.h"
#include "platform/outputs/transports.h"

namespace lampgrid::outputs {

namespace {

struct Module {
    std::string path;
    std::string failure;
    MakeTransportFromModule make = nullptr;
    MakeReceiverFromModule receiver = nullptr;
};

// Loaded once, by whichever sender opens first.
const Module& module() {
    static const Module loaded = [] {
        Module m;
        m.path = modulePath(kTransportsModuleFile, kTransportsModuleVariable);
        if (void* handle = openModule(m.path, m.failure)) {
            m.make = reinterpret_cast<MakeTransportFromModule>(dlsym(handle, kMakeTransportSymbol));
            if (!m.make) m.failure = "it offers no " + std::string(kMakeTransportSymbol);
            m.receiver = reinterpret_cast<MakeReceiverFromModule>(dlsym(handle, kMakeReceiverSymbol));
            if (!m.receiver && m.failure.empty()) m.failure = "it offers no " + std::string(kMakeReceiverSymbol);
        }
        return m;
    }();
    return loaded;
}

class MissingTransport final : public Transport {
public:
    explicit MissingTransport(std::string why) : why_(std::move(why)) {}
    std::string open() override { return why_; }
    std::string send(const Packet&) override { return why_; }
    bool failureIsFinal() const override { return true; }

private:
    std::string why_;
};

std::unique_ptr<Transport> make(const OutputSpec& spec, bool serial) {
    const Module& m = module();
    if (m.make) return std::unique_ptr<Transport>(m.make(spec, serial));
    return std::make_unique<MissingTransport>("the outputs' module " + m.path + " cannot be loaded: " + m.failure);
}

class MissingReceiver final : public Receiver {
public:
    explicit MissingReceiver(std::string why) : why_(std::move(why)) {}
    std::string open() override { return why_; }
    std::optional<std::size_t> receive(std::uint8_t*, std::size_t, std::string&, int) override { return std::nullopt; }

private:
    std::string why_;
};

}  // namespace

ListenPlace listenPlaceOf(const inputs::InputSpec& spec) {
    ListenPlace place;
    place.port = spec.port;
    // A dotted IPv4 address from 224 to 239 is a multicast group.
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    const bool dotted = std::sscanf(spec.address.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) == 4 && a < 256 &&
                        b < 256 && c < 256 && d < 256;
    if (dotted && a >= 224 && a <= 239) {
        place.groups.push_back(a << 24 | b << 16 | c << 8 | d);
    } else if (!spec.address.empty()) {
        place.address = spec.address;
    } else if (spec.kind == inputs::Kind::E131) {
        for (int u = 0; u < universesOf(spec.wiring); ++u)
            place.groups.push_back(e131MulticastGroup(static_cast<std::uint16_t>(spec.universe + u)));
    } else if (spec.kind == inputs::Kind::WledAudio) {
        place.groups.push_back(inputs::kWledAudioGroup);
    }
    return place;
}

std::unique_ptr<Receiver> udpReceiver(const ListenPlace& place) {
    const Module& m = module();
    if (m.receiver) return std::unique_ptr<Receiver>(m.receiver(place));
    return std::make_unique<MissingReceiver>("the outputs' module " + m.path + " cannot be loaded: " + m.failure);
}

std::unique_ptr<Transport> udpTransport(const OutputSpec& spec) { return make(spec, false); }

std::unique_ptr<Transport> serialTransport(const OutputSpec& spec) { return make(spec, true); }

}  // namespace lampgrid::outputs

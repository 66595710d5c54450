#include <dlfcn.h>

#include <string>

#include "platform/modules/module_path.h"
#include "platform/outputs/transports.h"

namespace lampgrid::outputs {

namespace {

struct Module {
    std::string path;
    std::string failure;
    MakeTransportFromModule make = nullptr;
};

// Loaded once, by whichever sender opens first.
const Module& module() {
    static const Module loaded = [] {
        Module m;
        m.path = modulePath(kTransportsModuleFile, kTransportsModuleVariable);
        if (void* handle = openModule(m.path, m.failure)) {
            m.make = reinterpret_cast<MakeTransportFromModule>(dlsym(handle, kMakeTransportSymbol));
            if (!m.make) m.failure = "it offers no " + std::string(kMakeTransportSymbol);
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

}  // namespace

std::unique_ptr<Transport> udpTransport(const OutputSpec& spec) { return make(spec, false); }

std::unique_ptr<Transport> serialTransport(const OutputSpec& spec) { return make(spec, true); }

}  // namespace lampgrid::outputs

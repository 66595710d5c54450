#include <dlfcn.h>

#include <mutex>
#include <thread>

#include "platform/linux/sound_capture.h"
#include "platform/modules/module_path.h"

namespace lampgrid {

namespace {

// The capture made when the module cannot be had: no audio library, so
// start-up says so and ends.
class AbsentSound final : public SoundCapture {
public:
    bool isPresent() override { return false; }
    bool recordInit(int) override { return false; }
    std::uint32_t recordStart(int, int) override { return 0; }
    std::int32_t lastErrorCode() override { return 1; }
    void fftData(std::uint32_t, float*) override {}
    void prepare() override {}
    std::uint64_t samplesReceived() const override { return 0; }
    void latestSamples(float* out, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) out[i] = 0.0f;
    }
    bool recording() const override { return false; }
    int reopenings() const override { return 0; }
    bool held() const override { return false; }
};

struct Module {
    std::mutex mutex;
    std::thread loader;
    bool started = false;
    void* handle = nullptr;
    std::string path;
    std::string failure;

    void load() {
        path = modulePath(kSoundModuleFile, kSoundModuleVariable);
        handle = openModule(path, failure);
    }
    // Waits for a load begun on the thread, or loads now.
    void wait() {
        std::unique_lock lock(mutex);
        if (!started) {
            started = true;
            load();
            return;
        }
        if (loader.joinable()) loader.join();
    }
    // A program that ends before its platform was made still waits for the
    // loader rather than have the libraries' statics torn down under it.
    ~Module() {
        if (loader.joinable()) loader.join();
    }
};

Module& module() {
    static Module m;
    return m;
}

}  // namespace

void startLoadingSoundModule() {
    Module& m = module();
    std::lock_guard lock(m.mutex);
    if (m.started) return;
    m.started = true;
    m.loader = std::thread([&m] { m.load(); });
}

std::unique_ptr<SoundCapture> loadSoundCapture(SoundCapture::Report report) {
    Module& m = module();
    m.wait();
    if (m.handle) {
        if (auto make = reinterpret_cast<MakeSoundCapture>(dlsym(m.handle, kMakeSoundCaptureSymbol)))
            return std::unique_ptr<SoundCapture>(make(report));
        m.failure = "it offers no " + std::string(kMakeSoundCaptureSymbol);
    }
    if (report) report("lampgrid: the sound module " + m.path + " cannot be loaded: " + m.failure);
    return std::make_unique<AbsentSound>();
}

}  // namespace lampgrid

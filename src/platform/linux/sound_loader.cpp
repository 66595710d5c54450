#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/sound_capture.h"

#if !defined(LAMPGRID_SOUND_MODULE_FROM_PROGRAM) || !defined(LAMPGRID_BUILD_TREE) || !defined(LAMPGRID_SOUND_MODULE_BUILT)
#error "the build gives the module's folder relative to the program's as installed, the build tree, and the module built there"
#endif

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

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The file named by the environment; else the one installed beside the
// program; else, for a program of the build tree (its tests), the one built
// there. An installed program never looks into a build tree, which another
// user may own.
std::string modulePath() {
    if (getauxval(AT_SECURE) == 0) {
        if (const char* named = std::getenv(kSoundModuleVariable); named && *named) return named;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        (program.parent_path() / LAMPGRID_SOUND_MODULE_FROM_PROGRAM / kSoundModuleFile).lexically_normal();
    if (isFile(installed)) return installed.string();
    const std::filesystem::path tree = LAMPGRID_BUILD_TREE;
    const auto [end, rest] = std::mismatch(tree.begin(), tree.end(), program.begin(), program.end());
    if (!error && end == tree.end()) return LAMPGRID_SOUND_MODULE_BUILT;
    return installed.string();
}

struct Module {
    std::mutex mutex;
    std::thread loader;
    bool started = false;
    void* handle = nullptr;
    std::string path;
    std::string failure;

    void load() {
        path = modulePath();
        // Local: nothing of Qt Multimedia is wanted by anyone but the module.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure = why ? why : "unknown error";
        }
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

// The sound input of the real platform, as the window and its tests use it:
// the audio library's calls and a look at the recording. The recording
// itself (Qt Multimedia and the sound server's client library, two dozen
// shared libraries) is a module loaded while the program starts, on a
// thread of its own beside the connection to the display, instead of by
// the dynamic linker before anything else can run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace lampgrid {

class SoundCapture : public AudioLib {
public:
    using Report = std::function<void(const std::string& line)>;

    // Asks for the list of inputs now, ahead of recordInit: the first
    // request connects to the sound server, which the start-up can do
    // beside other work.
    virtual void prepare() = 0;
    // How many samples have arrived so far, and the latest of them.
    virtual std::uint64_t samplesReceived() const = 0;
    virtual void latestSamples(float* out, std::size_t count) = 0;
    // Whether the recording runs now, how often it was opened again, and
    // whether it is held for want of anyone asking.
    virtual bool recording() const = 0;
    virtual int reopenings() const = 0;
    virtual bool held() const = 0;
};

// Starts loading the module on a thread; loadSoundCapture() waits for it.
void startLoadingSoundModule();

// The recording of the module. When the module or a library it needs cannot
// be loaded, one line says why, and the capture made instead reports the
// audio library as absent, as start-up expects of a missing one.
std::unique_ptr<SoundCapture> loadSoundCapture(SoundCapture::Report report);

// What the module offers: a new capture that reports through `report`.
using MakeSoundCapture = SoundCapture* (*)(const SoundCapture::Report& report);
inline constexpr const char* kMakeSoundCaptureSymbol = "lampgrid_make_sound_capture";
// The module's file, found from the program's own folder as installed.
inline constexpr const char* kSoundModuleFile = "lampgrid-sound.so";
// Names the module's file in place of the installed one (the build tree's
// tests use it); ignored for a program run with raised privileges.
inline constexpr const char* kSoundModuleVariable = "LAMPGRID_SOUND_MODULE";

}  // namespace lampgrid

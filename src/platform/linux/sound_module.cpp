// The module the real platform loads for its sound input.
#include <type_traits>

#include "platform/linux/qt_audio_capture.h"
#include "platform/linux/sound_capture.h"

extern "C" __attribute__((visibility("default"))) lampgrid::SoundCapture* lampgrid_make_sound_capture(
    const lampgrid::SoundCapture::Report& report) {
    return new lampgrid::QtAudioCapture(report);
}

// The loader looks the factory up by name: the two must agree.
static_assert(std::is_same_v<decltype(&lampgrid_make_sound_capture), lampgrid::MakeSoundCapture>);

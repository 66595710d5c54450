// Sound capture with Qt Multimedia for the spectrum show. The recording
// runs from start-up to the end of the program; the spectrum polls the
// latest 512 samples whenever its timer steps. While nothing has asked for
// samples for a while the recording is held (corked at the sound server),
// so an idle window costs neither the server nor itself a wake-up per
// fragment; the next request lets it go on, and the spectrum shows sound
// again after one fragment. When the recording breaks
// off (the sound server went away, the device was unplugged) the spectrum
// gets nothing, and the recording is opened again as soon as the device is
// back: when the list of devices changes, and every kRetryMs meanwhile.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/sample_ring.h"
#include "platform/linux/sound_capture.h"

class QAudioSource;
class QMediaDevices;

namespace lampgrid {

// The error codes this layer reports; the window shows them as numbers.
enum AudioErrorCode : std::int32_t {
    kAudioNoError = 0,
    kAudioNoInputDevice = 1,       // no recording device at all (or no sound server)
    kAudioNamedInputMissing = 2,   // LAMPGRID_AUDIO_INPUT names no device
    kAudioFormatUnsupported = 3,   // the device cannot record 16-bit samples at that rate
    kAudioNotInitialised = 4,      // recordStart without a device chosen
    kAudioStartFailed = 10,        // plus QAudio::Error: the source would not start
};

class QtAudioCapture final : public SoundCapture {
public:
    static constexpr std::uint32_t kHandle = 1;
    // How often a broken recording is tried again. Qt's PulseAudio backend
    // itself connects to a server that went away again only every 3 s, so
    // the recording comes back up to that long after the server does.
    static constexpr int kRetryMs = 250;
    // How long sound may go unasked for before the recording is held.
    static constexpr int kIdleMs = 1000;

    explicit QtAudioCapture(Report report);
    ~QtAudioCapture() override;

    void prepare() override;

    bool isPresent() override;
    bool recordInit(int device) override;
    std::uint32_t recordStart(int samplesPerSecond, int channels) override;
    std::int32_t lastErrorCode() override { return lastError_; }
    void fftData(std::uint32_t handle, float* mags) override;

    std::uint64_t samplesReceived() const override { return samplesBefore_ + ring_.total(); }
    void latestSamples(float* out, std::size_t count) override;
    bool recording() const override;
    int reopenings() const override { return reopenings_; }
    bool held() const override { return held_; }
    QString deviceDescription() const { return device_.description(); }

private:
    static const char* namedInput();
    void drain();
    // Opens and starts the source on device_; the error code, or 0.
    std::int32_t open();
    void reopenIfBroken();
    // Called on the retry timer: holds a recording nobody asked for lately.
    void holdIfUnasked();
    // Every request for samples: lets a held recording go on.
    void asked();
    QAudioDevice findDeviceAgain() const;

    Report report_;
    std::int32_t lastError_ = kAudioNoError;
    QAudioDevice device_;
    std::unique_ptr<QAudioSource> source_;
    QPointer<QIODevice> io_;
    int channels_ = 1;
    QAudioFormat format_;
    QByteArray pending_;  // bytes of a frame cut in two by a read
    SampleRing ring_;
    std::uint64_t samplesBefore_ = 0;  // in the rings of recordings given up
    int reopenings_ = 0;
    std::unique_ptr<QMediaDevices> devices_;
    QTimer retry_;
    QElapsedTimer unread_;  // since the oldest sound nobody has asked for came
    bool held_ = false;
};

}  // namespace lampgrid

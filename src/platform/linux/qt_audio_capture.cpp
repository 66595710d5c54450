#include "platform/linux/qt_audio_capture.h"

#include <dlfcn.h>

#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QStringList>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fft/windowed_fft.h"

namespace lampgrid {

namespace {

// A second of sound at the recording rate, far more than one FFT needs.
constexpr std::size_t kRingSamples = 16384;

}  // namespace

QtAudioCapture::QtAudioCapture(Report report) : report_(std::move(report)), ring_(kRingSamples) {
    retry_.setInterval(kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] {
        reopenIfBroken();
        holdIfUnasked();
    });
}

QtAudioCapture::~QtAudioCapture() {
    // Never from inside the source's own readyRead (Qt 6.4 crashes there);
    // the owner is destroyed from the top of the program, not from a slot.
    if (source_) source_->stop();
}

bool QtAudioCapture::recording() const { return source_ && source_->state() != QAudio::StoppedState; }

// Qt Multimedia records through the sound server's client library, linked
// into it: PulseAudio on Debian's Qt 6 (ALSA on builds without it). When
// neither is in the process, no recording can ever start.
bool QtAudioCapture::isPresent() {
    for (const char* library : {"libpulse.so.0", "libasound.so.2"}) {
        if (void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(handle);
            return true;
        }
    }
    return false;
}

void QtAudioCapture::prepare() { QMediaDevices::audioInputs(); }

// The device LAMPGRID_AUDIO_INPUT names, if it names one: a sound sync URL
// (wled-audio://) takes the spectrum from the network instead, and the
// recording stays on the first device.
const char* QtAudioCapture::namedInput() {
    const char* named = std::getenv("LAMPGRID_AUDIO_INPUT");
    if (!named || !*named || std::strncmp(named, "wled-audio://", 13) == 0) return nullptr;
    return named;
}

bool QtAudioCapture::recordInit(int device) {
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const char* named = namedInput();
    if (named) {
        // Qt 6.4 does not reliably report which input the desktop uses, so
        // the user may name one instead of taking the first.
        const QString wanted = QString::fromLocal8Bit(named);
        QStringList known;
        for (const QAudioDevice& d : inputs) {
            if (d.description() == wanted || QString::fromUtf8(d.id()) == wanted) {
                device_ = d;
                lastError_ = kAudioNoError;
                return true;
            }
            known << d.description();
        }
        if (report_)
            report_("lampgrid: LAMPGRID_AUDIO_INPUT names no recording device: \"" + wanted.toStdString() +
                    "\"; the devices are: " + (known.isEmpty() ? "none" : known.join(", ").toStdString()));
        lastError_ = kAudioNamedInputMissing;
        return false;
    }
    if (device < 0 || device >= inputs.size()) {
        lastError_ = kAudioNoInputDevice;
        return false;
    }
    device_ = inputs[device];
    lastError_ = kAudioNoError;
    return true;
}

std::uint32_t QtAudioCapture::recordStart(int samplesPerSecond, int channels) {
    if (device_.isNull()) {
        lastError_ = kAudioNotInitialised;
        return 0;
    }
    QAudioFormat format;
    format.setSampleRate(samplesPerSecond);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (channels < 1 || !device_.isFormatSupported(format)) {
        lastError_ = kAudioFormatUnsupported;
        return 0;
    }
    channels_ = channels;
    format_ = format;
    lastError_ = open();
    if (lastError_ != kAudioNoError) return 0;
    // From here on the recording is kept going: it is opened again
    // whenever it is found broken off.
    if (!devices_) {
        devices_ = std::make_unique<QMediaDevices>();
        QObject::connect(devices_.get(), &QMediaDevices::audioInputsChanged, &retry_, [this] { reopenIfBroken(); });
        retry_.start();
    }
    return kHandle;
}

std::int32_t QtAudioCapture::open() {
    source_ = std::make_unique<QAudioSource>(device_, format_);
    // About 20 ms of sound per delivery: the spectrum steps every 30 ms and
    // should see what was played just now, not a long buffer ago. The sound
    // server sends a recording its sound a fragment at a time, so the
    // fragment is most of the delay: with Qt's own 50 ms a tone showed in
    // the bars some 70 ms (at worst 80) after it was played, with 20 ms
    // some 37 (at worst 50); tests/platform/bench/bench_sound_latency measures it.
    source_->setBufferSize(format_.bytesForDuration(20'000));
    io_ = source_->start();
    if (!io_ || source_->error() != QAudio::NoError) {
        const std::int32_t error = kAudioStartFailed + static_cast<std::int32_t>(source_->error());
        source_.reset();
        return error;
    }
    QObject::connect(io_.data(), &QIODevice::readyRead, io_.data(), [this] { drain(); });
    return kAudioNoError;
}

// The device recorded from before, by its id; else the one named by
// LAMPGRID_AUDIO_INPUT, or the first, as at start-up.
QAudioDevice QtAudioCapture::findDeviceAgain() const {
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice& d : inputs)
        if (d.id() == device_.id()) return d;
    const char* named = namedInput();
    if (named) {
        const QString wanted = QString::fromLocal8Bit(named);
        for (const QAudioDevice& d : inputs)
            if (d.description() == wanted || QString::fromUtf8(d.id()) == wanted) return d;
        return {};
    }
    return inputs.isEmpty() ? QAudioDevice() : inputs.first();
}

// Called from the timer and the device list's signal, never from the
// source's own signals: the source is destroyed here.
void QtAudioCapture::reopenIfBroken() {
    if (recording()) return;
    const QAudioDevice device = findDeviceAgain();
    if (device.isNull() || !device.isFormatSupported(format_)) return;
    if (source_) source_->stop();
    io_ = nullptr;
    source_.reset();
    held_ = false;
    device_ = device;
    // What was recorded before the break is not shown as if it were now.
    samplesBefore_ += ring_.total();
    ring_ = SampleRing(kRingSamples);
    pending_.clear();
    if (open() == kAudioNoError) ++reopenings_;
}

void QtAudioCapture::holdIfUnasked() {
    if (held_ || !source_ || !unread_.isValid() || unread_.elapsed() < kIdleMs) return;
    const QAudio::State state = source_->state();
    if (state != QAudio::ActiveState && state != QAudio::IdleState) return;
    drain();
    source_->suspend();
    held_ = source_->state() == QAudio::SuspendedState;
}

void QtAudioCapture::asked() {
    unread_.invalidate();
    if (!held_) return;
    held_ = false;
    if (!source_ || source_->state() != QAudio::SuspendedState) return;
    source_->resume();
    // What was recorded before the hold is not shown as if it were now.
    samplesBefore_ += ring_.total();
    ring_ = SampleRing(kRingSamples);
    pending_.clear();
}

void QtAudioCapture::drain() {
    if (!io_) return;
    const int frameBytes = 2 * channels_;
    std::array<char, 4096> chunk;
    std::vector<std::int16_t> mono;
    for (;;) {
        // readAll() gives nothing on this unbuffered device; read in chunks.
        const qint64 n = io_->read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (n <= 0) break;
        pending_.append(chunk.data(), static_cast<qsizetype>(n));
        const qsizetype frames = pending_.size() / frameBytes;
        mono.resize(static_cast<std::size_t>(frames));
        for (qsizetype f = 0; f < frames; ++f) {
            std::int16_t s;
            std::memcpy(&s, pending_.constData() + f * frameBytes, sizeof s);  // first channel
            mono[static_cast<std::size_t>(f)] = s;
        }
        ring_.push(mono.data(), mono.size());
        if (!mono.empty() && !unread_.isValid()) unread_.start();
        pending_.remove(0, frames * frameBytes);
    }
}

void QtAudioCapture::latestSamples(float* out, std::size_t count) {
    asked();
    drain();
    ring_.latest(out, count);
}

void QtAudioCapture::fftData(std::uint32_t handle, float* mags) {
    if (handle != kHandle || !source_) return;
    asked();
    // A recording that has broken off (the sound server went away) delivers
    // nothing rather than the same old samples for ever.
    if (source_->state() == QAudio::StoppedState) return;
    drain();
    if (ring_.total() == 0) return;  // nothing to deliver yet
    std::array<float, kFftSize> samples;
    ring_.latest(samples.data(), samples.size());
    spectrumMagnitudes(samples.data(), mags);
}

}  // namespace lampgrid

// How long a sound takes to show in the spectrum's bars in the real window.
//
// The window runs on Qt's offscreen platform over the real platform, records
// from the sound server as the program does, and shows the spectrum ("Spectr",
// Command37) on silence. Then, again and again, a 1 kHz tone burst is played
// into the server's default output through a QAudioSink of our own; the
// latency of a burst runs from the moment its first bytes are handed to the
// server to the first step of Timer6 that lights the second cell from the
// bottom of band 5's bar (the band holding 1 kHz; the bottom cell is lit
// even in silence).
//
// Run it against the private headless server, whose default output is a null
// sink and whose default input records that sink:
//
//     eval "$(scripts/start-pulseaudio.sh)"
//     build/tests/platform/bench_sound_latency
//     pulseaudio --kill
//
// Figures: onset_p50_ms and onset_max_ms, from the first write to the bar
// (the target is 60 ms); arrival_p50_ms and arrival_max_ms, from the first
// write to the first loud sample reaching the capture's ring, which is the
// sound server's and the recording's share of it; missed, bursts that never
// showed within a second. LAMPGRID_BENCH_BURSTS sets the number of bursts
// (default 20). Without PULSE_SERVER in the environment it measures nothing.
#include <benchmark/benchmark.h>


#include <QApplication>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDir>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "bench_figures.h"
#include "app/form1.h"
#include "view/form1_window.h"
#include "platform/linux/linux_platform.h"

namespace {

using namespace lampgrid;
using namespace lampgrid::bench;

constexpr int kToneHz = 1000;
constexpr int kToneBand = 4;  // band 5, bins 41..50
constexpr int kPlayRate = 44100;
constexpr int kBurstMs = 250;
constexpr std::int64_t kMs = 1'000'000;

int burstsPerRun() { return countFromEnvironment("LAMPGRID_BENCH_BURSTS", 20); }

// Passes the timer steps on to the window and looks at the picture after
// every step of the spectrum.
class StepWatch final : public EventSink {
public:
    explicit StepWatch(Form1& form) : form_(form) {}
    void timerStep(int timer) override {
        form_.timerStep(timer);
        if (timer == 6 && onSpectrumStep) onSpectrumStep();
    }
    std::function<void()> onSpectrumStep;

private:
    Form1& form_;
};

// Runs the event loop, asleep between events, until `done` holds or the
// time is up; true when done.
bool runUntil(const std::function<bool()>& done, std::int64_t timeoutNs) {
    const std::int64_t end = monotonicNow() + timeoutNs;
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || monotonicNow() >= end) loop.quit();
    });
    check.start(1);
    loop.exec();
    return done();
}

void runFor(std::int64_t ns) {
    runUntil([] { return false; }, ns);
}

// One burst of the tone played into the default output, fed as the
// server takes it.
class Burst {
public:
    Burst() {
        QAudioFormat format;
        format.setSampleRate(kPlayRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        const int frames = kPlayRate * kBurstMs / 1000;
        pcm_.resize(static_cast<qsizetype>(frames) * 2);
        for (int n = 0; n < frames; ++n) {
            const auto s = static_cast<std::int16_t>(
                std::lround(16384.0 * std::sin(2.0 * std::numbers::pi * kToneHz * n / kPlayRate)));
            std::memcpy(pcm_.data() + 2 * n, &s, 2);
        }
        sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
        // The playback buffer is filled by the first write, so the burst
        // starts at once instead of waiting to fill the server's default two
        // seconds; it asks the server for a longer rendering latency than the
        // recording does, so the recording, as with any ordinary player,
        // sets how often the server renders.
        sink_->setBufferSize(format.bytesForDuration(200'000));
        io_ = sink_->start();
        feeder_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feeder_, &QTimer::timeout, [this] { feed(); });
    }

    bool started() const { return io_ != nullptr && sink_->error() == QAudio::NoError; }

    // Hands the first bytes to the server; returns the time just before.
    std::int64_t start() {
        const std::int64_t t0 = monotonicNow();
        feed();
        feeder_.start(5);
        return t0;
    }

    bool written() const { return offset_ >= pcm_.size(); }

private:
    void feed() {
        if (written()) {
            feeder_.stop();
            return;
        }
        const qint64 room = std::min<qint64>(sink_->bytesFree(), pcm_.size() - offset_);
        if (room <= 0) return;
        const qint64 n = io_->write(pcm_.constData() + offset_, room & ~qint64{1});
        if (n > 0) offset_ += n;
    }

    QByteArray pcm_;
    qsizetype offset_ = 0;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    QTimer feeder_;
};

void BM_ToneOnsetInTheBars(benchmark::State& state) {
    if (!std::getenv("PULSE_SERVER")) {
        state.SkipWithError("PULSE_SERVER is not set; start a server with eval \"$(scripts/start-pulseaudio.sh)\"");
        for (auto _ : state) {
        }
        return;
    }
    QTemporaryDir runtime;
    LinuxPlatform::Options options;
    options.portPath = "/nonexistent/lampgrid-bench-port";
    options.lockPath = QDir(runtime.path()).filePath(QStringLiteral("lampgrid.lock")).toStdString();
    options.report = [](const std::string&) {};
    LinuxPlatform real(options);
    Platform bundle = real.platform();
    Form1 form(bundle);
    StepWatch watch(form);
    real.setSink(&watch);
    view::Form1Window window(form);
    real.setDialogParent(&window);
    real.setSync([&window] { window.sync(); });
    form.Form_Load();
    window.sync();
    window.show();
    window.command(37)->click();

    // Whether band 5's bar shows more than its bottom cell.
    auto barRisen = [&form] { return form.controls.cell[16 * 14 + kToneBand]; };

    // The sound server renders silence in long blocks until the recording's
    // wish for short ones takes hold; start once samples flow steadily.
    SoundCapture& capture = real.audio();
    if (!runUntil([&] { return capture.samplesReceived() > 11050 / 2; }, 6000 * kMs)) {
        state.SkipWithError("nothing was recorded");
        for (auto _ : state) {
        }
        return;
    }
    runFor(300 * kMs);

    // The moment the first loud samples reach the ring, looked for between
    // the steps.
    std::optional<std::int64_t> arrived;
    std::uint64_t seenSamples = capture.samplesReceived();
    QTimer arrivalWatch;
    arrivalWatch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&arrivalWatch, &QTimer::timeout, [&] {
        std::vector<float> latest(4096);
        capture.latestSamples(latest.data(), latest.size());
        const std::uint64_t now = capture.samplesReceived();
        const std::size_t fresh = static_cast<std::size_t>(std::min<std::uint64_t>(now - seenSamples, latest.size()));
        seenSamples = now;
        if (arrived) return;
        for (std::size_t i = latest.size() - fresh; i < latest.size(); ++i)
            if (std::abs(latest[i]) > 0.05f) {
                arrived = monotonicNow();
                break;
            }
    });
    arrivalWatch.start(1);

    std::optional<std::int64_t> shown;
    int silentSteps = 0;
    watch.onSpectrumStep = [&] {
        if (barRisen()) {
            if (!shown) shown = monotonicNow();
            silentSteps = 0;
        } else {
            ++silentSteps;
        }
    };

    const int bursts = burstsPerRun();
    std::vector<std::int64_t> onsetNs;
    std::vector<std::int64_t> arrivalNs;
    int missed = 0;
    bool failed = false;
    for (auto _ : state) {
        for (int b = 0; b < bursts && !failed; ++b) {
            // Quiet first, and a start at a different point of the 30 ms
            // step each time.
            if (!runUntil([&] { return silentSteps >= 5; }, 2000 * kMs)) {
                state.SkipWithError("the bar does not fall back in silence");
                failed = true;
                break;
            }
            runFor((100 + (b * 37) % 61) * kMs);
            Burst burst;
            if (!burst.started()) {
                state.SkipWithError("cannot play into the sound server");
                failed = true;
                break;
            }
            shown.reset();
            arrived.reset();
            const std::int64_t t0 = burst.start();
            if (runUntil([&] { return shown.has_value(); }, 1000 * kMs)) {
                onsetNs.push_back(*shown - t0);
                if (arrived) arrivalNs.push_back(*arrived - t0);
            } else {
                ++missed;
            }
            runUntil([&] { return burst.written(); }, 2000 * kMs);
            silentSteps = 0;
            runFor(kBurstMs * kMs);
        }
    }
    arrivalWatch.stop();
    watch.onSpectrumStep = nullptr;

    state.counters["onset_p50_ms"] = percentile(onsetNs, 0.5) / 1e6;
    state.counters["onset_max_ms"] = percentile(onsetNs, 1.0) / 1e6;
    state.counters["onset_min_ms"] = percentile(onsetNs, 0.0) / 1e6;
    state.counters["arrival_p50_ms"] = percentile(arrivalNs, 0.5) / 1e6;
    state.counters["arrival_max_ms"] = percentile(arrivalNs, 1.0) / 1e6;
    state.counters["bursts"] = static_cast<double>(onsetNs.size());
    state.counters["missed"] = static_cast<double>(missed);
    form.Command33_Click();  // Stop
}

BENCHMARK(BM_ToneOnsetInTheBars)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

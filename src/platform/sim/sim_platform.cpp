#include "platform/sim/sim_platform.h"

#include "grid/report_line.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "platform/fft/windowed_fft.h"

namespace lampgrid::sim {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kNsPerDay = 86'400 * kNsPerSecond;
// The input is recorded at kSampleRate (grid.h), as the real capture asks for.
constexpr std::int64_t kSamplesPerSecond = kSampleRate;

// Whole seconds and the rest apart, so that t × rate cannot overflow however
// long a script waits.
// Index of the last sample recorded by time t.
std::int64_t lastSampleAt(std::int64_t t) {
    return t / kNsPerSecond * kSamplesPerSecond + t % kNsPerSecond * kSamplesPerSecond / kNsPerSecond;
}
// Index of the first sample recorded at or after time t.
std::int64_t firstSampleFrom(std::int64_t t) {
    return t / kNsPerSecond * kSamplesPerSecond + (t % kNsPerSecond * kSamplesPerSecond + kNsPerSecond - 1) / kNsPerSecond;
}
}  // namespace

std::string quoted(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': s += "\\\\"; break;
        case '"': s += "\\\""; break;
        case '\r': s += "\\r"; break;
        case '\n': s += "\\n"; break;
        default: s += c;
        }
    }
    s += '"';
    return s;
}

SimPlatform::SimPlatform(Output out) : out_(std::move(out)) { audioInputs_.push_back(AudioInput{}); }

Platform SimPlatform::platform() {
    return bundle(pictures_, files_);
}

void SimPlatform::runEventsUntil(std::int64_t t) {
    for (;;) {
        int best = -1;
        std::int64_t bestDue = std::numeric_limits<std::int64_t>::max();
        for (int n = 2; n <= kAutosaveTimer; ++n) {
            const TimerState& timer = timers_[n];
            if (timer.enabled && timer.intervalNs > 0 && timer.dueNs <= t && timer.dueNs < bestDue) {
                best = n;
                bestDue = timer.dueNs;
            }
        }
        // At equal times the timers go first, then the script.
        const bool scriptNext = script_ && script_->dueBy(t) && script_->due() < bestDue;
        if (scriptNext) {
            now_ = std::max(now_, script_->due());
            script_->runNext();
            continue;
        }
        if (best < 0) break;
        now_ = std::max(now_, bestDue);
        TimerState& timer = timers_[best];
        timer.dueNs = bestDue + timer.intervalNs;
        if (timer.dueNs < now_) timer.dueNs = now_ + timer.intervalNs;
        if (sink_) sink_->timerStep(best);
    }
    now_ = std::max(now_, t);
}

void SimPlatform::setEnabled(int timer, bool enabled) {
    if ((timer < 2 || timer > kSoundSyncTimer) && timer != kAutosaveTimer) return;
    TimerState& state = timers_[timer];
    if (enabled && !state.enabled) state.dueNs = now_ + state.intervalNs;
    state.enabled = enabled;
}

void SimPlatform::setInterval(int timer, int milliseconds) {
    if ((timer < 2 || timer > kSoundSyncTimer) && timer != kAutosaveTimer) return;
    TimerState& state = timers_[timer];
    state.intervalNs = static_cast<std::int64_t>(milliseconds) * 1'000'000;
    if (state.enabled) state.dueNs = now_ + state.intervalNs;
}

void SimPlatform::write(std::uint32_t address, std::uint8_t value) {
    portWrites_.push_back({address, value});
    if (tracePort_) out_("> " + portWriteText(portWrites_.back()));
}

std::vector<PortWrite> SimPlatform::takePortWrites() {
    std::vector<PortWrite> writes;
    writes.swap(portWrites_);
    return writes;
}

std::string SimPlatform::portWriteText(const PortWrite& w) {
    if (w.address == kDataRegister) return "D" + std::to_string(w.value);
    if (w.address == kControlRegister) return "C" + std::to_string(w.value);
    return "P" + std::to_string(w.address) + "=" + std::to_string(w.value);
}

bool SimPlatform::recordInit(int) {
    if (audioSetup_ == AudioSetup::NoInit) {
        lastError_ = audioCode_;
        return false;
    }
    return true;
}

std::uint32_t SimPlatform::recordStart(int, int) {
    if (audioSetup_ == AudioSetup::NoStart) {
        lastError_ = audioCode_;
        return 0;
    }
    return 1;
}

void SimPlatform::addAudioInput(AudioInput input) {
    input.fromSample = firstSampleFrom(now_);
    // An input given at the same moment as the last one replaces it.
    while (audioInputs_.size() > 1 && audioInputs_.back().fromSample >= input.fromSample) audioInputs_.pop_back();
    if (audioInputs_.size() == 1 && audioInputs_.back().fromSample >= input.fromSample) audioInputs_.clear();
    audioInputs_.push_back(std::move(input));
}

void SimPlatform::audioSilence() { addAudioInput(AudioInput{}); }

void SimPlatform::audioSine(double hz, double amp) {
    AudioInput input;
    input.kind = AudioInput::Sine;
    input.hz = hz;
    input.amp = amp;
    addAudioInput(std::move(input));
}

void SimPlatform::audioBins(std::map<int, float> bins) {
    AudioInput input;
    input.kind = AudioInput::Bins;
    input.bins = std::move(bins);
    addAudioInput(std::move(input));
}

double SimPlatform::sampleAt(std::int64_t n) const {
    if (n < 0) return 0.0;
    auto it = std::upper_bound(audioInputs_.begin(), audioInputs_.end(), n,
                               [](std::int64_t v, const AudioInput& in) { return v < in.fromSample; });
    if (it == audioInputs_.begin()) return 0.0;
    const AudioInput& input = *std::prev(it);
    if (input.kind != AudioInput::Sine) return 0.0;
    return input.amp * std::sin(2.0 * std::numbers::pi * input.hz * static_cast<double>(n) / kSamplesPerSecond);
}

void SimPlatform::fftData(std::uint32_t, float* mags) {
    const AudioInput& latest = audioInputs_.back();
    if (latest.kind == AudioInput::Bins) {
        for (int k = 0; k < kFftBins; ++k) mags[k] = 0.0f;
        for (const auto& [k, v] : latest.bins) mags[k] = v;
        return;
    }
    float samples[kFftSize];
    const std::int64_t last = lastSampleAt(now_);
    for (int i = 0; i < kFftSize; ++i) samples[i] = static_cast<float>(sampleAt(last - (kFftSize - 1) + i));
    spectrumMagnitudes(samples, mags);
}

void SimPlatform::setTimeOfDay(int h, int m, int s) {
    clockSetAtNs_ = now_;
    clockSetToNs_ = (static_cast<std::int64_t>(h) * 3600 + m * 60 + s) * kNsPerSecond;
}

TimeOfDay SimPlatform::localTime() {
    const std::int64_t t = (clockSetToNs_ + (now_ - clockSetAtNs_)) % kNsPerDay;
    const std::int64_t seconds = t / kNsPerSecond;
    return TimeOfDay{static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60)};
}

double SimPlatform::uniform() {
    if (!randomQueue_.empty()) {
        const double v = randomQueue_.front();
        randomQueue_.pop_front();
        return v;
    }
    return static_cast<double>(generator_() >> 11) * 0x1.0p-53;
}

FileDialogResult SimPlatform::showFileDialog(const FileDialogRequest& request) {
    out_(std::string("dialog ") + (request.kind == DialogKind::Open ? "ShowOpen " : "ShowSave ") +
         request.component + " DefaultExt=" + quoted(request.defaultExt) + " Filter=" + quoted(request.filter) +
         " FileName=" + quoted(request.fileName));
    DialogAnswer answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    switch (answer.kind) {
    case DialogAnswer::Path:
        out_("answer " + quoted(answer.path));
        return FileDialogResult{false, answer.path};
    case DialogAnswer::Empty:
        out_("answer empty");
        return FileDialogResult{false, ""};
    case DialogAnswer::Cancel:
        break;
    }
    out_("answer cancel");
    return FileDialogResult{true, ""};
}

void SimPlatform::messageBox(MessageIcon icon, const std::string& title, const std::string& text) {
    const char* name = icon == MessageIcon::Error ? "error" : icon == MessageIcon::Warning ? "warning" : "none";
    out_(std::string("msgbox icon=") + name + " title=" + quoted(title) + " text=" + quoted(text));
}

std::string SimPlatform::keptWorkFolder() { return keptWorkFolderFromEnvironment(); }

std::string SimPlatform::dateTimeStamp() {
    const TimeOfDay t = localTime();
    char text[16];
    std::snprintf(text, sizeof text, "20000101-%02d%02d%02d", t.hour, t.minute, t.second);
    return text;
}

void SimPlatform::report(const std::string& message) { std::fprintf(stderr, "%s\n", reportLine(message).c_str()); }

// The simulator's own exit status reports on the script, not on the program.
void SimPlatform::endProgram(int) {
    out_("exit");
    throw ProgramEnded{};
}

}  // namespace lampgrid::sim

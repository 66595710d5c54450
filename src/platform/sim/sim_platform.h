// The simulated platform: virtual time in whole nanoseconds, a recording
// port, scripted audio, wall clock, random draws and dialog answers, and
// message boxes that print themselves. Deterministic: nothing here looks at
// the real clock, audio device or port.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/files/posix_files.h"
#include "platform/pictures/qt_pictures.h"
#include "platform/platform.h"

namespace lampgrid::sim {

// Thrown through the window logic when the program ends; the driver catches it.
struct ProgramEnded {};

// The next user-interface event the script has to deliver. The platform asks
// it whenever it processes events; the driver implements it.
class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // Whether a command is due at or before `t` (never while blocked).
    virtual bool dueBy(std::int64_t t) const = 0;
    virtual std::int64_t due() const = 0;
    // Runs the next command (the platform has set the clock to its due time).
    virtual void runNext() = 0;
};

struct DialogAnswer {
    enum Kind { Path, Cancel, Empty } kind = Cancel;
    std::string path;
};

class SimPlatform final : public PlatformObject {
public:
    using Output = std::function<void(const std::string& line)>;

    explicit SimPlatform(Output out);

    Platform platform();
    void setSink(EventSink* sink) { sink_ = sink; }
    void setScript(ScriptSource* script) { script_ = script; }

    // Runs every event due at or before t in time order (timers by number,
    // then the script), then leaves the clock at t (or later, if a nested
    // wait went past it).
    void runEventsUntil(std::int64_t t);
    std::int64_t now() const { return now_; }

    // ---- set-up and scripted inputs ----
    enum class AudioSetup { Ok, Missing, NoInit, NoStart };
    void setAudioSetup(AudioSetup setup, std::int32_t code) { audioSetup_ = setup; audioCode_ = code; }
    void setInstanceRunning(bool running) { instanceRunning_ = running; }
    void setProgramFolder(const std::string& folder) { programFolder_ = folder; }
    void setTracePort(bool on) { tracePort_ = on; }
    void setTimeOfDay(int h, int m, int s);
    void queueRandom(double v) { randomQueue_.push_back(v); }
    void queueAnswer(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
    void audioSilence();
    void audioSine(double hz, double amp);
    void audioBins(std::map<int, float> bins);

    // Port writes since the last call.
    std::vector<PortWrite> takePortWrites();
    static std::string portWriteText(const PortWrite& w);

    // ---- PortIo ----
    void write(std::uint32_t address, std::uint8_t value) override;
    // ---- AudioLib ----
    bool isPresent() override { return audioSetup_ != AudioSetup::Missing; }
    bool recordInit(int device) override;
    std::uint32_t recordStart(int samplesPerSecond, int channels) override;
    std::int32_t lastErrorCode() override { return lastError_; }
    void fftData(std::uint32_t handle, float* mags) override;
    // ---- Clock ----
    std::int64_t monotonicNs() override { return now_; }
    TimeOfDay localTime() override;
    // ---- RandomSource ----
    double uniform() override;
    // ---- Timers ----
    void setEnabled(int timer, bool enabled) override;
    void setInterval(int timer, int milliseconds) override;
    // ---- EventLoop ----
    void processEvents() override { runEventsUntil(now_); }
    void waitUntil(std::int64_t deadlineNs) override { runEventsUntil(deadlineNs); }
    // ---- Dialogs ----
    FileDialogResult showFileDialog(const FileDialogRequest& request) override;
    void messageBox(MessageIcon icon, const std::string& title, const std::string& text) override;
    // ---- System ----
    std::string programFolder() override { return programFolder_; }
    // Reports go to standard error: standard output is the script's.
    void report(const std::string& message) override;
    void setWorkingDirectory(const std::string& folder) override { workingDirectory_ = folder; }
    bool anotherCopyRunning() override { return instanceRunning_; }
    [[noreturn]] void endProgram(int status = 0) override;
    // Real files, in the folder the environment names (the tests give one).
    std::string keptWorkFolder() override;
    // The wall clock's time of day, on a day of its own.
    std::string dateTimeStamp() override;

    // ---- Clipboard ----
    // The simulated desktop's clipboard holds no picture, unless a test puts one there.
    std::optional<std::array<std::uint32_t, kCells>> fittedPicture() override { return clipboardPicture_; }
    void setClipboardPicture(std::optional<std::array<std::uint32_t, kCells>> picture) {
        clipboardPicture_ = picture;
    }

    const std::string& workingDirectory() const { return workingDirectory_; }

private:
    struct TimerState {
        bool enabled = false;
        std::int64_t intervalNs = 1'000'000'000;
        std::int64_t dueNs = 0;
    };
    struct AudioInput {
        std::int64_t fromSample = 0;  // first sample that carries this input
        enum Kind { Silence, Sine, Bins } kind = Silence;
        double hz = 0, amp = 0;
        std::map<int, float> bins;
    };
    void addAudioInput(AudioInput input);
    double sampleAt(std::int64_t n) const;

    Output out_;
    EventSink* sink_ = nullptr;
    ScriptSource* script_ = nullptr;
    std::int64_t now_ = 0;
    TimerState timers_[kAutosaveTimer + 1];

    std::vector<PortWrite> portWrites_;
    bool tracePort_ = false;

    AudioSetup audioSetup_ = AudioSetup::Ok;
    std::int32_t audioCode_ = 0;
    std::int32_t lastError_ = 0;
    std::vector<AudioInput> audioInputs_;

    std::int64_t clockSetAtNs_ = 0;
    std::int64_t clockSetToNs_ = 0;  // time of day at clockSetAtNs_

    std::deque<double> randomQueue_;
    std::mt19937_64 generator_{0x4C414D50ull};

    std::deque<DialogAnswer> answers_;
    QtPictures pictures_;
    PosixFiles files_;

    std::optional<std::array<std::uint32_t, kCells>> clipboardPicture_;
    bool instanceRunning_ = false;
    std::string programFolder_;
    std::string workingDirectory_;
};

// Texts as the simulator writes them: between double quotes, with \\ \" \r \n escaped.
std::string quoted(const std::string& text);

}  // namespace lampgrid::sim

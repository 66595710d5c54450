// The real platform: Qt's event loop, timers, dialogs and sound capture, the
// board's port through ppdev, the real clocks. The window is built on it by
// the view; a QApplication must exist before one is made, and only one is
// made per process.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/linux/aside_worker.h"
#include "platform/linux/instance_lock.h"
#include "platform/linux/ppdev_port.h"
#include "platform/linux/qt_dialogs.h"
#include "platform/linux/qt_event_loop.h"
#include "platform/linux/qt_timers.h"
#include "platform/linux/refresh_thread.h"
#include "platform/linux/sound_capture.h"
#include "platform/files/posix_files.h"
#include "platform/pictures/qt_pictures.h"
#include "platform/platform.h"

namespace lampgrid {

// The working directory start-up gives the program for its own folder. An
// installed program's folder (/usr/bin) is not the user's: a file saved there
// under a plain name would fail. So when the folder is not writable the
// user's home is taken instead (when there is one); the program still looks
// for what it needs in its own folder (programFolder()).
std::string workingFolderFor(const std::string& programFolder, bool programFolderWritable,
                             const std::string& home);

class LinuxPlatform final : public PlatformObject {
public:
    // Where the platform reaches the outside; the defaults are the real
    // ones, a test puts in its own.
    struct Options {
        PpdevDevice* device = nullptr;  // nullptr: the kernel
        std::string portPath;           // empty: ppdevPath()
        std::string lockPath;           // empty: lampgrid.lock in defaultLockFolder()
        std::function<void(const std::string&)> report;  // one-line notes; nullptr: standard error
        bool rowWatchdog = true;  // a lit row is darkened after PpdevPort::kRowLimitNs without a write
        int claimedPort = -1;     // the port as the board's supervisor opened and claimed it (superviseBoard)
    };

    LinuxPlatform();
    explicit LinuxPlatform(Options options);
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // The bundle for Form1.
    Platform platform();
    // Receives the timer steps.
    void setSink(EventSink* sink);
    // Called after every timer step delivered to the sink, and at most every
    // ~15 ms while the program waits inside processEvents()/waitUntil(), so
    // the window follows the model also during the refresh loop.
    void setSync(std::function<void()> sync);
    // Parent of the file dialogs and message boxes.
    void setDialogParent(QWidget* parent);
    // Runs just before the program ends through endProgram(), for what must
    // still leave the process (the outputs' switch-off frames).
    // The same runs when a signal ends the program.
    void setBeforeEnd(std::function<void()> beforeEnd);
    // Also told each reported line, after it went where the options say;
    // set it before anything runs that could report. Called on the thread
    // that reports.
    void setReportListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }
    // What SIGINT, SIGTERM and SIGHUP do, after the board has gone dark: the
    // window's own way out, cut short if it does not end the program in time.
    void setOnEndSignal(std::function<void()> onEnd);
    // What exit() from this thread does after the board has gone dark (the
    // display gone at a logout): what must not be lost. See termination.h.
    void setOnExit(std::function<void()> onExit);
    // Clears both column registers of the board. For the ways out that do
    // not pass through the window's unload: signals, fatal errors.
    void clearColumns();

    // ---- PortIo ----
    void write(std::uint32_t address, std::uint8_t value) override { port_.write(address, value); }
    void writeSequence(std::span<const PortWrite> writes) override { port_.writeSequence(writes); }
    void outputSwitchedOn() override { port_.outputSwitchedOn(); }
    // ---- AudioLib ----
    bool isPresent() override { return audio_->isPresent(); }
    bool recordInit(int device) override { return audio_->recordInit(device); }
    std::uint32_t recordStart(int samplesPerSecond, int channels) override {
        return audio_->recordStart(samplesPerSecond, channels);
    }
    std::int32_t lastErrorCode() override { return audio_->lastErrorCode(); }
    void fftData(std::uint32_t handle, float* mags) override { audio_->fftData(handle, mags); }
    // ---- Clock ----
    std::int64_t monotonicNs() override { return monotonicNow(); }
    TimeOfDay localTime() override;
    // ---- RandomSource ----
    double uniform() override;
    // ---- Timers ----
    void setEnabled(int timer, bool enabled) override { timers_.setEnabled(timer, enabled); }
    void setInterval(int timer, int milliseconds) override { timers_.setInterval(timer, milliseconds); }
    // ---- EventLoop ----
    void processEvents() override { events_.processEvents(); }
    void processEventsBetweenScans() override { events_.processEventsBetweenScans(); }
    void waitUntil(std::int64_t deadlineNs) override { events_.waitUntil(deadlineNs); }
    void setRefreshing(bool on) override { events_.setRefreshing(on); }
    // "LPT on" scans on a thread of its own.
    BoardRefresh* refreshAside() override { return &refresh_; }
    // See QtEventLoop::setOnWait.
    void setOnWait(std::function<void()> onWait) { events_.setOnWait(std::move(onWait)); }
    // ---- Dialogs ----
    FileDialogResult showFileDialog(const FileDialogRequest& request) override {
        return dialogs_.showFileDialog(request);
    }
    void messageBox(MessageIcon icon, const std::string& title, const std::string& text) override {
        dialogs_.messageBox(icon, title, text);
    }
    // ---- System ----
    std::string programFolder() override;
    void report(const std::string& message) override { report_(message); }
    void setWorkingDirectory(const std::string& folder) override;
    bool anotherCopyRunning() override { return lock_.anotherHolds(); }
    [[noreturn]] void endProgram(int status = 0) override;
    // ---- Clipboard ----
    std::optional<std::array<std::uint32_t, kCells>> fittedPicture() override;
    std::string keptWorkFolder() override;
    std::string dateTimeStamp() override;
    void runAside(std::function<void()> job) override { aside_.run(std::move(job)); }
    bool finishAside(int limitMs) override { return aside_.finish(limitMs); }

    // The parts, for the tests.
    PpdevPort& port() { return port_; }
    SoundCapture& audio() { return *audio_; }
    QtTimers& timers() { return timers_; }
    QtEventLoop& events() { return events_; }
    RefreshThread& refresh() { return refresh_; }
    InstanceLock& lock() { return lock_; }

private:
    std::function<void()> beforeEnd_;
    using Report = std::function<void(const std::string&)>;
    Report listener_;
    Report report_;
    SyncHook sync_;
    QtEventLoop events_;
    QtTimers timers_;
    QtDialogs dialogs_;
    PpdevPort port_;
    // After the port, which it writes to: it stops before the port goes.
    RefreshThread refresh_;
    std::unique_ptr<SoundCapture> audio_;
    QtPictures pictures_;
    PosixFiles files_;
    InstanceLock lock_;
    std::mt19937_64 random_;
    // Last: its jobs use the files above, so it stops before they go.
    AsideWorker aside_;
};

}  // namespace lampgrid

#include <cmath>
#include <filesystem>

#include "animation/kept_work.h"
#include "app/form1.h"

#ifndef LAMPGRID_ABOUT_ADDRESS
#error "LAMPGRID_ABOUT_ADDRESS is set by the build"
#endif

namespace lampgrid {

const char* const Form1::kAboutAddress = LAMPGRID_ABOUT_ADDRESS;

Form1::Form1(Platform& p) : platform(p), Frames(kCells, 0), Durations(1, 0) {
    for (int n = 2; n <= kSoundSyncTimer; ++n) controls.timer[n].attach(&platform.timers, n);
}

void Form1::Form_Load() {
    platform.system.setWorkingDirectory(platform.system.programFolder());

    if (!platform.audio.isPresent()) {
        platform.dialogs.messageBox(MessageIcon::Error, "BASS.DLL", "BASS.DLL does not exists");
        platform.system.endProgram(1);
    }
    if (!platform.audio.recordInit(0)) {
        Error_("Can't initialize device");
        platform.system.endProgram(1);
    }
    RecChan = platform.audio.recordStart(kSampleRate, 1);
    if (RecChan == 0) {
        Error_("Can't start recording");
        platform.system.endProgram(1);
    }

    FrameInterval = 301;
    controls.cmd(32).visible = false;
    controls.cmd(34).visible = false;
    RndRange = 65;
    Running = 0;
    LptOn = 0;
    CurFrame = 1;
    FrameCount = 1;
    controls.label1.text = "3,3 Hz";
    controls.cmd(12).picture = Picture::Image4;
    Frames.assign(kCells, 0);
    Durations.assign(1, 0);

    writeBoardStartSequence();
    Nulreg();
    Chitmat();

    if (platform.system.anotherCopyRunning()) {
        platform.dialogs.messageBox(MessageIcon::Error, "Attention!", "Program already started!!!");
        platform.system.endProgram(1);
    }
    // The spectrum goes out as sound sync for as long as sound is recorded.
    if (soundOutput) {
        controls.timer[kSoundSyncTimer].setInterval(kSoundSyncMs);
        controls.timer[kSoundSyncTimer].setEnabled(true);
    }

    // Changed work is copied aside now and then, so that a crash or a kill
    // loses little of it; what earlier runs kept is offered.
    platform.timers.setInterval(kAutosaveTimer, kAutosaveIntervalMs);
    platform.timers.setEnabled(kAutosaveTimer, true);
    reportKeptWork();
}

void Form1::Form_Unload() {
    // The close sequence is the last the board is sent.
    stopRefreshAside();
    Nulreg();
    // Closing asks nothing: work that is not saved is kept instead.
    keepUnsavedWork();
    platform.system.endProgram();
}

void Form1::Error_(const std::string& message) {
    const std::int32_t code = platform.audio.lastErrorCode();
    platform.dialogs.messageBox(MessageIcon::Warning, "Error",
                                message + "\r\n\r\nError Code : " + std::to_string(code));
}

bool Form1::FileExists(const std::string& path) const {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string Form1::RPP(const std::string& path) {
    if (!path.empty() && path.back() == '/') return path;
    return path + '/';
}

void Form1::Pause(float seconds) {
    // The single-precision argument is rounded to whole nanoseconds, so the
    // board's 50 µs waits are exactly 50 000 ns on the virtual clock.
    if (!(seconds > 0.0f)) return;
    const auto length = static_cast<std::int64_t>(std::llround(static_cast<double>(seconds) * 1e9));
    if (length <= 0) return;
    const std::int64_t deadline = platform.clock.monotonicNs() + length;
    while (platform.clock.monotonicNs() < deadline) platform.events.waitUntil(deadline);
}

void Form1::Dknop() {
    for (int n = 5; n <= 16; ++n) controls.cmd(n).visible = false;
    for (int n : {17, 18, 20, 21, 22, 23, 24, 25, 26, 29, 30, 31, 32, 34}) controls.cmd(n).visible = false;
}

void Form1::Aknop() {
    for (int n = 5; n <= 16; ++n) controls.cmd(n).visible = true;
    for (int n : {17, 18, 20}) controls.cmd(n).visible = true;
    if (CurFrame > 1) controls.cmd(21).visible = controls.cmd(22).visible = true;
    if (FrameCount > CurFrame) controls.cmd(23).visible = controls.cmd(24).visible = true;
    controls.cmd(25).visible = FrameCount < kMaxAddedFrames;
    controls.cmd(26).visible = FrameCount > 1;
    for (int n : {29, 30, 31}) controls.cmd(n).visible = true;
    controls.cmd(32).visible = false;
    controls.cmd(34).visible = false;
    controls.cmd(37).visible = true;
}

void Form1::showFrameLabel() {
    controls.label2.text = std::to_string(CurFrame) + "/" + std::to_string(FrameCount);
}

void Form1::Command39_Click() {
    platform.dialogs.messageBox(MessageIcon::None, " ", kAboutAddress);
}

}  // namespace lampgrid

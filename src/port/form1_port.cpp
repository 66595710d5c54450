#include "app/form1.h"
#include "port/board_protocol.h"

#include <utility>

namespace lampgrid {

void Form1::Nulreg() { clearColumnRegisters(platform.port); }

void Form1::writeBoardStartSequence() {
    PortIo& port = platform.port;
    port.write(kControlRegister, kControlStartPulse);
    Pause(0.0005f);
    port.write(kControlRegister, kControlLow);
    for (int i = 0; i < 15; ++i) {
        port.write(kControlRegister, kControlRowStep);
        Pause(0.00005f);
        port.write(kControlRegister, kControlLow);
        Pause(0.00005f);
    }
}

void Form1::Command19_Click() {
    LptOn = LptOn != 0 ? 0 : 1;
    Button& button = controls.cmd(19);
    if (LptOn == 1) {
        button.picture = Picture::Image8;
        button.tooltip = "LPT off";
        platform.port.outputSwitchedOn();
    } else {
        button.picture = Picture::Image9;
        button.tooltip = "LPT on";
    }
    // A click nested in a running refresh only flips the flag: the running
    // loop sees it between scans. A refresh on a thread of its own is told.
    if (refreshRunning_) {
        if (LptOn == 0) stopRefreshAside();
        return;
    }
    runRefresh();
}

ScanRows Form1::scanPicture() const {
    const std::size_t offset = frameOffset(CurFrame);
    ScanRows rows{};
    for (int row = 0; row < kSide; ++row) rows[static_cast<std::size_t>(row)] = storeRowBytes(Frames, offset, row);
    return rows;
}

void Form1::stopRefreshAside() {
    if (!refreshAside_) return;
    std::exchange(refreshAside_, nullptr)->stop();
    refreshRunning_ = false;
}

Form1::~Form1() { stopRefreshAside(); }

void Form1::runRefresh() {
    // Where the platform scans on a thread of its own, the window's thread
    // goes back to its events, and the scans go on whatever it does.
    if (BoardRefresh* aside = platform.events.refreshAside()) {
        refreshRunning_ = true;
        refreshAside_ = aside;
        aside->start(platform.port, [this] { return scanPicture(); });
        return;
    }
    struct RefreshGuard {
        bool& flag;
        EventLoop& events;
        RefreshGuard(bool& f, EventLoop& e) : flag(f), events(e) {
            flag = true;
            events.setRefreshing(true);
        }
        ~RefreshGuard() {
            events.setRefreshing(false);
            flag = false;
        }
    } guard(refreshRunning_, platform.events);

    PortIo& port = platform.port;
    ScanRows written{};
    while (LptOn != 0) {
        platform.events.processEventsBetweenScans();
        Nulreg();
        bool onePicture = true;
        for (int r = 0; r <= 15; ++r) {
            const int row = 15 - r;
            // CurFrame and the store may have changed during the last wait.
            const std::size_t offset = frameOffset(CurFrame);
            const RowBytes bytes = storeRowBytes(Frames, offset, row);
            written[static_cast<std::size_t>(row)] = bytes;
            // The top row comes last: the scan is one picture when every row
            // written is that picture's, as the store holds it now.
            if (r == 15) onePicture = scanShowsStoreFrame(written, Frames, offset);
            // One sequence, which the port keeps together against its
            // watchdog.
            port.writeSequence(rowWrites(bytes));
            Pause(0.001f);
            port.write(kDataRegister, 0);
        }
        port.scanWritten(onePicture);
        if (LptOn == 0) Nulreg();
    }
    port.refreshStopped();
}

}  // namespace lampgrid

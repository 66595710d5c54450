#include "app/form1.h"
#include "port/board_protocol.h"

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
    // loop sees it between scans.
    if (refreshRunning_) return;
    runRefresh();
}

void Form1::runRefresh() {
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
    while (LptOn != 0) {
        platform.events.processEventsBetweenScans();
        Nulreg();
        for (int r = 0; r <= 15; ++r) {
            // CurFrame and the store may have changed during the last wait.
            const std::size_t b = frameOffset(CurFrame) + static_cast<std::size_t>(kSide * (15 - r));
            const RowBytes bytes = b + 16 <= Frames.size() ? rowBytes(&Frames[b]) : RowBytes{};
            // One sequence, which the port keeps together against its
            // watchdog.
            port.writeSequence(rowWrites(bytes));
            Pause(0.001f);
            port.write(kDataRegister, 0);
        }
        if (LptOn == 0) Nulreg();
    }
    port.refreshStopped();
}

}  // namespace lampgrid

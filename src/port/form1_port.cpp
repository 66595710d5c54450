#include "app/form1.h"
#include "port/board_protocol.h"

namespace lampgrid {

void Form1::Nulreg() { clearColumnRegisters(platform.port); }

void Form1::writeBoardStartSequence() {
    PortIo& port = platform.port;
    port.write(kControlRegister, 247);
    Pause(0.0005f);
    port.write(kControlRegister, 0);
    for (int i = 0; i < 15; ++i) {
        port.write(kControlRegister, 251);
        Pause(0.00005f);
        port.write(kControlRegister, 0);
        Pause(0.00005f);
    }
}

void Form1::Command19_Click() {
    LptOn = LptOn != 0 ? 0 : 1;
    Button& button = controls.cmd(19);
    if (LptOn == 1) {
        button.picture = Picture::Image8;
        button.tooltip = "LPT off";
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
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(refreshRunning_);

    PortIo& port = platform.port;
    while (LptOn != 0) {
        platform.events.processEvents();
        Nulreg();
        for (int r = 0; r <= 15; ++r) {
            // CurFrame and the store may have changed during the last wait.
            const std::size_t b = 256u * static_cast<std::size_t>(CurFrame - 1) + 16u * static_cast<std::size_t>(15 - r);
            const RowBytes bytes = b + 16 <= Frames.size() ? rowBytes(&Frames[b]) : RowBytes{};
            clearColumnRegisters(port);
            port.write(kControlRegister, 251);
            port.write(kControlRegister, 3);
            port.write(kDataRegister, bytes.left);
            port.write(kControlRegister, 2);
            port.write(kControlRegister, 3);
            port.write(kDataRegister, bytes.right);
            port.write(kControlRegister, 1);
            port.write(kControlRegister, 3);
            Pause(0.001f);
            port.write(kDataRegister, 0);
        }
        if (LptOn == 0) Nulreg();
    }
}

}  // namespace lampgrid

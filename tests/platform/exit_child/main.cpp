// The program as main.cpp puts it together, with the output on and a frame
// fully lit, ended by the way named on the command line from inside the
// refresh loop: the exit-path tests start it as a child, with the port sent
// to a logging stand-in, and read what reached the port last.
//
//     lampgrid_exit_child WAY LOCKFILE
//
// WAY: exit, quick_exit, terminate, abort, sigterm, sigint, segv,
// bad_alloc, bad_alloc_noexcept, close, display (waits for the display to go
// away), stall (a handler that blocks for 200 ms, then closes), modal (a
// message box open for 300 ms, some more scans, then the close button),
// kept-sigterm, kept-sighup and kept-display (the program's own way out of
// those signals, through the window's unload, and out of Qt's exit(), with
// a cell painted first), run (goes on until something from outside ends it,
// at most 30 s).
//
// With LAMPGRID_SUPERVISED=1 in the environment it starts as the program
// does, under the board's supervisor; LAMPGRID_TEST_OUTPUT=URL sends the
// board's picture to that output as well, as the program does.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "platform/board/board_tap.h"
#include "platform/linux/board_supervisor.h"
#include "platform/outputs/board_outputs.h"
#include "platform/linux/linux_platform.h"
#include "view/form1_window.h"

namespace {

void allocateTooMuch() {
    std::vector<char> huge;
    huge.reserve(std::size_t{1} << 62);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WAY LOCKFILE\n", argv[0]);
        return 2;
    }
    const std::string way = argv[1];
    lampgrid::LinuxPlatform::Options options;
    if (const char* supervised = std::getenv("LAMPGRID_SUPERVISED"); supervised && *supervised == '1')
        options.claimedPort = lampgrid::superviseBoard(lampgrid::ppdevPath(), argv);
    QApplication app(argc, argv);

    options.lockPath = argv[2];
    lampgrid::LinuxPlatform linuxPlatform(options);
    lampgrid::BoardTap boardTap(linuxPlatform, linuxPlatform);
    const char* outputUrl = std::getenv("LAMPGRID_TEST_OUTPUT");
    lampgrid::Platform platform = outputUrl ? boardTap.wrap(linuxPlatform.platform()) : linuxPlatform.platform();
    std::optional<lampgrid::outputs::BoardOutputs> outputs;
    if (outputUrl) {
        outputs.emplace(lampgrid::outputs::BoardOutputs::Options{
            lampgrid::outputs::installationCid(), 4, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); }});
        outputs->add(outputUrl);
        boardTap.addObserver(&*outputs);
        linuxPlatform.setBeforeEnd([&outputs] {
            outputs->finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
        });
    }
    lampgrid::Form1 form(platform);
    linuxPlatform.setSink(&form);
    lampgrid::view::Form1Window window(form);
    linuxPlatform.setDialogParent(&window);
    linuxPlatform.setSync([&window] { window.sync(); });

    // Start-up as far as the board is concerned (Form_Load would end the
    // program without a sound input to record from).
    form.Nulreg();
    form.Frames.assign(form.Frames.size(), 1);
    if (way.rfind("kept-", 0) == 0) {
        // As main.cpp sets it, with a change for the way out to keep.
        linuxPlatform.setOnEndSignal([&form] { form.Form_Unload(); });
        linuxPlatform.setOnExit([&form] { form.keepUnsavedWork(); });
        form.Chitmat();
        form.Image3_MouseMove(0, 0, 10.0f, 10.0f);
        form.Image3_MouseUp(1, 0, 0.0f, 0.0f);
    }
    window.sync();
    window.show();

    // Some scans into the refresh loop.
    QTimer::singleShot(100, [&] {
        std::fprintf(stderr, "ending by %s\n", way.c_str());
        if (way == "exit") std::exit(1);
        if (way == "quick_exit") std::quick_exit(1);
        if (way == "terminate") std::terminate();
        if (way == "abort") std::abort();
        if (way == "sigterm") kill(getpid(), SIGTERM);
        if (way == "sigint") kill(getpid(), SIGINT);
        if (way == "kept-sigterm") kill(getpid(), SIGTERM);
        if (way == "kept-sighup") kill(getpid(), SIGHUP);
        if (way == "segv") {
            void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        }
        // Thrown through Qt's event loop, out of main.
        if (way == "bad_alloc") allocateTooMuch();
        if (way == "bad_alloc_noexcept") [] () noexcept { allocateTooMuch(); }();
        if (way == "close") window.close();
        if (way == "run") QTimer::singleShot(30'000, [&window] { window.close(); });
        if (way == "stall") {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            window.close();
        }
        if (way == "modal") {
            QTimer::singleShot(300, [] {
                if (QWidget* box = QApplication::activeModalWidget()) box->close();
            });
            linuxPlatform.messageBox(lampgrid::MessageIcon::Warning, "Error", "A box the user reads");
            // Some scans after it, then the close button.
            QTimer::singleShot(100, [&window] { window.close(); });
        }
    });
    form.Command19_Click();
    return app.exec();
}

// lampgrid: the editor and player in its Qt window.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string_view>
#include <thread>

#include "app/form1.h"
#include "view/art.h"
#include "view/board_window.h"
#include "view/form1_window.h"
#include "view/outputs_dialog.h"
#include "platform/board/board_tap.h"
#include "platform/linux/linux_platform.h"
#include "platform/inputs/network_receivers.h"
#include "platform/outputs/board_outputs.h"
#include "platform/outputs/socket_inputs.h"
#include "platform/outputs/sound_sync_output.h"
#include "inputs/input_url.h"

namespace {

constexpr const char* kUsage =
    "Usage: lampgrid [--output URL]... [--input URL]... [FILE]\n"
    "The editor and player of LAMPGRID, for a 16 x 16 LED matrix.\n"
    "\n"
    "  FILE            a .led animation to load, a .pat playlist to play, or a\n"
    "                  picture to import, once the window is up\n"
    "  --output URL    also send the board's picture to LED hardware:\n"
    "                  ddp://HOST[:PORT], e131://HOST[:PORT][/UNIVERSE],\n"
    "                  artnet://HOST[:PORT][/UNIVERSE] or\n"
    "                  serial:///dev/ttyUSB0?baud=115200&protocol=adalight\n"
    "  --input URL     take pictures from the network for the \"Network\" show (N):\n"
    "                  e131://[ADDRESS][:PORT]/UNIVERSE, artnet://[ADDRESS][:PORT][/UNIVERSE]\n"
    "                  or ddp://[ADDRESS][:PORT], with the outputs' wiring options\n"
    "                  and threshold=N\n"
    "                  wled-audio://[HOST][:PORT] sends the spectrum as sound sync\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Environment: LAMPGRID_PORT (the parallel port, default /dev/parport0),\n"
    "LAMPGRID_AUDIO_INPUT (the sound input, by its description, or\n"
    "wled-audio://[ADDRESS][:PORT] for sound sync packets from the network).\n"
    "See lampgrid(1).\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("lampgrid %s\n", LAMPGRID_VERSION);
            return 0;
        }
    }

    // The sound input's libraries load while Qt connects to the display.
    lampgrid::startLoadingSoundModule();

    // The first text the window lays out makes fontconfig read its
    // configuration and font caches, some sixty files: a third of what the
    // window takes to build. That is done here beside the connection to the
    // display, which waits on the X server most of the time; fontconfig is
    // safe to start from another thread and keeps what it read for Qt.
    std::thread fontconfigReader([] { FcInit(); });
    QApplication app(argc, argv);
    fontconfigReader.join();
    QApplication::setApplicationName(QStringLiteral("lampgrid"));
    QApplication::setOrganizationName(QStringLiteral("lampgrid"));

    // Two things the first widget with text waits for are had on a thread
    // beside the first request to the sound server: Qt's font database,
    // filled from fontconfig's list, and the session bus, which Qt's
    // accessibility asks for and waits on (without a session bus that is a
    // failed attempt to start one, a process started and waited for).
    std::thread startupHelper([] {
        QFontDatabase::families();
        QDBusConnection::sessionBus();
    });
    lampgrid::LinuxPlatform linuxPlatform;
    linuxPlatform.audio().prepare();
    startupHelper.join();
    // Every port write, Form1's included, passes the board's tap.
    lampgrid::BoardTap boardTap(linuxPlatform, linuxPlatform);
    lampgrid::Platform platform = boardTap.wrap(linuxPlatform.platform());
    lampgrid::Form1 form(platform);
    linuxPlatform.setSink(&form);

    // The zoom chosen last; the first time the largest that takes at most
    // half the screen's width.
    QSettings settings;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int fitting =
        lampgrid::view::Form1Window::zoomFittingWidth(screen ? screen->availableGeometry().width() / 2 : 0);
    lampgrid::view::Form1Window window(form, settings.value(QStringLiteral("window/zoom"), fitting).toInt());
    window.zoomChosen = [](int zoom) { QSettings().setValue(QStringLiteral("window/zoom"), zoom); };
    linuxPlatform.setDialogParent(&window);
    linuxPlatform.setSync([&window] { window.sync(); });

    // A file named on the command line opens once the window is up, as if it
    // had been dropped on it. Start-up moves into the program's folder, so a
    // relative name is taken from where the program was started.
    QString file = lampgrid::view::Form1Window::fileArgument(QCoreApplication::arguments());
    if (!file.isEmpty()) file = QFileInfo(file).absoluteFilePath();
    // The board as the port drives it, and the line the program's reports go to.
    lampgrid::view::BoardWindow boardWindow(boardTap);
    linuxPlatform.setReportListener(
        [&boardWindow](const std::string& line) { boardWindow.showMessage(QString::fromStdString(line)); });
    boardWindow.attachToggleKey(&window);
    // "Export…" writes the animation as it stands, at the editor's speed.
    boardWindow.setExportSource(
        [&form] {
            const std::size_t cells = std::min(form.Frames.size(), static_cast<std::size_t>(lampgrid::kCells) *
                                                                       static_cast<std::size_t>(std::max(form.FrameCount, 0)));
            return std::vector<std::uint8_t>(form.Frames.begin(), form.Frames.begin() + static_cast<std::ptrdiff_t>(cells));
        },
        [&form] { return form.FrameInterval > 0 ? 1000.0 / form.FrameInterval : 0.0; },
        [&linuxPlatform](const std::string& m) { linuxPlatform.report(m); });
    boardWindow.setExportDurations([&form] {
        std::vector<std::uint16_t> durations = form.Durations;
        durations.resize(static_cast<std::size_t>(std::max(form.FrameCount, 0)), 0);
        return durations;
    });

    // LED hardware on the network or a serial port: `--output URL`, repeatable.
    lampgrid::outputs::BoardOutputs outputs(
        {lampgrid::outputs::installationCid(), 4, [&linuxPlatform](const std::string& m) { linuxPlatform.report(m); }});
    lampgrid::view::addSavedOutputs(outputs);
    // Sound sync (wled-audio://) carries the spectrum, not the board's picture.
    lampgrid::outputs::SoundSyncOutput soundSync;
    const auto addOutput = [&](const std::string& url) {
        if (!lampgrid::inputs::isSoundSyncUrl(url)) {
            outputs.add(url);
            return;
        }
        std::string error;
        if (form.soundOutput) linuxPlatform.report("lampgrid: output \"" + url + "\": one sound sync output at a time");
        else if (!soundSync.open(url, error)) linuxPlatform.report("lampgrid: " + error);
        else form.soundOutput = &soundSync;
    };
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--output") && i + 1 < arguments.size())
            addOutput(arguments[++i].toStdString());
        else if (arguments[i].startsWith(QStringLiteral("--output=")))
            addOutput(arguments[i].mid(9).toStdString());
    }
    boardTap.addObserver(&outputs);
    // A scan's packets go out from the wait after the row that completed it.
    outputs.deferScans(true);
    linuxPlatform.setOnWait([&outputs] { outputs.runDeferred(); });
    // Pictures from the network: `--input URL`, repeatable, and those the
    // Outputs dialog kept. Each socket reads on a thread of its own; the
    // window is woken, through its event queue, only for a complete picture.
    lampgrid::inputs::NetworkReceivers receivers([&window, &form] {
        QMetaObject::invokeMethod(&window, [&window, &form] {
            form.networkReceived();
            window.sync();
        }, Qt::QueuedConnection);
    });
    form.network = &receivers;
    lampgrid::outputs::SocketInputs socketInputs(receivers, [&linuxPlatform](const std::string& m) { linuxPlatform.report(m); });
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--input") && i + 1 < arguments.size())
            socketInputs.add(arguments[++i].toStdString());
        else if (arguments[i].startsWith(QStringLiteral("--input=")))
            socketInputs.add(arguments[i].mid(8).toStdString());
    }
    lampgrid::view::addSavedInputs(socketInputs);
    // LAMPGRID_AUDIO_INPUT=wled-audio://…: the spectrum from a sound node on the network.
    if (const char* audio = std::getenv("LAMPGRID_AUDIO_INPUT"); audio && lampgrid::inputs::isSoundSyncUrl(audio))
        socketInputs.add(audio);
    boardWindow.setNetworkShow([&form, &window] {
        form.startNetworkShow();
        window.sync();
    });
    // The show's message line: what is received from where.
    QTimer networkLine;
    QObject::connect(&networkLine, &QTimer::timeout, &boardWindow, [&form, &boardWindow, shown = std::string()]() mutable {
        if (form.NetworkMessage == shown) return;
        shown = form.NetworkMessage;
        if (!shown.empty()) boardWindow.showMessage(QString::fromStdString(shown));
    });
    networkLine.start(250);
    lampgrid::view::OutputsDialog outputsDialog(outputs, &boardWindow, &socketInputs);
    outputsDialog.attachButton(boardWindow);
    linuxPlatform.setBeforeEnd([&outputs, &soundSync, &socketInputs] {
        socketInputs.stopAll();
        outputs.finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
        soundSync.finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    });

    // Start-up may show a message box and end the program here.
    form.Form_Load();
    window.sync();
    window.show();
    boardWindow.placeBeside(window);
    // The start sequence has claimed the port, or found it missing. The
    // board's window, shown when no board is connected, comes a moment
    // after the main window has been put on the screen.
    const QString portPath =
        linuxPlatform.port().isOpen() ? QString::fromStdString(linuxPlatform.port().path()) : QString();
    QTimer::singleShot(0, &boardWindow, [&boardWindow, portPath] { boardWindow.portFound(portPath); });
    // The icon, drawn from its SVG at every size the desktop asks for, is
    // given once the window is on the screen.
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(lampgrid::view::artIcon(QStringLiteral("icon"))); });
    if (!file.isEmpty()) QTimer::singleShot(0, &window, [&window, file] { window.openFile(file); });
    const int status = app.exec();
    linuxPlatform.setOnWait(nullptr);
    linuxPlatform.setReportListener(nullptr);
    return status;
}

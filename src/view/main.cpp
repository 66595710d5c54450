// lampgrid: the editor and player in its Qt window.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QKeyEvent>
#include <QMetaObject>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string_view>
#include <thread>

#include "app/form1.h"
#include "view/art.h"
#include "view/board_window.h"
#include "view/form1_window.h"
#include "view/frames_window.h"
#include "view/import_dialog.h"
#include "view/outputs_dialog.h"
#include "view/playlist_dialog.h"
#include "view/tools_window.h"
#include "platform/board/board_tap.h"
#include "platform/linux/file_hand_over.h"
#include "platform/linux/board_supervisor.h"
#include "platform/linux/linux_platform.h"
#include "platform/inputs/network_receivers.h"
#include "platform/linux/termination.h"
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
    "                  (protocol=bridge: the board itself, through the USB bridge);\n"
    "                  options after ?, joined by &: the wiring (layout, start,\n"
    "                  order, region, channel), colours (on, off, brightness,\n"
    "                  gamma), rate (fps, keepalive), E1.31's priority, name,\n"
    "                  sync, and ttl, interface (see lampgrid(1));\n"
    "                  wled-audio://[HOST][:PORT] sends the spectrum as sound sync\n"
    "  --input URL     take pictures from the network for the \"Network\" show (N):\n"
    "                  e131://[ADDRESS][:PORT]/UNIVERSE, artnet://[ADDRESS][:PORT][/UNIVERSE]\n"
    "                  or ddp://[ADDRESS][:PORT], with the outputs' wiring options\n"
    "                  and threshold=N\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "Environment: LAMPGRID_PORT (the parallel port, default /dev/parport0, or\n"
    "gpio:gpiochip0 for GPIO lines), LAMPGRID_AUDIO_INPUT (the sound input, by\n"
    "its description, or wled-audio://[ADDRESS][:PORT] for sound sync packets\n"
    "from the network).\n"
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

    // Before any thread: the board's supervisor claims the port and stays
    // behind, and the window runs on in its child (board_supervisor.h).
    lampgrid::LinuxPlatform::Options platformOptions;
    platformOptions.claimedPort = lampgrid::superviseBoard(lampgrid::ppdevPath(), argv);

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
    lampgrid::LinuxPlatform linuxPlatform(platformOptions);

    // A file given while a copy runs is that copy's to open: handed over,
    // and this one ends before it has touched the board. Without a file the
    // start-up's own check of another copy stays as it is.
    QString file = lampgrid::view::Form1Window::fileArgument(QCoreApplication::arguments());
    if (!file.isEmpty()) file = QFileInfo(file).absoluteFilePath();
    const QString handOverPath =
        lampgrid::handOverSocketPath(QString::fromStdString(lampgrid::defaultLockFolder()));
    if (!file.isEmpty() && linuxPlatform.lock().anotherHolds() &&
        lampgrid::handFileOver(handOverPath, file, 3000)) {
        startupHelper.join();
        // As every other way out of the program: no exit-time teardown.
        lampgrid::termination::endNow(0);
    }

    linuxPlatform.audio().prepare();
    startupHelper.join();
    // Every port write, Form1's included, passes the board's tap.
    lampgrid::BoardTap boardTap(linuxPlatform, linuxPlatform);
    lampgrid::Platform platform = boardTap.wrap(linuxPlatform.platform());
    lampgrid::Form1 form(platform);
    linuxPlatform.setSink(&form);

    // The zoom chosen last; the first time the largest that takes at most
    // half the screen's width. Never one larger than the screen.
    QSettings settings;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int fitting =
        lampgrid::view::Form1Window::zoomFittingWidth(screen ? screen->availableGeometry().width() / 2 : 0);
    int zoom = settings.value(QStringLiteral("window/zoom"), fitting).toInt();
    if (screen) zoom = std::min(zoom, lampgrid::view::Form1Window::zoomFitting(screen->availableGeometry().size()));
    lampgrid::view::Form1Window window(form, zoom);
    window.zoomChosen = [](int zoom) { QSettings().setValue(QStringLiteral("window/zoom"), zoom); };
    // The onion skin as it was left; off the first time.
    window.setOnionSkin(settings.value(QStringLiteral("window/onionSkin"), false).toBool());
    window.setOnionNext(settings.value(QStringLiteral("window/onionNext"), false).toBool());
    window.onionChosen = [](bool skin, bool next) {
        QSettings kept;
        kept.setValue(QStringLiteral("window/onionSkin"), skin);
        kept.setValue(QStringLiteral("window/onionNext"), next);
    };
    linuxPlatform.setDialogParent(&window);
    linuxPlatform.setSync([&window] { window.sync(); });

    // A file named on the command line (taken above, before start-up moved
    // into the program's folder) opens once the window is up, as if it had
    // been dropped on it.
    // The board as the port drives it, and the line the program's reports
    // go to; while that window is hidden they show over the main window.
    lampgrid::view::BoardWindow boardWindow(boardTap);
    // A line may come from another thread (the board's refresh runs on one):
    // it is shown from the window's.
    linuxPlatform.setReportListener([&boardWindow, &window](const std::string& line) {
        const QString text = QString::fromStdString(line);
        QMetaObject::invokeMethod(&window, [&boardWindow, &window, text] {
            boardWindow.showMessage(text);
            // Asked a moment later: at start-up the board's window may be
            // about to open with the line in it.
            QTimer::singleShot(200, &window, [&boardWindow, &window, text] {
                if (!boardWindow.isVisible()) window.showNote(text);
            });
        });
    });
    boardWindow.attachToggleKey(&window);
    boardWindow.forwardKeysTo(&window);
    // Its title says whose work it shows and whether that has changed.
    window.synced = [&boardWindow, &form] {
        const QString title = QString::fromStdString(form.workTitle("LED board"));
        if (boardWindow.windowTitle() != title) boardWindow.setWindowTitle(title);
    };
    boardWindow.setOpenKept([&window] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::sendEvent(&window, &key);
    });
    // SIGTERM, SIGHUP and SIGINT end the program as its close box does, so
    // that the work is kept.
    linuxPlatform.setOnEndSignal([&form] { form.Form_Unload(); });
    // And so does Qt's own exit() when the display goes away.
    linuxPlatform.setOnExit([&form] { form.keepUnsavedWork(); });
    // "Export…" writes the animation as it stands, at the editor's speed.
    boardWindow.setExportSource(
        [&form] {
            const std::size_t cells = std::min(form.Frames.size(), static_cast<std::size_t>(lampgrid::kCells) *
                                                                       static_cast<std::size_t>(std::max(form.FrameCount, 0)));
            return std::vector<std::uint8_t>(form.Frames.begin(), form.Frames.begin() + static_cast<std::ptrdiff_t>(cells));
        },
        [&form] { return form.FrameInterval > 0 ? 1000.0 / form.FrameInterval : 0.0; },
        [&linuxPlatform](const std::string& m) { linuxPlatform.report(m); });
    boardWindow.setExportDurations([&form] { return form.Durations; });

    // LED hardware on the network or a serial port: `--output URL`, repeatable.
    lampgrid::outputs::BoardOutputs outputs(
        {lampgrid::outputs::installationCid(), 4, [&linuxPlatform](const std::string& m) { linuxPlatform.report(m); },
         lampgrid::outputs::kArtNetPort});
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
    // The scans come from the refresh's own thread; their packets go out as
    // the window's thread hears of them.
    boardTap.addObserver(&outputs);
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
    // The playlist editor starts its slideshow as a playlist dropped on the window would.
    lampgrid::view::PlaylistDialog playlistDialog(
        platform.files, [&window](const std::string& path) { return window.openFile(QFile::decodeName(QByteArray::fromStdString(path))); },
        &boardWindow);
    playlistDialog.attachButton(boardWindow);

    // The thumbnails of the frames, following the store.
    lampgrid::view::FramesWindow framesWindow(form, window);
    // "Import frames…": the preview made by the same conversion as the import.
    lampgrid::view::ImportDialog importDialog(
        platform.pictures,
        [&form, &window, &framesWindow](const std::string& path, const std::vector<std::string>& options) {
            const bool imported = form.importFrames(path, options);
            window.sync();
            framesWindow.follow();
            return imported;
        },
        &framesWindow);
    framesWindow.importRequested = [&importDialog, &form] { importDialog.showImport(form.FrameInterval); };

    // The window's own keys, the same in each of its windows.
    auto viewKey = [](QWidget* in, const char* key, const std::function<void()>& run) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), in);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, in, run);
    };
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&boardWindow),
                       static_cast<QWidget*>(&framesWindow)}) {
        viewKey(w, "F", [&framesWindow] { framesWindow.toggle(); });
        viewKey(w, "Ctrl+P", [&playlistDialog] { playlistDialog.showEditor(); });
        viewKey(w, "Ctrl+Shift+I", [&framesWindow] { framesWindow.importRequested(); });
    }
    viewKey(&framesWindow, "B", [&boardWindow] { boardWindow.toggle(); });
    linuxPlatform.setBeforeEnd([&outputs, &soundSync, &socketInputs] {
        socketInputs.stopAll();
        outputs.finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
        soundSync.finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    });

    // The drawing tools, in a window of their own beside the main window.
    lampgrid::view::ToolsWindow toolsWindow(form, [&window] { window.sync(); }, &window);
    window.synced = [&toolsWindow, titles = std::move(window.synced)] {
        titles();
        toolsWindow.sync();
    };

    // Start-up may show a message box and end the program here.
    form.Form_Load();
    toolsWindow.restoreTool();
    window.sync();
    window.show();
    boardWindow.placeBeside(window);
    framesWindow.placeBelow(window);
    toolsWindow.placeBeside(window);
    toolsWindow.show();
    // The start sequence has claimed the port, or found it missing. The
    // board's window, shown when no board is connected, comes a moment
    // after the main window has been put on the screen.
    const QString portPath =
        linuxPlatform.port().isOpen() ? QString::fromStdString(linuxPlatform.port().path()) : QString();
    // The main window has the keyboard, also when the board's opens beside it.
    QTimer::singleShot(0, &boardWindow, [&boardWindow, &window, portPath] {
        boardWindow.portFound(portPath);
        window.activateWindow();
    });
    // The icon, drawn from its SVG at every size the desktop asks for, is
    // given once the window is on the screen.
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(lampgrid::view::artIcon(QStringLiteral("icon"))); });
    if (!file.isEmpty()) QTimer::singleShot(0, &window, [&window, file] { window.openFile(file); });
    // A second `lampgrid FILE` hands its file over here.
    lampgrid::FileHandOverServer handOver(handOverPath, [&window, &linuxPlatform](const QString& path) {
        if (!window.openFile(path))
            linuxPlatform.report("lampgrid: " + QFile::encodeName(path).toStdString() +
                                 ": not opened: its kind of file is not taken now (a show runs, or it is not one the editor opens)");
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // Once the window is on the screen: a second copy waits for it a while.
    QTimer::singleShot(0, &handOver, [&handOver, &linuxPlatform, handOverPath] {
        if (!handOver.listen())
            linuxPlatform.report("lampgrid: " + handOverPath.toStdString() +
                                 ": files opened from the desktop while this copy runs will start another copy");
    });
    const int status = app.exec();
    window.synced = nullptr;
    linuxPlatform.setReportListener(nullptr);
    return status;
}

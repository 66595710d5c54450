// lampgrid: the editor and player in its Qt window.
#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include "app/form1.h"
#include "view/art.h"
#include "view/board_window.h"
#include "view/form1_window.h"
#include "view/outputs_dialog.h"
#include "platform/board/board_tap.h"
#include "platform/linux/linux_platform.h"
#include "platform/outputs/board_outputs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lampgrid"));
    QApplication::setOrganizationName(QStringLiteral("lampgrid"));
    QApplication::setWindowIcon(lampgrid::view::artIcon(QStringLiteral("icon")));

    lampgrid::LinuxPlatform linuxPlatform;
    // Every port write, Form1's included, passes the board's tap.
    lampgrid::BoardTap boardTap(linuxPlatform, linuxPlatform);
    lampgrid::Platform platform = boardTap.wrap(linuxPlatform.platform());
    lampgrid::Form1 form(platform);
    linuxPlatform.setSink(&form);

    lampgrid::view::Form1Window window(form);
    // The zoom chosen last; the first time the largest that takes at most
    // half the screen's width.
    QSettings settings;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int fitting =
        lampgrid::view::Form1Window::zoomFittingWidth(screen ? screen->availableGeometry().width() / 2 : 0);
    window.setZoom(settings.value(QStringLiteral("window/zoom"), fitting).toInt());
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

    // LED hardware on the network or a serial port: `--output URL`, repeatable.
    lampgrid::outputs::BoardOutputs outputs(
        {lampgrid::outputs::installationCid(), 4, [&linuxPlatform](const std::string& m) { linuxPlatform.report(m); }});
    lampgrid::view::addSavedOutputs(outputs);
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--output") && i + 1 < arguments.size())
            outputs.add(arguments[++i].toStdString());
        else if (arguments[i].startsWith(QStringLiteral("--output=")))
            outputs.add(arguments[i].mid(9).toStdString());
    }
    boardTap.addObserver(&outputs);
    lampgrid::view::OutputsDialog outputsDialog(outputs, &boardWindow);
    outputsDialog.attachButton(boardWindow);
    linuxPlatform.setBeforeEnd([&outputs] {
        outputs.finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    });

    // Start-up may show a message box and end the program here.
    form.Form_Load();
    window.sync();
    window.show();
    // The start sequence has claimed the port, or found it missing.
    boardWindow.portFound(linuxPlatform.port().isOpen() ? QString::fromStdString(linuxPlatform.port().path()) : QString());
    if (!file.isEmpty()) QTimer::singleShot(0, &window, [&window, file] { window.openFile(file); });
    const int status = app.exec();
    linuxPlatform.setReportListener(nullptr);
    return status;
}

// lampgrid: the editor and player in its Qt window.
#include <QApplication>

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
    QApplication::setWindowIcon(lampgrid::view::artIcon(QStringLiteral("icon")));

    lampgrid::LinuxPlatform linuxPlatform;
    // Every port write, Form1's included, passes the board's tap.
    lampgrid::BoardTap boardTap(linuxPlatform, linuxPlatform);
    lampgrid::Platform platform = boardTap.wrap(linuxPlatform.platform());
    lampgrid::Form1 form(platform);
    linuxPlatform.setSink(&form);

    lampgrid::view::Form1Window window(form);
    linuxPlatform.setDialogParent(&window);
    linuxPlatform.setSync([&window] { window.sync(); });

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
    const int status = app.exec();
    linuxPlatform.setReportListener(nullptr);
    return status;
}

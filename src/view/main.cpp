// lampgrid: the editor and player in its Qt window.
#include <QApplication>

#include "app/form1.h"
#include "view/art.h"
#include "view/form1_window.h"
#include "platform/linux/linux_platform.h"

int main(int argc, char** argv) {
    // With shared-memory images Qt waits for the X server to let go of the
    // last frame's pixels before it paints the next, and that wait, as long
    // as the server takes to be scheduled, falls inside a row of the board's
    // refresh loop. The window is small: sending its pixels costs less.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lampgrid"));
    QApplication::setWindowIcon(lampgrid::view::artIcon(QStringLiteral("icon")));

    lampgrid::LinuxPlatform linuxPlatform;
    lampgrid::Platform platform = linuxPlatform.platform();
    lampgrid::Form1 form(platform);
    linuxPlatform.setSink(&form);

    lampgrid::view::Form1Window window(form);
    linuxPlatform.setDialogParent(&window);
    linuxPlatform.setSync([&window] { window.sync(); });

    // Start-up may show a message box and end the program here.
    form.Form_Load();
    window.sync();
    window.show();
    return app.exec();
}

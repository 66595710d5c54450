// The anchor of the start-up benchmark: a Qt window of the program's size
// and nothing else, built with the same compiler and flags.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(565, 326);
    window.show();
    return app.exec();
}

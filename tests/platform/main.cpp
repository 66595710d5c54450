// The real platform's tests need an application object, as the program has;
// they run on Qt's offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // What the dialogs remember goes to a folder of this run's own, not the
    // user's settings nor those of a test running beside it.
    QStandardPaths::setTestModeEnabled(true);
    // A death test's child, which may end by a signal and never clean up,
    // uses its parent's folder rather than leave one of its own behind.
    std::unique_ptr<QTemporaryDir> own;
    QString settings = qEnvironmentVariable("LAMPGRID_TEST_SETTINGS");
    if (settings.isEmpty()) {
        own = std::make_unique<QTemporaryDir>();
        settings = own->path();
        qputenv("LAMPGRID_TEST_SETTINGS", settings.toLocal8Bit());
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    // So does work a window keeps on its way out.
    setenv("XDG_STATE_HOME", (settings + QStringLiteral("/state")).toLocal8Bit().constData(), 1);
    return RUN_ALL_TESTS();
}

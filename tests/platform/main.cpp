// The real platform's tests need an application object, as the program has;
// they run on Qt's offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // What the dialogs remember goes to a test folder, not the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}

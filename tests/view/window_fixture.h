// The real window on Qt's offscreen platform over the real platform, shown
// and ready, for test classes to derive from.
#pragma once

#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/form1.h"
#include "platform/linux/linux_platform.h"
#include "view/form1_window.h"

class RealWindowFixture : public QObject {
protected:
    // Call from initTestCase, as its last step: a check that fails or a skip
    // here ends the test case as it would there.
    void openWindow() {
        // A lock of our own, so that a copy of the program running on this
        // desktop does not make start-up refuse.
        QVERIFY(runtime_.isValid());
        lampgrid::LinuxPlatform::Options options;
        options.lockPath = QDir(runtime_.path()).filePath(QStringLiteral("lampgrid.lock")).toStdString();
        linux_ = std::make_unique<lampgrid::LinuxPlatform>(options);
        // Start-up ends the program when it cannot record, after a modal box.
        if (!linux_->isPresent() || !linux_->recordInit(0))
            QSKIP("No sound input to record from; scripts/start-pulseaudio.sh starts one.");
        bundle_ = std::make_unique<lampgrid::Platform>(linux_->platform());
        form_ = std::make_unique<lampgrid::Form1>(*bundle_);
        linux_->setSink(form_.get());
        window_ = std::make_unique<lampgrid::view::Form1Window>(*form_);
        linux_->setDialogParent(window_.get());
        linux_->setSync([this] { window_->sync(); });
        form_->Form_Load();
        window_->sync();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    QTemporaryDir runtime_;
    std::unique_ptr<lampgrid::LinuxPlatform> linux_;
    std::unique_ptr<lampgrid::Platform> bundle_;
    std::unique_ptr<lampgrid::Form1> form_;
    std::unique_ptr<lampgrid::view::Form1Window> window_;
};

// Ends a test program over the real platform as the program itself ends
// (termination::endNow): without the exit-time destructors of the libraries'
// statics. Qt Multimedia's sound-server connection, torn down there, now and
// then crashes the process after every test has passed. Call it once the
// application and the test object are gone; under LeakSanitizer the leak
// check that would run at exit runs first.
[[noreturn]] inline void endAsTheProgramEnds(int status) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    _exit(status);
}

// Runs the test object's functions in an application made as QTEST_MAIN
// makes it, then ends as above. `judge` may take another view of the run,
// given the test object and QtTest's status, and returns the status to end
// with.
template <class Test, class Judge>
[[noreturn]] void runAndEndAsTheProgramEnds(int argc, char* argv[], Judge judge) {
    int status = 0;
    {
        QTEST_MAIN_SETUP()
        Test test;
        QTEST_SET_MAIN_SOURCE_PATH
        status = judge(test, QTest::qExec(&test, argc, argv));
    }
    endAsTheProgramEnds(status);
}

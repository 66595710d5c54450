#include "platform/linux/linux_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QDir>
#include <array>
#include <chrono>
#include <cstdlib>
#include <random>

#include "platform/pictures/qt_pictures.h"

namespace lampgrid {

struct LinuxPlatform::Impl final : PortIo, AudioLib, Clock, RandomSource, Timers, EventLoop, Dialogs, System {
    EventSink* sink = nullptr;
    std::function<void()> sync;
    QWidget* parent = nullptr;
    std::array<QTimer*, 7> timers{};
    QtPictures pictures;
    std::mt19937_64 rng{std::random_device{}()};
    QElapsedTimer syncClock;

    Impl() {
        for (int n = 2; n <= 6; ++n) {
            auto* t = new QTimer(qApp);
            t->setTimerType(Qt::PreciseTimer);
            t->setInterval(1000);
            QObject::connect(t, &QTimer::timeout, [this, n] {
                if (sink) sink->timerStep(n);
                if (sync) sync();
            });
            timers[n] = t;
        }
        syncClock.start();
    }
    void write(std::uint32_t, std::uint8_t) override {}
    bool isPresent() override { return true; }
    bool recordInit(int) override { return true; }
    std::uint32_t recordStart(int, int) override { return 1; }
    std::int32_t lastErrorCode() override { return 0; }
    void fftData(std::uint32_t, float*) override {}
    std::int64_t monotonicNs() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    TimeOfDay localTime() override {
        const QTime t = QTime::currentTime();
        return {t.hour(), t.minute(), t.second()};
    }
    double uniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
    void setEnabled(int n, bool on) override { if (on) timers[n]->start(); else timers[n]->stop(); }
    void setInterval(int n, int ms) override { timers[n]->setInterval(ms); }
    void processEvents() override {
        QCoreApplication::processEvents();
        if (sync && syncClock.elapsed() > 15) { syncClock.restart(); sync(); }
    }
    void waitUntil(std::int64_t deadline) override {
        while (monotonicNs() < deadline) {
            processEvents();
            const std::int64_t left = deadline - monotonicNs();
            if (left > 200'000) QThread::usleep(100);
        }
    }
    FileDialogResult showFileDialog(const FileDialogRequest&) override { return {}; }
    void messageBox(MessageIcon icon, const std::string& title, const std::string& text) override {
        QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical
                        : icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                        QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, parent);
        box.exec();
    }
    std::string programFolder() override { return QCoreApplication::applicationDirPath().toStdString(); }
    void setWorkingDirectory(const std::string&) override {}
    bool anotherCopyRunning() override { return false; }
    [[noreturn]] void endProgram() override { std::exit(0); }
};

LinuxPlatform::LinuxPlatform() : d(std::make_unique<Impl>()) {}
LinuxPlatform::~LinuxPlatform() = default;
Platform LinuxPlatform::platform() {
    return Platform{*d, *d, *d, *d, *d, *d, *d, d->pictures, *d};
}
void LinuxPlatform::setSink(EventSink* sink) { d->sink = sink; }
void LinuxPlatform::setSync(std::function<void()> sync) { d->sync = std::move(sync); }
void LinuxPlatform::setDialogParent(QWidget* parent) { d->parent = parent; }
void LinuxPlatform::clearColumns() {}

}  // namespace lampgrid

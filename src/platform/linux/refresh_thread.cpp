#include "platform/linux/refresh_thread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <utility>

#include "platform/linux/realtime.h"
#include "platform/linux/row_wait.h"
#include "port/board_protocol.h"

namespace lampgrid {

namespace {

// Publishes the window's picture before each of the events of its thread.
class BeforeEvents final : public QObject {
public:
    explicit BeforeEvents(std::function<void()> publish) : publish_(std::move(publish)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        publish_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> publish_;
};

// How long each row stays lit, as the window's own loop lights it.
constexpr std::int64_t kRowNs = 1'000'000;

}  // namespace

RefreshThread::RefreshThread(Report report)
    : report_(std::move(report)), context_(std::make_unique<BeforeEvents>([this] { publish(); })) {}

RefreshThread::~RefreshThread() { stop(); }

void RefreshThread::start(PortIo& port, std::function<ScanRows()> picture) {
    if (running()) stop();
    port_ = &port;
    picture_ = std::move(picture);
    published_ = picture_();
    {
        std::lock_guard<std::mutex> hold(latestMutex_);
        latest_ = published_;
    }
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(context_.get());
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_.get(), [this] { publish(); });
    stopping_.store(false);
    scans_.store(0, std::memory_order_relaxed);
    thread_ = std::thread([this] { run(); });
}

void RefreshThread::stop() {
    if (!running()) return;
    stopping_.store(true);
    thread_.join();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(context_.get());
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::disconnect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_.get(), nullptr);
    // What the last scans and the end did is told before the click returns.
    PortIo* port = std::exchange(port_, nullptr);
    picture_ = nullptr;
    port->catchUp();
}

void RefreshThread::publish() {
    if (!picture_) return;
    const ScanRows rows = picture_();
    if (rows == published_) return;
    published_ = rows;
    std::lock_guard<std::mutex> hold(latestMutex_);
    latest_ = rows;
}

// Once a scan is written the window's thread is asked, once until it has
// done so, to take what the writes did. (Being an event, the asking also
// has the picture published first.)
void RefreshThread::handOver() {
    if ((halted_ && halted_()) || handOverPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            handOverPosted_.store(false);
            if (port_) port_->catchUp();
        },
        Qt::QueuedConnection);
}

void RefreshThread::run() {
    // The program's signal handlers run on its other threads.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    // The default slack of 50 µs would let every sleep overrun by that much.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    RealtimeScheduling realtime(report_);
    realtime.want(true);
    RowWait wait;
    PortIo& port = *port_;
    const auto halted = [this] { return halted_ && halted_(); };

    while (!stopping_.load() && !halted()) {
        ScanRows rows;
        {
            std::lock_guard<std::mutex> hold(latestMutex_);
            rows = latest_;
        }
        clearColumnRegisters(port);
        int written = 0;
        for (int r = 0; r < kSide && !stopping_.load() && !halted(); ++r, ++written) {
            const int row = kSide - 1 - r;
            // One sequence, which the port keeps together against its watchdog.
            port.writeSequence(rowWrites(rows[static_cast<std::size_t>(row)]));
            realtime.keep();
            std::int64_t now = monotonicNow();
            wait.until(now + kRowNs, now);
            port.write(kDataRegister, 0);
        }
        if (written == kSide) {
            port.scanWritten(true);
            scans_.fetch_add(1, std::memory_order_relaxed);
            handOver();
        }
    }
    realtime.want(false);
    if (halted()) return;
    clearColumnRegisters(port);
    port.refreshStopped();
}

}  // namespace lampgrid

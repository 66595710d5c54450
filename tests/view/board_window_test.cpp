// The "LED board" window on Qt's offscreen platform, fed through the tap by
// raw port bytes on a clock the test sets.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <bitset>
#include <memory>

#include "platform/board/board_tap.h"
#include "view/board_window.h"

using namespace lampgrid;
using lampgrid::view::BoardWindow;

namespace {

struct NowherePort final : PortIo {
    int writes = 0;
    void write(std::uint32_t, std::uint8_t) override { ++writes; }
};

struct SetClock final : Clock {
    std::int64_t ns = 0;
    std::int64_t monotonicNs() override { return ns; }
    TimeOfDay localTime() override { return {}; }
};

constexpr std::int64_t kMs = 1'000'000;

}  // namespace

class BoardWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titleAndFootSayWhatTheyShow();
    void opensByItselfOnlyWithoutABoard();
    void keyBInTheMainWindowShowsAndHidesIt();
    void showsTheScannedFrameAtTheLedCentres();
    void aClearedBoardGoesDarkAndIdleRepaintsNothing();
    void ledsStaySquareAtAnySize();
    void remembersItsPlace();
    void reportsFromAnotherThreadReachTheLine();
    void aLongLineIsShownWhole();
    void keysPressedHereActAsInTheMainWindow();
    void theKeptWorkButtonDoesWhatItIsGiven();
    void theNetworkButtonStartsWhatItIsGiven();

private:
    // Start sequence, then one scan of `lit` (bit row * 16 + column), the
    // clock moving 1 ms a row as the refresh loop's waits do.
    void scan(const std::bitset<kCells>& lit);
    void clear();
    QColor centre(int cell);

    QTemporaryDir config_;
    NowherePort port_;
    SetClock clock_;
    std::unique_ptr<BoardTap> tap_;
    std::unique_ptr<BoardWindow> window_;
};

void BoardWindowTest::init() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")).clear();
    clock_.ns = 0;
    tap_ = std::make_unique<BoardTap>(port_, clock_);
    window_ = std::make_unique<BoardWindow>(*tap_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void BoardWindowTest::cleanup() {
    window_.reset();
    tap_.reset();
}

void BoardWindowTest::scan(const std::bitset<kCells>& lit) {
    PortIo& p = *tap_;
    p.write(890, 247);
    p.write(890, 0);
    for (int i = 0; i < 15; ++i) { p.write(890, 251); p.write(890, 0); }
    for (int k = 0; k < 16; ++k) {
        const int row = 15 - k;
        int left = 0, right = 0;
        for (int j = 0; j < 8; ++j) {
            if (lit[static_cast<std::size_t>(row * 16 + j)]) left |= 1 << j;
            if (lit[static_cast<std::size_t>(row * 16 + 8 + j)]) right |= 1 << j;
        }
        clear();
        p.write(890, 251); p.write(890, 3);
        p.write(888, static_cast<std::uint8_t>(left)); p.write(890, 2); p.write(890, 3);
        p.write(888, static_cast<std::uint8_t>(right)); p.write(890, 1); p.write(890, 3);
        clock_.ns += kMs;
        p.write(888, 0);
    }
}

void BoardWindowTest::clear() {
    PortIo& p = *tap_;
    for (auto [a, v] : {std::pair{890, 2}, {888, 0}, {890, 3}, {890, 1}, {888, 0}, {890, 3}})
        p.write(static_cast<std::uint32_t>(a), static_cast<std::uint8_t>(v));
}

QColor BoardWindowTest::centre(int cell) {
    const QImage shot = window_->leds()->grab().toImage();
    const QPointF at = window_->leds()->ledCentre(cell) * shot.devicePixelRatio();
    return QColor(shot.pixel(at.toPoint()));
}

void BoardWindowTest::titleAndFootSayWhatTheyShow() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("LED board"));
    QCOMPARE(window_->sourceLine()->text(), QStringLiteral("no board connected: showing the port output"));
    window_->setSource(QStringLiteral("/dev/parport0"));
    QCOMPARE(window_->sourceLine()->text(), QStringLiteral("/dev/parport0"));
    window_->setSource(QString());
    QCOMPARE(window_->sourceLine()->text(), QStringLiteral("no board connected: showing the port output"));
    QVERIFY(window_->sourceLine()->isVisible());
    QVERIFY(window_->messageLine()->isVisible());
    // Both lines lie below the LEDs.
    QVERIFY(window_->sourceLine()->y() >= window_->leds()->geometry().bottom());
    QVERIFY(window_->messageLine()->y() > window_->sourceLine()->y());
}

void BoardWindowTest::opensByItselfOnlyWithoutABoard() {
    window_->hide();
    window_->portFound(QStringLiteral("/dev/parport0"));
    QVERIFY(window_->isHidden());
    QCOMPARE(window_->sourceLine()->text(), QStringLiteral("/dev/parport0"));
    window_->portFound(QString());
    QVERIFY(window_->isVisible());
    QCOMPARE(window_->sourceLine()->text(), QStringLiteral("no board connected: showing the port output"));
}

void BoardWindowTest::keyBInTheMainWindowShowsAndHidesIt() {
    QWidget main;
    auto* focus = new QToolButton(&main);  // the main window's buttons take the focus
    focus->setFocusPolicy(Qt::StrongFocus);
    QSignalSpy clicks(focus, &QToolButton::clicked);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    focus->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == focus);
    window_->attachToggleKey(&main);
    QVERIFY(window_->isVisible());
    QTest::keyClick(main.windowHandle(), Qt::Key_B);
    QVERIFY(window_->isHidden());
    QCOMPARE(clicks.count(), 0);  // the key went to the board, not the button
    QTest::keyClick(main.windowHandle(), Qt::Key_B);
    QVERIFY(window_->isVisible());
    QTest::keyClick(main.windowHandle(), Qt::Key_A);
    QVERIFY(window_->isVisible());
}

void BoardWindowTest::showsTheScannedFrameAtTheLedCentres() {
    std::bitset<kCells> frame;
    for (int c : {0, 15, 240, 255, 17, 34, 100, 119, 136}) frame.set(static_cast<std::size_t>(c));
    scan(frame);
    window_->refresh();
    const QImage shot = window_->leds()->grab().toImage();
    for (int c = 0; c < kCells; ++c) {
        const QPointF at = window_->leds()->ledCentre(c) * shot.devicePixelRatio();
        const QColor colour(shot.pixel(at.toPoint()));
        if (frame[static_cast<std::size_t>(c)])
            QVERIFY2(colour.red() > 200 && colour.green() < 160, qPrintable(QStringLiteral("lit LED %1 shows %2").arg(c).arg(colour.name())));
        else
            QVERIFY2(colour.red() < 130, qPrintable(QStringLiteral("dark LED %1 shows %2").arg(c).arg(colour.name())));
    }
    // Half a scan later the frame's lower half has left the last 20 ms.
    clock_.ns += 12 * kMs;
    window_->refresh();
    QVERIFY(centre(0).red() > 200);    // the top row was lit last
    QVERIFY(centre(240).red() < 130);  // the bottom row was lit first
}

void BoardWindowTest::aClearedBoardGoesDarkAndIdleRepaintsNothing() {
    std::bitset<kCells> frame;
    frame.set(5);
    scan(frame);
    clear();  // the output goes off: the columns are cleared
    QTRY_VERIFY(window_->leds()->paintCount() > 0);
    // Nothing changes on the clock either: the picture stands, and once
    // it has been shown, nothing more is painted.
    QTest::qWait(60);
    const int settled = window_->leds()->paintCount();
    QTest::qWait(200);
    QCOMPARE(window_->leds()->paintCount(), settled);
    // The last 20 ms still hold the lit millisecond of row 0.
    QVERIFY(centre(5).red() > 200);
    // Time goes on without a write: the board is dark, and then idle again.
    clock_.ns += 25 * kMs;
    port_.writes = 0;
    tap_->write(889, 0);  // a write the board ignores still wakes the window
    QCOMPARE(port_.writes, 1);
    QTRY_VERIFY(centre(5).red() < 130);
    QTest::qWait(60);
    const int dark = window_->leds()->paintCount();
    QTest::qWait(200);
    QCOMPARE(window_->leds()->paintCount(), dark);
}

void BoardWindowTest::ledsStaySquareAtAnySize() {
    for (QSize size : {QSize(500, 300), QSize(260, 600), QSize(800, 800)}) {
        window_->resize(size);
        QTRY_COMPARE(window_->size(), size);
        const auto* leds = window_->leds();
        const QPointF a = leds->ledCentre(0), right = leds->ledCentre(15), down = leds->ledCentre(240);
        QCOMPARE(right.x() - a.x(), down.y() - a.y());
        QCOMPARE(right.y(), a.y());
        // Fits, and centred along the longer side.
        const qreal pitch = (right.x() - a.x()) / 15;
        QVERIFY(qAbs(std::min(leds->width(), leds->height()) - 16 * pitch) < 1e-6);
        QVERIFY(qAbs((a.x() - pitch / 2) - (leds->width() - 16 * pitch) / 2) < 1e-6);
    }
}

void BoardWindowTest::remembersItsPlace() {
    window_->resize(444, 333);
    window_->move(70, 50);
    QTRY_COMPARE(window_->size(), QSize(444, 333));
    window_->hide();
    BoardWindow again(*tap_);
    QCOMPARE(again.size(), QSize(444, 333));
    // Within the frame the offscreen platform puts round a window.
    QVERIFY2((again.pos() - QPoint(70, 50)).manhattanLength() <= 8, qPrintable(QStringLiteral("%1,%2").arg(again.pos().x()).arg(again.pos().y())));
}

void BoardWindowTest::reportsFromAnotherThreadReachTheLine() {
    std::unique_ptr<QThread> thread(QThread::create([this] {
        window_->showMessage(QStringLiteral("lampgrid: fixtures/x.led: line 3: \"abc\" is not a number"));
    }));
    thread->start();
    QVERIFY(thread->wait(5000));
    QTRY_COMPARE(window_->messageLine()->text(), QStringLiteral("lampgrid: fixtures/x.led: line 3: \"abc\" is not a number"));
    window_->showMessage(QStringLiteral("second"));
    QTRY_COMPARE(window_->messageLine()->text(), QStringLiteral("second"));
}

void BoardWindowTest::aLongLineIsShownWhole() {
    // A path has no spaces to wrap at; it still wraps, and the window keeps its width.
    const QString line = QStringLiteral("lampgrid: the unsaved work is kept in /home/someone/.local/state/lampgrid/"
                                        "unsaved/20261229-191433-a-rather-long-animation-name.led");
    window_->resize(300, 400);
    const int width = window_->width();
    window_->showMessage(line);
    QTRY_COMPARE(window_->messageLine()->text(), line);
    QLabel* shown = window_->messageLine();
    const int needed = shown->fontMetrics().horizontalAdvance(line);
    QVERIFY(needed > shown->width());
    QTRY_VERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    QVERIFY(shown->heightForWidth(shown->width()) >= 2 * shown->fontMetrics().height());
    QCOMPARE(window_->width(), width);
}

void BoardWindowTest::keysPressedHereActAsInTheMainWindow() {
    struct Main final : QWidget {
        QStringList keys;
        void keyPressEvent(QKeyEvent* event) override {
            keys << QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText);
            event->accept();
        }
    } main;
    window_->forwardKeysTo(&main);
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_Space);
    // (QTest presses the Ctrl key itself first: it goes over too.)
    QVERIFY2(main.keys.contains(QStringLiteral("Ctrl+S")), qPrintable(main.keys.join(QLatin1Char(' '))));
    QCOMPARE(main.keys.last(), QStringLiteral("Space"));
}

void BoardWindowTest::theKeptWorkButtonDoesWhatItIsGiven() {
    QPushButton* button = window_->openKeptButton();
    QCOMPARE(button->text(), QStringLiteral("Open kept work"));
    QVERIFY(!button->isEnabled());
    int opened = 0;
    window_->setOpenKept([&] { ++opened; });
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(opened, 1);
}

void BoardWindowTest::theNetworkButtonStartsWhatItIsGiven() {
    QPushButton* network = window_->networkButton();
    QVERIFY(network);
    QCOMPARE(network->text(), QStringLiteral("Network"));
    QVERIFY(!network->isEnabled());
    int started = 0;
    window_->setNetworkShow([&started] { ++started; });
    QVERIFY(network->isEnabled());
    window_->show();
    QTest::mouseClick(network, Qt::LeftButton);
    QCOMPARE(started, 1);
}

QTEST_MAIN(BoardWindowTest)
#include "board_window_test.moc"

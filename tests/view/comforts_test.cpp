// The window's keys, zoom and files from the desktop, on Qt's offscreen
// platform over the real platform with the port pointing nowhere.
#define QTEST_QPA_MOUSE_HANDLING
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "app/form1.h"
#include "platform/linux/linux_platform.h"
#include "view/board_view.h"
#include "view/form1_window.h"
#include "view/pointer_area.h"
#include "window_fixture.h"

using namespace lampgrid;
using lampgrid::view::Form1Window;

class ComfortsTest : public RealWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keysReachTheirControls_data();
    void keysReachTheirControls();
    void keysOfHiddenControlsDoNothing();
    void aKeyTheWindowDoesNotAnswerGoesOn();
    void undoKeysWalkTheHistory();
    void frameKeysEditTheFrameList();
    void buttonsTakeNoFocus();
    void zoomKeysScaleTheWholeWindow();
    void paintingAtTwoHundredPercentHitsTheSameCell();
    void zoomForTheScreen();
    void aFileOnTheCommandLineOpensAsIfDropped();
    void aDroppedFileOpens();
    void theFrameLabelFitsItsText();
    void cleanupTestCase();

private:
    // A key press as the window system delivers it; whether the window took it.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QPoint cellCentre(int cell) const;
};

void ComfortsTest::initTestCase() {
    openWindow();
}

// Every test starts from a fresh single frame at 100 %.
void ComfortsTest::init() {
    window_->setZoom(100);
    form_->clickCommand(18);
    form_->Frames.assign(kCells, 0);
    window_->sync();
}

void ComfortsTest::cleanupTestCase() { window_.reset(); }

bool ComfortsTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    event.setAccepted(false);
    QCoreApplication::sendEvent(window_.get(), &event);
    return event.isAccepted();
}

QPoint ComfortsTest::cellCentre(int cell) const {
    return window_->board()->mapTo(window_.get(), window_->board()->cellArea(cell).center());
}

void ComfortsTest::keysReachTheirControls_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << int(Qt::ControlModifier) << QStringLiteral("Ctrl+I");
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << QStringLiteral("Ctrl+Shift+Z");
    // The Shift a symbol needs on the keyboard, and the keypad, are left out.
    QTest::newRow("Shift and plus") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << QStringLiteral("+");
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << QStringLiteral("+");
    QTest::newRow("Ctrl and Shift and plus") << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                             << QStringLiteral("Ctrl++");
    QTest::newRow("bracket") << int(Qt::Key_BracketLeft) << 0 << QStringLiteral("[");
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << QStringLiteral("PgDown");
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << QStringLiteral("Esc");
}

void ComfortsTest::keysReachTheirControls() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Form1Window::keyText(event), text);

    // And through the window to the controls.
    QTest::keyClick(window_.get(), Qt::Key_I, Qt::ControlModifier);
    for (int c = 0; c < kCells; ++c) QVERIFY(window_->board()->cellLit(c));
    QTest::keyClick(window_.get(), Qt::Key_Insert);
    QCOMPARE(form_->FrameCount, 2);
    QTest::keyClick(window_.get(), Qt::Key_PageDown);
    QCOMPARE(form_->CurFrame, 2);
    QCOMPARE(window_->label2()->text(), QStringLiteral("2/2"));
    QTest::keyClick(window_.get(), Qt::Key_Plus, Qt::ShiftModifier);
    QCOMPARE(window_->label1()->text(), QString::fromStdString(form_->controls.label1.text));
    QVERIFY(form_->FrameInterval < 301);
}

void ComfortsTest::keysOfHiddenControlsDoNothing() {
    // RND+ is hidden while editing: Up shifts the picture instead.
    form_->Frames[16] = 1;
    form_->Chitmat();
    window_->sync();
    const std::uint8_t range = form_->RndRange;
    QVERIFY(press(Qt::Key_Up));
    QCOMPARE(form_->RndRange, range);
    QCOMPARE(form_->Frames[0], 1);
    // First and Delete are hidden on a single frame; the keys do nothing.
    const auto frames = form_->Frames;
    press(Qt::Key_Home);
    press(Qt::Key_Delete);
    QCOMPARE(form_->FrameCount, 1);
    QCOMPARE(form_->Frames, frames);
    // Esc does not start a show.
    press(Qt::Key_Escape);
    QCOMPARE(form_->Running, 0);
    // During the random show Up raises the density.
    QTest::keyClick(window_.get(), Qt::Key_1);
    QCOMPARE(form_->Running, 1);
    QTest::keyClick(window_.get(), Qt::Key_Up);
    QCOMPARE(form_->RndRange, std::uint8_t(range - 5));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QCOMPARE(form_->Running, 0);
}

void ComfortsTest::aKeyTheWindowDoesNotAnswerGoesOn() {
    QVERIFY(!press(Qt::Key_B));
    QVERIFY(!press(Qt::Key_F5));
    QVERIFY(press(Qt::Key_F5) == false);
    // A bound key whose control is hidden is still the window's.
    QVERIFY(press(Qt::Key_Home));
}

void ComfortsTest::undoKeysWalkTheHistory() {
    QTest::keyClick(window_.get(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(window_->board()->cellLit(7));
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!window_->board()->cellLit(7));
    QCOMPARE(form_->Frames[7], 0);
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(window_->board()->cellLit(7));
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form_->Frames[7], 1);
}

void ComfortsTest::frameKeysEditTheFrameList() {
    QTest::keyClick(window_.get(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(window_->label2()->text(), QStringLiteral("2/2"));
    QVERIFY(!window_->board()->cellLit(7));
    QTest::keyClick(window_.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(window_->label2()->text(), QStringLiteral("3/3"));
    QTest::keyClick(window_.get(), Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(window_->label2()->text(), QStringLiteral("1/3"));
    QVERIFY(!window_->board()->cellLit(7));  // the dark frame is first now
    QTest::keyClick(window_.get(), Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(window_->label2()->text(), QStringLiteral("2/2"));
    QVERIFY(!window_->board()->cellLit(7));
    QCOMPARE(form_->Frames[7], 1);  // the first frame, inverted
    QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(window_->label2()->text(), QStringLiteral("3/3"));
    QCOMPARE(form_->Frames.size(), std::size_t{3} * kCells);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window_->label2()->text(), QStringLiteral("2/2"));
}

void ComfortsTest::buttonsTakeNoFocus() {
    for (int n = 1; n <= kCommandCount; ++n)
        if (commandExists(n)) QCOMPARE(window_->command(n)->focusPolicy(), Qt::NoFocus);
    QCOMPARE(window_->check1()->focusPolicy(), Qt::NoFocus);
    // Space is Start, not a press of whichever button was clicked last.
    QTest::mouseClick(window_->command(3), Qt::LeftButton);
    const std::int16_t interval = form_->FrameInterval;
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QCOMPARE(form_->Running, 1);
    QCOMPARE(form_->FrameInterval, interval);
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QCOMPARE(form_->Running, 0);
}

void ComfortsTest::zoomKeysScaleTheWholeWindow() {
    int remembered = 0;
    window_->zoomChosen = [&](int z) { remembered = z; };
    const QSize base = window_->size();
    const QRect load = window_->command(17)->geometry();
    const QFont labelFont = window_->label1()->font();
    // The keys zoom in only as far as the screen shows the window whole
    // (the offscreen screen is 800 × 600: 125 % fits, 150 % does not).
    const QRect room = window_->screen()->availableGeometry();
    const int fitting =
        Form1Window::zoomFitting(room.size(), window_->frameGeometry().size() - window_->size());
    QCOMPARE(fitting, 125);
    QTest::keyClick(window_.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(window_->zoom(), 125);
    QCOMPARE(remembered, 125);
    QTest::keyClick(window_.get(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(window_->zoom(), 125);
    QVERIFY(window_->width() <= room.width() && window_->height() <= room.height());
    QTest::keyClick(window_.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(window_->zoom(), 100);
    QTest::keyClick(window_.get(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(window_->zoom(), 125);
    window_->setZoom(200);
    QCOMPARE(window_->size(), base * 2);
    const QRect load2 = window_->command(17)->geometry();
    QVERIFY(qAbs(load2.x() - 2 * load.x()) <= 1 && qAbs(load2.width() - 2 * load.width()) <= 1);
    QCOMPARE(window_->board()->size(), QSize(578, 578));
    QVERIFY(window_->label1()->font().pointSizeF() > 1.9 * labelFont.pointSizeF());
    QVERIFY(window_->command(17)->iconSize().width() > 2 * load.width() - 12);
    QTest::keyClick(window_.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(window_->zoom(), 100);
    QCOMPARE(window_->size(), base);
    QCOMPARE(window_->command(17)->geometry(), load);
    // The largest and the smallest step stop there.
    window_->setZoom(300);
    QTest::keyClick(window_.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(window_->zoom(), 300);
    window_->setZoom(100);
    QTest::keyClick(window_.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(window_->zoom(), 100);
    window_->zoomChosen = nullptr;
}

void ComfortsTest::paintingAtTwoHundredPercentHitsTheSameCell() {
    window_->setZoom(200);
    for (int cell : {0, 16 * 3 + 5, 255}) {
        const QPoint at = cellCentre(cell);
        QTest::mouseMove(window_->windowHandle(), at);
        QCOMPARE(form_->MouseCell, cell);
        QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(form_->Frames[static_cast<std::size_t>(cell)], 1);
        QVERIFY(window_->board()->cellLit(cell));
    }
    // The input area still reports layout units: its last pixel is the
    // grid's last unit, not twice it.
    float seenX = -1;
    auto c = QObject::connect(window_->pointerArea(), &view::PointerArea::moved,
                              [&](int, int, float x, float) { seenX = x; });
    QTest::mouseMove(window_->windowHandle(), window_->pointerArea()->mapTo(window_.get(), QPoint(200, 10)));
    QObject::disconnect(c);
    QCOMPARE(seenX, 1500.0f);
}

void ComfortsTest::zoomForTheScreen() {
    // The window is 565 pixels wide at 100 %.
    QCOMPARE(Form1Window::zoomFittingWidth(0), 100);
    QCOMPARE(Form1Window::zoomFittingWidth(700), 100);
    QCOMPARE(Form1Window::zoomFittingWidth(960), 150);
    QCOMPARE(Form1Window::zoomFittingWidth(1280), 200);
    QCOMPARE(Form1Window::zoomFittingWidth(1920), 300);
}

void ComfortsTest::aFileOnTheCommandLineOpensAsIfDropped() {
    const QString led = QStringLiteral(LAMPGRID_FIXTURES "/files_five.led");
    QCOMPARE(Form1Window::fileArgument({QStringLiteral("lampgrid")}), QString());
    QCOMPARE(Form1Window::fileArgument({QStringLiteral("lampgrid"), led}), led);
    QCOMPARE(Form1Window::fileArgument({QStringLiteral("lampgrid"), QStringLiteral("--output"),
                                        QStringLiteral("udp://h:1"), led}),
             led);
    QVERIFY(window_->openFile(Form1Window::fileArgument({QStringLiteral("lampgrid"), led})));
    QCOMPARE(form_->FrameCount, 5);
    QCOMPARE(window_->windowTitle(), led);
    QCOMPARE(window_->label2()->text(), QStringLiteral("1/5"));
    // A picture while "BMP" is hidden becomes a new frame after the current
    // one; a file of another kind does nothing.
    QVERIFY(window_->command(35)->isHidden());
    QVERIFY(window_->openFile(QStringLiteral(LAMPGRID_FIXTURES "/bitmaps_top_row.bmp")));
    QCOMPARE(form_->FrameCount, 6);
    QCOMPARE(window_->label2()->text(), QStringLiteral("2/6"));
    QVERIFY(!window_->openFile(QStringLiteral(LAMPGRID_FIXTURES "/bitmaps_make.sh")));
    QCOMPARE(window_->windowTitle(), led);
}

void ComfortsTest::aDroppedFileOpens() {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral(LAMPGRID_FIXTURES "/bitmaps_top_row.bmp"))});
    const QPoint at = window_->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &drop);
    for (int c = 0; c < 16; ++c) QVERIFY(window_->board()->cellLit(c));
    QVERIFY(!window_->board()->cellLit(16));
}

void ComfortsTest::theFrameLabelFitsItsText() {
    QLabel* label = window_->label2();
    const qreal full = label->font().pointSizeF();
    for (int zoom : {100, 200}) {
        window_->setZoom(zoom);
        form_->controls.label2.text = "5000/5000";
        window_->sync();
        QVERIFY(QFontMetricsF(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width());
        QVERIFY(label->font().pointSizeF() < full * zoom / 100.0);
        // Only as far as needed: a little larger would not fit.
        QFont larger = label->font();
        larger.setPointSizeF(larger.pointSizeF() + 0.5);
        QVERIFY(QFontMetricsF(larger).horizontalAdvance(label->text()) > label->contentsRect().width() - 4);
        form_->showFrameLabel();
        window_->sync();
        QCOMPARE(label->font().pointSizeF(), full * zoom / 100.0);
    }
}

int main(int argc, char* argv[]) {
    runAndEndAsTheProgramEnds<ComfortsTest>(argc, argv, [](const ComfortsTest&, int status) { return status; });
}
#include "comforts_test.moc"

// The real window on Qt's offscreen platform, driven through real widgets and
// window-system mouse events, over the real platform with the port pointing
// nowhere.
#define QTEST_QPA_MOUSE_HANDLING
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "app/form1.h"
#include "view/board_view.h"
#include "view/canvas_view.h"
#include "view/form1_window.h"
#include "view/pointer_area.h"
#include "platform/linux/linux_platform.h"
#include "window_fixture.h"

using namespace lampgrid;
using lampgrid::view::Form1Window;

namespace {
// Runs `check` once the event loop gets to it, while whatever the test
// started (a refresh loop, say) is still running.
template <class F>
void soon(int ms, F check) {
    QTimer::singleShot(ms, qApp, check);
}
}  // namespace

class WindowTest : public RealWindowFixture {
    Q_OBJECT

public:
    // Test functions (rows of data-driven ones counted singly) that ran.
    int functionsRun() const { return functionsRun_; }

private slots:
    void initTestCase();
    void cleanup() { ++functionsRun_; }
    void startupShowsTheWindowAsDesigned();
    void startupOffersTheRightButtons_data();
    void startupOffersTheRightButtons();
    void framesStandWhereTheFormPutsThem_data();
    void framesStandWhereTheFormPutsThem();
    void lptButtonFollowsTheModelBothWays();
    void speedButtonsFollowTheModel();
    void setAllTakesOverTheOtherPicture();
    void captionFollowsTheModel();
    void eachShownPartReachesTheWindowAfterAQuietSync();
    void aChangedFrameRepaintsOnlyItsCellsAndLabel();
    void peakBoxReachesTheModel();
    void canvasShowsTheModelsPixels();
    void pointerPositionsReachTheHandlerInLayoutUnits_data();
    void pointerPositionsReachTheHandlerInLayoutUnits();
    void releaseOverTheGridPaintsTheCellUnderThePointer();
    void dragBeyondTheGridPaintsTheEdgeCell();
    void rightAndMiddleReleasesPaintToo();
    void cleanupTestCase();

private:
    QPoint cellCentre(int cell) const;
    void release(Qt::MouseButton button, QPoint inWindow);

    int functionsRun_ = 0;
};

void WindowTest::initTestCase() {
    openWindow();
}

void WindowTest::cleanupTestCase() {
    // Not Form_Unload: it ends the program, and with it the test run.
    window_.reset();
}

void WindowTest::startupShowsTheWindowAsDesigned() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("LAMPGRID v2.2"));
    // 8475 × 4890 layout units, 15 to the pixel; fixed, and no maximise button.
    QCOMPARE(window_->size(), QSize(565, 326));
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(window_->label1()->text(), QStringLiteral("3,3 Hz"));
    QCOMPARE(window_->label2()->text(), QStringLiteral("1/1"));
    for (QLabel* label : {window_->label1(), window_->label2()}) {
        QVERIFY(label->isVisible());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSize(), 12);
        // White inside its border, whatever the desktop's colours.
        const QImage shown = label->grab().toImage();
        QCOMPARE(QColor(shown.pixel(3, 3)), QColor(Qt::white));
    }
    QVERIFY(window_->check1()->isHidden());
    QCOMPARE(window_->check1()->text(), QStringLiteral("Peak"));
    QVERIFY(window_->picture1()->isHidden());
    QCOMPARE(window_->command(35)->text(), QStringLiteral("BMP"));
    QCOMPARE(window_->command(36)->text(), QStringLiteral("S"));
    for (int c = 0; c < kCells; ++c) QVERIFY2(!window_->board()->cellLit(c), qPrintable(QString::number(c)));
}

void WindowTest::startupOffersTheRightButtons_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("tooltip");
    const struct {
        int n;
        bool shown;
        const char* tooltip;
    } rows[] = {
        // The window adds each control's keys to the model's tooltip.
        {1, true, "Min speed"},                {2, true, "Reduce speed (-)"},
        {3, true, "Enlarge speed (+, =)"},     {4, true, "Max speed"},
        {5, true, "Vertical flip (V)"},        {6, true, "Up (Up)"},
        {7, true, "Horizontal flip (H)"},      {8, true, "Copy (Ctrl+C)"},
        {9, true, "Left (Left)"},              {10, true, "Invert (Ctrl+I)"},
        {11, true, "Right (Right)"},           {12, true, "Set all (Ctrl+A)"},
        {13, true, "Rotate left ([)"},         {14, true, "Down (Down)"},
        {15, true, "Rotate right (])"},        {16, true, "Paste (Ctrl+V)"},
        {17, true, "Load file (Ctrl+O)"},      {18, true, "New file (Ctrl+N)"},
        {19, true, "LPT on (Ctrl+L)"},         {20, true, "Save file (Ctrl+S, Ctrl+Shift+S)"},
        {21, false, "First image (Home)"},     {22, false, "Previous image (PgUp)"},
        {23, false, "Next image (PgDown)"},    {24, false, "Last image (End)"},
        {25, true, "Add image (Ins)"},         {26, false, "Delete image (Del)"},
        {27, true, "Matrix off (M)"},          {28, true, "Slideshow (P)"},
        {29, true, "Didital watch (2)"},       {30, true, "Analog watch (3)"},
        {31, true, "Randomize (1)"},           {32, false, "RND+ (Up)"},
        {33, true, "Start (Space)"},           {34, false, "RND- (Down)"},
        {35, false, "Ctrl+Shift+O"},           {36, false, "Ctrl+E"},
        {37, true, "Spectr (4)"},              {39, true, "F1"},
    };
    for (const auto& r : rows)
        QTest::addRow("Command%d", r.n) << r.n << r.shown << QString::fromUtf8(r.tooltip);
}

void WindowTest::startupOffersTheRightButtons() {
    QFETCH(int, n);
    QFETCH(bool, shown);
    QFETCH(QString, tooltip);
    QToolButton* button = window_->command(n);
    QVERIFY(button);
    QCOMPARE(button->isVisible(), shown);
    QCOMPARE(button->toolTip(), tooltip);
    // A button stands inside the window, whatever its container.
    const QRect onForm(button->mapTo(window_.get(), QPoint(0, 0)), button->size());
    QVERIFY(window_->rect().contains(onForm));
}

void WindowTest::framesStandWhereTheFormPutsThem_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");  // layout units / 15, rounded
    QTest::newRow("Frame1") << 1 << "Matrix " << QRect(11, 5, 305, 313);
    QTest::newRow("Frame3") << 3 << "Speed" << QRect(325, 5, 233, 49);
    QTest::newRow("Frame4") << 4 << "Image" << QRect(325, 57, 233, 113);
    QTest::newRow("Frame2") << 2 << "Animation" << QRect(325, 173, 233, 145);
}

void WindowTest::framesStandWhereTheFormPutsThem() {
    QFETCH(int, n);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QGroupBox* frame = window_->frame(n);
    QCOMPARE(frame->title(), caption);
    QCOMPARE(frame->geometry(), place);
    if (n != 1) return;
    // The grid: the board at (120, 240), cell 0 and the input area at (360, 480).
    QCOMPARE(window_->board()->pos(), QPoint(8, 16));
    QCOMPARE(window_->pointerArea()->geometry(), QRect(24, 32, 257, 257));
    QCOMPARE(window_->board()->mapTo(frame, view::BoardView::cellRect(0).topLeft()), QPoint(24, 32));
    QCOMPARE(window_->board()->mapTo(frame, view::BoardView::cellRect(255).topLeft()), QPoint(24 + 240, 32 + 240));
}

void WindowTest::lptButtonFollowsTheModelBothWays() {
    QToolButton* lpt = window_->command(19);
    bool sawOn = false;
    // The click starts the refresh, on a thread of its own, until the button
    // is clicked again.
    soon(150, [&] {
        sawOn = form_->LptOn == 1 && lpt->toolTip() == QStringLiteral("LPT off (Ctrl+L)");
        QTest::mouseClick(lpt, Qt::LeftButton);
    });
    QTest::mouseClick(lpt, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sawOn, 5000);
    QCOMPARE(form_->LptOn, 0);
    QCOMPARE(lpt->toolTip(), QStringLiteral("LPT on (Ctrl+L)"));
}

void WindowTest::speedButtonsFollowTheModel() {
    QTest::mouseClick(window_->command(4), Qt::LeftButton);
    QCOMPARE(window_->label1()->text(), QStringLiteral("25 Hz"));
    QVERIFY(window_->command(3)->isHidden());
    QVERIFY(window_->command(4)->isHidden());
    QVERIFY(window_->command(1)->isVisible());
    QTest::mouseClick(window_->command(1), Qt::LeftButton);
    QCOMPARE(window_->label1()->text(), QStringLiteral("0,3 Hz"));
    QVERIFY(window_->command(1)->isHidden());
    QVERIFY(window_->command(2)->isHidden());
    QVERIFY(window_->command(4)->isVisible());
}

void WindowTest::setAllTakesOverTheOtherPicture() {
    QToolButton* setAll = window_->command(12);
    QCOMPARE(window_->face(12), QStringLiteral("image4"));
    QTest::mouseClick(setAll, Qt::LeftButton);
    QCOMPARE(setAll->toolTip(), QStringLiteral("Clear all (Ctrl+A)"));
    QCOMPARE(window_->face(12), QStringLiteral("image5"));
    for (int c = 0; c < kCells; ++c) QVERIFY(window_->board()->cellLit(c));
    QTest::mouseClick(setAll, Qt::LeftButton);
    QCOMPARE(setAll->toolTip(), QStringLiteral("Set all (Ctrl+A)"));
    QCOMPARE(window_->face(12), QStringLiteral("image4"));
    for (int c = 0; c < kCells; ++c) QVERIFY(!window_->board()->cellLit(c));
}

void WindowTest::captionFollowsTheModel() {
    // "New file" names the window through the model.
    QTest::mouseClick(window_->command(18), Qt::LeftButton);
    QCOMPARE(window_->windowTitle(), QStringLiteral("LAMPGRID - NEW"));
    // A file's path as the caption, letters beyond ASCII kept.
    form_->controls.caption = "/home/anna/Lämpchen/wälzer.led";
    window_->sync();
    QCOMPARE(window_->windowTitle(), QStringLiteral("/home/anna/Lämpchen/wälzer.led"));
    form_->controls.caption = "LAMPGRID v2.2";
    window_->sync();
    QCOMPARE(window_->windowTitle(), QStringLiteral("LAMPGRID v2.2"));
}

void WindowTest::eachShownPartReachesTheWindowAfterAQuietSync() {
    using lampgrid::Controls;
    struct Case {
        const char* what;
        std::function<void(Controls&)> change;
        std::function<bool()> shown;
    };
    const std::vector<Case> cases = {
        {"a button's tooltip", [](Controls& c) { c.cmd(12).tooltip = "Clear all"; },
         [&] { return window_->command(12)->toolTip().startsWith(QStringLiteral("Clear all")); }},
        {"a button's picture", [](Controls& c) { c.cmd(12).picture = lampgrid::Picture::Image5; },
         [&] { return window_->face(12) == QStringLiteral("image5"); }},
        {"a button's visibility", [](Controls& c) { c.cmd(26).visible = !c.cmd(26).visible; },
         [&] { return window_->command(26)->isVisible() == form_->controls.cmd(26).visible; }},
        {"a label's text", [](Controls& c) { c.label2.text = "7/9"; },
         [&] { return window_->label2()->text() == QStringLiteral("7/9"); }},
        {"a label's visibility", [](Controls& c) { c.label1.visible = !c.label1.visible; },
         [&] { return window_->label1()->isVisible() == form_->controls.label1.visible; }},
        {"a cell", [](Controls& c) { c.cell[77] = !c.cell[77]; },
         [&] { return window_->board()->cellLit(77) == form_->controls.cell[77]; }},
        {"the caption", [](Controls& c) { c.caption = "quiet.led"; },
         [&] { return window_->windowTitle() == QStringLiteral("quiet.led"); }},
    };
    const Controls before = form_->controls;
    for (const Case& c : cases) {
        window_->sync();
        window_->sync();  // nothing changed in between
        c.change(form_->controls);
        window_->sync();
        QVERIFY2(c.shown(), c.what);
    }
    form_->controls = before;
    window_->sync();
}

namespace {
// Records the paint events of every widget of a window.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* window) {
        for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    QMap<QObject*, QRegion> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
}  // namespace

void WindowTest::aChangedFrameRepaintsOnlyItsCellsAndLabel() {
    // What a playback step does to the model: two cells and the label change.
    QTest::qWait(50);
    PaintLog log(window_.get());
    form_->controls.cell[17] = true;
    form_->controls.cell[200] = true;
    form_->controls.label2.text = "2/3";
    window_->sync();
    QTest::qWait(50);
    const QRegion cells = QRegion(view::BoardView::cellRect(17)) + view::BoardView::cellRect(200);
    QCOMPARE(log.painted.value(window_->board()), cells);
    QVERIFY(log.painted.contains(window_->label2()));
    for (auto it = log.painted.cbegin(); it != log.painted.cend(); ++it) {
        // The transparent input area above the grid repaints with the cells.
        const bool expected = it.key() == window_->board() || it.key() == window_->label2() ||
                              it.key() == window_->pointerArea();
        QVERIFY2(expected, qPrintable(it.key()->objectName()));
    }
    form_->controls.cell[17] = form_->controls.cell[200] = false;
    form_->controls.label2.text = "1/1";
    window_->sync();
}

void WindowTest::peakBoxReachesTheModel() {
    // The box is offered by the spectrum show; here the model offers it.
    form_->controls.check1.visible = true;
    window_->sync();
    QVERIFY(window_->check1()->isVisible());
    QTest::mouseClick(window_->check1(), Qt::LeftButton);
    QVERIFY(form_->controls.check1.checked);
    QVERIFY(window_->check1()->isChecked());
    QTest::mouseClick(window_->check1(), Qt::LeftButton);
    QVERIFY(!form_->controls.check1.checked);
    QVERIFY(!window_->check1()->isChecked());
    form_->controls.check1.visible = false;
    window_->sync();
    QVERIFY(window_->check1()->isHidden());
}

void WindowTest::canvasShowsTheModelsPixels() {
    Canvas& canvas = form_->controls.canvas;
    canvas.pixels.fill(0xffffff);
    canvas.pixels[0] = 0x000000;          // (0, 0)
    canvas.pixels[16 * 15 + 3] = 0xff0000; // (3, 15)
    form_->controls.picture1Visible = true;
    window_->sync();
    QVERIFY(window_->picture1()->isVisible());
    QCOMPARE(window_->picture1()->size(), QSize(16, 16));
    const QImage shown = window_->picture1()->grab().toImage();
    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::black));
    QCOMPARE(QColor(shown.pixel(3, 15)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(15, 0)), QColor(Qt::white));
    canvas = Canvas{};
    form_->controls.picture1Visible = false;
    window_->sync();
    QVERIFY(window_->picture1()->isHidden());
}

void WindowTest::pointerPositionsReachTheHandlerInLayoutUnits_data() {
    // Pixels on the input area; 15 units each, so the cell edges fall on
    // 16-pixel boundaries and the strip beyond the grid counts as the last
    // column and row.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("cell");
    QTest::newRow("top-left pixel") << QPoint(0, 0) << 0;
    QTest::newRow("last pixel of cell 0") << QPoint(15, 15) << 0;
    QTest::newRow("first pixel of cell 1") << QPoint(16, 0) << 1;
    QTest::newRow("first pixel of row 1") << QPoint(0, 16) << 16;
    QTest::newRow("cell 53") << QPoint(16 * 5 + 8, 16 * 3 + 8) << 53;
    QTest::newRow("last pixel of the grid") << QPoint(255, 255) << 255;
    QTest::newRow("strip beyond the grid") << QPoint(256, 100) << 16 * 6 + 15;
}

void WindowTest::pointerPositionsReachTheHandlerInLayoutUnits() {
    QFETCH(QPoint, at);
    QFETCH(int, cell);
    QTest::mouseMove(window_->windowHandle(), window_->pointerArea()->mapTo(window_.get(), at));
    QCOMPARE(form_->MouseCell, cell);
}

QPoint WindowTest::cellCentre(int cell) const {
    const QPoint inBoard = view::BoardView::cellRect(cell).center();
    return window_->board()->mapTo(window_.get(), inBoard);
}

void WindowTest::release(Qt::MouseButton button, QPoint at) {
    QTest::mousePress(window_->windowHandle(), button, {}, at);
    QTest::mouseRelease(window_->windowHandle(), button, {}, at);
}

void WindowTest::releaseOverTheGridPaintsTheCellUnderThePointer() {
    const int cell = 16 * 3 + 5;
    const QPoint at = cellCentre(cell);
    QTest::mouseMove(window_->windowHandle(), at);
    QCOMPARE(form_->MouseCell, cell);
    release(Qt::LeftButton, at);
    QVERIFY(form_->controls.cell[cell]);
    QVERIFY(window_->board()->cellLit(cell));
    QCOMPARE(form_->Frames[cell], 1);
    release(Qt::LeftButton, at);
    QVERIFY(!window_->board()->cellLit(cell));
    QCOMPARE(form_->Frames[cell], 0);
}

void WindowTest::dragBeyondTheGridPaintsTheEdgeCell() {
    // Pressed on a cell and dragged off the right edge, past the board: the
    // area keeps the pointer, and the cell of column 15 in that row paints.
    const QPoint from = cellCentre(16 * 7 + 2);
    const QPoint beyond = cellCentre(16 * 7 + 15) + QPoint(40, 0);
    QTest::mouseMove(window_->windowHandle(), from);
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window_->windowHandle(), beyond);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, beyond);
    QCOMPARE(form_->MouseCell, 16 * 7 + 15);
    QVERIFY(window_->board()->cellLit(16 * 7 + 15));
    QVERIFY(!window_->board()->cellLit(16 * 7 + 2));
}

void WindowTest::rightAndMiddleReleasesPaintToo() {
    const int cell = 255;
    const QPoint at = cellCentre(cell);
    QTest::mouseMove(window_->windowHandle(), at);
    release(Qt::RightButton, at);
    QVERIFY(window_->board()->cellLit(cell));
    release(Qt::MiddleButton, at);
    QVERIFY(!window_->board()->cellLit(cell));
}

// The status CTest takes for "skipped" (SKIP_RETURN_CODE in CMakeLists.txt).
constexpr int kRanNothing = 77;

int main(int argc, char* argv[]) {
    // A run that reached no test function shows nothing about the window,
    // whatever QtTest's own status says.
    runAndEndAsTheProgramEnds<WindowTest>(argc, argv, [](const WindowTest& test, int status) {
        return status == 0 && test.functionsRun() == 0 ? kRanNothing : status;
    });
}
#include "window_test.moc"

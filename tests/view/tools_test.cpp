// The drawing tools in the real window on Qt's offscreen platform: the Tools
// window's buttons, presses and drags over the grid, the preview, the Text
// tool's box and a picture pasted from the clipboard.
#define QTEST_QPA_MOUSE_HANDLING
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "app/form1.h"
#include "view/board_view.h"
#include "view/form1_window.h"
#include "view/pointer_area.h"
#include "view/tools_window.h"
#include "window_fixture.h"

using namespace lampgrid;

// Drives the drawing tools through a Tools window opened beside the main window, and checks the
// form's model against what the board shows. The main window comes from the fixture; initTestCase
// then ties the two windows together, so that a change made in one reaches the other through the
// sync callbacks. Each test function starts from the state init sets up: the Toggle tool and a
// dark grid. Mouse events go to the main window's handle, in window coordinates, while clicks on
// tools go to the buttons themselves. The Tools window is taken down in cleanupTestCase, while the
// main window still stands.
class ToolsTest : public RealWindowFixture {
    Q_OBJECT

public:
    // Counted by init(), which QtTest does not call when initTestCase skips, so 0 means that no
    // test function was reached.
    int functionsRun() const { return run_; }

private slots:
    void initTestCase() {
        // The settings of a folder of the test's own, not the user's.
        QVERIFY(config_.isValid());
        // Must come before the first QSettings is made, because Qt derives the folder of the
        // user's settings from this variable.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        settings().clear();
        // A skip or a failed check in there returns from openWindow only, so control comes back
        // here even when no window was made.
        openWindow();
        // Skipped there (no sound input): nothing more to set up.
        if (!form_ || !window_ || !window_->isVisible()) return;
        // The callback passed here syncs the main window after the Tools window has acted; the
        // hook set below serves the other direction.
        tools_ = std::make_unique<view::ToolsWindow>(*form_, [this] { window_->sync(); }, window_.get());
        window_->synced = [this] { tools_->sync(); };
        tools_->restoreTool();
        tools_->show();
        QVERIFY(QTest::qWaitForWindowExposed(tools_.get()));
    }
    // Runs before each test function. The model is changed first and synced last, so that the
    // widgets show the reset state when the test begins.
    void init() {
        ++run_;
        form_->chooseTool(DrawingTool::Toggle);
        form_->setAllCells(false);
        form_->Zapmat();
        window_->sync();
    }
    void cleanupTestCase() {
        // The hook uses tools_, so it is cleared before tools_ is destroyed; a later sync would
        // otherwise call through a null pointer. After a skip there may be no window at all.
        if (window_) window_->synced = nullptr;
        tools_.reset();
    }

    void eachButtonChoosesItsToolAndSaysItsKey();
    void aHeldEllipseIsPreviewedAndSetAtTheRelease();
    void thePencilDrawsWhileTheButtonIsHeld();
    void theTextBoxStampsWithEnterAndGoesWithEsc();
    void aPictureOnTheClipboardBecomesTheFrame();

private:
    // cellRect gives board coordinates; the events are sent to the window's handle and need window
    // coordinates.
    QPoint cellCentre(int cell) const {
        return window_->board()->mapTo(window_.get(), view::BoardView::cellRect(cell).center());
    }
    // QSettings cannot be copied; returning it by value works because the temporary is built
    // directly in the caller's place.
    static QSettings settings() { return QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")); }
    QTemporaryDir config_;
    std::unique_ptr<view::ToolsWindow> tools_;
    int run_ = 0;
};

void ToolsTest::eachButtonChoosesItsToolAndSaysItsKey() {
    struct Row {
        DrawingTool tool;
        const char* tooltip;
        Qt::CursorShape cursor;  // Qt::BitmapCursor for a drawn one
    };
    const Row rows[] = {
        {DrawingTool::Pencil, "Pencil (D)", Qt::BitmapCursor},
        {DrawingTool::Line, "Line (L)", Qt::CrossCursor},
        {DrawingTool::Rect, "Rectangle (R)", Qt::CrossCursor},
        {DrawingTool::FilledRect, "Filled rectangle (Shift+R)", Qt::CrossCursor},
        {DrawingTool::Ellipse, "Ellipse (E)", Qt::CrossCursor},
        {DrawingTool::Fill, "Fill (G)", Qt::BitmapCursor},
        {DrawingTool::Text, "Text (T)", Qt::IBeamCursor},
        {DrawingTool::Toggle, "Toggle (O)", Qt::PointingHandCursor},
    };
    // One click has to show in five places: the form's tool, the button's checked state, the
    // cursor over the grid, the stored setting and, before it, the tooltip.
    for (const Row& r : rows) {
        QToolButton* button = tools_->toolButton(r.tool);
        QCOMPARE(button->toolTip(), QString::fromUtf8(r.tooltip));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(form_->Tool, r.tool);
        QVERIFY(button->isChecked());
        QCOMPARE(window_->pointerArea()->cursor().shape(), r.cursor);
        // The word is a string view, so its length is passed along rather than relying on a
        // terminating zero.
        const std::string_view word = drawingToolNames(r.tool).word;
        QCOMPARE(settings().value(QStringLiteral("tools/tool")).toString(),
                 QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())));
    }
    QCOMPARE(tools_->pasteButton()->toolTip(), QStringLiteral("Paste picture (Ctrl+Shift+V)"));
    // A key in the main window chooses too, and the Tools window follows.
    QTest::keyClick(window_.get(), Qt::Key_E);
    // The loop ended on Toggle, so a checked Ellipse button can only come from the key.
    QVERIFY(tools_->toolButton(DrawingTool::Ellipse)->isChecked());
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ShiftModifier);
    QVERIFY(tools_->toolButton(DrawingTool::FilledRect)->isChecked());
    // Refused while a show runs: the button pressed stays the tool in force.
    form_->Running = 1;
    QTest::mouseClick(tools_->toolButton(DrawingTool::Line), Qt::LeftButton);
    // Put back before the checks, since a failing check leaves the function at once and would
    // leave the flag set for the tests after it.
    form_->Running = 0;
    QCOMPARE(form_->Tool, DrawingTool::FilledRect);
    QVERIFY(tools_->toolButton(DrawingTool::FilledRect)->isChecked());
}

void ToolsTest::aHeldEllipseIsPreviewedAndSetAtTheRelease() {
    form_->chooseTool(DrawingTool::Ellipse);
    window_->sync();
    // A cell's number is 16 × row + column: 34 is row 2, column 2, and 102 is row 6, column 6.
    const QPoint from = cellCentre(16 * 2 + 2), to = cellCentre(16 * 6 + 6);
    QTest::mouseMove(window_->windowHandle(), from);
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window_->windowHandle(), to);
    const CellMask shape = ellipseCells({2, 2}, {6, 6});
    // While the button is held the shape is only previewed: no cell may be lit yet, not even one
    // inside the ellipse.
    for (int c = 0; c < kCells; ++c) {
        QCOMPARE(window_->board()->cellPreviewed(c), shape.test(static_cast<std::size_t>(c)));
        QVERIFY(!window_->board()->cellLit(c));
    }
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, to);
    for (int c = 0; c < kCells; ++c) {
        QVERIFY(!window_->board()->cellPreviewed(c));
        QCOMPARE(window_->board()->cellLit(c), shape.test(static_cast<std::size_t>(c)));
        // The model keeps 1 or 0 for each cell, where the board answers true or false.
        QCOMPARE(form_->Frames[static_cast<std::size_t>(c)], shape.test(static_cast<std::size_t>(c)) ? 1 : 0);
    }
}

void ToolsTest::thePencilDrawsWhileTheButtonIsHeld() {
    form_->chooseTool(DrawingTool::Pencil);
    window_->sync();
    // The undo count is compared with this starting value, as earlier tests may have left steps
    // behind.
    const std::size_t steps = form_->undoCount();
    QTest::mouseMove(window_->windowHandle(), cellCentre(16 * 9 + 1));
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, cellCentre(16 * 9 + 1));
    QVERIFY(window_->board()->cellLit(16 * 9 + 1));
    QTest::mouseMove(window_->windowHandle(), cellCentre(16 * 9 + 12));
    // The pointer jumped from column 1 to column 12 in a single move, so the cells between, 146 to
    // 155, are lit only if the stroke is filled in.
    for (int col = 1; col <= 12; ++col) QVERIFY(window_->board()->cellLit(16 * 9 + col));
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, cellCentre(16 * 9 + 12));
    // The whole stroke, from press to release, makes one undo step, however many cells it lit.
    QCOMPARE(form_->undoCount(), steps + 1);
    // The right button darkens what it passes over.
    QTest::mouseMove(window_->windowHandle(), cellCentre(16 * 9 + 4));
    QTest::mousePress(window_->windowHandle(), Qt::RightButton, {}, cellCentre(16 * 9 + 4));
    QTest::mouseMove(window_->windowHandle(), cellCentre(16 * 9 + 6));
    QTest::mouseRelease(window_->windowHandle(), Qt::RightButton, {}, cellCentre(16 * 9 + 6));
    // Columns 4 to 6 were passed over and are dark; 1 to 3 and 7 to 12 keep the pencil's light.
    for (int col = 1; col <= 12; ++col) QCOMPARE(form_->Frames[16 * 9 + col], col >= 4 && col <= 6 ? 0 : 1);
}

void ToolsTest::theTextBoxStampsWithEnterAndGoesWithEsc() {
    form_->chooseTool(DrawingTool::Text);
    window_->sync();
    QLineEdit* box = window_->textBox();
    QVERIFY(!box->isVisible());
    // A widget gets the keyboard focus only in the active window, and the box's focus is checked
    // below.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    const QPoint at = cellCentre(0);
    QTest::mouseMove(window_->windowHandle(), at);
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(box->isVisible());
    // Polled, because the focus may arrive only after further events have been handled.
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("T"));
    // The key T is the box's text here, not the Text tool's key.
    QCOMPARE(box->text(), QStringLiteral("T"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!box->isVisible());
    // The text is placed from the clicked cell, so a click on cell 0 puts its corner at (0, 0).
    const CellMask t = textCells("T", {0, 0});
    for (int c = 0; c < kCells; ++c) QCOMPARE(window_->board()->cellLit(c), t.test(static_cast<std::size_t>(c)));
    // Esc takes the box away and stamps nothing; it stops no show either.
    QTest::mouseMove(window_->windowHandle(), cellCentre(16 * 8));
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, cellCentre(16 * 8));
    QVERIFY(box->isVisible());
    QTest::keyClicks(box, QStringLiteral("XX"));
    // Taken after typing, so the comparison below covers the Esc key alone.
    const std::size_t steps = form_->undoCount();
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    QCOMPARE(form_->undoCount(), steps);
    QVERIFY(!form_->controls.drawing.textBoxOpen);
}

void ToolsTest::aPictureOnTheClipboardBecomesTheFrame() {
    // 32 × 32, its top half black: fitted, the top eight rows light.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Two pixels each way make one cell, so pixel rows 0 to 15 become cell rows 0 to 7: 8 × 16 =
    // 128 cells, numbers 0 to 127.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) picture.setPixel(x, y, 0xFF000000u);
    QGuiApplication::clipboard()->setImage(picture);
    const std::size_t steps = form_->undoCount();
    QTest::mouseClick(tools_->pasteButton(), Qt::LeftButton);
    for (int c = 0; c < kCells; ++c) {
        QCOMPARE(form_->Frames[static_cast<std::size_t>(c)], c < 128 ? 1 : 0);
        QCOMPARE(window_->board()->cellLit(c), c < 128);
    }
    QCOMPARE(form_->undoCount(), steps + 1);
    // Text on the clipboard is no picture: nothing changes.
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // The count still includes the one step of the picture pasted above; the refused paste adds
    // none.
    QCOMPARE(form_->undoCount(), steps + 1);
    QCOMPARE(form_->Frames[0], 1);
}

// Replaces a status of 0 when no test function ran, so that such a run does not count as passed.
constexpr int kRanNothing = 77;

int main(int argc, char* argv[]) {
    runAndEndAsTheProgramEnds<ToolsTest>(argc, argv, [](const ToolsTest& test, int status) {
        // A status other than 0 is kept: with no function run, 0 becomes 77 but 1 stays 1. The
        // call does not return, so main has no return statement.
        return status == 0 && test.functionsRun() == 0 ? kRanNothing : status;
    });
}
#include "tools_test.moc"

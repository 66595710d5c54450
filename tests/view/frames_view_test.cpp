// What the window shows of the animation's frames beside the grid: the onion
// skin, on Qt's offscreen platform over the real platform with the port
// pointing nowhere.
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include "app/form1.h"
#include "view/board_view.h"
#include "view/form1_window.h"
#include "view/frames_window.h"
#include "window_fixture.h"

using namespace lampgrid;
using lampgrid::view::BoardView;
using lampgrid::view::FramesWindow;

// Checks the onion skin on the main window's grid and the separate Frames window with its
// thumbnails, selection, moves and typed durations. The main window is opened once and shared,
// while init() drops the Frames window and rebuilds three known frames; a test that needs the
// Frames window makes its own through openFrames(). Tests either write to the form's store or send
// input, then let sync() update the main window and follow() the Frames window. Painting happens
// later in the event loop, so paint counts are waited for with QTRY checks and set back with
// settle().
class FramesViewTest : public RealWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        // Qt keeps user settings under this directory on Linux. It is set before the window opens,
        // so that the tests use an empty temporary place and leave the user's own settings alone.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        openWindow();
    }

    // Three frames: frame k (from 1) lights cell k - 1 and cell 16 + k - 1;
    // frame 2 is shown.
    void init() {
        // The Frames window refers to the form and the main window, so it goes before the frames
        // are rebuilt under it.
        frames_.reset();
        window_->setOnionSkin(false);
        window_->setOnionNext(false);
        form_->clickCommand(18);
        // Command 25 adds a frame, so two of them after the single frame of command 18 make three.
        form_->clickCommand(25);
        form_->clickCommand(25);
        QCOMPARE(form_->FrameCount, 3);
        form_->Frames.assign(3 * kCells, 0);
        for (int k = 0; k < 3; ++k) {
            // Each frame takes kCells entries, so k * kCells is where frame k starts, here counted
            // from 0. For k = 2 the lit cells are 2 and, one row lower, 18.
            form_->Frames[static_cast<std::size_t>(k * kCells + k)] = 1;
            form_->Frames[static_cast<std::size_t>(k * kCells + 16 + k)] = 1;
        }
        // Command 21 goes to the first frame and command 23 one further, which makes frame 2
        // current, with a neighbour on each side.
        form_->clickCommand(21);
        form_->clickCommand(23);
        window_->sync();
        QCOMPARE(form_->CurFrame, 2);
    }

    void onionSkinIsOnlyAView() {
        BoardView* board = window_->board();
        QVERIFY(!window_->onionSkin());
        QVERIFY(!board->onionBefore(0));

        std::vector<std::pair<bool, bool>> chosen;
        // Each call is recorded, so the comparison below also shows that one key press reports
        // exactly once.
        window_->onionChosen = [&](bool skin, bool next) { chosen.emplace_back(skin, next); };
        // Copies of the store and of the model's cells, to show that switching the skin on changes
        // neither.
        const std::vector<std::uint8_t> store = form_->Frames;
        const auto cells = form_->controls.cell;
        QVERIFY(press(Qt::Key_F3));
        QVERIFY(window_->onionSkin());
        QCOMPARE(chosen, (std::vector<std::pair<bool, bool>>{{true, false}}));
        for (int c : {0, 16}) QVERIFY(board->onionBefore(c));
        // Cell 1 is the current frame's own, and 2 and 18 belong to frame 3; none of them is in
        // frame 1.
        for (int c : {1, 2, 18}) QVERIFY(!board->onionBefore(c));
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionAfter(c));
        // The grid's cells, the model's and the store are as they were.
        QVERIFY(!board->cellLit(0));
        QVERIFY(board->cellLit(1));
        QCOMPARE(form_->controls.cell, cells);
        QCOMPARE(form_->Frames, store);

        // The faint cell is drawn, between a dark cell and a lit one.
        const QImage shot = board->grab().toImage();
        // Reads the colour at the middle of a cell. Cell 0 is lit in frame 1 only, cell 1 in the
        // current frame, and cell 5 in no frame, which gives a faint, a lit and a dark sample.
        auto centre = [&](int c) { return shot.pixelColor(board->cellArea(c).center()); };
        QVERIFY(centre(0) != centre(5));
        QVERIFY(centre(0) != centre(1));
        QVERIFY(centre(0).red() > centre(5).red());

        window_->setOnionNext(true);
        // Frame 3 lights cells 2 and 18, so these are the ones marked as coming after.
        QVERIFY(board->onionAfter(2));
        QVERIFY(board->onionAfter(18));
        QVERIFY(!board->onionAfter(1));
        QVERIFY(centre(2) != centre(0));

        // Frame 1 has none before it; the last none after it.
        form_->clickCommand(21);
        window_->sync();
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionBefore(c));
        // Frame 1 is current now, and the frame after it is frame 2 with its cell 1.
        QVERIFY(board->onionAfter(1));
        form_->clickCommand(24);
        window_->sync();
        // Command 24 goes to the last frame, so the frame before it is again frame 2.
        QVERIFY(board->onionBefore(1));
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionAfter(c));

        // A painted neighbour shows at once.
        form_->Frames[kCells + 100] = 1;
        // The cell just written is cell 100 of frame 2, the neighbour before the current frame 3.
        // sync() is enough to show it.
        window_->sync();
        QVERIFY(board->onionBefore(100));

        // Playback shows no skin; Stop brings it back.
        form_->clickCommand(33);
        window_->sync();
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionBefore(c));
        // The same command that started playback stops it.
        form_->clickCommand(33);
        window_->sync();
        QCOMPARE(form_->Running, 0);
        QCOMPARE(form_->CurFrame, 3);
        QVERIFY(board->onionBefore(1));

        QVERIFY(press(Qt::Key_F3));
        QVERIFY(!window_->onionSkin());
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionBefore(c) && !board->onionAfter(c));
        // The callback refers to the local list, so it is removed before the list goes out of
        // scope.
        window_->onionChosen = nullptr;
    }

    void thumbnailsFollowTheStore() {
        FramesWindow& frames = openFrames();
        QCOMPARE(frames.model()->rowCount(), 3);
        QCOMPARE(frames.title(), QStringLiteral("Frames"));
        QCOMPARE(frames.windowTitle(), frames.title());
        // Every thumbnail is in view and was painted with its frame.
        QTRY_COMPARE(frames.delegate()->painted.size(), std::size_t{3});
        // The paint records are kept by row, counted from 0, so row 1 is frame 2, which lights
        // cell 1 and is current.
        QCOMPARE(frames.delegate()->painted.at(1).cells[1], std::uint8_t{1});
        QVERIFY(frames.delegate()->painted.at(1).current);
        // A duration of 0 means the common interval, 301 ms here: 3 × 301 = 903 ms, shown as 0,9
        // s.
        QCOMPARE(frames.totalLine()->text(), QStringLiteral("3 frames, 0,9 s in all"));

        // Playback moves the mark: only the two thumbnails whose mark
        // changed are painted again, and only once the window looks.
        settle(frames);
        form_->CurFrame = 3;
        // Writing CurFrame tells the Frames window nothing; it finds the change only when follow()
        // compares.
        QCOMPARE(frames.delegate()->paints, 0);
        frames.follow();
        // Row 1 loses the mark and row 2 gains it.
        QTRY_COMPARE(frames.delegate()->paints, 2);
        settle(frames);
        // A frame's cells changed by a show's step: that thumbnail alone.
        form_->Frames[0] = 1 - form_->Frames[0];
        frames.follow();
        QTRY_COMPARE(frames.delegate()->paints, 1);
        settle(frames);
        // Nothing changed: nothing painted.
        frames.follow();
        // A check for zero would pass at once, so the event loop runs for a while first to let an
        // unwanted repaint show itself.
        QTest::qWait(30);
        QCOMPARE(frames.delegate()->paints, 0);

        // A click makes a frame current, in the main window too.
        QTest::mouseClick(frames.strip()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(frames, 0));
        QCOMPARE(form_->CurFrame, 1);
        QCOMPARE(window_->label2()->text(), QStringLiteral("1/3"));
    }

    // The number of thumbnails painted must depend on what is in view and not on the length of the
    // animation, both on opening and after a jump to the far end.
    void aLongAnimationIsPaintedLazily() {
        const int count = 5000;
        form_->Frames.assign(static_cast<std::size_t>(count) * kCells, 0);
        // Frame f, from 0, lights cell f % kCells, so neighbouring frames differ.
        for (int f = 0; f < count; ++f) form_->Frames[static_cast<std::size_t>(f) * kCells + f % kCells] = 1;
        // Written past the commands, so the count and the durations have to be brought in line
        // with the store by hand: one duration for each frame.
        form_->FrameCount = count;
        form_->Durations.assign(count, 0);
        form_->Durations[4999] = 40;
        form_->goToFrame(1);
        window_->sync();
        FramesWindow& frames = openFrames();
        QCOMPARE(frames.model()->rowCount(), count);
        QTRY_VERIFY(frames.delegate()->paints > 0);
        QVERIFY2(frames.delegate()->painted.size() < 200, qPrintable(QString::number(frames.delegate()->painted.size())));
        // 4999 frames at 301 ms and one at 40 ms make 1 504 739 ms, which is 25 minutes and 4,7
        // seconds.
        QCOMPARE(frames.totalLine()->text(), QStringLiteral("5000 frames, 25:04,7 min in all"));

        // The last frame made current from the main window comes into view.
        form_->clickCommand(24);
        window_->sync();
        frames.follow();
        QTRY_VERIFY(frames.delegate()->painted.count(count - 1) == 1);
        // Jumping to the end must not paint the frames passed over on the way.
        QVERIFY(frames.delegate()->painted.size() < 200);
        QVERIFY(frames.delegate()->painted.at(count - 1).current);
        QCOMPARE(frames.delegate()->painted.at(count - 1).duration, std::uint16_t{40});
        form_->clickCommand(18);
        window_->sync();
        frames.follow();
        // The model also has to shrink, from 5000 rows to the single frame left by command 18.
        QCOMPARE(frames.model()->rowCount(), 1);
    }

    // Runs the frame commands by key in the Frames window. The frame count goes 3, 4, 5, 8, 5, and
    // undo then leads back through the same steps.
    void keysAndMenuActOnTheSelection() {
        FramesWindow& frames = openFrames();
        const std::vector<std::uint8_t> original = form_->Frames;
        // Takes the frame counted from 1 and the cell from 0; frame 3, cell 2 is entry 2 * kCells
        // + 2.
        auto frameHolds = [this](int frame, int cell) {
            return form_->Frames[static_cast<std::size_t>((frame - 1) * kCells + cell)] == 1;
        };
        // The menu offers the commands with their keys.
        QStringList texts;
        // Separators carry no text and are left out. PortableText gives the same key names in any
        // language.
        for (QAction* a : frames.menu()->actions())
            if (!a->isSeparator()) texts << a->text() + QLatin1Char(' ') + a->shortcut().toString(QKeySequence::PortableText);
        QCOMPARE(texts, (QStringList{QStringLiteral("Insert frame Shift+Ins"), QStringLiteral("Duplicate frame Ctrl+D"),
                                     QStringLiteral("Delete frames Shift+Del"), QStringLiteral("Copy frames Ctrl+Alt+C"),
                                     QStringLiteral("Paste frames Ctrl+Alt+V"),
                                     QStringLiteral("Import frames… Ctrl+Shift+I")}));

        // Frame 2 is current: insert puts a dark frame 3, duplicate copies it.
        QVERIFY(key(frames, Qt::Key_Insert, Qt::ShiftModifier));
        QCOMPARE(form_->FrameCount, 4);
        QCOMPARE(form_->CurFrame, 3);
        // The old frame 3 lights cell 2, so a dark cell there shows that the new frame went in
        // before it.
        QVERIFY(!frameHolds(3, 2));
        QCOMPARE(frames.model()->rowCount(), 4);
        form_->goToFrame(2);
        QVERIFY(key(frames, Qt::Key_D, Qt::ControlModifier));
        QCOMPARE(form_->FrameCount, 5);
        // The copy stands right after its original: the list is now frame 1, frame 2, its copy,
        // the dark frame and the old frame 3.
        QVERIFY(frameHolds(3, 1));
        QCOMPARE(window_->label2()->text(), QStringLiteral("3/5"));

        // Frames 1 to 3 (1, 2, its copy) selected with Shift: copied, pasted after the last.
        select(frames, 0, Qt::NoModifier);
        select(frames, 2, Qt::ShiftModifier);
        // The rows clicked are 0 and 2, while the range is given as frame numbers from 1, both
        // ends included.
        QCOMPARE(frames.selectedRange(), (std::pair<int, int>{1, 3}));
        QVERIFY(key(frames, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier));
        QCOMPARE(form_->frameClipboardCount(), std::size_t{3});
        form_->goToFrame(5);
        QVERIFY(key(frames, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier));
        QCOMPARE(form_->FrameCount, 8);
        QCOMPARE(form_->CurFrame, 8);
        // The copied three keep their order behind frame 5, and the last of them becomes current.
        QVERIFY(frameHolds(6, 0) && frameHolds(7, 1) && frameHolds(8, 1));

        // Ctrl adds single frames; a delete takes the span of them.
        select(frames, 5, Qt::NoModifier);
        select(frames, 7, Qt::ControlModifier);
        // Only rows 5 and 7 were clicked; row 6 between them counts as part of the range.
        QCOMPARE(frames.selectedRange(), (std::pair<int, int>{6, 8}));
        QVERIFY(key(frames, Qt::Key_Delete, Qt::ShiftModifier));
        QCOMPARE(form_->FrameCount, 5);

        // Any other key acts as in the main window.
        QVERIFY(key(frames, Qt::Key_Home));
        QCOMPARE(form_->CurFrame, 1);
        QVERIFY(key(frames, Qt::Key_F3));
        QVERIFY(window_->onionSkin());
        // The key changed the main window's setting, and the check box takes it over when the
        // Frames window next looks.
        frames.follow();
        QVERIFY(frames.onionBox()->isChecked());
        frames.onionBox()->click();
        QVERIFY(!window_->onionSkin());

        // Undo takes the commands back one by one, to the three frames.
        while (form_->FrameCount != 3 && form_->undoCount() > 0) form_->undo();
        // The undos pass through 8, 5 and 4 frames to 3, and the store must then match the first
        // copy cell for cell.
        QCOMPARE(form_->Frames, original);
    }

    // "before" names the frame, in the old order and counted from 1, in front of which the block
    // goes; 6 stands for the place after the fifth.
    void dragsMoveFramesAsABlock_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("order");
        QTest::newRow("one later") << 1 << 1 << 4 << QStringLiteral("23145");
        QTest::newRow("one to the end") << 2 << 2 << 6 << QStringLiteral("13452");
        QTest::newRow("one to the front") << 5 << 5 << 1 << QStringLiteral("51234");
        // Frames 1 and 2 go in front of frame 5: 3 and 4 move up and the block follows them.
        QTest::newRow("a block later") << 1 << 2 << 5 << QStringLiteral("34125");
        QTest::newRow("a block earlier") << 4 << 5 << 2 << QStringLiteral("14523");
        // With frames 2 and 3 as the block, gap 4 lies right behind it and gap 3 inside it, so the
        // order stays in this row and the next.
        QTest::newRow("onto itself") << 2 << 3 << 4 << QStringLiteral("12345");
        QTest::newRow("just after itself") << 2 << 3 << 3 << QStringLiteral("12345");
    }

    void dragsMoveFramesAsABlock() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, before);
        QFETCH(QString, order);
        // Five frames, frame k lighting cell k.
        form_->clickCommand(25);
        // init() left three frames; two more make the five that the rows count on.
        form_->clickCommand(25);
        form_->Frames.assign(5 * kCells, 0);
        for (int k = 1; k <= 5; ++k) form_->Frames[static_cast<std::size_t>((k - 1) * kCells + k)] = 1;
        FramesWindow& frames = openFrames();
        // Calls the move directly, without a mouse drag; finding the gap under the pointer is
        // tested in dropsFindTheirGap().
        frames.moveFrames(first, last, before);
        QString now;
        for (int f = 0; f < 5; ++f)
            for (int k = 1; k <= 5; ++k)
                if (form_->Frames[static_cast<std::size_t>(f * kCells + k)] == 1) now += QString::number(k);
        // The lit cells, read frame by frame, spell the new order in digits.
        QCOMPARE(now, order);
        if (order != QStringLiteral("12345")) {
            // The block stays selected where it went.
            const auto [a, b] = frames.selectedRange();
            QCOMPARE(b - a, last - first);
            // Not only the length but the frames themselves must match. For "34125" the range is 3
            // to 4, and the digits there are "12", the block that was moved.
            QCOMPARE(now.mid(a - 1, b - a + 1), QStringLiteral("12345").mid(first - 1, last - first + 1));
        }
    }

    // A gap is numbered by the rows in front of it. Left of the middle of row 1 that is 1, right
    // of it 2, and in the empty space behind the last thumbnail 3.
    void dropsFindTheirGap() {
        FramesWindow& frames = openFrames();
        const QRect second = frames.strip()->visualRect(frames.model()->index(1, 0));
        QCOMPARE(frames.strip()->gapAt(second.center() - QPoint(5, 0)), 1);
        QCOMPARE(frames.strip()->gapAt(second.center() + QPoint(5, 0)), 2);
        QCOMPARE(frames.strip()->gapAt(frames.strip()->viewport()->rect().bottomRight() - QPoint(2, 2)), 3);
    }

    void aDurationIsTypedUnderItsFrame() {
        FramesWindow& frames = openFrames();
        const QModelIndex second = frames.model()->index(1, 0);
        frames.strip()->edit(second);
        // The open editor is a child of the strip's viewport, which is where Qt's item views put
        // it.
        auto* field = frames.strip()->viewport()->findChild<QSpinBox*>();
        QVERIFY(field);
        QVERIFY(frames.delegate()->durationArea(frames.strip()->visualRect(second)).intersects(field->geometry()));
        field->setValue(1250);
        QTest::keyClick(field, Qt::Key_Return);
        // The field is taken in once the events after the key have run.
        QTRY_COMPARE(form_->Durations, (std::vector<std::uint16_t>{0, 1250, 0}));
        // Now 301 + 1250 + 301 = 1852 ms, shown as 1,9 s.
        QCOMPARE(frames.totalLine()->text(), QStringLiteral("3 frames, 1,9 s in all"));
        // Below the least a duration can be, it is the least.
        frames.strip()->edit(second);
        // Each edit opens a field of its own, so the earlier pointer is not used again.
        field = frames.strip()->viewport()->findChild<QSpinBox*>();
        QVERIFY(field);
        field->setValue(3);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(form_->Durations[1], std::uint16_t{10});
        // Each typed duration is a step of the history, so two undos are needed to get back to 0.
        form_->undo();
        form_->undo();
        QCOMPARE(form_->Durations, (std::vector<std::uint16_t>{0, 0, 0}));
    }

    void placeAndSizeAreRemembered() {
        {
            FramesWindow& frames = openFrames();
            frames.resize(611, 233);
            QTest::qWait(400);
            frames.hide();
        }
        // The first window is gone before the second is made, so the size can only come from what
        // was stored.
        frames_.reset();
        FramesWindow again(*form_, *window_);
        // The second window is not shown, so its constructor must already have restored the size.
        QCOMPARE(again.size(), QSize(611, 233));
    }

    void cleanupTestCase() {
        // The Frames window was built on references to the form and the main window, so it has to
        // go first.
        frames_.reset();
        window_.reset();
    }

private:
    FramesWindow& openFrames() {
        // The fixture member owns the window. The returned reference holds until the next
        // openFrames() or the reset in init().
        frames_ = std::make_unique<FramesWindow>(*form_, *window_);
        frames_->show();
        // QVERIFY returns without a value when it fails, which a function returning a reference
        // does not allow, so it sits in a lambda. A failure is recorded and the function goes on.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(frames_.get())); }();
        frames_->activateWindow();
        return *frames_;
    }

    // Once painting has caught up, counting starts from nothing.
    static void settle(FramesWindow& frames) {
        // Waiting runs the event loop, so paints already due are done before the count is cleared.
        QTest::qWait(40);
        frames.delegate()->paints = 0;
    }

    // The point is in the viewport's coordinates, which is why the clicks go to the viewport and
    // not to the strip.
    static QPoint centreOf(FramesWindow& frames, int row) {
        return frames.strip()->visualRect(frames.model()->index(row, 0)).center();
    }

    // Clicks as a user would: without a modifier the row becomes the selection, Shift extends it
    // to the row and Ctrl adds the row.
    static void select(FramesWindow& frames, int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(frames.strip()->viewport(), Qt::LeftButton, modifiers, centreOf(frames, row));
    }

    // A key pressed in the Frames window's strip; whether something took it.
    bool key(FramesWindow& frames, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // keyClick does not say whether the key was accepted, so the state is noted first and
        // compared after the press.
        const std::size_t before = form_->undoCount();
        const int current = form_->CurFrame;
        const bool onion = window_->onionSkin();
        QTest::keyClick(frames.strip(), k, modifiers);
        return form_->undoCount() != before || form_->CurFrame != current || window_->onionSkin() != onion ||
               form_->frameClipboardCount() > 0;
    }

    std::unique_ptr<FramesWindow> frames_;

private:
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        event.setAccepted(false);
        QCoreApplication::sendEvent(window_.get(), &event);
        return event.isAccepted();
    }

    QTemporaryDir config_;
};

int main(int argc, char* argv[]) {
    runAndEndAsTheProgramEnds<FramesViewTest>(argc, argv, [](const FramesViewTest&, int status) { return status; });
}
#include "frames_view_test.moc"

// What the window shows of the animation's frames beside the grid: the onion
// skin, on Qt's offscreen platform over the real platform with the port
// pointing nowhere.
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include "app/form1.h"
#include "view/board_view.h"
#include "view/form1_window.h"
#include "window_fixture.h"

using namespace lampgrid;
using lampgrid::view::BoardView;

class FramesViewTest : public RealWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        openWindow();
    }

    // Three frames: frame k (from 1) lights cell k - 1 and cell 16 + k - 1;
    // frame 2 is shown.
    void init() {
        window_->setOnionSkin(false);
        window_->setOnionNext(false);
        form_->clickCommand(18);
        form_->clickCommand(25);
        form_->clickCommand(25);
        QCOMPARE(form_->FrameCount, 3);
        form_->Frames.assign(3 * kCells, 0);
        for (int k = 0; k < 3; ++k) {
            form_->Frames[static_cast<std::size_t>(k * kCells + k)] = 1;
            form_->Frames[static_cast<std::size_t>(k * kCells + 16 + k)] = 1;
        }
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
        window_->onionChosen = [&](bool skin, bool next) { chosen.emplace_back(skin, next); };
        const std::vector<std::uint8_t> store = form_->Frames;
        const auto cells = form_->controls.cell;
        QVERIFY(press(Qt::Key_F3));
        QVERIFY(window_->onionSkin());
        QCOMPARE(chosen, (std::vector<std::pair<bool, bool>>{{true, false}}));
        for (int c : {0, 16}) QVERIFY(board->onionBefore(c));
        for (int c : {1, 2, 18}) QVERIFY(!board->onionBefore(c));
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionAfter(c));
        // The grid's cells, the model's and the store are as they were.
        QVERIFY(!board->cellLit(0));
        QVERIFY(board->cellLit(1));
        QCOMPARE(form_->controls.cell, cells);
        QCOMPARE(form_->Frames, store);

        // The faint cell is drawn, between a dark cell and a lit one.
        const QImage shot = board->grab().toImage();
        auto centre = [&](int c) { return shot.pixelColor(board->cellArea(c).center()); };
        QVERIFY(centre(0) != centre(5));
        QVERIFY(centre(0) != centre(1));
        QVERIFY(centre(0).red() > centre(5).red());

        window_->setOnionNext(true);
        QVERIFY(board->onionAfter(2));
        QVERIFY(board->onionAfter(18));
        QVERIFY(!board->onionAfter(1));
        QVERIFY(centre(2) != centre(0));

        // Frame 1 has none before it; the last none after it.
        form_->clickCommand(21);
        window_->sync();
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionBefore(c));
        QVERIFY(board->onionAfter(1));
        form_->clickCommand(24);
        window_->sync();
        QVERIFY(board->onionBefore(1));
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionAfter(c));

        // A painted neighbour shows at once.
        form_->Frames[kCells + 100] = 1;
        window_->sync();
        QVERIFY(board->onionBefore(100));

        // Playback shows no skin; Stop brings it back.
        form_->clickCommand(33);
        window_->sync();
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionBefore(c));
        form_->clickCommand(33);
        window_->sync();
        QCOMPARE(form_->Running, 0);
        QCOMPARE(form_->CurFrame, 3);
        QVERIFY(board->onionBefore(1));

        QVERIFY(press(Qt::Key_F3));
        QVERIFY(!window_->onionSkin());
        for (int c = 0; c < kCells; ++c) QVERIFY(!board->onionBefore(c) && !board->onionAfter(c));
        window_->onionChosen = nullptr;
    }

    void cleanupTestCase() { window_.reset(); }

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

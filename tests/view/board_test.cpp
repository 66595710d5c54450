// The board's repaints on Qt's offscreen platform: painting only the cells
// that changed must give the picture a whole repaint gives.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <array>

#include "view/board_view.h"

using namespace lampgrid;
using lampgrid::view::BoardView;

class BoardTest : public QObject {
    Q_OBJECT

private slots:
    void repaintingTheChangedCellsGivesTheWholePicture_data();
    void repaintingTheChangedCellsGivesTheWholePicture();
};

namespace {

std::array<bool, kCells> pattern(int seed) {
    std::array<bool, kCells> cells{};
    for (int c = 0; c < kCells; ++c) cells[static_cast<std::size_t>(c)] = (c * 7 + seed * 13 + c / 16) % (seed + 2) == 0;
    return cells;
}

QImage whole(BoardView& board) {
    QImage image(board.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    board.render(&image);
    return image;
}

}  // namespace

void BoardTest::repaintingTheChangedCellsGivesTheWholePicture_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("exposed");  // the window system hands over areas that cut through cells
    QTest::newRow("some lit, others lit") << 1 << 2 << false;
    QTest::newRow("dark to many lit") << -1 << 0 << false;
    QTest::newRow("many lit to dark") << 0 << -1 << false;
    QTest::newRow("neighbours in a row and column") << 3 << 4 << false;
    QTest::newRow("uncovered in pieces across cells") << 1 << 1 << true;
}

void BoardTest::repaintingTheChangedCellsGivesTheWholePicture() {
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, exposed);
    const std::array<bool, kCells> first = before < 0 ? std::array<bool, kCells>{} : pattern(before);
    const std::array<bool, kCells> second = after < 0 ? std::array<bool, kCells>{} : pattern(after);

    BoardView expected(nullptr);
    expected.showCells(second);
    const QImage wanted = whole(expected);

    BoardView board(nullptr);
    board.showCells(first);
    QImage image = whole(board);
    // The changed cells as one region: adjacent ones merge into bands.
    QRegion changed;
    for (int c = 0; c < kCells; ++c)
        if (first[static_cast<std::size_t>(c)] != second[static_cast<std::size_t>(c)]) changed += BoardView::cellRect(c);
    if (exposed) changed = QRegion(16, 16, 256, 88) + QRegion(24, 104, 248, 168) + QRegion(0, 0, 40, 21);
    QVERIFY(!changed.isEmpty());
    board.showCells(second);
    // What is rendered lands with the region's corner at the offset given.
    board.render(&image, changed.boundingRect().topLeft(), changed);
    QCOMPARE(image, wanted);
}

QTEST_MAIN(BoardTest)
#include "board_test.moc"

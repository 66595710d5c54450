#include "view/board_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include "view/art.h"
#include "view/form1_layout.h"

namespace lampgrid::view {

namespace {

constexpr int kBoardPixels = 289;
constexpr int kCellPixels = 16;
// Cell 0's corner on the board picture.
const int kGridOrigin = pixels(kCellLeft - kImage1.left);

// Plain stand-ins for the board and LED art, drawn the same way at any pixel ratio.
void drawPlainLed(QPainter& p, const QRectF& cell, bool lit) {
    const QRectF lens = cell.adjusted(2.5, 2.5, -2.5, -2.5);
    QRadialGradient glow(lens.center() - QPointF(1.5, 1.5), lens.width() * 0.7);
    if (lit) {
        glow.setColorAt(0.0, QColor(255, 220, 210));
        glow.setColorAt(0.35, QColor(255, 40, 30));
        glow.setColorAt(1.0, QColor(170, 0, 0));
    } else {
        glow.setColorAt(0.0, QColor(110, 40, 40));
        glow.setColorAt(1.0, QColor(50, 14, 14));
    }
    p.setPen(QPen(QColor(20, 20, 20), 0.8));
    p.setBrush(glow);
    p.drawEllipse(lens);
}

QPixmap plainBoard(qreal ratio) {
    QPixmap pixmap(qRound(kBoardPixels * ratio), qRound(kBoardPixels * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(QColor(72, 72, 76));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(kGridOrigin, kGridOrigin, 16 * kCellPixels, 16 * kCellPixels), QColor(28, 28, 30));
    for (int c = 0; c < kCells; ++c) drawPlainLed(p, BoardView::cellRect(c), false);
    QFont font = p.font();
    font.setPixelSize(8);
    p.setFont(font);
    p.setPen(QColor(215, 215, 215));
    for (int i = 0; i < 16; ++i) {
        const QString number = QString::number(i + 1);
        const int along = kGridOrigin + i * kCellPixels;
        const int last = kGridOrigin + 16 * kCellPixels;
        // Columns from the left along top and bottom; rows from the bottom up along both sides.
        p.drawText(QRect(along, 0, kCellPixels, kGridOrigin), Qt::AlignCenter, number);
        p.drawText(QRect(along, last, kCellPixels, kBoardPixels - last), Qt::AlignCenter, number);
        const int rowTop = kGridOrigin + (15 - i) * kCellPixels;
        p.drawText(QRect(0, rowTop, kGridOrigin, kCellPixels), Qt::AlignCenter, number);
        p.drawText(QRect(last, rowTop, kBoardPixels - last, kCellPixels), Qt::AlignCenter, number);
    }
    return pixmap;
}

QPixmap plainLed(qreal ratio) {
    QPixmap pixmap(qRound(kCellPixels * ratio), qRound(kCellPixels * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawPlainLed(p, QRectF(0, 0, kCellPixels, kCellPixels), true);
    return pixmap;
}

}  // namespace

BoardView::BoardView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kBoardPixels, kBoardPixels);
}

QRect BoardView::cellRect(int cell) {
    return QRect(kGridOrigin + kCellPixels * (cell % 16), kGridOrigin + kCellPixels * (cell / 16), kCellPixels,
                 kCellPixels);
}

QRect BoardView::cellArea(int cell) const {
    const QRect r = cellRect(cell);
    return QRectF(r.x() * zoom_, r.y() * zoom_, r.width() * zoom_, r.height() * zoom_).toAlignedRect();
}

void BoardView::setZoom(qreal zoom) {
    zoom_ = zoom;
    setFixedSize(qRound(kBoardPixels * zoom), qRound(kBoardPixels * zoom));
    // The pictures are drawn afresh for the new size, so they stay sharp.
    pictureRatio_ = 0;
    update();
}

void BoardView::showCells(const std::array<bool, kCells>& cells) {
    for (int c = 0; c < kCells; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (lit_[i] == cells[i]) continue;
        lit_[i] = cells[i];
        update(cellArea(c));
    }
}

void BoardView::preparePictures(qreal ratio) {
    if (ratio == pictureRatio_) return;
    pictureRatio_ = ratio;
    board_ = renderArt(QStringLiteral("board"), kBoardPixels, kBoardPixels, ratio);
    if (board_.isNull()) board_ = plainBoard(ratio);
    led_ = renderArt(QStringLiteral("led_lit"), kCellPixels, kCellPixels, ratio);
    if (led_.isNull()) led_ = plainLed(ratio);
}

void BoardView::paintEvent(QPaintEvent* event) {
    // The pictures are made at the design's size for the screen's pixels at
    // this zoom; the painter draws the design's coordinates scaled.
    preparePictures(devicePixelRatioF() * zoom_);
    QPainter p(this);
    p.scale(zoom_, zoom_);
    const QRect pixelsArea = event->rect();
    const QRectF area(pixelsArea.x() / zoom_, pixelsArea.y() / zoom_, pixelsArea.width() / zoom_,
                      pixelsArea.height() / zoom_);
    p.drawPixmap(area, board_, QRectF(area.topLeft() * pictureRatio_, area.size() * pictureRatio_));
    for (int c = 0; c < kCells; ++c) {
        if (!lit_[static_cast<std::size_t>(c)]) continue;
        const QRect cell = cellRect(c);
        if (QRectF(cell).intersects(area)) p.drawPixmap(cell.topLeft(), led_);
    }
}

}  // namespace lampgrid::view

#include "view/board_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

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

void BoardView::showOnion(const std::array<bool, kCells>& before, const std::array<bool, kCells>& after) {
    for (int c = 0; c < kCells; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (before_[i] == before[i] && after_[i] == after[i]) continue;
        before_[i] = before[i];
        after_[i] = after[i];
        // A lit cell covers its onion skin: only a dark one shows the change.
        if (!lit_[i]) update(cellArea(c));
    }
}

namespace {

// The lit LED at `opacity`, its colour turned to `tint` where one is given.
QPixmap faintLed(const QPixmap& led, qreal opacity, const QColor& tint) {
    QPixmap pixmap(led.size());
    pixmap.setDevicePixelRatio(led.devicePixelRatio());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.drawPixmap(0, 0, led);
    if (tint.isValid()) {
        // The tint laid over the lens alone, a little of its shading left.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor over = tint;
        over.setAlpha(200);
        p.fillRect(QRectF(QPointF(0, 0), led.deviceIndependentSize()), over);
    }
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(QRectF(QPointF(0, 0), led.deviceIndependentSize()), QColor(0, 0, 0, qRound(255 * opacity)));
    return pixmap;
}

}  // namespace

void BoardView::showPreview(const DrawingControls& drawing) {
    std::array<bool, kCells> next{};
    if (drawing.previewShown) next = drawing.preview;
    const bool lightsChanged = drawing.previewLights != previewLights_;
    previewLights_ = drawing.previewLights;
    for (int c = 0; c < kCells; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (preview_[i] == next[i] && !(lightsChanged && next[i])) continue;
        preview_[i] = next[i];
        update(cellArea(c));
    }
}

void BoardView::preparePictures(qreal ratio) {
    if (ratio == pictureRatio_) return;
    pictureRatio_ = ratio;
    // Opaque, so that repainting a cell copies its pixels instead of
    // blending them (which Qt spreads over a pool of threads for large
    // areas, waking them on every step of a playback).
    board_ = renderArt(QStringLiteral("board"), kBoardPixels, kBoardPixels, ratio, QColor(72, 72, 76));
    if (board_.isNull()) board_ = plainBoard(ratio);
    led_ = renderArt(QStringLiteral("led_lit"), kCellPixels, kCellPixels, ratio);
    if (led_.isNull()) led_ = plainLed(ratio);
    ledBefore_ = faintLed(led_, 0.38, QColor());
    ledAfter_ = faintLed(led_, 0.45, QColor(90, 200, 255));
}

void BoardView::paintEvent(QPaintEvent* event) {
    // The pictures are made at the design's size for the screen's pixels at
    // this zoom; the painter draws the design's coordinates scaled.
    preparePictures(devicePixelRatioF() * zoom_);
    QPainter p(this);
    p.scale(zoom_, zoom_);
    // Area by area of what changed, not the box around it all: a playback
    // step that changes cells at opposite corners repaints only those.
    const QRectF grid(kGridOrigin, kGridOrigin, 16 * kCellPixels, 16 * kCellPixels);
    auto first = [](qreal at) {
        return std::clamp(static_cast<int>(std::floor((at - kGridOrigin) / kCellPixels)), 0, 15);
    };
    for (const QRect& pixels : event->region()) {
        // The area in the design's units, which the painter scales.
        const QRectF area(pixels.x() / zoom_, pixels.y() / zoom_, pixels.width() / zoom_, pixels.height() / zoom_);
        p.drawPixmap(area, board_, QRectF(area.topLeft() * pictureRatio_, area.size() * pictureRatio_));
        if (!grid.intersects(area)) continue;
        // The cells the area touches, and of those the lit ones.
        bool clipped = false;
        for (int row = first(area.top()); row <= first(area.bottom()); ++row) {
            for (int col = first(area.left()); col <= first(area.right()); ++col) {
                const int c = 16 * row + col;
                const auto i = static_cast<std::size_t>(c);
                if (!lit_[i] && !before_[i] && !after_[i]) continue;
                const QRectF cell(cellRect(c));
                if (!cell.intersects(area)) continue;
                // A lens across two areas would otherwise be laid over itself.
                if (!area.contains(cell) && !clipped) {
                    p.setClipRect(area);
                    clipped = true;
                }
                const QPoint at = cellRect(c).topLeft();
                if (lit_[i]) {
                    p.drawPixmap(at, led_);
                    continue;
                }
                // Both skins on one cell lie over each other.
                if (after_[i]) p.drawPixmap(at, ledAfter_);
                if (before_[i]) p.drawPixmap(at, ledBefore_);
            }
        }
        if (clipped) p.setClipping(false);
        // The shape a tool would set: a ring in the colour it sets, so the
        // cell beneath still shows what it holds now.
        for (int row = first(area.top()); row <= first(area.bottom()); ++row) {
            for (int col = first(area.left()); col <= first(area.right()); ++col) {
                const int c = 16 * row + col;
                if (!preview_[static_cast<std::size_t>(c)]) continue;
                const QRectF cell(cellRect(c));
                if (!cell.intersects(area)) continue;
                p.save();
                p.setClipRect(area);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(previewLights_ ? QColor(255, 120, 100) : QColor(150, 200, 255), 1.6));
                p.setBrush(previewLights_ ? QColor(255, 60, 40, 110) : QColor(0, 0, 0, 140));
                p.drawEllipse(cell.adjusted(1.5, 1.5, -1.5, -1.5));
                p.restore();
            }
        }
    }
}

}  // namespace lampgrid::view

#include "view/canvas_view.h"

#include <QPainter>

namespace lampgrid::view {

CanvasView::CanvasView(QWidget* parent) : QWidget(parent), image_(16, 16, QImage::Format_RGB32) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(16, 16);
    image_.fill(Qt::black);
}

void CanvasView::showCanvas(const Canvas& canvas) {
    if (canvas.pixels == shown_.pixels) return;
    shown_ = canvas;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image_.setPixel(x, y, 0xff000000u | (canvas.pixels[static_cast<std::size_t>(16 * y + x)] & 0xffffffu));
    update();
}

void CanvasView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Pixels stay pixels on a high-density screen: no smoothing.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), image_);
}

}  // namespace lampgrid::view

// Picture1: the 16 × 16 canvas the bitmap import and export work through,
// shown pixel for pixel on a black ground, without a border.
#pragma once

#include <QImage>
#include <QWidget>

#include "app/controls.h"

namespace lampgrid::view {

class CanvasView final : public QWidget {
public:
    explicit CanvasView(QWidget* parent);
    // Repaints only when the pixels differ from those shown.
    void showCanvas(const Canvas& canvas);
    const Canvas& shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Canvas shown_;
    QImage image_;
};

}  // namespace lampgrid::view

// Image3: the transparent input area over the grid. It reports pointer moves,
// button presses and releases in the form's layout units, measured from cell 0's
// corner, with the button and modifier codes the handlers expect:
// buttons 1 left, 2 right, 4 middle; modifiers 1 Shift, 2 Ctrl, 4 Alt.
#pragma once

#include <QWidget>

#include "editor/drawing_tool.h"
#include "view/form1_layout.h"

class QMouseEvent;

namespace lampgrid::view {

class PointerArea final : public QWidget {
    Q_OBJECT
public:
    explicit PointerArea(QWidget* parent);
    // Positions keep coming in layout units whatever the window's zoom.
    void setZoom(qreal zoom) { zoom_ = zoom; }
    // The pointer shows the drawing tool.
    void setTool(DrawingTool tool);

signals:
    // `buttons`: the buttons held during the move, or-ed together.
    void moved(int buttons, int shift, float x, float y);
    // `button`: the one button pressed; a move to the same place comes first.
    void pressed(int button, int shift, float x, float y);
    // `button`: the one button released.
    void released(int button, int shift, float x, float y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    float units(qreal logicalPixels) const { return static_cast<float>(logicalPixels * kUnitsPerPixel / zoom_); }
    qreal zoom_ = 1.0;
    DrawingTool tool_ = DrawingTool::Toggle;
};

}  // namespace lampgrid::view

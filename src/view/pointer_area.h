// Image3: the transparent input area over the grid. It reports pointer moves
// and button releases in the form's layout units, measured from cell 0's
// corner, with the button and modifier codes the handlers expect:
// buttons 1 left, 2 right, 4 middle; modifiers 1 Shift, 2 Ctrl, 4 Alt.
#pragma once

#include <QWidget>

class QMouseEvent;

namespace lampgrid::view {

class PointerArea final : public QWidget {
    Q_OBJECT
public:
    explicit PointerArea(QWidget* parent);

signals:
    // `buttons`: the buttons held during the move, or-ed together.
    void moved(int buttons, int shift, float x, float y);
    // `button`: the one button released.
    void released(int button, int shift, float x, float y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace lampgrid::view

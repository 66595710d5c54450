#include "view/pointer_area.h"

#include <QMouseEvent>

#include "view/form1_layout.h"
#include "view/tools_window.h"

namespace lampgrid::view {

namespace {

int buttonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton) code |= 1;
    if (buttons & Qt::RightButton) code |= 2;
    if (buttons & Qt::MiddleButton) code |= 4;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers) {
    int code = 0;
    if (modifiers & Qt::ShiftModifier) code |= 1;
    if (modifiers & Qt::ControlModifier) code |= 2;
    if (modifiers & Qt::AltModifier) code |= 4;
    return code;
}

}  // namespace

PointerArea::PointerArea(QWidget* parent) : QWidget(parent) {
    // Moves count without a button held too: the cell under the pointer is
    // tracked all the time, and a release paints the last one seen.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void PointerArea::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the area keeps the pointer, so positions beyond
    // its edges arrive too; the handler maps them to the nearest edge cell.
    const QPointF at = event->position();
    emit moved(buttonCode(event->buttons()), shiftCode(event->modifiers()), units(at.x()), units(at.y()));
}

void PointerArea::mousePressEvent(QMouseEvent* event) {
    // Taking the press makes the release come here. The handlers take the
    // cell of the last move, so the press's own place is one first.
    event->accept();
    const int button = buttonCode(event->button());
    if (button == 0) return;
    const QPointF at = event->position();
    emit moved(buttonCode(event->buttons()), shiftCode(event->modifiers()), units(at.x()), units(at.y()));
    emit pressed(button, shiftCode(event->modifiers()), units(at.x()), units(at.y()));
}

void PointerArea::setTool(DrawingTool tool) {
    if (tool == tool_) return;
    tool_ = tool;
    setCursor(toolCursor(tool));
}

void PointerArea::mouseReleaseEvent(QMouseEvent* event) {
    const int button = buttonCode(event->button());
    if (button == 0) return;  // only the three buttons the handlers know
    const QPointF at = event->position();
    emit released(button, shiftCode(event->modifiers()), units(at.x()), units(at.y()));
}

}  // namespace lampgrid::view

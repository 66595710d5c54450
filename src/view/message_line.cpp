/*
 * Measures and paints a label's text itself, with the same wrapping flags for both, so that the
 * height a layout reserves matches the text as drawn.
 */
#include "view/message_line.h"

#include <QPainter>
#include <algorithm>

namespace lampgrid::view {

MessageLine::MessageLine(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    setMinimumWidth(1);  // a long line never widens the window
}

int MessageLine::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = std::max(1, width - m.left() - m.right() - 2 * margin());
    // An empty text still takes the height of one line. The rectangle is 1 << 20 high so that only
    // the width limits the text and the height found is what wrapping needs; the width is kept at
    // 1 or more even when margins use it all up.
    const int lines = text().isEmpty() ? fontMetrics().height()
                                       : fontMetrics().boundingRect(QRect(0, 0, inner, 1 << 20), kFlags, text()).height();
    return lines + m.top() + m.bottom() + 2 * margin();
}

QSize MessageLine::sizeHint() const { return QSize(width(), heightForWidth(width())); }

QSize MessageLine::minimumSizeHint() const { return QSize(1, heightForWidth(width())); }

void MessageLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (autoFillBackground()) painter.fillRect(rect(), palette().window());
    drawFrame(&painter);
    const QRect inner = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(inner, kFlags, text());
}

}  // namespace lampgrid::view

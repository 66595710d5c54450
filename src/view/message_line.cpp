#include "view/message_line.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace lampgrid::view {

namespace {

// Between words where it can, anywhere in a word (a path) where it must.
QTextOption wrapping() {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

MessageLine::MessageLine(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    setMinimumWidth(1);  // a long line never widens the window
}

int MessageLine::textHeight(int width) const {
    if (text().isEmpty()) return fontMetrics().height();
    QTextLayout layout(text(), font());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

int MessageLine::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right() - 2 * margin();
    return textHeight(inner) + m.top() + m.bottom() + 2 * margin();
}

QSize MessageLine::sizeHint() const { return QSize(width(), heightForWidth(width())); }

QSize MessageLine::minimumSizeHint() const { return QSize(1, heightForWidth(width())); }

void MessageLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (autoFillBackground()) painter.fillRect(rect(), palette().window());
    drawFrame(&painter);
    const QRect inner = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRectF(inner), text(), wrapping());
}

}  // namespace lampgrid::view

#include "view/remembered_place.h"

#include <algorithm>
#include <cmath>

#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace lampgrid::view {

namespace {

QSettings settings() { return QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")); }

}  // namespace

RememberedPlace::RememberedPlace(QWidget& window, QString key) : window_(window), key_(std::move(key)) {
    settling_.setSingleShot(true);
    settling_.setInterval(250);
    QObject::connect(&settling_, &QTimer::timeout, &settling_, [this] { save(); });
}

void RememberedPlace::restore() {
    const QByteArray place = settings().value(key_).toByteArray();
    if (!place.isEmpty()) window_.restoreGeometry(place);
    restored_ = true;
}

bool RememberedPlace::known() const { return !settings().value(key_).toByteArray().isEmpty(); }

void RememberedPlace::moved() {
    if (restored_ && window_.isVisible()) settling_.start();
}

void RememberedPlace::save() {
    if (!restored_) return;
    settings().setValue(key_, window_.saveGeometry());
}

QPoint withinRoom(QPoint at, const QRect& room, const QWidget& window) {
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - window.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - window.height())));
    return at;
}

int screenFrameMs(const QWidget& window) {
    const QScreen* screen = window.screen();
    const qreal hz = screen ? std::min<qreal>(60.0, screen->refreshRate()) : 60.0;
    return static_cast<int>(std::ceil(1000.0 / (hz > 1.0 ? hz : 60.0)));
}

}  // namespace lampgrid::view

#include "view/art.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace lampgrid::view {

namespace {
QString pathOf(const QString& name) { return QStringLiteral(":/art/") + name + QStringLiteral(".svg"); }
}  // namespace

QString commandArt(int n) { return QStringLiteral("command%1").arg(n); }

QString pictureArt(Picture p) {
    if (p == Picture::None) return {};
    return QStringLiteral("image%1").arg(static_cast<int>(p));
}

bool hasArt(const QString& name) { return !name.isEmpty() && QFile::exists(pathOf(name)); }

QIcon artIcon(const QString& name) {
    if (!hasArt(name)) return {};
    return QIcon(pathOf(name));
}

QPixmap renderArt(const QString& name, int width, int height, qreal pixelRatio, const QColor& ground) {
    if (!hasArt(name)) return {};
    QSvgRenderer renderer(pathOf(name));
    if (!renderer.isValid()) return {};
    QPixmap pixmap(qRound(width * pixelRatio), qRound(height * pixelRatio));
    pixmap.fill(ground);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

}  // namespace lampgrid::view

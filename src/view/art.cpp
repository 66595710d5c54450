#include "view/art.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QStyle>
#include <QStyleOption>
#include <memory>
#include <QHash>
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

namespace {

// Renders its picture when first asked for it, keeping its proportions as
// the SVG icon engine does, and keeps what it rendered.
class ArtFaceEngine final : public QIconEngine {
public:
    explicit ArtFaceEngine(QString name) : name_(std::move(name)) {}

    QIconEngine* clone() const override { return new ArtFaceEngine(name_); }
    QString key() const override { return QStringLiteral("lampgrid-art"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return renderer() ? renderer()->defaultSize().scaled(size, Qt::KeepAspectRatio) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        const QString key = QStringLiteral("%1x%2@%3/%4").arg(size.width()).arg(size.height()).arg(scale).arg(int(mode));
        const auto found = made_.constFind(key);
        if (found != made_.constEnd()) return *found;
        QPixmap pixmap;
        if (QSvgRenderer* r = renderer()) {
            const QSize fitted = r->defaultSize().scaled(size, Qt::KeepAspectRatio);
            pixmap = QPixmap(fitted * scale);
            pixmap.fill(Qt::transparent);
            {
                QPainter painter(&pixmap);
                painter.setRenderHint(QPainter::Antialiasing);
                r->render(&painter);
            }
            pixmap.setDevicePixelRatio(scale);
            if (mode != QIcon::Normal) {
                QStyleOption option(0);
                option.palette = QGuiApplication::palette();
                pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            }
        }
        made_.insert(key, pixmap);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap p = scaledPixmap(rect.size(), mode, state, scale);
        const QSize shown = p.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                          (rect.height() - shown.height()) / 2),
                                  shown),
                            p);
    }

private:
    QSvgRenderer* renderer() {
        if (!renderer_) {
            renderer_ = std::make_unique<QSvgRenderer>(pathOf(name_));
            if (!renderer_->isValid()) renderer_->load(QByteArray());
        }
        return renderer_->isValid() ? renderer_.get() : nullptr;
    }

    QString name_;
    std::unique_ptr<QSvgRenderer> renderer_;
    QHash<QString, QPixmap> made_;
};

}  // namespace

QIcon artFace(const QString& name) {
    static QHash<QString, QIcon> made;
    const auto found = made.constFind(name);
    if (found != made.constEnd()) return *found;
    const QIcon icon = hasArt(name) ? QIcon(new ArtFaceEngine(name)) : QIcon();
    made.insert(name, icon);
    return icon;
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

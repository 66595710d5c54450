#include "view/tools_window.h"

#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <algorithm>

#include "app/key_bindings.h"
#include "view/art.h"
#include "view/form1_window.h"

namespace lampgrid::view {

namespace {

QSettings settings() { return QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")); }

const QString kToolKey = QStringLiteral("tools/tool");

QString artOf(DrawingTool tool) {
    QString word = QString::fromUtf8(drawingToolNames(tool).word.data(),
                                     static_cast<qsizetype>(drawingToolNames(tool).word.size()));
    return QStringLiteral("tool_") + word.replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString withKeys(const std::string& name, const std::string& keys) {
    return QString::fromStdString(name) + QStringLiteral(" (") + QString::fromStdString(keys) + QStringLiteral(")");
}

QToolButton* makeButton(QWidget* parent, const QString& art, const QString& tooltip, const QString& fallback) {
    auto* button = new QToolButton(parent);
    button->setIcon(artFace(art));
    if (button->icon().isNull()) button->setText(fallback);
    button->setToolTip(tooltip);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    // Keys go to the window, which hands them to Form1 as the main window does.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A cursor drawn from a few strokes, its hot spot where it draws.
QCursor drawnCursor(const std::function<void(QPainter&)>& draw, QPoint hotSpot) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

}  // namespace

QCursor toolCursor(DrawingTool tool) {
    switch (tool) {
    case DrawingTool::Toggle: return QCursor(Qt::PointingHandCursor);
    case DrawingTool::Pencil:
        return drawnCursor(
            [](QPainter& p) {
                QPainterPath body;
                body.moveTo(1, 23);
                body.lineTo(3, 16);
                body.lineTo(17, 2);
                body.lineTo(22, 7);
                body.lineTo(8, 21);
                body.closeSubpath();
                p.setPen(QPen(Qt::black, 1.5));
                p.setBrush(Qt::white);
                p.drawPath(body);
                p.setBrush(QColor(0xe5, 0x39, 0x35));
                p.drawPolygon(QPolygonF({QPointF(1, 23), QPointF(3, 16), QPointF(8, 21)}));
            },
            QPoint(1, 22));
    case DrawingTool::Fill:
        return drawnCursor(
            [](QPainter& p) {
                p.setPen(QPen(Qt::black, 1.5));
                p.setBrush(Qt::white);
                p.drawPolygon(QPolygonF({QPointF(10, 3), QPointF(19, 12), QPointF(11, 20), QPointF(2, 11)}));
                p.setBrush(QColor(0xe5, 0x39, 0x35));
                p.drawEllipse(QRectF(18, 15, 5, 7));
            },
            QPoint(20, 21));
    case DrawingTool::Text: return QCursor(Qt::IBeamCursor);
    case DrawingTool::Line:
    case DrawingTool::Rect:
    case DrawingTool::FilledRect:
    case DrawingTool::Ellipse: break;
    }
    return QCursor(Qt::CrossCursor);
}

ToolsWindow::ToolsWindow(Form1& form, std::function<void()> afterEvent, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), afterEvent_(std::move(afterEvent)) {
    setObjectName(QStringLiteral("ToolsWindow"));
    setWindowTitle(QStringLiteral("Tools"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(2);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const DrawingToolNames& t : kDrawingTools) {
        QToolButton* button =
            makeButton(this, artOf(t.tool), withKeys(std::string(t.name), keysOfTool(t.tool)),
                       QString::fromUtf8(t.name.data(), static_cast<qsizetype>(t.name.size())));
        button->setObjectName(artOf(t.tool));
        button->setCheckable(true);
        group->addButton(button);
        row->addWidget(button);
        const DrawingTool tool = t.tool;
        connect(button, &QToolButton::clicked, this, [this, tool] {
            form_.chooseTool(tool);
            if (afterEvent_) afterEvent_();
            sync();
        });
        buttons_[static_cast<std::size_t>(t.tool)] = button;
    }
    row->addSpacing(8);
    paste_ = makeButton(this, QStringLiteral("tool_paste_picture"), withKeys("Paste picture", keysOfPastePicture()),
                        QStringLiteral("Paste picture"));
    paste_->setObjectName(QStringLiteral("tool_paste_picture"));
    row->addWidget(paste_);
    connect(paste_, &QToolButton::clicked, this, [this] {
        form_.pastePicture();
        if (afterEvent_) afterEvent_();
        sync();
    });
    place_.restore();
    shown_ = form_.controls.drawing.tool;
    buttons_[static_cast<std::size_t>(shown_)]->setChecked(true);
}

void ToolsWindow::restoreTool() {
    const std::string word = settings().value(kToolKey).toString().toStdString();
    if (const std::optional<DrawingTool> tool = drawingToolOfWord(word)) form_.chooseTool(*tool);
    restoring_ = false;
    sync();
}

void ToolsWindow::sync() {
    const DrawingTool tool = form_.controls.drawing.tool;
    // A refused choice leaves the model's tool: the button pressed follows it back.
    QToolButton* button = buttons_[static_cast<std::size_t>(tool)];
    if (!button->isChecked()) button->setChecked(true);
    if (tool == shown_) return;
    shown_ = tool;
    if (!restoring_) {
        // A tool chosen by its key while the window is closed: it comes back to show which.
        if (!isVisible()) show();
        const std::string_view word = drawingToolNames(tool).word;
        settings().setValue(kToolKey, QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())));
    }
}

void ToolsWindow::placeBeside(const QWidget& main) {
    if (place_.known()) return;
    adjustSize();
    const QRect under = main.frameGeometry();
    QPoint at(under.left(), under.bottom() + 12);
    if (const QScreen* screen = main.screen()) {
        const QRect room = screen->availableGeometry();
        // No room below: above the main window, and failing that where it fits.
        if (at.y() + frameGeometry().height() > room.bottom()) at.setY(under.top() - 12 - frameGeometry().height());
        at = withinRoom(at, room, *this);
    }
    move(at);
}

void ToolsWindow::keyPressEvent(QKeyEvent* event) {
    const QString key = Form1Window::keyText(*event);
    switch (form_.keyPress(key.toStdString())) {
    case Form1::KeyOutcome::Unbound:
        event->ignore();
        return;
    case Form1::KeyOutcome::Close:
        // Ctrl+Q closes the program's window, not this one alone.
        event->accept();
        if (QWidget* main = parentWidget()) main->close();
        return;
    case Form1::KeyOutcome::Ignored:
    case Form1::KeyOutcome::Done:
        event->accept();
        if (afterEvent_) afterEvent_();
        sync();
        return;
    }
}

void ToolsWindow::hideEvent(QHideEvent* event) {
    place_.save();
    QWidget::hideEvent(event);
}

}  // namespace lampgrid::view

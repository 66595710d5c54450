#include "view/form1_window.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/key_bindings.h"

#include "view/art.h"
#include "view/board_view.h"
#include "view/canvas_view.h"
#include "view/message_line.h"
#include "view/pointer_area.h"

namespace lampgrid::view {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

const Place& framePlace(Container in) {
    switch (in) {
    case Container::Frame1: return kFrame1;
    case Container::Frame2: return kFrame2;
    case Container::Frame3: return kFrame3;
    case Container::Frame4: return kFrame4;
    case Container::Form: break;
    }
    static const Place form{Container::Form, 0, 0, kFormWidth, kFormHeight};
    return form;
}

// The pixel rectangle of `where` inside its container. Positions are rounded
// on the form and then taken relative to the frame, so that controls in
// different frames that share a position on the form share its pixel too.
QRect pixelRect(const Place& where, int zoom) {
    const Place& frame = framePlace(where.in);
    const int originX = where.in == Container::Form ? 0 : frame.left;
    const int originY = where.in == Container::Form ? 0 : frame.top;
    auto px = [zoom](int units) { return zoomedPixels(units, zoom); };
    const int left = px(originX + where.left) - px(originX);
    const int top = px(originY + where.top) - px(originY);
    const int right = px(originX + where.left + where.width) - px(originX);
    const int bottom = px(originY + where.top + where.height) - px(originY);
    return QRect(left, top, right - left, bottom - top);
}

// The value labels' type, before it shrinks to fit a long text.
constexpr qreal kLabelPoints = 12;

QFont labelFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(kLabelPoints);
    font.setBold(true);
    return font;
}

// A control's tooltip in the window names its keys too; the model's
// tooltip stays what the program sets.
QString shownTooltip(int control, const std::string& tooltip) {
    const QString keys = QString::fromStdString(keysOfControl(control));
    if (keys.isEmpty()) return QString::fromStdString(tooltip);
    if (tooltip.empty()) return keys;
    return QString::fromStdString(tooltip) + QStringLiteral(" (") + keys + QStringLiteral(")");
}

QFont scaledFont(const QFont& base, qreal zoom) {
    QFont font = base;
    if (base.pointSizeF() > 0) font.setPointSizeF(base.pointSizeF() * zoom);
    else if (base.pixelSize() > 0) font.setPixelSize(qRound(base.pixelSize() * zoom));
    return font;
}

void makeValueLabel(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    label->setFont(labelFont(label->font()));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    // White with black text whatever the desktop's colour scheme; the shades
    // are the sunken edge.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Light, QColor(0xe4, 0xe4, 0xe4));
    label->setPalette(palette);
    // Filling its own ground makes the label opaque, so a new text repaints
    // the label alone, not the frame behind it.
    label->setAutoFillBackground(true);
}

// A frame with its caption on the frame's line, as frames are drawn on the
// classic desktop, rather than above the box: the right-hand frames are too
// low for a caption row of their own. Painted here rather than through a
// style sheet, which would make every control inside the frame be styled and
// painted through the style sheet's machinery too.
class FrameBox final : public QGroupBox {
public:
    FrameBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

    void setZoom(qreal zoom) {
        zoom_ = zoom;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        auto px = [this](double v) { return static_cast<int>(std::max(1L, std::lround(v * zoom_))); };
        const int line = px(1), radius = px(3), top = px(7), left = px(7), padding = px(2);
        const QFontMetrics metrics(font());
        const QRect caption(left, 0, metrics.horizontalAdvance(title()) + 2 * padding, metrics.height());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The line stops either side of the caption.
        painter.setClipRegion(QRegion(rect()) - QRegion(caption));
        painter.setPen(QPen(QColor(0xa8, 0xa8, 0xa8), line));
        painter.setBrush(Qt::NoBrush);
        const qreal half = line / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, top + half, -half, -half), radius, radius);
        painter.setClipping(false);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption.adjusted(padding, 0, -padding, 0), Qt::AlignLeft | Qt::AlignTop, title());
    }

private:
    qreal zoom_ = 1.0;
};

// The Text tool's box: Enter gives its text, Esc takes it away. Both are
// its own, so Esc does not reach the window, where it would stop a show.
class TextBox final : public QLineEdit {
public:
    std::function<void()> cancelled;
    explicit TextBox(QWidget* parent) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            if (cancelled) cancelled();
            return;
        }
        QLineEdit::keyPressEvent(event);
        // Every other key is the box's: none goes on to the window's keys.
        event->accept();
    }
};

const Place& placeOfFrame(int n) {
    switch (n) {
    case 1: return kFrame1;
    case 2: return kFrame2;
    case 3: return kFrame3;
    default: return kFrame4;
    }
}

}  // namespace

Form1Window::Form1Window(Form1& form, int zoom) : QWidget(nullptr), form_(form) {
    // A fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    if (std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom) != kZoomSteps.end()) zoom_ = zoom;
    baseFont_ = font();
    setAcceptDrops(true);
    buildFrames();
    buildControls();
    // Sizes, fonts and the frames' style are given once, at the zoom asked
    // for: styling the widgets again at another zoom costs as much again.
    layOut();
}

void Form1Window::buildFrames() {
    auto frame = [this](int n, const Place& where, const char* caption) {
        auto* box = new FrameBox(QString::fromUtf8(caption), this);
        box->setObjectName(QStringLiteral("Frame%1").arg(n));
        place(box, where);
        frame_[static_cast<std::size_t>(n)] = box;
    };
    frame(1, kFrame1, "Matrix ");
    frame(3, kFrame3, "Speed");
    frame(4, kFrame4, "Image");
    frame(2, kFrame2, "Animation");
}

QWidget* Form1Window::container(Container in) const {
    switch (in) {
    case Container::Frame1: return frame_[1];
    case Container::Frame2: return frame_[2];
    case Container::Frame3: return frame_[3];
    case Container::Frame4: return frame_[4];
    case Container::Form: break;
    }
    return const_cast<Form1Window*>(this);
}

void Form1Window::place(QWidget* widget, const Place& where) const {
    widget->setParent(container(where.in));
    widget->setGeometry(pixelRect(where, zoom_));
}

void Form1Window::buildControls() {
    board_ = new BoardView(frame_[1]);
    board_->setObjectName(QStringLiteral("Image1"));
    board_->move(pixelRect(kImage1, zoom_).topLeft());

    image3_ = new PointerArea(frame_[1]);
    image3_->setObjectName(QStringLiteral("Image3"));
    place(image3_, kImage3);
    image3_->raise();
    connect(image3_, &PointerArea::moved, this, [this](int button, int shift, float x, float y) {
        form_.Image3_MouseMove(button, shift, x, y);
        sync();
    });
    connect(image3_, &PointerArea::pressed, this, [this](int button, int shift, float x, float y) {
        form_.Image3_MouseDown(button, shift, x, y);
        sync();
    });
    connect(image3_, &PointerArea::released, this, [this](int button, int shift, float x, float y) {
        form_.Image3_MouseUp(button, shift, x, y);
        sync();
    });

    auto* box = new TextBox(frame_[1]);
    textBox_ = box;
    textBox_->setObjectName(QStringLiteral("TextBox"));
    textBox_->setPlaceholderText(QStringLiteral("Text, then Enter"));
    textBox_->setToolTip(QStringLiteral("Text: Enter stamps it on the grid, Esc cancels"));
    textBox_->hide();
    connect(textBox_, &QLineEdit::returnPressed, this, [this] {
        form_.enterText(textBox_->text().toStdString());
        sync();
    });
    box->cancelled = [this] {
        form_.cancelText();
        sync();
    };

    for (int n = 1; n <= kCommandCount; ++n) {
        if (!commandExists(n)) continue;
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        place(button, kCommand[static_cast<std::size_t>(n)]);
        // No button takes the keyboard: keys go to the window, which knows
        // which control each one is for.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, n] {
            form_.clickCommand(n);
            sync();
        });
        command_[static_cast<std::size_t>(n)] = button;
    }
    command_[35]->setText(QStringLiteral("BMP"));
    command_[36]->setText(QStringLiteral("S"));
    // "Spectr" stands on the form, over the "Animation" frame.
    command_[37]->raise();

    label1_ = new QLabel;
    label1_->setObjectName(QStringLiteral("Label1"));
    place(label1_, kLabel1);
    makeValueLabel(label1_);
    label2_ = new QLabel;
    label2_->setObjectName(QStringLiteral("Label2"));
    place(label2_, kLabel2);
    makeValueLabel(label2_);

    check1_ = new QCheckBox(QStringLiteral("Peak"));
    check1_->setObjectName(QStringLiteral("Check1"));
    place(check1_, kCheck1);
    check1_->setFocusPolicy(Qt::NoFocus);
    check1_->setToolTip(shownTooltip(kCheck1Control, ""));
    connect(check1_, &QCheckBox::clicked, this, [this] {
        form_.clickCheck1();
        sync();
    });

    picture1_ = new CanvasView(nullptr);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    place(picture1_, kPicture1);
}

namespace {

// The art a button with this picture shows; none for the captioned buttons.
QString faceOf(int n, Picture picture) {
    if (n == 35 || n == 36) return {};
    return picture != Picture::None ? pictureArt(picture) : commandArt(n);
}

}  // namespace

QString Form1Window::face(int n) const { return faceOf(n, shown_.cmd(n).picture); }

void Form1Window::syncButton(int n, bool all) {
    const Button& model = form_.controls.cmd(n);
    const Button& shown = shown_.cmd(n);
    QToolButton* button = command_[static_cast<std::size_t>(n)];

    const QString face = faceOf(n, model.picture);
    const bool faceChanged = all || faceOf(n, shown.picture) != face;
    const bool tooltipChanged = all || shown.tooltip != model.tooltip;

    if (faceChanged) button->setIcon(artFace(face));
    if (tooltipChanged) button->setToolTip(shownTooltip(n, model.tooltip));
    // Without its picture a button says what it does.
    if (!face.isEmpty() && (faceChanged || tooltipChanged)) {
        if (button->icon().isNull()) {
            QFont small = font();
            small.setPointSizeF(6 * zoom_ / 100.0);
            button->setFont(small);
            button->setText(text(model.tooltip));
        } else {
            button->setText(QString());
        }
    }
    if (all || shown.visible != model.visible) button->setVisible(model.visible);
}

namespace {

// Whether the window would show `a` as it shows `b`: the controls' faces,
// texts, visibility, the canvas and the cells. The timers are not shown.
bool showsAlike(const Controls& a, const Controls& b) {
    for (int n = 1; n <= kCommandCount; ++n) {
        const Button& x = a.cmd(n);
        const Button& y = b.cmd(n);
        if (x.visible != y.visible || x.picture != y.picture || x.tooltip != y.tooltip) return false;
    }
    auto sameLabel = [](const Label& x, const Label& y) { return x.visible == y.visible && x.text == y.text; };
    return sameLabel(a.label1, b.label1) && sameLabel(a.label2, b.label2) &&
           a.check1.visible == b.check1.visible && a.check1.checked == b.check1.checked &&
           a.picture1Visible == b.picture1Visible && a.canvas.pixels == b.canvas.pixels &&
           a.canvas.background.width == b.canvas.background.width &&
           a.canvas.background.height == b.canvas.background.height &&
           a.canvas.background.pixels == b.canvas.background.pixels && a.caption == b.caption && a.cell == b.cell &&
           a.drawing == b.drawing && a.loadPercent == b.loadPercent;
}

}  // namespace

void Form1Window::setOnionSkin(bool on) {
    if (on == onion_) return;
    onion_ = on;
    syncOnion();
    if (onionChosen) onionChosen(onion_, onionNext_);
}

void Form1Window::setOnionNext(bool on) {
    if (on == onionNext_) return;
    onionNext_ = on;
    syncOnion();
    if (onionChosen) onionChosen(onion_, onionNext_);
}

void Form1Window::syncOnion() {
    std::array<bool, kCells> before{};
    std::array<bool, kCells> after{};
    // Only while editing: a show's or a playback's frames are no drawing.
    if (onion_ && form_.Running == 0 && form_.MatrixOff == 0) {
        const std::size_t frames = std::min(form_.Frames.size() / kCells, static_cast<std::size_t>(std::max(form_.FrameCount, 0)));
        const auto frameInto = [this, frames](std::int64_t frame, std::array<bool, kCells>& cells) {
            if (frame < 1 || static_cast<std::size_t>(frame) > frames) return;
            const std::uint8_t* f = form_.Frames.data() + static_cast<std::size_t>(frame - 1) * kCells;
            for (std::size_t c = 0; c < kCells; ++c) cells[c] = f[c] == 1;
        };
        frameInto(std::int64_t{form_.CurFrame} - 1, before);
        if (onionNext_) frameInto(std::int64_t{form_.CurFrame} + 1, after);
    }
    board_->showOnion(before, after);
}

void Form1Window::sync() {
    const Controls& model = form_.controls;
    // The store may change where the controls do not (a neighbouring frame).
    syncOnion();
    // A click may have toggled the box where the handler left the model as
    // it was.
    if (check1_->isChecked() != model.check1.checked) check1_->setChecked(model.check1.checked);
    // What follows the work beside the window (a save changes no control).
    if (synced) synced();
    // The window follows the model every 15 ms while a handler runs on; most
    // of those times nothing has changed.
    if (shownKnown_ && showsAlike(model, shown_)) return;
    const bool all = !shownKnown_;

    for (int n = 1; n <= kCommandCount; ++n)
        if (commandExists(n)) syncButton(n, all);

    auto syncLabel = [this, all](QLabel* label, const Label& m, const Label& shown) {
        if (all || shown.text != m.text) {
            label->setText(text(m.text));
            fitLabel(label);
        }
        if (all || shown.visible != m.visible) label->setVisible(m.visible);
    };
    syncLabel(label1_, model.label1, shown_.label1);
    syncLabel(label2_, model.label2, shown_.label2);

    if (all || shown_.check1.visible != model.check1.visible) check1_->setVisible(model.check1.visible);

    picture1_->showCanvas(model.canvas);
    if (all || shown_.picture1Visible != model.picture1Visible) picture1_->setVisible(model.picture1Visible);

    board_->showCells(model.cell);
    syncDrawing(all);

    if (all || shown_.caption != model.caption || shown_.loadPercent != model.loadPercent) {
        // A long Load says how far it has come, in the title, where the
        // caption comes back when it ends.
        setWindowTitle(model.loadPercent < 0
                           ? text(model.caption)
                           : QStringLiteral("Loading… %1 % (Esc cancels) - %2").arg(model.loadPercent).arg(text(model.caption)));
    }
    shown_ = model;
    shownKnown_ = true;
}

void Form1Window::syncDrawing(bool all) {
    const DrawingControls& d = form_.controls.drawing;
    board_->showPreview(d);
    image3_->setTool(d.tool);
    const bool opened = d.textBoxOpen && (all || !shown_.drawing.textBoxOpen || shown_.drawing.textBoxCell != d.textBoxCell);
    if (opened) {
        // On the row of the text's top left, from its column to the grid's right edge.
        const int col = d.textBoxCell % 16, row = d.textBoxCell / 16;
        const int left = zoomedPixels(kImage3.left + 240 * col, zoom_);
        const int right = std::max(zoomedPixels(kImage3.left + 3840, zoom_), left + zoomedPixels(4 * 240, zoom_));
        const int top = zoomedPixels(kImage3.top + 240 * row, zoom_);
        if (!textBox_->isVisible() || shown_.drawing.textBoxCell != d.textBoxCell) textBox_->clear();
        textBox_->setGeometry(left, top, right - left, textBox_->sizeHint().height());
        textBox_->show();
        textBox_->raise();
        textBox_->setFocus(Qt::OtherFocusReason);
    } else if (!d.textBoxOpen && textBox_->isVisible()) {
        textBox_->hide();
        setFocus(Qt::OtherFocusReason);
    }
}

void Form1Window::showNote(const QString& line) {
    if (!note_) {
        note_ = new MessageLine(this);
        note_->setObjectName(QStringLiteral("note"));
        note_->setAttribute(Qt::WA_TransparentForMouseEvents);
        note_->setAutoFillBackground(true);
        note_->setFrameStyle(QFrame::Box | QFrame::Plain);
        note_->setMargin(6);
        QPalette colours = note_->palette();
        colours.setColor(QPalette::Window, QColor(0xff, 0xf8, 0xc4));
        colours.setColor(QPalette::WindowText, Qt::black);
        note_->setPalette(colours);
        noteTimer_ = new QTimer(this);
        noteTimer_->setSingleShot(true);
        connect(noteTimer_, &QTimer::timeout, note_, &QWidget::hide);
    }
    note_->setText(line);
    const int margin = 8;
    const int width = this->width() - 2 * margin;
    note_->setFixedWidth(width);
    note_->setFixedHeight(note_->heightForWidth(width));
    note_->move(margin, height() - margin - note_->height());
    note_->raise();
    note_->show();
    // Long enough to read a long line.
    noteTimer_->start(std::clamp(3000 + 60 * static_cast<int>(line.size()), 5000, 15000));
}

void Form1Window::closeEvent(QCloseEvent* event) {
    // Closing is never refused; the unload handler clears the board and ends
    // the program, from inside a running refresh loop too.
    form_.Form_Unload();
    event->accept();
}

int Form1Window::zoomFitting(const QSize& room, const QSize& frame) {
    int chosen = kZoomSteps.front();
    for (int z : kZoomSteps)
        if (zoomedPixels(kFormWidth, z) + frame.width() <= room.width() &&
            zoomedPixels(kFormHeight, z) + frame.height() <= room.height())
            chosen = z;
    return chosen;
}

int Form1Window::zoomFittingWidth(int width) {
    int chosen = kZoomSteps.front();
    for (int z : kZoomSteps)
        if (zoomedPixels(kFormWidth, z) <= width) chosen = z;
    return chosen;
}

void Form1Window::setZoom(int percent) {
    if (std::find(kZoomSteps.begin(), kZoomSteps.end(), percent) == kZoomSteps.end()) return;
    if (percent == zoom_) return;
    zoom_ = percent;
    layOut();
}

void Form1Window::layOut() {
    const qreal z = zoom_ / 100.0;
    setFixedSize(zoomedPixels(kFormWidth, zoom_), zoomedPixels(kFormHeight, zoom_));
    // Each widget is given its font at this zoom, also those that had one
    // of their own.
    const QFont font = scaledFont(baseFont_, z);
    setFont(font);
    for (int n = 1; n <= 4; ++n) {
        static_cast<FrameBox*>(frame_[static_cast<std::size_t>(n)])->setZoom(z);
        frame_[static_cast<std::size_t>(n)]->setFont(font);
        place(frame_[static_cast<std::size_t>(n)], placeOfFrame(n));
    }
    board_->setZoom(z);
    board_->move(pixelRect(kImage1, zoom_).topLeft());
    place(image3_, kImage3);
    image3_->setZoom(z);
    for (int n = 1; n <= kCommandCount; ++n) {
        if (!commandExists(n)) continue;
        QToolButton* button = command_[static_cast<std::size_t>(n)];
        button->setFont(font);
        place(button, kCommand[static_cast<std::size_t>(n)]);
        // A margin of the face stays clear around the picture, so the small
        // buttons still read as buttons and not as tiles.
        const int margin = qRound(5 * z);
        button->setIconSize(button->size() - QSize(margin, margin));
    }
    place(label1_, kLabel1);
    place(label2_, kLabel2);
    fitLabel(label1_);
    fitLabel(label2_);
    check1_->setFont(font);
    place(check1_, kCheck1);
    const int canvas = zoomedPixels(kPicture1.width, zoom_);
    picture1_->setFixedSize(canvas, canvas);
    place(picture1_, kPicture1);
    // The next sync sets each face, text and font again at this size.
    shownKnown_ = false;
    sync();
}

// The label's type is its full size unless the text would not fit; then it
// shrinks just as far as needed.
void Form1Window::fitLabel(QLabel* label) {
    QFont font = labelFont(label->font());
    qreal points = kLabelPoints * zoom_ / 100.0;
    const qreal room = label->contentsRect().width() - 2 * label->margin() - 2;
    const qreal smallest = 4 * zoom_ / 100.0;
    for (;;) {
        font.setPointSizeF(points);
        if (points <= smallest || QFontMetricsF(font).horizontalAdvance(label->text()) <= room) break;
        points -= 0.25;
    }
    if (font != label->font()) label->setFont(font);
}

QString Form1Window::keyText(const QKeyEvent& event) {
    const QKeyCombination combination = event.keyCombination();
    Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    const int key = combination.key();
    // A symbol's Shift is the layout's business: "+" is "+" wherever it lies.
    const bool symbol = key >= Qt::Key_Exclam && key <= Qt::Key_AsciiTilde && !(key >= Qt::Key_A && key <= Qt::Key_Z);
    if (symbol) modifiers &= ~Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key))).toString(QKeySequence::PortableText);
}

bool Form1Window::zoomKey(const QString& key) {
    const auto at = std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
    int next = zoom_;
    if (key == QLatin1String("Ctrl++") || key == QLatin1String("Ctrl+=")) {
        if (at != kZoomSteps.end() && at + 1 != kZoomSteps.end()) next = *(at + 1);
        // Never larger than the screen can show whole.
        if (const QScreen* s = screen()) {
            const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize();
            if (next > zoomFitting(s->availableGeometry().size(), frame)) next = zoom_;
        }
    } else if (key == QLatin1String("Ctrl+-")) {
        if (at != kZoomSteps.end() && at != kZoomSteps.begin()) next = *(at - 1);
    } else if (key == QLatin1String("Ctrl+0")) {
        next = 100;
    } else {
        return false;
    }
    if (next != zoom_) {
        setZoom(next);
        if (zoomChosen) zoomChosen(next);
    }
    return true;
}

void Form1Window::keyPressEvent(QKeyEvent* event) { takeKey(event); }

void Form1Window::takeKey(QKeyEvent* event) {
    const QString key = keyText(*event);
    if (zoomKey(key)) {
        event->accept();
        return;
    }
    if (key == QLatin1String("F3")) {
        setOnionSkin(!onion_);
        event->accept();
        return;
    }
    switch (form_.keyPress(key.toStdString())) {
    case Form1::KeyOutcome::Unbound:
        // Not the window's key: whatever else listens may take it.
        event->ignore();
        return;
    case Form1::KeyOutcome::Close:
        event->accept();
        close();
        return;
    case Form1::KeyOutcome::Ignored:
    case Form1::KeyOutcome::Done:
        event->accept();
        sync();
        return;
    }
}

QString Form1Window::fileArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--output") || a == QLatin1String("--input")) {
            ++i;  // its value
            continue;
        }
        if (a.startsWith(QLatin1Char('-'))) continue;
        return a;
    }
    return QString();
}

bool Form1Window::openFile(const QString& path) {
    const bool taken = form_.openFile(QFile::encodeName(path).toStdString());
    sync();
    return taken;
}

void Form1Window::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile()) event->acceptProposedAction();
}

void Form1Window::dropEvent(QDropEvent* event) {
    // One file at a time, as the dialogs choose one.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    openFile(urls.front().toLocalFile());
}

}  // namespace lampgrid::view

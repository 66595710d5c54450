#include "view/form1_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "view/art.h"
#include "view/board_view.h"
#include "view/canvas_view.h"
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
QRect pixelRect(const Place& where) {
    const Place& frame = framePlace(where.in);
    const int originX = where.in == Container::Form ? 0 : frame.left;
    const int originY = where.in == Container::Form ? 0 : frame.top;
    const int left = pixels(originX + where.left) - pixels(originX);
    const int top = pixels(originY + where.top) - pixels(originY);
    const int right = pixels(originX + where.left + where.width) - pixels(originX);
    const int bottom = pixels(originY + where.top + where.height) - pixels(originY);
    return QRect(left, top, right - left, bottom - top);
}

QFont labelFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(12);
    font.setBold(true);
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

// The caption sits on the frame's line, as frames are drawn on the classic
// desktop, rather than above the box: the right-hand frames are too low for
// a caption row of their own.
const char* const kFrameStyle =
    "QGroupBox { border: 1px solid #a8a8a8; border-radius: 3px; margin-top: 7px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px; top: 0px;"
    " padding: 0px 2px; }";

}  // namespace

Form1Window::Form1Window(Form1& form) : QWidget(nullptr), form_(form) {
    // A fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(pixels(kFormWidth), pixels(kFormHeight));
    buildFrames();
    buildControls();
}

void Form1Window::buildFrames() {
    auto frame = [this](int n, const Place& where, const char* caption) {
        auto* box = new QGroupBox(QString::fromUtf8(caption), this);
        box->setObjectName(QStringLiteral("Frame%1").arg(n));
        box->setStyleSheet(QString::fromLatin1(kFrameStyle));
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
    widget->setGeometry(pixelRect(where));
}

void Form1Window::buildControls() {
    board_ = new BoardView(frame_[1]);
    board_->setObjectName(QStringLiteral("Image1"));
    board_->move(pixelRect(kImage1).topLeft());

    image3_ = new PointerArea(frame_[1]);
    image3_->setObjectName(QStringLiteral("Image3"));
    place(image3_, kImage3);
    image3_->raise();
    connect(image3_, &PointerArea::moved, this, [this](int button, int shift, float x, float y) {
        form_.Image3_MouseMove(button, shift, x, y);
        sync();
    });
    connect(image3_, &PointerArea::released, this, [this](int button, int shift, float x, float y) {
        form_.Image3_MouseUp(button, shift, x, y);
        sync();
    });

    for (int n = 1; n <= kCommandCount; ++n) {
        if (!commandExists(n)) continue;
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        place(button, kCommand[static_cast<std::size_t>(n)]);
        button->setFocusPolicy(Qt::TabFocus);
        // A margin of the face stays clear around the picture, so the small
        // buttons still read as buttons and not as tiles.
        button->setIconSize(button->size() - QSize(5, 5));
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
    check1_->setFocusPolicy(Qt::TabFocus);
    connect(check1_, &QCheckBox::clicked, this, [this] {
        form_.clickCheck1();
        sync();
    });

    picture1_ = new CanvasView(nullptr);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    place(picture1_, kPicture1);
}

void Form1Window::syncButton(int n) {
    const Button& model = form_.controls.cmd(n);
    ShownButton& shown = shownButton_[static_cast<std::size_t>(n)];
    QToolButton* button = command_[static_cast<std::size_t>(n)];

    QString face;
    if (n != 35 && n != 36) face = model.picture != Picture::None ? pictureArt(model.picture) : commandArt(n);
    const bool faceChanged = !shown.known || shown.face != face;
    const bool tooltipChanged = !shown.known || shown.tooltip != model.tooltip;

    if (faceChanged) {
        const QIcon icon = artFace(face);
        button->setIcon(icon);
        shown.face = face;
    }
    if (tooltipChanged) {
        button->setToolTip(text(model.tooltip));
        shown.tooltip = model.tooltip;
    }
    // Without its picture a button says what it does.
    if (!face.isEmpty() && (faceChanged || tooltipChanged)) {
        if (button->icon().isNull()) {
            QFont small = font();
            small.setPointSize(6);
            button->setFont(small);
            button->setText(text(model.tooltip));
        } else {
            button->setText(QString());
        }
    }
    if (!shown.known || shown.visible != model.visible) {
        button->setVisible(model.visible);
        shown.visible = model.visible;
    }
    shown.known = true;
}

void Form1Window::sync() {
    const Controls& model = form_.controls;
    const bool all = !shownKnown_;

    for (int n = 1; n <= kCommandCount; ++n)
        if (commandExists(n)) syncButton(n);

    auto syncLabel = [all](QLabel* label, const Label& m, bool& visible, std::string& shownText) {
        if (all || shownText != m.text) {
            label->setText(text(m.text));
            shownText = m.text;
        }
        if (all || visible != m.visible) {
            label->setVisible(m.visible);
            visible = m.visible;
        }
    };
    syncLabel(label1_, model.label1, label1Visible_, label1Text_);
    syncLabel(label2_, model.label2, label2Visible_, label2Text_);

    if (check1_->isChecked() != model.check1.checked) check1_->setChecked(model.check1.checked);
    if (all || check1Visible_ != model.check1.visible) {
        check1_->setVisible(model.check1.visible);
        check1Visible_ = model.check1.visible;
    }

    picture1_->showCanvas(model.canvas);
    if (all || picture1Visible_ != model.picture1Visible) {
        picture1_->setVisible(model.picture1Visible);
        picture1Visible_ = model.picture1Visible;
    }

    board_->showCells(model.cell);

    if (all || caption_ != model.caption) {
        setWindowTitle(text(model.caption));
        caption_ = model.caption;
    }
    shownKnown_ = true;
}

void Form1Window::closeEvent(QCloseEvent* event) {
    // Closing is never refused; the unload handler clears the board and ends
    // the program, from inside a running refresh loop too.
    form_.Form_Unload();
    event->accept();
}

}  // namespace lampgrid::view

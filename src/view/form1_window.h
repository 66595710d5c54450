// The window Form1 as Qt widgets. It holds no behaviour of its own: every
// click, pointer event and close goes to Form1, and after each event sync()
// brings the widgets in line with Form1's model of its controls, touching
// only what differs from what is on screen.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "app/form1.h"
#include "view/form1_layout.h"

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace lampgrid::view {

class BoardView;
class CanvasView;
class PointerArea;

class Form1Window final : public QWidget {
public:
    // Built at `zoom` percent, when it is one of kZoomSteps, else at 100.
    explicit Form1Window(Form1& form, int zoom = 100);

    // Brings every widget in line with form.controls.
    void sync();

    // The zoom in percent, one of kZoomSteps; the window keeps its layout.
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    // Runs at the end of every sync(), for the windows beside this one
    // (their titles, the tools' buttons).
    std::function<void()> synced;
    // Told of every zoom the user chose with the keys, to remember it.
    std::function<void(int)> zoomChosen;

    // The onion skin: while editing, the grid shows the previous frame's lit
    // cells faintly, and with `next` also the next frame's in another tint.
    // Drawn on the grid alone; the model's cells, the store and the port
    // never see it.
    bool onionSkin() const { return onion_; }
    bool onionNext() const { return onionNext_; }
    void setOnionSkin(bool on);
    void setOnionNext(bool on);
    // Told of every change of either, to remember it.
    std::function<void(bool skin, bool next)> onionChosen;

    // A key pressed here or in another of the program's windows that acts
    // as in this one: the window's own keys, then Form1's. Accepts the
    // event when it was taken, ignores it otherwise.
    void takeKey(QKeyEvent* event);
    // The largest zoom whose window is at most `width` pixels wide.
    static int zoomFittingWidth(int width);
    // The largest zoom whose window, with `frame` pixels of the window
    // system's frame around it, fits into `room`.
    static int zoomFitting(const QSize& room, const QSize& frame = QSize());
    // A line for the user over the foot of the window, for a while, when
    // the window whose message line would show it is hidden. It changes
    // none of the window's controls and lets clicks through.
    void showNote(const QString& line);
    QLabel* note() const { return note_; }
    // The key text Form1 is given for a key event: Qt's portable text, with
    // the Shift a symbol needs and the keypad left out ("+", not "Shift++").
    static QString keyText(const QKeyEvent& event);
    // A file opened from the desktop: dropped, or named on the command line.
    bool openFile(const QString& path);
    // The file named on a command line (after the program's name, options
    // and their values left out); empty for none.
    static QString fileArgument(const QStringList& arguments);

    // The widgets, for the window's tests.
    QToolButton* command(int n) const { return command_[static_cast<std::size_t>(n)]; }
    QLabel* label1() const { return label1_; }
    QLabel* label2() const { return label2_; }
    QCheckBox* check1() const { return check1_; }
    CanvasView* picture1() const { return picture1_; }
    BoardView* board() const { return board_; }
    PointerArea* pointerArea() const { return image3_; }
    // The Text tool's one-line box over the grid: Enter stamps, Esc cancels.
    QLineEdit* textBox() const { return textBox_; }
    QGroupBox* frame(int n) const { return frame_[static_cast<std::size_t>(n)]; }
    // The art CommandN shows ("image7"), whether or not the file is there.
    QString face(int n) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildFrames();
    void buildControls();
    QWidget* container(Container in) const;
    void place(QWidget* widget, const Place& where) const;
    // Sets what differs from the model as last shown, or all of it.
    void syncButton(int n, bool all);
    void layOut();
    void fitLabel(QLabel* label);
    void syncDrawing(bool all);
    // Zoom keys: the view's own.
    bool zoomKey(const QString& key);
    // The onion skin's cells as the store stands now.
    void syncOnion();

    Form1& form_;
    int zoom_ = 100;
    QFont baseFont_;
    std::array<QGroupBox*, 5> frame_{};  // index = N of FrameN
    std::array<QToolButton*, kCommandCount + 1> command_{};
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QCheckBox* check1_ = nullptr;
    CanvasView* picture1_ = nullptr;
    BoardView* board_ = nullptr;
    PointerArea* image3_ = nullptr;
    QLineEdit* textBox_ = nullptr;
    QLabel* note_ = nullptr;
    QTimer* noteTimer_ = nullptr;
    // The model as the window last showed it, so that sync() changes only
    // what differs; unknown before the first sync and after a new zoom.
    Controls shown_;
    bool shownKnown_ = false;
    bool onion_ = false;
    bool onionNext_ = false;
};

}  // namespace lampgrid::view

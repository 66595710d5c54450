// The LED board as the port's bytes drive it, in a window of its own: each
// LED glows as brightly as it was lit over the last 20 ms, so rows appear as
// a scan runs and the picture goes dark when the columns are cleared. At its
// foot it says where the board is and shows the program's one-line reports,
// with a row of buttons: "Export…" writes the editor's animation as
// lampgrid-convert would.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "grid/grid.h"
#include "platform/board/board_tap.h"
#include "view/remembered_place.h"

class QLabel;
class QPushButton;

namespace lampgrid::view {

// The LEDs: square, as large as the area allows, centred.
class LedArea final : public QWidget {
public:
    // Brightness steps an LED is drawn in; a smaller change is not shown.
    static constexpr int kSteps = 32;

    explicit LedArea(QWidget* parent);

    // Brightness levels 0..255, one per LED, row 0 the top.
    void setLevels(const std::array<std::uint8_t, kCells>& levels);
    const std::array<std::uint8_t, kCells>& levels() const { return levels_; }
    // The centre of LED `cell` on this widget.
    QPointF ledCentre(int cell) const;
    int paintCount() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal pitch() const;
    QPointF origin() const;
    // One picture of the glow and one of the lens for each step, drawn
    // afresh only when the size of an LED changes.
    void prepareSprites(qreal pitch, qreal pixelRatio);

    std::array<std::uint8_t, kCells> levels_{};
    int paints_ = 0;
    std::array<QPixmap, kSteps + 1> glow_;
    std::array<QPixmap, kSteps + 1> lens_;
    qreal spritePitch_ = 0;
    qreal spriteRatio_ = 0;
};

class BoardWindow final : public QWidget, private BoardObserver {
public:
    static constexpr std::int64_t kGlowWindowNs = 20'000'000;

    explicit BoardWindow(BoardTap& tap, QWidget* parent = nullptr);
    ~BoardWindow() override;

    // The device the board is on; empty when no board is connected.
    void setSource(const QString& device);
    // Start-up has found the board on `device`, or none (empty): the window
    // says so, and opens when there is no board to look at instead.
    void portFound(const QString& device);
    // The first time, when no place is remembered, the window opens beside
    // `main` rather than wherever the window system puts it (on top of it,
    // where there is no window manager to place it).
    void placeBeside(const QWidget& main);
    // One line for the user; from any thread.
    void showMessage(const QString& line);
    void toggle();
    // The key B in `window` shows or hides this window.
    void attachToggleKey(QWidget* window);
    // Keys pressed here go to `window`, so that they act as they do there:
    // one table of keys for the program.
    void forwardKeysTo(QWidget* window) { keysTo_ = window; }
    // The "Open kept work" button: what it does (nullptr: it is disabled).
    void setOpenKept(std::function<void()> open);
    QPushButton* openKeptButton() const { return openKept_; }

    // Brings the LEDs in line with the model now.
    void refresh();

    // Where "Export…" takes the animation from, asked at each export: the
    // store (256 cells a frame, 1 lit) and the rate in frames per second.
    // Its lines go to `report` (nullptr: standard error and the message
    // line). Until this is set the button is disabled.
    void setExportSource(std::function<std::vector<std::uint8_t>()> frames, std::function<double()> fps,
                         std::function<void(const std::string&)> report = nullptr);
    // Each frame's own duration (0 for none), asked at each export beside
    // the store; without it the frames all take the rate.
    void setExportDurations(std::function<std::vector<std::uint16_t>()> durations) {
        exportDurations_ = std::move(durations);
    }
    // Writes the animation to `path` in the format its extension names, with
    // lampgrid-convert's defaults for that format; says how it went in one
    // line. Nothing is left at `path` when it fails.
    bool exportTo(const QString& path);
    // Opens the save dialog (modal to this window only, without an event
    // loop of its own); exportTo() when a name is chosen.
    void chooseExport();

    // What the "Network" button starts; until this is set the button is disabled.
    void setNetworkShow(std::function<void()> start);

    LedArea* leds() const { return leds_; }
    QPushButton* networkButton() const { return network_; }
    QLabel* sourceLine() const { return source_; }
    QLabel* messageLine() const { return message_; }
    QPushButton* exportButton() const { return export_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) override;
    void boardWritten(std::int64_t ns) override;
    void reportExport(const std::string& line);

    BoardTap& tap_;
    LedArea* leds_ = nullptr;
    QLabel* source_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* network_ = nullptr;
    std::function<void()> startNetwork_;
    QPushButton* openKept_ = nullptr;
    QWidget* keysTo_ = nullptr;
    std::function<void()> openKeptAction_;
    std::function<std::vector<std::uint8_t>()> exportFrames_;
    std::function<double()> exportFps_;
    std::function<std::vector<std::uint16_t>()> exportDurations_;
    std::function<void(const std::string&)> exportReport_;
    QTimer frames_;     // repaints while the board changes, at the screen's rate
    RememberedPlace place_{*this, QStringLiteral("boardWindow/geometry")};
};

}  // namespace lampgrid::view

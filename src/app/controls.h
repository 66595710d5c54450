// The model of the window's controls: what each shows, as the window logic
// last set it. The Qt view and the simulator only read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bitmaps/canvas.h"
#include "editor/drawing_tool.h"
#include "grid/grid.h"
#include "platform/platform.h"

namespace lampgrid {

// Hidden images whose pictures two-state buttons take over.
enum class Picture : std::uint8_t {
    None = 0,
    Image4 = 4,   // "Set all" face
    Image5 = 5,   // "Clear all" face
    Image6 = 6,   // Start
    Image7 = 7,   // Stop
    Image8 = 8,   // output on
    Image9 = 9,   // output off
    Image10 = 10, // matrix shown
    Image11 = 11, // matrix blanked
};

struct Button {
    bool visible = true;
    std::string tooltip;
    Picture picture = Picture::None;
};

struct Label {
    bool visible = true;
    std::string text;
};

struct CheckBox {
    bool visible = true;
    bool checked = false;
};

// A periodic timer as the window sees it. Changes go straight on to the
// platform, which owns the counting.
class Timer {
public:
    Timer() = default;
    void attach(Timers* timers, int number) { timers_ = timers; number_ = number; }
    bool enabled() const { return enabled_; }
    int interval() const { return interval_; }
    void setEnabled(bool on) {
        enabled_ = on;
        if (timers_) timers_->setEnabled(number_, on);
    }
    void setInterval(int ms) {
        interval_ = ms;
        if (timers_) timers_->setInterval(number_, ms);
    }

private:
    Timers* timers_ = nullptr;
    int number_ = 0;
    bool enabled_ = false;
    int interval_ = 1000;
};

// The grid's drawing tool as the window shows it: the tool chosen, what a
// shape would set while its button is held (a view over the grid only: the
// cells and the store hold what is drawn), and the Text tool's box.
struct DrawingControls {
    DrawingTool tool = DrawingTool::Toggle;
    bool previewShown = false;
    bool previewLights = true;             // the shape would light its cells, or darken them
    std::array<bool, kCells> preview{};    // the cells it would set
    bool textBoxOpen = false;
    int textBoxCell = 0;                   // where the text's top left goes

    friend bool operator==(const DrawingControls&, const DrawingControls&) = default;
};

inline constexpr int kCommandCount = 39;  // Command1..Command39 (there is no Command38)

inline bool commandExists(int n) { return n >= 1 && n <= kCommandCount && n != 38; }

struct Controls {
    std::array<Button, kCommandCount + 1> command;  // index = N of CommandN; [0] and [38] unused
    Label label1;
    Label label2;
    CheckBox check1;
    bool picture1Visible = false;
    Canvas canvas;
    std::string caption;
    // How far a Load that has taken longer than half a second has read, in
    // percent; -1 while none does.
    int loadPercent = -1;
    std::array<Timer, 9> timer;                     // index = N of TimerN; 2..8 used
    // The cells Image2(0..255): visible means lit.
    std::array<bool, kCells> cell{};
    DrawingControls drawing;

    Controls();
    Button& cmd(int n) { return command[n]; }
    const Button& cmd(int n) const { return command[n]; }
};

}  // namespace lampgrid

// The keys of the main window: which controls each one acts on. A key acts
// as a click on the first of its controls that is shown, and does nothing
// while all of them are hidden, so the keyboard can do nothing a user could
// not do with the mouse.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "editor/drawing_tool.h"

namespace lampgrid {

enum class KeyAction {
    Click,     // a click on the first shown control of the list
    ClickStop, // the same, only while Start/Stop shows "Stop"
    Undo,
    Redo,
    Close,     // as the window's close box
    // The frame commands, on the current frame; nothing while a show runs
    // or the matrix is off.
    FrameInsert,
    FrameDuplicate,
    FrameDelete,
    FrameEarlier,  // moves the current frame one place earlier
    FrameLater,
    FrameCopy,
    FramePaste,
    Tool,      // chooses the drawing tool numbered in controls[0] (a DrawingTool)
    PastePicture,
    SaveInPlace,  // save to the work's own file; where it has none, as the click
    OpenKept,  // open the work kept last, while the click's control is shown
    Network,   // starts the "Network" show
    Record,    // records while the "Network" show runs, or stops recording
};

// Controls are named by the N of CommandN; the "Peak" box has a number of
// its own.
inline constexpr int kCheck1Control = 100;

struct KeyBinding {
    std::string_view key;          // Qt's portable text of the key
    KeyAction action;
    std::array<int, 2> controls;   // 0 where unused
};

// The binding of a key, or nullptr for a key the window does not answer
// (the zoom keys are the view's own and are not here).
const KeyBinding* findKeyBinding(std::string_view key);

// The keys that click `control`, for its tooltip: "Ctrl+O", "+, =", or ""
// for a control without a key.
std::string keysOfControl(int control);

// The keys of a drawing tool, and of "Paste picture", for their tooltips.
std::string keysOfTool(DrawingTool tool);
std::string keysOfPastePicture();

}  // namespace lampgrid

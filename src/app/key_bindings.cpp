#include "app/key_bindings.h"

#include "editor/drawing_tool.h"

namespace lampgrid {

namespace {

constexpr KeyBinding kBindings[] = {
    {"Ctrl+O", KeyAction::Click, {17, 0}},
    {"Ctrl+N", KeyAction::Click, {18, 0}},
    {"Ctrl+S", KeyAction::SaveInPlace, {20, 0}},
    {"Ctrl+Shift+S", KeyAction::Click, {20, 0}},
    {"Ctrl+Shift+R", KeyAction::OpenKept, {17, 0}},
    {"Ctrl+Z", KeyAction::Undo, {0, 0}},
    {"Ctrl+Shift+Z", KeyAction::Redo, {0, 0}},
    {"Ctrl+Y", KeyAction::Redo, {0, 0}},
    {"Ctrl+C", KeyAction::Click, {8, 0}},
    {"Ctrl+V", KeyAction::Click, {16, 0}},
    {"Ctrl+I", KeyAction::Click, {10, 0}},
    {"Ctrl+A", KeyAction::Click, {12, 0}},
    // While editing the arrows shift the picture; during the random show the
    // shift buttons are hidden and the same keys change the density.
    {"Up", KeyAction::Click, {6, 32}},
    {"Down", KeyAction::Click, {14, 34}},
    {"Left", KeyAction::Click, {9, 0}},
    {"Right", KeyAction::Click, {11, 0}},
    {"H", KeyAction::Click, {7, 0}},
    {"V", KeyAction::Click, {5, 0}},
    {"[", KeyAction::Click, {13, 0}},
    {"]", KeyAction::Click, {15, 0}},
    {"Home", KeyAction::Click, {21, 0}},
    {"PgUp", KeyAction::Click, {22, 0}},
    {"PgDown", KeyAction::Click, {23, 0}},
    {"End", KeyAction::Click, {24, 0}},
    {"Ins", KeyAction::Click, {25, 0}},
    {"Del", KeyAction::Click, {26, 0}},
    {"Space", KeyAction::Click, {33, 0}},
    // Escape only ever stops: it must not start a show.
    {"Esc", KeyAction::ClickStop, {33, 0}},
    {"M", KeyAction::Click, {27, 0}},
    {"P", KeyAction::Click, {28, 0}},
    {"Ctrl+L", KeyAction::Click, {19, 0}},
    {"1", KeyAction::Click, {31, 0}},
    {"2", KeyAction::Click, {29, 0}},
    {"3", KeyAction::Click, {30, 0}},
    {"4", KeyAction::Click, {37, 0}},
    {"K", KeyAction::Click, {kCheck1Control, 0}},
    {"-", KeyAction::Click, {2, 0}},
    {"+", KeyAction::Click, {3, 0}},
    {"=", KeyAction::Click, {3, 0}},
    {"Ctrl+Shift+O", KeyAction::Click, {35, 0}},
    {"Ctrl+E", KeyAction::Click, {36, 0}},
    {"F1", KeyAction::Click, {39, 0}},
    {"Ctrl+Q", KeyAction::Close, {0, 0}},
    {"Shift+Ins", KeyAction::FrameInsert, {0, 0}},
    {"Ctrl+D", KeyAction::FrameDuplicate, {0, 0}},
    {"Shift+Del", KeyAction::FrameDelete, {0, 0}},
    {"Ctrl+PgUp", KeyAction::FrameEarlier, {0, 0}},
    {"Ctrl+PgDown", KeyAction::FrameLater, {0, 0}},
    {"Ctrl+Alt+C", KeyAction::FrameCopy, {0, 0}},
    {"Ctrl+Alt+V", KeyAction::FramePaste, {0, 0}},
    // The grid's drawing tools, and a picture from the clipboard.
    {"O", KeyAction::Tool, {static_cast<int>(DrawingTool::Toggle), 0}},
    {"D", KeyAction::Tool, {static_cast<int>(DrawingTool::Pencil), 0}},
    {"L", KeyAction::Tool, {static_cast<int>(DrawingTool::Line), 0}},
    {"R", KeyAction::Tool, {static_cast<int>(DrawingTool::Rect), 0}},
    {"Shift+R", KeyAction::Tool, {static_cast<int>(DrawingTool::FilledRect), 0}},
    {"E", KeyAction::Tool, {static_cast<int>(DrawingTool::Ellipse), 0}},
    {"G", KeyAction::Tool, {static_cast<int>(DrawingTool::Fill), 0}},
    {"T", KeyAction::Tool, {static_cast<int>(DrawingTool::Text), 0}},
    {"Ctrl+Shift+V", KeyAction::PastePicture, {0, 0}},
    {"N", KeyAction::Network, {0, 0}},
    {"Ctrl+R", KeyAction::Record, {0, 0}},
};

}  // namespace

const KeyBinding* findKeyBinding(std::string_view key) {
    for (const KeyBinding& b : kBindings)
        if (b.key == key) return &b;
    return nullptr;
}

std::string keysOfTool(DrawingTool tool) {
    std::string keys;
    for (const KeyBinding& b : kBindings) {
        if (b.action != KeyAction::Tool || b.controls[0] != static_cast<int>(tool)) continue;
        if (!keys.empty()) keys += ", ";
        keys += b.key;
    }
    return keys;
}

std::string keysOfPastePicture() {
    for (const KeyBinding& b : kBindings)
        if (b.action == KeyAction::PastePicture) return std::string(b.key);
    return "";
}

std::string keysOfControl(int control) {
    std::string keys;
    for (const KeyBinding& b : kBindings) {
        if ((b.action != KeyAction::Click && b.action != KeyAction::SaveInPlace) || control == 0) continue;
        if (b.controls[0] != control && b.controls[1] != control) continue;
        if (!keys.empty()) keys += ", ";
        keys += b.key;
    }
    return keys;
}

}  // namespace lampgrid

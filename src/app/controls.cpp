#include "app/controls.h"

namespace lampgrid {

namespace {
// Tooltips of the picture buttons as the window is designed.
constexpr const char* kTooltips[kCommandCount + 1] = {
    "",               "Min speed",      "Reduce speed",  "Enlarge speed",   "Max speed",
    "Vertical flip",  "Up",             "Horizontal flip", "Copy",          "Left",
    "Invert",         "Right",          "Set all",       "Rotate left",     "Down",
    "Rotate right",   "Paste",          "Load file",     "New file",        "LPT on",
    "Save file",      "First image",    "Previous image", "Next image",     "Last image",
    "Add image",      "Delete image",   "Matrix off",    "Slideshow",       "Didital watch",
    "Analog watch",   "Randomize",      "RND+",          "Start",           "RND-",
    "",               "",               "Spectr",        "",                "",
};
}  // namespace

Controls::Controls() {
    for (int n = 1; n <= kCommandCount; ++n) command[n].tooltip = kTooltips[n];
    command[38].visible = false;
    for (int n : {21, 22, 23, 24, 26, 32, 34, 35, 36}) command[n].visible = false;
    command[19].picture = Picture::Image9;
    command[27].picture = Picture::Image10;
    command[33].picture = Picture::Image6;
    label1.text = "";
    label2.text = "1/1";
    check1.visible = false;
    caption = "LAMPGRID v2.2";
}

}  // namespace lampgrid

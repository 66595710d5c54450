#include <algorithm>
#include <cctype>
#include <utility>

#include "app/form1.h"
#include "app/key_bindings.h"

namespace lampgrid {

namespace {

bool controlShown(const Controls& controls, int control) {
    if (control == kCheck1Control) return controls.check1.visible;
    return commandExists(control) && controls.cmd(control).visible;
}

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

Form1::KeyOutcome Form1::keyPress(const std::string& key) {
    const KeyBinding* binding = findKeyBinding(key);
    if (!binding) return KeyOutcome::Unbound;
    switch (binding->action) {
    case KeyAction::Undo:
        if (Running != 0 || MatrixOff != 0 || undoCount() == 0) return KeyOutcome::Ignored;
        undo();
        return KeyOutcome::Done;
    case KeyAction::Redo:
        if (Running != 0 || MatrixOff != 0 || redoCount() == 0) return KeyOutcome::Ignored;
        redo();
        return KeyOutcome::Done;
    case KeyAction::Close:
        return KeyOutcome::Close;
    case KeyAction::Network:
        return startNetworkShow() ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::Record:
        return toggleNetworkRecording() ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::ClickStop:
        if (controls.cmd(33).picture != Picture::Image7) return KeyOutcome::Ignored;
        break;
    case KeyAction::Click:
        break;
    }
    for (int control : binding->controls) {
        if (control == 0 || !controlShown(controls, control)) continue;
        if (control == kCheck1Control) clickCheck1();
        else clickCommand(control);
        return KeyOutcome::Done;
    }
    return KeyOutcome::Ignored;
}

bool Form1::dropFile(const std::string& path) {
    const std::string ext = lowerExtension(path);
    int control = 0;
    if (ext == ".led") control = 17;
    else if (ext == ".pat") control = 28;
    else if (ext == ".bmp" || ext == ".png" || ext == ".gif" || ext == ".jpg") control = 35;
    if (control == 0 || !controls.cmd(control).visible) return false;
    droppedPath_ = path;
    clickCommand(control);
    // A click that never reached its dialog leaves no answer behind for a later one.
    droppedPath_.reset();
    return true;
}

FileDialogResult Form1::chooseFile(const FileDialogRequest& request) {
    if (droppedPath_) {
        FileDialogResult result;
        result.cancelled = false;
        result.path = std::move(*droppedPath_);
        droppedPath_.reset();
        return result;
    }
    return platform.dialogs.showFileDialog(request);
}

}  // namespace lampgrid

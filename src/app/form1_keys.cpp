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
        endStroke();
        if (Running != 0 || MatrixOff != 0 || undoCount() == 0) return KeyOutcome::Ignored;
        undo();
        return KeyOutcome::Done;
    case KeyAction::Redo:
        endStroke();
        if (Running != 0 || MatrixOff != 0 || redoCount() == 0) return KeyOutcome::Ignored;
        redo();
        return KeyOutcome::Done;
    case KeyAction::Close:
        return KeyOutcome::Close;
    case KeyAction::FrameInsert:
    case KeyAction::FrameDuplicate:
    case KeyAction::FrameDelete:
    case KeyAction::FrameEarlier:
    case KeyAction::FrameLater:
    case KeyAction::FrameCopy:
    case KeyAction::FramePaste:
        return frameKey(binding->action) ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::Tool:
        return chooseTool(static_cast<DrawingTool>(binding->controls[0])) ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::PastePicture:
        return pastePicture() ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::SaveInPlace:
        if (!controlShown(controls, 20)) return KeyOutcome::Ignored;
        saveInPlace();
        return KeyOutcome::Done;
    case KeyAction::OpenKept:
        return openKeptWork() ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::Network:
        return startNetworkShow() ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::Record:
        return toggleNetworkRecording() ? KeyOutcome::Done : KeyOutcome::Ignored;
    case KeyAction::ClickStop:
        // A Load in progress is what Esc stops first.
        if (loading_) {
            loadCancelled_ = true;
            return KeyOutcome::Done;
        }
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

bool Form1::frameKey(KeyAction action) {
    // As the frame-list buttons, the keys are not offered while a show runs
    // or the matrix is off: they do nothing then, and say nothing.
    if (Running != 0 || MatrixOff != 0) return false;
    switch (action) {
    case KeyAction::FrameInsert: return frameInsert();
    case KeyAction::FrameDuplicate: return frameDuplicate();
    case KeyAction::FrameDelete: return frameDelete();
    case KeyAction::FrameEarlier:
        if (CurFrame <= 1) return refuseFrames("move frame", "the frame is the first already");
        return frameMove(CurFrame, CurFrame - 1);
    case KeyAction::FrameLater:
        if (CurFrame >= FrameCount) return refuseFrames("move frame", "the frame is the last already");
        return frameMove(CurFrame, CurFrame + 1);
    case KeyAction::FrameCopy: return frameCopy(CurFrame, CurFrame);
    case KeyAction::FramePaste: return framePaste();
    default: return false;
    }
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

bool Form1::openFile(const std::string& path) {
    if (dropFile(path)) return true;
    const std::string ext = lowerExtension(path);
    const bool picture = ext == ".bmp" || ext == ".png" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" ||
                         ext == ".webp";
    if (!picture) return false;
    importFrames(path, {});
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

#include <utility>

#include "app/form1.h"

namespace lampgrid {

namespace {

// The clicks that may change the current frame of the store and nothing else.
bool editsCurrentFrame(int n) {
    switch (n) {
    case 5: case 6: case 7: case 9: case 10: case 11: case 12:
    case 13: case 14: case 15: case 16: case 35:
        return true;
    default:
        return false;
    }
}

// The clicks that start a show; its run is one step, recorded at its Stop.
bool startsRun(int n, const Form1& form) {
    switch (n) {
    case 28: case 29: case 30: case 31: case 37:
        return true;
    case 33:
        return form.Running == 0;
    default:
        return false;
    }
}

}  // namespace

void Form1::beginCapture(UndoCapture& capture, std::initializer_list<std::pair<std::size_t, std::size_t>> windows) {
    capture.active = true;
    capture.before = stepEnds();
    capture.captionBefore = controls.caption;
    fitDurations();
    capture.saved = saveWindows(Frames, windows);
    // The frames the windows cover are those whose durations may change.
    capture.savedDurations = DurationWindows{Durations.size(), {}};
    for (auto [offset, length] : windows) {
        for (std::size_t f = offset / kCells; f * kCells < offset + length && f < Durations.size(); ++f)
            capture.savedDurations.saved.emplace_back(f, Durations[f]);
    }
    capture.replaced.reset();
    capture.replacedDurations.clear();
}

void Form1::finishCapture(UndoCapture& capture) {
    if (!capture.active) return;
    capture.active = false;
    History<Store>::Step step;
    step.before = capture.before;
    step.after = stepEnds();
    if (capture.replaced) {
        Store& old = *capture.replaced;
        const bool same =
            capture.before.frameCount == FrameCount && old == Frames && capture.replacedDurations == Durations;
        if (!same) {
            if (capture.captionBefore != controls.caption) {
                step.before.setsCaption = step.after.setsCaption = true;
                step.before.caption = capture.captionBefore;
                step.after.caption = controls.caption;
            }
            // A small animation was loaded with room for frames to come,
            // more than it holds itself; kept for undo, it needs none: a
            // slideshow's or a show's every step would keep it for nothing.
            if (old.capacity() - old.size() > old.size()) old.shrink_to_fit();
            step.other = std::move(old);
            step.swapsDurations = true;
            step.otherDurations = std::move(capture.replacedDurations);
            history_.push(std::move(step));
        }
    } else {
        StoreDiff diff = diffFromWindows(capture.saved, Frames);
        DurationsDiff durations = diffDurations(capture.savedDurations, Durations);
        if (!diff.empty() || !durations.empty() || capture.before.frameCount != FrameCount ||
            capture.before.allSet != AllSet) {
            step.diff = std::move(diff);
            if (!durations.empty()) step.durationsDiff = std::move(durations);
            history_.push(std::move(step));
        }
    }
    capture.saved = {};
    capture.savedDurations = {};
    capture.replaced.reset();
    capture.replacedDurations.clear();
}

Form1::ClickRecord Form1::beginClickRecord(int n) {
    // A click that comes inside another recorded one (from inside its
    // dialog) belongs to that one's step.
    if (click_.active || run_.active) return ClickRecord::None;
    if (!commandExists(n)) return ClickRecord::None;
    if (startsRun(n, *this)) {
        beginCapture(run_, {{frameOffset(CurFrame), kCells}});
        return ClickRecord::Run;
    }
    const std::size_t last = Frames.size() >= kCells ? Frames.size() - kCells : 0;
    if (editsCurrentFrame(n)) {
        beginCapture(click_, {{frameOffset(CurFrame), kCells}});
    } else if (n == 25 || n == 26) {
        // Add grows the store at its end, Delete drops its last frame.
        beginCapture(click_, {{last, kCells}});
    } else if (n == 17 || n == 18) {
        // Both put a new store in place of the old one, which is moved into the step.
        beginCapture(click_, {});
    } else {
        return ClickRecord::None;
    }
    return ClickRecord::Click;
}

void Form1::endClickRecord(ClickRecord record) {
    switch (record) {
    case ClickRecord::None: break;
    case ClickRecord::Click: finishCapture(click_); break;
    case ClickRecord::Run:
        // A show that did not start (a cancelled or unreadable playlist)
        // ends its run at once.
        if (Running == 0) finishCapture(run_);
        break;
    }
}

void Form1::endRun() { finishCapture(run_); }

void Form1::storeReplaced(Store&& old, FrameDurations&& oldDurations) {
    UndoCapture* capture = run_.active ? &run_ : click_.active ? &click_ : nullptr;
    // Only the first store a change replaced is what it was before: a
    // slideshow's later files replace its own earlier ones.
    if (capture && !capture->replaced) {
        capture->replaced = std::move(old);
        capture->replacedDurations = std::move(oldDurations);
        // The work that was there may be unsaved: its automatic save stays.
        detachAutosave();
    }
}

void Form1::recordCell(std::size_t offset, std::uint8_t before, std::uint8_t after) {
    if (before == after) return;
    History<Store>::Step step;
    StoreDiff diff;
    diff.sizeBefore = diff.sizeAfter = Frames.size();
    diff.patches.push_back(BytePatch{offset, {before}, {after}});
    step.diff = std::move(diff);
    step.before = step.after = stepEnds();
    history_.push(std::move(step));
}

StepEnds Form1::stepEnds() const { return StepEnds{CurFrame, FrameCount, AllSet, false, {}}; }

bool Form1::captureChanged(const UndoCapture& capture) const {
    if (!capture.active) return false;
    // A store put in place of another counts as a change without comparing
    // the two: the window asks this every few milliseconds.
    if (capture.replaced) return true;
    return capture.before.frameCount != FrameCount || !diffFromWindows(capture.saved, Frames).empty();
}

void Form1::showUndoneState(const StepEnds& ends) {
    CurFrame = ends.curFrame;
    FrameCount = ends.frameCount;
    if (ends.setsCaption) controls.caption = ends.caption;
    // The toggle goes back with the frame it filled or cleared, so that its
    // next click does again what the undone one did.
    AllSet = ends.allSet;
    controls.cmd(12).picture = AllSet == 1 ? Picture::Image5 : Picture::Image4;
    controls.cmd(12).tooltip = AllSet == 1 ? "Clear all" : "Set all";
    showFrameState();
}

void Form1::showFrameState() {
    showFrameLabel();
    controls.cmd(21).visible = controls.cmd(22).visible = CurFrame > 1;
    controls.cmd(23).visible = controls.cmd(24).visible = FrameCount > CurFrame;
    controls.cmd(25).visible = FrameCount < kMaxAddedFrames;
    controls.cmd(26).visible = FrameCount > 1;
    Chitmat();
}

void Form1::undo() {
    if (Running != 0 || MatrixOff != 0) return;
    endStroke();
    fitDurations();
    history_.undo(Frames, Durations, [this](const StepEnds& ends) { showUndoneState(ends); });
}

void Form1::redo() {
    if (Running != 0 || MatrixOff != 0) return;
    endStroke();
    fitDurations();
    history_.redo(Frames, Durations, [this](const StepEnds& ends) { showUndoneState(ends); });
}

}  // namespace lampgrid

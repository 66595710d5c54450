// Frames anywhere: insert, duplicate, delete, move, copy and paste of whole
// frames, their durations, and frames imported from picture files. Each
// change is one undo step holding only the frames it put in or took out.
// Each command first ends a stroke still held on the grid, as a step of its
// own, as clicks and undo do.
#include <algorithm>
#include <new>
#include <utility>

#include "app/form1.h"
#include "grid/grid.h"

namespace lampgrid {

namespace {

std::string frameText(int frame) { return "frame " + std::to_string(frame); }

}  // namespace

int Form1::frameShowTime(int frame) const {
    if (frame >= 1 && static_cast<std::size_t>(frame) <= Durations.size()) {
        const std::uint16_t own = Durations[static_cast<std::size_t>(frame - 1)];
        if (own != 0) return own;
    }
    return FrameInterval;
}

void Form1::fitDurations() {
    const std::size_t count = FrameCount > 0 ? static_cast<std::size_t>(FrameCount) : 0;
    if (Durations.size() != count) Durations.resize(count, 0);
}

std::string Form1::frameRefusal() const {
    if (Running != 0) return "not while a show runs";
    if (MatrixOff != 0) return "not while the matrix is off";
    return {};
}

bool Form1::refuseFrames(const std::string& what, const std::string& why) {
    platform.system.report("lampgrid: " + what + ": " + why);
    return false;
}

bool Form1::spliceFrames(const std::string& what, std::size_t at, std::size_t removed, std::vector<std::uint8_t> cells,
                         std::vector<std::uint16_t> durations, std::int32_t current) {
    const std::size_t count = static_cast<std::size_t>(FrameCount);
    const std::size_t added = durations.size();
    if (count - removed + added > static_cast<std::size_t>(kMaxStoreFrames)) {
        return refuseFrames(what, "the animation would have more than " + std::to_string(kMaxStoreFrames) + " frames");
    }
    HistoryStep<Store> step;
    step.before = stepEnds();
    try {
        FrameSplice splice;
        splice.at = at;
        const auto first = Frames.begin() + static_cast<std::ptrdiff_t>(at * kCells);
        splice.removedCells.assign(first, first + static_cast<std::ptrdiff_t>(removed * kCells));
        const auto firstDuration = Durations.begin() + static_cast<std::ptrdiff_t>(at);
        splice.removedDurations.assign(firstDuration, firstDuration + static_cast<std::ptrdiff_t>(removed));
        splice.insertedCells = std::move(cells);
        splice.insertedDurations = std::move(durations);
        applySplice(splice, Frames, Durations, true);
        step.splice = std::move(splice);
    } catch (const std::bad_alloc&) {
        return refuseFrames(what, "there is not enough memory for the frames");
    }
    FrameCount = static_cast<std::int32_t>(count - removed + added);
    CurFrame = current;
    step.after = stepEnds();
    history_.push(std::move(step));
    showFrameState();
    return true;
}

bool Form1::frameInsert() {
    const std::string what = "insert frame";
    endStroke();
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    fitDurations();
    return spliceFrames(what, static_cast<std::size_t>(CurFrame), 0, std::vector<std::uint8_t>(kCells, 0), {0},
                        CurFrame + 1);
}

bool Form1::frameDuplicate() {
    const std::string what = "duplicate frame";
    endStroke();
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    fitDurations();
    const auto first = Frames.begin() + static_cast<std::ptrdiff_t>(frameOffset(CurFrame));
    return spliceFrames(what, static_cast<std::size_t>(CurFrame), 0, std::vector<std::uint8_t>(first, first + kCells),
                        {Durations[static_cast<std::size_t>(CurFrame - 1)]}, CurFrame + 1);
}

bool Form1::frameDelete() {
    const std::string what = "delete frame";
    endStroke();
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    if (FrameCount <= 1) return refuseFrames(what, "the animation has only one frame");
    fitDurations();
    return spliceFrames(what, static_cast<std::size_t>(CurFrame - 1), 1, {}, {}, std::min(CurFrame, FrameCount - 1));
}

bool Form1::frameMove(int from, int to) {
    const std::string what = "move frame";
    endStroke();
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    for (int frame : {from, to}) {
        if (frame < 1 || frame > FrameCount) {
            return refuseFrames(what, "there is no " + frameText(frame) + " (the animation has " +
                                          std::to_string(FrameCount) + ")");
        }
    }
    fitDurations();
    HistoryStep<Store> step;
    step.before = stepEnds();
    if (from != to) {
        const FrameMove move{static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - 1)};
        applyMove(move, Frames, Durations, true);
        step.frameMove = move;
    }
    CurFrame = to;
    step.after = stepEnds();
    // A frame put back where it was changes nothing but the current frame.
    if (step.frameMove) history_.push(std::move(step));
    showFrameState();
    return true;
}

bool Form1::frameCopy(int first, int last) {
    const std::string what = "copy frames";
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    for (int frame : {first, last}) {
        if (frame < 1 || frame > FrameCount) {
            return refuseFrames(what, "there is no " + frameText(frame) + " (the animation has " +
                                          std::to_string(FrameCount) + ")");
        }
    }
    if (first > last) return refuseFrames(what, frameText(first) + " comes after " + frameText(last));
    fitDurations();
    try {
        FrameClip clip;
        const auto begin = Frames.begin() + static_cast<std::ptrdiff_t>(frameOffset(first));
        const auto end = Frames.begin() + static_cast<std::ptrdiff_t>(frameOffset(last + 1));
        clip.cells.assign(begin, end);
        clip.durations.assign(Durations.begin() + first - 1, Durations.begin() + last);
        frameClipboard_ = std::move(clip);
    } catch (const std::bad_alloc&) {
        return refuseFrames(what, "there is not enough memory for the frames");
    }
    showFrameState();
    return true;
}

bool Form1::framePaste() {
    const std::string what = "paste frames";
    endStroke();
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    if (frameClipboard_.durations.empty()) return refuseFrames(what, "the frame clipboard is empty");
    fitDurations();
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(frameClipboard_.durations.size(), static_cast<std::size_t>(kMaxStoreFrames)));
    try {
        return spliceFrames(what, static_cast<std::size_t>(CurFrame), 0, frameClipboard_.cells,
                            frameClipboard_.durations, CurFrame + count);
    } catch (const std::bad_alloc&) {
        return refuseFrames(what, "there is not enough memory for the frames");
    }
}

bool Form1::setFrameDuration(int frame, int ms) {
    const std::string what = "frame duration";
    endStroke();
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    if (frame < 1 || frame > FrameCount) {
        return refuseFrames(what, "there is no " + frameText(frame) + " (the animation has " +
                                      std::to_string(FrameCount) + ")");
    }
    if (ms != 0 && (ms < kMinFrameDuration || ms > kMaxFrameDuration)) {
        return refuseFrames(what, std::to_string(ms) + " ms is not a duration: it is " +
                                      std::to_string(kMinFrameDuration) + " to " + std::to_string(kMaxFrameDuration) +
                                      " ms, or 0 for none");
    }
    fitDurations();
    const auto index = static_cast<std::size_t>(frame - 1);
    const auto value = static_cast<std::uint16_t>(ms);
    if (Durations[index] != value) {
        HistoryStep<Store> step;
        step.before = step.after = stepEnds();
        DurationsDiff diff;
        diff.sizeBefore = diff.sizeAfter = Durations.size();
        diff.changes.push_back({index, Durations[index], value});
        step.diff = StoreDiff{Frames.size(), Frames.size(), {}, {}, {}};
        step.durationsDiff = std::move(diff);
        Durations[index] = value;
        history_.push(std::move(step));
    }
    showFrameState();
    return true;
}

bool Form1::importFrames(const std::string& path, const std::vector<std::string>& converterOptions) {
    const std::string what = "import frames";
    endStroke();
    if (const std::string why = frameRefusal(); !why.empty()) return refuseFrames(what, why);
    std::string refusal;
    std::optional<PictureFrames> frames = platform.pictures.importFrames(path, converterOptions, refusal);
    if (!frames) return refuseFrames(what, path + ": " + refusal);
    if (frames->durations.empty()) return refuseFrames(what, path + ": it holds no frames");
    fitDurations();
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(frames->durations.size(), static_cast<std::size_t>(kMaxStoreFrames)));
    return spliceFrames(what, static_cast<std::size_t>(CurFrame), 0, std::move(frames->cells),
                        std::move(frames->durations), CurFrame + count);
}

void Form1::goToFrame(int frame) {
    if (Running != 0 || frame < 1 || frame > FrameCount) return;
    endStroke();
    CurFrame = frame;
    showFrameState();
}

}  // namespace lampgrid

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "animation/led_file.h"
#include "app/form1.h"

namespace lampgrid {

namespace {

FileDialogRequest animationDialog(DialogKind kind) {
    if (kind == DialogKind::Open) return commandDialog("CommonDialog1", kind, "*.led", "Файлы команд (*.led)|*.led|");
    return commandDialog("CommonDialog1", kind, "*.txt", "Файлы команд (*.led)|*.led|Все файлы(*.*)|*.*|");
}

}  // namespace

bool Form1::loadAnimationFile(const std::string& path, std::string* refusalOut) {
    std::string refusal;
    std::optional<std::vector<std::uint8_t>> cells;
    std::vector<std::uint16_t> durations;
    if (const std::unique_ptr<FileSource> file = platform.files.openForReading(path, refusal)) {
        std::optional<std::size_t> badLine;
        cells = readLedFile(*file, refusal, &badLine, &durations);
        if (badLine) {
            std::string ignored;
            if (const std::unique_ptr<FileSource> again = platform.files.openForReading(path, ignored))
                refusal += ": \"" + ledLineText(*again, *badLine) + "\"";
        }
    }
    // A file that fails half way must not leave half of itself in the store:
    // a later Save would write it over the user's animation.
    if (!cells) {
        if (refusalOut) *refusalOut = refusal;
        else platform.system.report("lampgrid: " + path + ": not loaded: " + refusal);
        return false;
    }
    Frames.swap(*cells);
    Durations.swap(durations);
    storeReplaced(std::move(*cells), std::move(durations));
    FrameCount = static_cast<std::int32_t>(Frames.size() / kCells);
    CurFrame = 1;
    showFrameLabel();
    return true;
}

void Form1::Command18_Click() {
    MatrixOff = 0;
    controls.cmd(35).visible = true;
    controls.cmd(36).visible = false;
    controls.picture1Visible = false;
    CurFrame = 1;
    FrameCount = 1;
    // A fresh vector, so the room a large animation took is given back.
    std::vector<std::uint8_t> fresh(kCells, 0);
    std::vector<std::uint16_t> freshDurations(1, 0);
    Frames.swap(fresh);
    Durations.swap(freshDurations);
    storeReplaced(std::move(fresh), std::move(freshDurations));
    showFrameLabel();
    controls.caption = "LAMPGRID - NEW";
    controls.cmd(26).visible = false;
    controls.cmd(25).visible = true;
    for (int n : {21, 22, 23, 24}) controls.cmd(n).visible = false;
    Chitmat();
    recoveredPath_.clear();
    markStoreSaved();
}

void Form1::Command17_Click() {
    controls.cmd(35).visible = false;
    Nulreg();
    const FileDialogResult chosen = chooseFile(animationDialog(DialogKind::Open));
    if (chosen.cancelled || chosen.path.empty()) return;
    SlideshowOn = 0;
    if (!openAnimation(chosen.path, chosen.path)) return;
    fileKnown(chosen.path);
    markStoreSaved();
}

bool Form1::openAnimation(const std::string& path, const std::string& caption) {
    if (!loadAnimationFile(path)) return false;
    controls.cmd(21).visible = false;
    controls.cmd(22).visible = false;
    controls.cmd(23).visible = FrameCount > 1;
    controls.cmd(24).visible = FrameCount > 1;
    Chitmat();
    controls.cmd(26).visible = FrameCount > 1;
    controls.caption = caption;
    controls.cmd(36).visible = true;
    controls.picture1Visible = true;
    recoveredPath_.clear();
    return true;
}

void Form1::Command20_Click() {
    Nulreg();
    const FileDialogResult chosen = platform.dialogs.showFileDialog(animationDialog(DialogKind::Save));
    if (chosen.cancelled || chosen.path.empty()) return;
    saveAnimationTo(chosen.path);
}

void Form1::saveAnimationTo(const std::string& path) {
    // The grid is not copied in first: the store is what gets saved.
    std::string refusal;
    const AnimationCopy copy = animationCopy();
    const bool saved = platform.files.replaceFile(
        path, [&copy](FileSink& sink) { return writeAnimation(sink, copy); }, refusal);
    if (!saved) {
        platform.system.report("lampgrid: " + path + ": not saved: " + refusal);
        return;
    }
    controls.caption = path;
    fileKnown(path);
    markStoreSaved();
    // What was kept of this work is in its file now.
    forgetAutosave();
    if (!recoveredPath_.empty()) removeKept(std::exchange(recoveredPath_, std::string()));
}

Form1::AnimationCopy Form1::animationCopy() const { return AnimationCopy{Frames, Durations}; }

bool Form1::writeAnimation(FileSink& sink, const AnimationCopy& copy) {
    return writeLedFile(sink, copy.frames, &copy.durations);
}

}  // namespace lampgrid

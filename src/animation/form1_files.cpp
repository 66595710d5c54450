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

bool Form1::loadAnimationFile(const std::string& path) {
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
        platform.system.report("lampgrid: " + path + ": not loaded: " + refusal);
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
}

void Form1::Command17_Click() {
    controls.cmd(35).visible = false;
    Nulreg();
    const FileDialogResult chosen = chooseFile(animationDialog(DialogKind::Open));
    if (chosen.cancelled || chosen.path.empty()) return;
    SlideshowOn = 0;
    if (!loadAnimationFile(chosen.path)) return;
    controls.cmd(21).visible = false;
    controls.cmd(22).visible = false;
    controls.cmd(23).visible = FrameCount > 1;
    controls.cmd(24).visible = FrameCount > 1;
    Chitmat();
    controls.cmd(26).visible = FrameCount > 1;
    controls.caption = chosen.path;
    controls.cmd(36).visible = true;
    controls.picture1Visible = true;
}

void Form1::Command20_Click() {
    Nulreg();
    const FileDialogResult chosen = platform.dialogs.showFileDialog(animationDialog(DialogKind::Save));
    if (chosen.cancelled || chosen.path.empty()) return;
    // The grid is not copied in first: the store is what gets saved.
    std::string refusal;
    const bool saved = platform.files.replaceFile(
        chosen.path, [this](FileSink& sink) { return writeLedFile(sink, Frames, &Durations); }, refusal);
    if (!saved) {
        platform.system.report("lampgrid: " + chosen.path + ": not saved: " + refusal);
        return;
    }
    controls.caption = chosen.path;
}

}  // namespace lampgrid

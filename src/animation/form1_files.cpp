#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "animation/led_file.h"
#include "app/form1.h"

namespace lampgrid {

namespace {

// A Load shows its progress once it has taken this long, and processes
// events this often while it reads.
constexpr std::int64_t kLoadProgressAfterNs = 500'000'000;
constexpr std::int64_t kLoadProgressStepNs = 50'000'000;


FileDialogRequest animationDialog(DialogKind kind) {
    if (kind == DialogKind::Open) return commandDialog("CommonDialog1", kind, "*.led", "Файлы команд (*.led)|*.led|");
    return commandDialog("CommonDialog1", kind, "*.txt", "Файлы команд (*.led)|*.led|Все файлы(*.*)|*.*|");
}

}  // namespace

bool Form1::loadAnimationFile(const std::string& path) {
    // A Load asked for while one reads (from the events it processes) waits
    // for none: the one in progress goes on.
    if (loading_) {
        platform.system.report("lampgrid: " + path + ": not loaded: another file is being loaded");
        return false;
    }
    std::string refusal;
    std::optional<std::vector<std::uint8_t>> cells;
    bool cancelled = false;
    if (const std::unique_ptr<FileSource> file = platform.files.openForReading(path, refusal)) {
        std::optional<std::size_t> badLine;
        // A file that takes long shows how far it has come, and the window
        // goes on answering meanwhile: Esc stops it, the store untouched.
        const std::uint64_t total = file->size();
        const std::int64_t startNs = platform.clock.monotonicNs();
        std::int64_t lastNs = startNs;
        loading_ = true;
        loadCancelled_ = false;
        const auto progress = [&](std::uint64_t read) {
            const std::int64_t now = platform.clock.monotonicNs();
            if (now - startNs < kLoadProgressAfterNs || now - lastNs < kLoadProgressStepNs) return !loadCancelled_;
            lastNs = now;
            controls.loadPercent = total > 0 ? static_cast<int>(read * 100 / total) : 0;
            platform.events.processEvents();
            return !loadCancelled_;
        };
        cells = readLedFile(*file, refusal, &badLine, ledReadPlan(total), progress);
        cancelled = loadCancelled_ && !cells;
        loading_ = false;
        loadCancelled_ = false;
        controls.loadPercent = -1;
        if (cancelled) {
            platform.system.report("lampgrid: " + path + ": not loaded: cancelled");
            return false;
        }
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
    storeReplaced(std::move(*cells));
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
    Frames.swap(fresh);
    storeReplaced(std::move(fresh));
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
        chosen.path, [this](FileSink& sink) { return writeLedFile(sink, Frames); }, refusal);
    if (!saved) {
        platform.system.report("lampgrid: " + chosen.path + ": not saved: " + refusal);
        return;
    }
    controls.caption = chosen.path;
}

}  // namespace lampgrid

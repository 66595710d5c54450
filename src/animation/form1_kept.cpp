// The changed mark, Ctrl+S, and the work kept when the program ends with it
// unsaved or is killed: copies in the user's state folder that the next
// start offers.
#include <algorithm>
#include <memory>
#include <utility>

#include "animation/kept_work.h"
#include "app/form1.h"

namespace lampgrid {

namespace {

// The origin file of a kept animation: the path of the file it belongs to.
std::string readOrigin(Files& files, const std::string& keptPath) {
    std::string refusal;
    const std::unique_ptr<FileSource> file = files.openForReading(keptPath + kKeptOriginSuffix, refusal);
    if (!file) return {};
    const std::optional<std::vector<std::uint8_t>> bytes = readAllBytes(*file, 4096, refusal);
    if (!bytes) return {};
    std::string path(bytes->begin(), bytes->end());
    if (const std::size_t end = path.find('\n'); end != std::string::npos) path.resize(end);
    return path;
}

bool writeText(Files& files, const std::string& path, const std::string& text, std::string& refusal) {
    return files.replaceFile(path, [&text](FileSink& sink) { return sink.write(text.data(), text.size()); },
                             refusal);
}

void removeWithOrigin(Files& files, const std::string& path) {
    files.removeFile(path);
    files.removeFile(path + kKeptOriginSuffix);
}

void prune(Files& files, const std::string& folder) {
    for (const std::string& name : keptFilesToRemove(files.listFolder(folder), kKeptFilesLimit))
        files.removeFile(folder + "/" + name);
}

}  // namespace

// Writes the copy under a new name in `folder`, its origin first, so that
// an animation in the folder always has its origin beside it; then leaves
// the newest kKeptFilesLimit. The path, or empty with why in `refusal`.
std::string Form1::writeKept(Files& files, const std::string& folder, const std::string& stamp,
                             const std::string& original, const AnimationCopy& copy, std::string& refusal) {
    if (!files.makeFolders(folder)) {
        refusal = "cannot make the folder " + folder;
        return {};
    }
    const std::string path = folder + "/" + keptFileName(stamp, original, files.listFolder(folder));
    if (!writeText(files, path + kKeptOriginSuffix, original + "\n", refusal)) return {};
    if (!files.replaceFile(path, [&copy](FileSink& sink) { return writeAnimation(sink, copy); }, refusal)) {
        files.removeFile(path + kKeptOriginSuffix);
        return {};
    }
    prune(files, folder);
    return path;
}

bool Form1::changed() const {
    if (markPending_) return false;
    return history_.changedSinceMark() || captureChanged(click_) || captureChanged(run_);
}

std::string Form1::workTitle(const std::string& window) const {
    return workWindowTitle(window, baseName(fileInPlace()), changed());
}

void Form1::markStoreSaved() {
    if (click_.active || run_.active) {
        markPending_ = true;
        return;
    }
    markPending_ = false;
    history_.markSaved();
}

void Form1::fileKnown(const std::string& path) {
    if (std::find(knownFiles_.begin(), knownFiles_.end(), path) == knownFiles_.end()) knownFiles_.push_back(path);
    if (slideshowCaption_ == path) slideshowCaption_.clear();
}

std::string Form1::fileInPlace() const {
    const std::string& caption = controls.caption;
    if (caption.empty() || caption == slideshowCaption_) return {};
    if (std::find(knownFiles_.begin(), knownFiles_.end(), caption) == knownFiles_.end()) return {};
    return caption;
}

void Form1::saveInPlace() {
    if (!controls.cmd(20).visible) return;
    const std::string path = fileInPlace();
    if (path.empty()) {
        clickCommand(20);
        return;
    }
    saveAnimationTo(path);
}

void Form1::removeKept(const std::string& path) {
    if (path.empty()) return;
    Files& files = platform.files;
    platform.system.runAside([&files, path] { removeWithOrigin(files, path); });
}

void Form1::forgetAutosave() {
    Files& files = platform.files;
    std::shared_ptr<KeptState> state = kept_;
    platform.system.runAside([&files, state] {
        if (!state->autosave.empty()) removeWithOrigin(files, std::exchange(state->autosave, std::string()));
    });
    autosavedVersion_.reset();
}

void Form1::autosaveStep() {
    if (!changed()) {
        if (autosavedVersion_) forgetAutosave();
        return;
    }
    // Nothing new since the last one: a show's run is still under way and
    // may change the store at every step.
    const bool running = click_.active || run_.active;
    if (!running && autosavedVersion_ == history_.version()) return;
    const std::string folder = platform.system.keptWorkFolder();
    if (folder.empty()) return;
    autosavedVersion_ = history_.version();
    Files& files = platform.files;
    std::shared_ptr<KeptState> state = kept_;
    platform.system.runAside([&files, state, folder, stamp = platform.system.dateTimeStamp(),
                              original = fileInPlace(), copy = animationCopy()] {
        std::string refusal;
        const std::string path = writeKept(files, folder, stamp, original, copy, refusal);
        if (path.empty()) return;
        if (!state->autosave.empty() && state->autosave != path) removeWithOrigin(files, state->autosave);
        state->autosave = path;
    });
}

void Form1::keepUnsavedWork() {
    // A change still under way (a show's run) counts: what it changed is
    // part of the work.
    if (!changed()) return;
    const std::string folder = platform.system.keptWorkFolder();
    std::shared_ptr<KeptState> state = kept_;
    if (folder.empty()) {
        state->refusal = "no folder to keep it in";
    } else {
        Files& files = platform.files;
        platform.system.runAside([&files, state, folder, stamp = platform.system.dateTimeStamp(),
                                  original = fileInPlace(), copy = animationCopy(), recovered = recoveredPath_] {
            const std::string path = writeKept(files, folder, stamp, original, copy, state->refusal);
            if (path.empty()) return;
            state->kept = path;
            // The copies this one supersedes: the automatic save, and the
            // kept work this run was opened from.
            for (const std::string& older : {state->autosave, recovered})
                if (!older.empty() && older != path) removeWithOrigin(files, older);
            state->autosave.clear();
        });
        // The disk has a few seconds; a program that is asked to end must end.
        if (!platform.system.finishAside(5000)) {
            platform.system.report("lampgrid: the unsaved work could not be kept in time");
            return;
        }
    }
    if (!state->kept.empty())
        platform.system.report("lampgrid: the unsaved work is kept in " + state->kept);
    else
        platform.system.report("lampgrid: the unsaved work could not be kept: " + state->refusal);
}

void Form1::reportKeptWork() {
    const std::string folder = platform.system.keptWorkFolder();
    if (folder.empty()) return;
    const std::vector<std::string> kept = keptAnimations(platform.files.listFolder(folder));
    if (kept.empty()) return;
    const std::string path = folder + "/" + kept.back();
    const std::string original = readOrigin(platform.files, path);
    const std::string what = original.empty() ? "a new animation" : baseName(original);
    platform.system.report("lampgrid: unsaved work kept from " + keptWhen(kept.back()).value_or("an earlier run") +
                           " (" + what + "): Ctrl+Shift+R opens it");
}

bool Form1::openKeptWork() {
    if (!controls.cmd(17).visible) return false;
    const std::string folder = platform.system.keptWorkFolder();
    const std::vector<std::string> kept =
        folder.empty() ? std::vector<std::string>() : keptAnimations(platform.files.listFolder(folder));
    if (kept.empty()) {
        platform.system.report("lampgrid: no unsaved work is kept");
        return false;
    }
    const std::string path = folder + "/" + kept.back();
    const std::string original = readOrigin(platform.files, path);
    // As Load: one step of the history, which a later undo takes back.
    const bool record = !click_.active && !run_.active;
    if (record) beginCapture(click_, {});
    controls.cmd(35).visible = false;
    Nulreg();
    SlideshowOn = 0;
    const bool opened = openAnimation(path, original.empty() ? "LAMPGRID - NEW" : original);
    if (opened) {
        if (!original.empty()) fileKnown(original);
        recoveredPath_ = path;
    }
    if (record) finishCapture(click_);
    return opened;
}

}  // namespace lampgrid

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "app/form1.h"
#include "playback/playlist.h"

namespace lampgrid {

void Form1::Command28_Click() {
    for (int n : {35, 36, 37}) controls.cmd(n).visible = false;
    controls.picture1Visible = false;
    Running = 0;
    controls.cmd(33).picture = Picture::Image6;
    controls.timer[2].setEnabled(false);
    Nulreg();
    PlayIndex = 0;

    const FileDialogResult chosen = chooseFile(
        commandDialog("CommonDialog1", DialogKind::Open, "*.pat", "Файлы команд (*.pat)|*.pat|"));
    if (chosen.cancelled || chosen.path.empty()) return;

    std::string refusal;
    const std::unique_ptr<FileSource> file = platform.files.openForReading(chosen.path, refusal);
    if (!file) {
        platform.system.report("lampgrid: " + chosen.path + ": no playlist read: " + refusal);
        return;
    }
    // Read only as far as the limits allow, whatever the file holds.
    PlaylistReader reader;
    char piece[4096];
    if (readPieces(*file, piece, sizeof piece, [&](const char* data, std::size_t size) {
            return reader.feed(data, size);
        }, refusal) == ReadEnd::Refused) {
        platform.system.report("lampgrid: " + chosen.path + ": no playlist read: " + refusal);
        return;
    }
    const PlaylistText text = reader.finish();
    for (const std::string& line : text.lines) PlayList[static_cast<std::size_t>(PlayIndex++)] = line;
    if (text.tooLong) {
        platform.system.report("lampgrid: " + chosen.path + ": not played: it has more than " + std::to_string(kPlayListSlots) +
                               " lines");
        return;
    }
    if (text.lineTooLong) {
        platform.system.report("lampgrid: " + chosen.path + ": not played: line " + std::to_string(text.lines.size() + 1) +
                               " is longer than " + std::to_string(kPlaylistMaxLineBytes) + " bytes");
        return;
    }
    // Nothing to play; starting would open whatever an older list left in
    // slot 0.
    if (text.lines.empty()) {
        platform.system.report("lampgrid: " + chosen.path + ": not played: it holds no entries");
        return;
    }
    PlaylistPath = chosen.path;
    PlayCount = PlayIndex;
    PlayIndex = 0;
    controls.cmd(28).visible = false;
    entryComplained_ = false;
    Pattern();
}

void Form1::Pattern() {
    std::string refusal;
    if (!openPlaylistEntry(refusal))
        entryUnreadable(PlayIndex, slidePath(PlaylistPath, SlideFile), refusal,
                        "the slideshow waits; Start plays on with the next entry");
}

void Form1::entryUnreadable(int index, const std::string& file, const std::string& refusal,
                            const std::string& outcome) {
    if (entryComplained_ || index < 0) return;
    entryComplained_ = true;
    platform.system.report("lampgrid: " + file + ": entry " + std::to_string(index + 1) + " of " + PlaylistPath +
                           " cannot be read: " + refusal + "; " + outcome);
}

bool Form1::openPlaylistEntry(std::string& refusal) {
    SlideshowOn = 1;
    Dknop();
    if (PlayIndex >= PlayCount) PlayIndex = 0;
    SlideFile = PlayList[static_cast<std::size_t>(PlayIndex)] + ".led";
    if (!loadAnimationFile(slidePath(PlaylistPath, SlideFile), &refusal)) return false;
    controls.caption = PlaylistPath + "/" + SlideFile;
    slideshowCaption_ = controls.caption;
    Button& startStop = controls.cmd(33);
    startStop.picture = Picture::Image7;
    startStop.tooltip = "Stop";
    Running = 1;
    controls.timer[2].setEnabled(true);
    return true;
}

void Form1::playNextEntry() {
    // A file that has gone missing or gone bad since the list was opened is
    // passed over. Each entry gets one try per hand-over, so a list none of
    // whose files can be read stops the show instead of spinning in here.
    const int tries = std::max(PlayCount, 1);
    int firstBad = -1;
    std::string badFile;
    std::string firstRefusal;
    for (int t = 0; t < tries; ++t) {
        if (t > 0) ++PlayIndex;
        std::string refusal;
        const bool opened = openPlaylistEntry(refusal);
        if (!opened && firstBad < 0) {
            firstBad = PlayIndex;
            badFile = slidePath(PlaylistPath, SlideFile);
            firstRefusal = refusal;
        }
        if (opened) {
            if (firstBad >= 0) entryUnreadable(firstBad, badFile, firstRefusal, "passed over");
            return;
        }
    }
    entryUnreadable(firstBad, badFile, firstRefusal, "no entry of the list can be read; the slideshow stops");
    // PlayIndex is left on the last entry tried, so a later Start tries the
    // list again from where this hand-over began.
    stopShow();
}

}  // namespace lampgrid

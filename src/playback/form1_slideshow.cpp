#include <algorithm>
#include <fstream>
#include <ios>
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

    const FileDialogResult chosen = platform.dialogs.showFileDialog(
        commandDialog("CommonDialog1", DialogKind::Open, "*.pat", "Файлы команд (*.pat)|*.pat|"));
    if (chosen.cancelled || chosen.path.empty()) return;

    PlaylistText text;
    try {
        std::ifstream in(chosen.path, std::ios::binary);
        if (!in) {
            platform.system.report("lampgrid: " + chosen.path + " refused: cannot be opened");
            return;
        }
        text = readPlaylist(in);
    } catch (const std::ios_base::failure&) {
        // A read that fails under the stream (a folder, a device error)
        // throws from the buffer; such a file holds no playlist.
        platform.system.report("lampgrid: " + chosen.path + " refused: cannot be read");
        return;
    }
    for (const std::string& line : text.lines) PlayList[static_cast<std::size_t>(PlayIndex++)] = line;
    if (text.tooLong) {
        platform.system.report("lampgrid: " + chosen.path + " refused: line " + std::to_string(kPlaylistMaxLines + 1) +
                               ": more than " + std::to_string(kPlaylistMaxLines) + " entries");
        return;
    }
    // Nothing to play; starting would open whatever an older list left in
    // slot 0.
    if (text.lines.empty()) {
        platform.system.report("lampgrid: " + chosen.path + " refused: it holds no entries");
        return;
    }
    PlaylistPath = chosen.path;
    PlayCount = PlayIndex;
    PlayIndex = 0;
    controls.cmd(28).visible = false;
    Pattern();
}

void Form1::Pattern() { openPlaylistEntry(); }

bool Form1::openPlaylistEntry() {
    SlideshowOn = 1;
    Dknop();
    if (PlayIndex >= PlayCount) PlayIndex = 0;
    SlideFile = PlayList[static_cast<std::size_t>(PlayIndex)] + ".led";
    if (!loadAnimationFile(slidePath(PlaylistPath, SlideFile))) return false;
    controls.caption = PlaylistPath + "/" + SlideFile;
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
    for (int t = 0; t < tries; ++t) {
        if (t > 0) ++PlayIndex;
        if (openPlaylistEntry()) return;
    }
    // PlayIndex is left on the last entry tried, so a later Start tries the
    // list again from where this hand-over began.
    stopShow();
}

}  // namespace lampgrid

// The .pat slideshow playlist: one animation path without ".led" per line,
// at most kPlayListSlots lines. Standard library only; knows nothing of the window.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid.h"

namespace lampgrid {

// The longest line read: more than any path the system can open. A longer
// one is no entry, so reading stops there, as it does beyond the last line.
inline constexpr std::size_t kPlaylistMaxLineBytes = 4096;

struct PlaylistText {
    // Every line as written, spaces and empty lines included; at most
    // kPlayListSlots of them.
    std::vector<std::string> lines;
    // Another line followed the last one allowed; reading stopped there.
    bool tooLong = false;
    // The line after the last one in `lines` is longer than
    // kPlaylistMaxLineBytes; reading stopped there.
    bool lineTooLong = false;
};

// Reads playlist text piece by piece (the rules of readPlaylist below), so
// that whatever the file, no more than the allowed lines are ever held.
class PlaylistReader {
public:
    // The next piece of the text; false once reading has stopped at a limit.
    bool feed(const char* data, std::size_t size);
    // The text has ended: the lines read.
    PlaylistText finish();

private:
    PlaylistText text_;
    std::string line_;
    bool lineOpen_ = false;  // a character of the current line has been read
    bool afterCr_ = false;   // an LF straight after a CR belongs to that CR
    bool stopped_ = false;
};

// Reads playlist text to its end, or until a line beyond the allowed number
// begins or a line grows beyond the allowed length. A line ends at CR, CR LF
// or a lone LF, so lists written on Windows, on old Macs and on Linux all
// play. The last line needs no terminator, and a terminator at the very end
// does not start another line.
PlaylistText readPlaylist(std::istream& in);

// The file of the entry whose name with ".led" is `slideFile`, for a
// playlist opened at `playlistPath`. A backslash counts as a folder separator
// too, so lists written on Windows play here; a relative name is taken from
// the playlist's own folder, wherever the program's working directory is.
std::string slidePath(const std::string& playlistPath, const std::string& slideFile);

// ---- writing a playlist ----

// Why `entry` cannot be written as a line that readPlaylist gives back
// exactly, or "" when it can: a line break in it would split it in two, and
// a line beyond the allowed length stops the reading.
std::string playlistEntryFault(std::string_view entry);

// The entry that names the animation `file` (a path ending in ".led") in a
// playlist kept at `playlistPath`: relative to the playlist's folder when the
// file lies in it or below, else the whole path. Nothing, and why in
// `fault`, when no entry would make slidePath open that very file: a name
// without ".led", a backslash (read as a folder separator), a line break.
std::optional<std::string> playlistEntryFor(const std::string& playlistPath, const std::string& file,
                                            std::string& fault);

// The text of a playlist of `entries`, each line ended by CR LF as the
// Windows-born format has it. Nothing, and why in `fault`, when an entry
// cannot be written (playlistEntryFault) or there are more entries than a
// playlist holds. Reading the text gives back `entries` exactly.
std::optional<std::string> formatPlaylist(const std::vector<std::string>& entries, std::string& fault);

}  // namespace lampgrid

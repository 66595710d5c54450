// The .pat slideshow playlist: one animation path without ".led" per line,
// at most 1001 lines. Standard library only; knows nothing of the window.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace lampgrid {

inline constexpr std::size_t kPlaylistMaxLines = 1001;

struct PlaylistText {
    // Every line as written, spaces and empty lines included; at most
    // kPlaylistMaxLines of them.
    std::vector<std::string> lines;
    // Another line followed the last one allowed; reading stopped there.
    bool tooLong = false;
};

// Reads playlist text to its end, or until a line beyond the allowed number
// begins. A line ends at CR, CR LF or a lone LF, so lists written on Windows,
// on old Macs and on Linux all play. The last line needs no terminator, and a
// terminator at the very end does not start another line.
PlaylistText readPlaylist(std::istream& in);

// The file of the entry whose name with ".led" is `slideFile`, for a
// playlist opened at `playlistPath`. A backslash counts as a folder separator
// too, so lists written on Windows play here; a relative name is taken from
// the playlist's own folder, wherever the program's working directory is.
std::string slidePath(const std::string& playlistPath, const std::string& slideFile);

}  // namespace lampgrid

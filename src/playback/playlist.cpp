#include "playback/playlist.h"

#include <algorithm>
#include <iterator>

namespace lampgrid {

PlaylistText readPlaylist(std::istream& in) {
    PlaylistText text;
    std::string line;
    bool lineOpen = false;  // a character of the current line has been read
    bool afterCr = false;   // an LF straight after a CR belongs to that CR
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        const char c = *it;
        if (c == '\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = false;
        if (!lineOpen) {
            if (text.lines.size() == kPlaylistMaxLines) {
                text.tooLong = true;
                return text;
            }
            lineOpen = true;
        }
        if (c == '\r' || c == '\n') {
            text.lines.push_back(std::move(line));
            line.clear();
            lineOpen = false;
            afterCr = c == '\r';
        } else {
            line.push_back(c);
        }
    }
    if (lineOpen) text.lines.push_back(std::move(line));
    return text;
}

std::string slidePath(const std::string& playlistPath, const std::string& slideFile) {
    std::string name = slideFile;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.front() == '/') return name;
    const std::size_t slash = playlistPath.rfind('/');
    if (slash == std::string::npos) return name;
    return playlistPath.substr(0, slash + 1) + name;
}

}  // namespace lampgrid

#include "playback/playlist.h"

#include <algorithm>
#include <iterator>

namespace lampgrid {

bool PlaylistReader::feed(const char* data, std::size_t size) {
    if (stopped_) return false;
    for (const char* p = data; p != data + size; ++p) {
        const char c = *p;
        if (c == '\n' && afterCr_) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = false;
        if (!lineOpen_) {
            if (text_.lines.size() == static_cast<std::size_t>(kPlayListSlots)) {
                text_.tooLong = true;
                stopped_ = true;
                return false;
            }
            lineOpen_ = true;
        }
        if (c == '\r' || c == '\n') {
            text_.lines.push_back(std::move(line_));
            line_.clear();
            lineOpen_ = false;
            afterCr_ = c == '\r';
        } else if (line_.size() == kPlaylistMaxLineBytes) {
            text_.lineTooLong = true;
            stopped_ = true;
            line_.clear();
            lineOpen_ = false;
            return false;
        } else {
            line_.push_back(c);
        }
    }
    return true;
}

PlaylistText PlaylistReader::finish() {
    if (lineOpen_) text_.lines.push_back(std::move(line_));
    line_.clear();
    lineOpen_ = false;
    return std::move(text_);
}

PlaylistText readPlaylist(std::istream& in) {
    PlaylistReader reader;
    // One character at a time, so that nothing of the text beyond where
    // reading stops is taken from the stream.
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        const char c = *it;
        if (!reader.feed(&c, 1)) break;
    }
    return reader.finish();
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

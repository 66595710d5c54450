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

std::string playlistEntryFault(std::string_view entry) {
    if (entry.find_first_of("\r\n") != std::string_view::npos) return "the name holds a line break";
    if (entry.size() > kPlaylistMaxLineBytes)
        return "the name is longer than " + std::to_string(kPlaylistMaxLineBytes) + " bytes";
    return "";
}

std::optional<std::string> playlistEntryFor(const std::string& playlistPath, const std::string& file,
                                            std::string& fault) {
    constexpr std::string_view kExtension = ".led";
    if (file.size() < kExtension.size() || file.compare(file.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
        fault = "the slideshow opens only names ending in \".led\"";
        return std::nullopt;
    }
    if (file.find('\\') != std::string::npos) {
        fault = "the name holds a backslash, which the slideshow reads as a folder separator";
        return std::nullopt;
    }
    std::string entry = file.substr(0, file.size() - kExtension.size());
    const std::size_t slash = playlistPath.rfind('/');
    if (slash != std::string::npos && !entry.empty() && entry.front() == '/') {
        const std::string folder = playlistPath.substr(0, slash + 1);
        if (entry.compare(0, folder.size(), folder) == 0) entry.erase(0, folder.size());
    }
    fault = playlistEntryFault(entry);
    if (!fault.empty()) return std::nullopt;
    // Whatever the path looks like, the entry must lead back to the file.
    if (slidePath(playlistPath, entry + std::string(kExtension)) != file) {
        fault = "no entry of this playlist leads to that name";
        return std::nullopt;
    }
    return entry;
}

std::optional<std::string> formatPlaylist(const std::vector<std::string>& entries, std::string& fault) {
    if (entries.size() > static_cast<std::size_t>(kPlayListSlots)) {
        fault = "a playlist holds at most " + std::to_string(kPlayListSlots) + " entries";
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        fault = playlistEntryFault(entries[i]);
        if (!fault.empty()) {
            fault = "entry " + std::to_string(i + 1) + ": " + fault;
            return std::nullopt;
        }
        text += entries[i];
        text += "\r\n";
    }
    return text;
}

}  // namespace lampgrid

// .led files on disk: reading one into a new store and saving a store so that
// the file it replaces survives any failure. Standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lampgrid {

// Reads the file at `path` into a store of 256 × ledFrameCount(length) cells.
// Nothing when the file cannot be opened or read, is refused by its length or
// turns out unreadable. Streams the file in pieces: beside the new store only
// a fixed buffer is held. On failure `why`, when given, says in a few words
// why the file was refused; for a bad line, its number and its text.
std::optional<std::vector<std::uint8_t>> readLedFile(const std::string& path, std::string* why = nullptr);

// Writes the store as a .led file at `path`. The bytes go to a new file in
// the same folder first, which replaces `path` only once all of them are
// written; on failure `path` is as it was and the result is false.
bool writeLedFile(const std::string& path, const std::vector<std::uint8_t>& cells);

}  // namespace lampgrid

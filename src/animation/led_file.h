// .led files: reading one into a new store and writing a store out, through
// the files the platform opens. Standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grid/file_bytes.h"

namespace lampgrid {

// Reads the open file into a store of 256 × ledFrameCount(its size) cells.
// Nothing, and why in `refusal`, when the file is refused by its length, turns
// out unreadable, cannot be read, or changes its length while it is read.
// Streams the file in pieces: beside the new store only a few fixed buffers
// are held.
// When a line holds no value, `badLine`, when given, is set to its index from 0.
std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal,
                                                     std::optional<std::size_t>* badLine = nullptr);

// How a file is read: in pieces of `pieceBytes`, parsed as they come when
// `workers` is 0, else handed to that many threads beside the reading one.
// Either way the store, the refusal and `badLine` are the same.
struct LedReadPlan {
    std::size_t pieceBytes = 0;
    unsigned workers = 0;
};
// The plan readLedFile takes for a file of `length` bytes on this machine:
// threads only where the file is large and there are cores to spare.
LedReadPlan ledReadPlan(std::uint64_t length);
std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal,
                                                     std::optional<std::size_t>* badLine, const LedReadPlan& plan,
                                                     std::vector<std::uint16_t>* durations = nullptr);
// The same, with the frames' durations (one per frame, 0 for none) that the
// file carries in `durations`, when the file is read.
std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal,
                                                     std::optional<std::size_t>* badLine,
                                                     std::vector<std::uint16_t>* durations);

// Line `index` (from 0) of `file` as the reader splits lines, at most `limit`
// characters of it, anything unprintable shown as '?'. For saying which text
// a refused file holds; read afresh, so reading costs nothing for it.
std::string ledLineText(FileSource& file, std::size_t index, std::size_t limit = 40);

// Writes the lines of the store to `sink` in pieces; false once a write fails.
// With `durations` (one per frame, 0 for none) each frame that has one
// carries it in its first lines (see led_format.h); without any the file is
// the plain one.
bool writeLedFile(FileSink& sink, const std::vector<std::uint8_t>& cells,
                  const std::vector<std::uint16_t>* durations = nullptr);

}  // namespace lampgrid

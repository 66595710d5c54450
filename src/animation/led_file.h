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
// Streams the file in pieces: beside the new store only a fixed buffer is held.
std::optional<std::vector<std::uint8_t>> readLedFile(FileSource& file, std::string& refusal);

// Writes the lines of the store to `sink` in pieces; false once a write fails.
bool writeLedFile(FileSink& sink, const std::vector<std::uint8_t>& cells);

}  // namespace lampgrid

// One run of lampgrid-convert: the input read into a store of frames, then
// the store written in the output's format. Needs a QGuiApplication for
// --text (fonts); pictures need none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/convert_options.h"

namespace lampgrid {

// What went wrong, for the one line on standard error.
struct ConvertFailure {
    std::string file;    // the file, "standard input" / "standard output", or the text
    std::string reason;
};

// Reads the input (or draws the text) into `store`, 256 cells a frame, and
// into `durations`, when given, each frame's own duration (0 for none): a
// .led file's, or a GIF's delays.
std::optional<ConvertFailure> readFrames(const ConvertOptions& options, std::vector<std::uint8_t>& store,
                                         std::vector<std::uint16_t>* durations = nullptr);
// Writes `store` (at least one frame) to the output; a frame with a
// duration of its own in `durations` keeps it (a GIF's delay, a .led
// file's duration, a C array's frame time), the others take --fps.
std::optional<ConvertFailure> writeFrames(const ConvertOptions& options, const std::vector<std::uint8_t>& store,
                                          const std::vector<std::uint16_t>* durations = nullptr);

// Both, in order; nothing on success.
std::optional<ConvertFailure> runConversion(const ConvertOptions& options);

}  // namespace lampgrid

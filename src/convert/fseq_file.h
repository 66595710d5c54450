// .fseq sequences in and out: the layout is src/conversion's; here the
// channel data is read and written, and compressed blocks go through
// libzstd and zlib.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "grid/file_bytes.h"

namespace lampgrid {

struct FseqRead {
    std::vector<std::uint8_t> cells;  // 256 a frame, value 1 lit
    int stepMs = 0;
    std::string media;                // the mf header, when there is one
};

// Reads the panel's 768 channels of every frame of `file` (or of `stream`
// when `file` is null: a pipe, its length unknown). On failure, nothing and
// the reason in `error`.
std::optional<FseqRead> readFseq(FileSource* file, std::FILE* stream, const ConvertOptions& options,
                                 std::string& error);

// The bytes of a version 2 sequence holding `cells` (256 a frame), each
// frame lasting its duration (one per frame, 0 for none) or else the period
// of options.fps, in steps of at most 255 ms (see fseqTimingOf). `id` goes
// into the header (sequencers put the time of writing). Writes through
// `write`, which returns false to stop; false on failure.
bool writeFseq(const ConvertOptions& options, const std::vector<std::uint8_t>& cells, std::uint64_t id,
               const std::function<bool(const std::uint8_t*, std::size_t)>& write, std::string& error,
               const std::vector<std::uint16_t>* durations = nullptr);

}  // namespace lampgrid

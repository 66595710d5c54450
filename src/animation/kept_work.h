// The files that keep work the user has not saved: what they are called,
// which of them to keep, and the titles that say whether the work has
// changed. A kept animation is "<stamp>-<name>.led" (the stamp first, so
// that the names sort by time), with "<same>.origin" beside it holding the
// path of the file it was loaded from or saved to, if any.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lampgrid {

// So many kept animations are left in the folder; older ones are removed.
inline constexpr std::size_t kKeptFilesLimit = 20;
// The longest time, in milliseconds, between two automatic saves.
inline constexpr int kAutosaveIntervalMs = 30'000;

inline constexpr const char* kKeptOriginSuffix = ".origin";

// The name a kept copy of `original` (a path, or "" for an animation that
// has no file) gets at `stamp` ("20261229-191433"); one that `taken` already
// holds is given "-2", "-3" … before its extension.
std::string keptFileName(const std::string& stamp, const std::string& original,
                         const std::vector<std::string>& taken);

// The kept animations among the names of a folder, oldest first.
std::vector<std::string> keptAnimations(const std::vector<std::string>& names);

// The names to remove so that the newest `limit` kept animations are left,
// with the origin files of those removed and those without an animation.
std::vector<std::string> keptFilesToRemove(const std::vector<std::string>& names, std::size_t limit);

// When a kept animation was kept, for the user ("2026-12-29 19:14:33");
// nothing for a name that is not one of ours.
std::optional<std::string> keptWhen(const std::string& keptName);

// The file name part of a path ("walk.led" of "/home/u/walk.led").
std::string baseName(const std::string& path);

// The title of one of the program's windows: "LED board — walk.led
// (changed)"; without " — …" when the work has no file.
std::string workWindowTitle(const std::string& window, const std::string& fileName, bool changed);

}  // namespace lampgrid

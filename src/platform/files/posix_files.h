// The files of both platforms: regular files only, opened so that nothing
// else can make the program wait, and replaced in one step through an
// unnamed file (O_TMPFILE) linked into place. The simulator reads and writes
// the same real files as the program does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lampgrid {

class PosixFiles final : public Files {
public:
    // With `unnamedFiles` false a replacement is always written under a
    // temporary name of its own first, as on a file system that has no
    // unnamed files; for tests of that path.
    explicit PosixFiles(bool unnamedFiles = true) : unnamedFiles_(unnamedFiles) {}

    std::unique_ptr<FileSource> openForReading(const std::string& path, std::string& refusal) override;
    bool replaceFile(const std::string& path, const std::function<bool(FileSink&)>& produce,
                     std::string& refusal) override;
    std::vector<std::string> listFolder(const std::string& folder) override;
    bool removeFile(const std::string& path) override;
    bool makeFolders(const std::string& folder) override;

private:
    bool unnamedFiles_;
};

// The folder of the work kept unsaved: $XDG_STATE_HOME/lampgrid/unsaved, or
// ~/.local/state/lampgrid/unsaved; empty without either variable.
std::string keptWorkFolderFromEnvironment();

// A .led file read or written through PosixFiles, for tools and benchmarks
// that work on paths.
std::optional<std::vector<std::uint8_t>> readLedFile(const std::string& path);
bool writeLedFile(const std::string& path, const std::vector<std::uint8_t>& cells);

}  // namespace lampgrid

// Where a conversion writes: standard output, or a new file beside the
// target that replaces it only once every byte is written, so a failure
// leaves no output behind and an existing file as it was.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace lampgrid {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the unfinished file unless commit() succeeded.
    ~OutputFile();

    // "-" is standard output. False with the reason when the file cannot be made.
    bool open(const std::string& path, std::string& reason);
    // False once any write has failed; the reason comes from commit().
    bool write(const void* data, std::size_t size);
    // Why a write failed, once one has; empty before.
    std::string writeError() const;
    // Finishes the bytes and puts the file in place.
    bool commit(std::string& reason);

private:
    void discard();

    std::FILE* file_ = nullptr;
    bool toStdout_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::string temp_;
    std::string target_;
};

}  // namespace lampgrid

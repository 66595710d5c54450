// Where a conversion writes: standard output, or the new contents of a file
// that the platform's files put in place only once every byte is written
// (PosixFiles::replaceFile, as the editor's Save), so a failure leaves no
// output behind and an existing file as it was.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "grid/file_bytes.h"

namespace lampgrid {

class OutputFile final : public FileSink {
public:
    // Standard output.
    explicit OutputFile(std::FILE* stream) : stream_(stream) {}
    // The contents of a file being replaced.
    explicit OutputFile(FileSink& sink) : sink_(&sink) { buffer_.reserve(kBufferBytes); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False once any write has failed; the reason comes from writeError().
    bool write(const void* data, std::size_t size);
    bool write(const char* data, std::size_t size) override {
        return write(static_cast<const void*>(data), size);
    }
    // Why a write failed, once one has; empty before.
    std::string writeError() const;
    // Hands on what is still buffered; false with the reason when a write failed.
    bool commit(std::string& reason);

private:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
    bool flushBuffer();
    void fail();

    std::FILE* stream_ = nullptr;
    FileSink* sink_ = nullptr;
    std::vector<char> buffer_;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace lampgrid

#include "convert/output_file.h"

#include <cerrno>
#include <cstring>

namespace lampgrid {

void OutputFile::fail() {
    failed_ = true;
    error_ = errno != 0 ? errno : EIO;
}

bool OutputFile::flushBuffer() {
    if (failed_ || buffer_.empty()) return !failed_;
    errno = 0;
    if (!sink_->write(buffer_.data(), buffer_.size())) fail();
    buffer_.clear();
    return !failed_;
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (failed_) return false;
    if (size == 0) return true;
    if (stream_) {
        errno = 0;
        if (std::fwrite(data, 1, size, stream_) != size) fail();
        return !failed_;
    }
    // The many small pieces of a GIF go to the file in large ones.
    if (buffer_.size() + size > kBufferBytes && !flushBuffer()) return false;
    if (size >= kBufferBytes) {
        errno = 0;
        if (!sink_->write(static_cast<const char*>(data), size)) fail();
        return !failed_;
    }
    const char* bytes = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

std::string OutputFile::writeError() const {
    return failed_ ? std::string("cannot be written: ") + std::strerror(error_) : std::string();
}

bool OutputFile::commit(std::string& reason) {
    if (stream_) {
        errno = 0;
        if (!failed_ && std::fflush(stream_) != 0) fail();
    } else {
        flushBuffer();
    }
    if (failed_) reason = writeError();
    return !failed_;
}

}  // namespace lampgrid

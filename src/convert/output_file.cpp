#include "convert/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lampgrid {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (file_ && !toStdout_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool OutputFile::open(const std::string& path, std::string& reason) {
    if (path == "-") {
        toStdout_ = true;
        file_ = stdout;
        return true;
    }
    target_ = path;
    // Writing over a link replaces the file it points to, as Save does.
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        reason = "is a folder";
        return false;
    }
    std::string pattern = folderOf(target_) + "/." + nameOf(target_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        reason = std::string("cannot be created: ") + std::strerror(errno);
        return false;
    }
    temp_ = name.data();
    // mkstemp makes the file private; the result gets the rights of the file
    // it replaces, or those any new file would get.
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        reason = std::string("cannot be created: ") + std::strerror(errno);
        ::close(fd);
        discard();
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
    return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (failed_ || !file_) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}

std::string OutputFile::writeError() const {
    return failed_ ? std::string("cannot be written: ") + std::strerror(error_) : std::string();
}

bool OutputFile::commit(std::string& reason) {
    if (!file_) {
        reason = "was not opened";
        return false;
    }
    if (!failed_ && std::fflush(file_) != 0) {
        failed_ = true;
        error_ = errno;
    }
    if (toStdout_) {
        file_ = nullptr;
        if (failed_) reason = std::string("cannot be written: ") + std::strerror(error_);
        return !failed_;
    }
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (!failed_ && closed != 0) {
        failed_ = true;
        error_ = errno;
    }
    if (!failed_ && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        failed_ = true;
        error_ = errno;
    }
    if (failed_) {
        reason = std::string("cannot be written: ") + std::strerror(error_);
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

}  // namespace lampgrid

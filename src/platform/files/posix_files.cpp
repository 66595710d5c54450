#include "platform/files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "animation/led_file.h"

namespace lampgrid {

namespace {

std::string errorText(int error) { return std::strerror(error); }

std::string notRegular(mode_t mode) {
    const char* kind = "something other than a file";
    if (S_ISDIR(mode)) kind = "a folder";
    else if (S_ISFIFO(mode)) kind = "a FIFO";
    else if (S_ISCHR(mode)) kind = "a character device";
    else if (S_ISBLK(mode)) kind = "a block device";
    else if (S_ISSOCK(mode)) kind = "a socket";
    return std::string("it is ") + kind + ", not a regular file";
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

class PosixSource final : public FileSource {
public:
    PosixSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buffer, capacity);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EINTR) continue;
            error_ = errno;
            return std::nullopt;
        }
    }
    std::string failure() const override { return errorText(error_); }

private:
    Descriptor fd_;
    std::uint64_t size_;
    int error_ = 0;
};

class PosixSink final : public FileSink {
public:
    explicit PosixSink(int fd) : fd_(fd) {}
    bool write(const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t put = ::write(fd_, data, size);
            if (put < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            data += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    }
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

// A name no file in the folder is likely to have, different at every try,
// so that stale ones never get in the way. It carries the number of the
// process, so that a later save can tell one left by a process that ended.
std::string temporaryName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[64];
    std::snprintf(name, sizeof name, ".lampgrid-%ld-%016llx.tmp", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random()));
    return name;
}

// The process that gave `name` as temporaryName() makes it; 0 for any other name.
pid_t temporaryOwner(const char* name) {
    static constexpr char kPrefix[] = ".lampgrid-";
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
    const char* p = name + sizeof kPrefix - 1;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 1'000'000'000) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p++ != '-') return 0;
    for (int i = 0; i < 16; ++i, ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
    }
    return std::strcmp(p, ".tmp") == 0 ? static_cast<pid_t>(pid) : 0;
}

// Removes what saves of processes that have ended left in the folder: a
// process killed between naming its new file and renaming it over the target
// (or, without unnamed files, while writing) cannot remove it itself.
void removeStaleTemporaries(int dir) {
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            ::unlinkat(dir, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// Gives the unnamed file `fd` the name `name` in folder `dir`; false with
// errno set (EEXIST when the name is taken).
bool linkUnnamed(int fd, int dir, const std::string& name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT) return false;
    // Without /proc, only a process that may look up any file can link it.
    return ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Keeps what the user may set of the owner, group and mode of the file
// being replaced. The set-user and set-group bits are not carried over to
// new contents, as a write by anyone but the owner clears them too.
void keepProtection(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 01777);
}

}  // namespace

constexpr const char* kNulInName = "its name holds a NUL byte, which no file's name can";

std::unique_ptr<FileSource> PosixFiles::openForReading(const std::string& path, std::string& refusal) {
    // The system would take the name only up to the NUL: another file.
    if (path.find('\0') != std::string::npos) {
        refusal = kNulInName;
        return nullptr;
    }
    // Looked at before it is opened: opening a FIFO waits for a writer, and
    // opening a device may do something to it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        refusal = "it cannot be opened: " + errorText(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        refusal = notRegular(st.st_mode);
        return nullptr;
    }
    // Without waiting, should something else have taken the name since.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        refusal = "it cannot be opened: " + errorText(errno);
        return nullptr;
    }
    if (::fstat(fd.get(), &st) != 0) {
        refusal = "it cannot be opened: " + errorText(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        refusal = notRegular(st.st_mode);
        return nullptr;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        refusal = "it cannot be opened: " + errorText(errno);
        return nullptr;
    }
    return std::make_unique<PosixSource>(fd.release(), static_cast<std::uint64_t>(st.st_size));
}

bool PosixFiles::replaceFile(const std::string& path, const std::function<bool(FileSink&)>& produce,
                             std::string& refusal) {
    if (path.find('\0') != std::string::npos) {
        refusal = kNulInName;
        return false;
    }
    std::string target = path;
    struct stat st {};
    // Saving over a link replaces the file it names, not the link.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            refusal = notRegular(st.st_mode);
            return false;
        }
        // The test the kernel makes when a program opens the file to empty
        // it, with the rights the program runs with.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            refusal = "it may not be written: " + errorText(errno);
            return false;
        }
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        refusal = "it names no file";
        return false;
    }
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        refusal = "its folder cannot be opened: " + errorText(errno);
        return false;
    }

    removeStaleTemporaries(dir.get());

    // The new contents go to a file without a name, which no end of the
    // program can leave behind; only where the file system has no such files
    // to one with a temporary name.
    Descriptor file;
    std::string temporary;
    if (unnamedFiles_) {
        file.reset(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (file.get() < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            refusal = "its folder cannot be written: " + errorText(errno);
            return false;
        }
    }
    const bool unnamed = file.get() >= 0;
    if (!unnamed) {
        for (int tries = 0; tries < 100 && file.get() < 0; ++tries) {
            temporary = temporaryName();
            file.reset(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (file.get() < 0 && errno != EEXIST) break;
        }
        if (file.get() < 0) {
            refusal = "its folder cannot be written: " + errorText(errno);
            return false;
        }
    }
    auto fail = [&](const std::string& why) {
        refusal = why;
        if (!temporary.empty()) ::unlinkat(dir.get(), temporary.c_str(), 0);
        return false;
    };

    PosixSink sink(file.get());
    if (!produce(sink)) return fail("writing it failed: " + errorText(sink.error() ? sink.error() : EIO));
    if (exists) keepProtection(file.get(), st);
    if (::fsync(file.get()) != 0) return fail("writing it failed: " + errorText(errno));

    if (unnamed) {
        // A new file is linked under its name directly; an old one can only
        // be replaced by a rename, from a name of our own.
        bool placed = false;
        if (!exists) {
            placed = linkUnnamed(file.get(), dir.get(), name);
            if (!placed && errno != EEXIST) return fail("it cannot be created: " + errorText(errno));
        }
        if (!placed) {
            bool linked = false;
            for (int tries = 0; tries < 100 && !linked; ++tries) {
                temporary = temporaryName();
                linked = linkUnnamed(file.get(), dir.get(), temporary);
                if (!linked && errno != EEXIST) break;
            }
            if (!linked) {
                const int error = errno;
                temporary.clear();
                return fail("it cannot be replaced: " + errorText(error));
            }
        }
    }
    if (!temporary.empty() && ::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
        return fail("it cannot be replaced: " + errorText(errno));
    }
    // The name is part of the folder: without this a crash could lose it.
    (void)::fsync(dir.get());
    return true;
}

std::optional<std::vector<std::uint8_t>> readLedFile(const std::string& path) {
    PosixFiles files;
    std::string refusal;
    const std::unique_ptr<FileSource> file = files.openForReading(path, refusal);
    if (!file) return std::nullopt;
    return readLedFile(*file, refusal);
}

bool writeLedFile(const std::string& path, const std::vector<std::uint8_t>& cells) {
    PosixFiles files;
    std::string refusal;
    return files.replaceFile(path, [&](FileSink& sink) { return writeLedFile(sink, cells); }, refusal);
}

std::vector<std::string> PosixFiles::listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool PosixFiles::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool PosixFiles::makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) < 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string keptWorkFolderFromEnvironment() {
    // As the XDG base directory rules say, a relative XDG_STATE_HOME is ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/lampgrid/unsaved";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/lampgrid/unsaved";
    return {};
}

}  // namespace lampgrid
